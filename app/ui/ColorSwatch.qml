// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls

// A preset colour: a filled circle, ringed in the accent colour when selected.
AbstractButton {
    id: swatch
    property color color
    property bool isSelected: false
    property string name

    implicitWidth: 28
    implicitHeight: 28
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.selected: isSelected
    ToolTip.visible: hovered
    ToolTip.text: name
    ToolTip.delay: 600

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: swatch.isSelected ? Theme.accent : "transparent"
        }
        Rectangle {
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: 11
            color: swatch.color
            border.width: 1
            border.color: Theme.tint(Theme.secondary, 0.5)
        }
    }
}
