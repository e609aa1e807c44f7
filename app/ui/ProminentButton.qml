// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.UI

// The main action of a screen: filled with the accent colour, white label and icon.
Button {
    id: button
    property string iconName

    font.pixelSize: Theme.body
    font.weight: Font.DemiBold
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8

    contentItem: RowLayout {
        spacing: 8
        Icon {
            visible: button.iconName !== ""
            name: button.iconName
            color: label.color
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        Label {
            id: label
            text: button.text
            font: button.font
            color: button.enabled ? "#ffffff" : Theme.tint(Theme.secondary, 0.8)
        }
    }
    background: Rectangle {
        implicitHeight: 34
        radius: 7
        color: !button.enabled ? Theme.tint(Theme.secondary, 0.15)
             : button.pressed ? Qt.darker(Theme.accent, 1.25)
             : button.hovered ? Qt.lighter(Theme.accent, 1.12) : Theme.accent
    }
}
