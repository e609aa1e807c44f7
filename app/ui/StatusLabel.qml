// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// An icon and a text in one colour.
RowLayout {
    id: status
    property string iconName
    property color tone
    property string text

    spacing: 6
    Icon {
        name: status.iconName
        color: status.tone
        Layout.preferredWidth: 15
        Layout.preferredHeight: 15
    }
    Label {
        text: status.text
        color: status.tone
        font.pixelSize: Theme.callout
        font.weight: Font.Medium
    }
}
