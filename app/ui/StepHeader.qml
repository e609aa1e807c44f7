// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A numbered step title.
RowLayout {
    id: header
    property int number
    property string title

    spacing: 10
    Accessible.role: Accessible.Heading
    Accessible.name: L10n.localized("mac.step.a11y", { number: header.number, title: header.title })

    Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        radius: 12
        color: Theme.accent
        Accessible.ignored: true
        Label {
            anchors.centerIn: parent
            text: header.number
            color: "#ffffff"
            font.pixelSize: 13
            font.bold: true
        }
    }
    Label {
        Layout.fillWidth: true
        text: header.title
        color: Theme.text
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
    }
}
