// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Colour, opacity, size and density of the visible watermark.
GridLayout {
    id: grid
    required property AppModel model

    columns: 2
    columnSpacing: 14
    rowSpacing: 14

    Label {
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        text: L10n.localized("advanced.color")
        font.pixelSize: Theme.body
        color: Theme.text
    }
    RowLayout {
        spacing: 8
        Repeater {
            model: L10n.presetColors
            ColorSwatch {
                required property var modelData
                objectName: "swatch_" + modelData.hex
                color: L10n.colorOfHex(modelData.hex)
                isSelected: modelData.hex.toLowerCase() === grid.model.colorHex.toLowerCase()
                name: modelData.name
                onClicked: grid.model.colorHex = modelData.hex
            }
        }
        AbstractButton {
            id: well
            objectName: "customColorWell"
            implicitWidth: 34
            implicitHeight: 22
            Accessible.role: Accessible.Button
            Accessible.name: L10n.localized("color.custom")
            ToolTip.visible: hovered
            ToolTip.text: L10n.localized("color.custom")
            ToolTip.delay: 600
            background: Rectangle {
                radius: 5
                color: "#ffffff"
                border.color: "#b8b8be"
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    radius: 3
                    color: L10n.colorOfHex(grid.model.colorHex)
                }
            }
            onClicked: colorDialog.open()
        }
    }

    Label {
        text: L10n.localized("advanced.opacity")
        font.pixelSize: Theme.body
        color: Theme.text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Slider {
            objectName: "opacitySlider"
            Layout.fillWidth: true
            from: 10
            to: 80
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: grid.model.opacityPercent
            Accessible.name: L10n.localized("advanced.opacity")
            onMoved: grid.model.opacityPercent = value
        }
        Label {
            Layout.preferredWidth: 44
            horizontalAlignment: Text.AlignRight
            text: L10n.localized("common.percent", { value: L10n.numberText(Math.round(grid.model.opacityPercent)) })
            font.pixelSize: Theme.callout
            color: Theme.text
        }
    }

    Label {
        text: L10n.localized("advanced.size")
        font.pixelSize: Theme.body
        color: Theme.text
    }
    SegmentedPicker {
        Layout.fillWidth: true
        accessibleName: L10n.localized("advanced.size")
        options: L10n.sizes
        value: grid.model.size
        onActivated: value => grid.model.size = value
    }

    Label {
        text: L10n.localized("advanced.density")
        font.pixelSize: Theme.body
        color: Theme.text
    }
    SegmentedPicker {
        Layout.fillWidth: true
        accessibleName: L10n.localized("advanced.density")
        options: L10n.densities
        value: grid.model.density
        onActivated: value => grid.model.density = value
    }

    ColorDialog {
        id: colorDialog
        title: L10n.localized("color.custom")
        selectedColor: L10n.colorOfHex(grid.model.colorHex)
        onAccepted: grid.model.colorHex = L10n.hexOfColor(selectedColor)
    }
}
