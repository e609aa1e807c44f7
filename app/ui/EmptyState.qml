// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A large icon, a title and a description, centred: what an empty area says.
ColumnLayout {
    id: state
    property string iconName
    property string title
    property string description

    spacing: 8

    Icon {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        name: state.iconName
        color: Theme.tint(Theme.secondary, 0.8)
    }
    Label {
        Layout.fillWidth: true
        text: state.title
        color: Theme.text
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Label {
        Layout.fillWidth: true
        text: state.description
        color: Theme.secondary
        font.pixelSize: Theme.callout
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
