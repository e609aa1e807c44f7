// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.UI

// The main action of a screen: filled with the accent colour, white label and icon.
Button {
    id: button
    property string iconName
    readonly property color labelColor: enabled ? Theme.textOnAccent : Theme.tint(Theme.secondary, 0.8)

    font.pixelSize: Theme.body
    font.weight: Font.DemiBold
    leftPadding: Theme.space16
    rightPadding: Theme.space16
    topPadding: Theme.space8
    bottomPadding: Theme.space8

    contentItem: RowLayout {
        spacing: Theme.space8
        Icon {
            visible: button.iconName !== ""
            name: button.iconName
            color: button.labelColor
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        Label {
            text: button.text
            font: button.font
            color: button.labelColor
        }
    }
    background: Rectangle {
        implicitHeight: 34
        radius: Theme.radiusButton
        color: !button.enabled ? Theme.tint(Theme.secondary, 0.15)
             : button.pressed ? Theme.accentPressed
             : button.hovered ? Theme.accentHovered : Theme.accent
        FocusRing {
            shown: button.visualFocus
            radius: Theme.radiusCard
        }
    }
}
