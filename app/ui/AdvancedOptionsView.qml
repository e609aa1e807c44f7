pragma ComponentBehavior: Bound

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
    required property WatermarkSettings settings

    columns: 2
    columnSpacing: Theme.space14
    rowSpacing: Theme.space14

    Label {
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        text: L10n.localized("advanced.color")
        font.pixelSize: Theme.body
        color: Theme.text
    }
    RowLayout {
        spacing: Theme.space8
        Repeater {
            model: L10n.presetColors
            ColorSwatch {
                id: swatch
                required property var modelData
                objectName: "swatch_" + modelData.hex
                color: L10n.colorOfHex(modelData.hex)
                isSelected: swatch.modelData.hex.toLowerCase() === grid.settings.colorHex.toLowerCase()
                name: modelData.name
                onClicked: grid.settings.colorHex = swatch.modelData.hex
            }
        }
        AbstractButton {
            id: well
            objectName: "customColorWell"
            implicitWidth: 34
            implicitHeight: 22
            Accessible.role: Accessible.Button
            Accessible.name: L10n.localized("color.custom")
            // Not over the colour dialog it opens.
            ToolTip.visible: hovered && !colorDialog.visible
            ToolTip.text: L10n.localized("color.custom")
            ToolTip.delay: 600
            background: Rectangle {
                radius: Theme.radiusSegment
                color: Theme.surface
                border.color: Theme.border
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: Theme.space3
                    radius: Theme.radiusInner
                    color: L10n.colorOfHex(grid.settings.colorHex)
                }
                FocusRing {
                    shown: well.visualFocus
                    radius: Theme.radiusButton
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
        spacing: Theme.space8
        Slider {
            objectName: "opacitySlider"
            Layout.fillWidth: true
            from: 10
            to: 80
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: grid.settings.opacityPercent
            Accessible.name: L10n.localized("advanced.opacity")
            onMoved: grid.settings.opacityPercent = value
        }
        Label {
            Layout.preferredWidth: 44
            horizontalAlignment: Text.AlignRight
            text: L10n.localized("common.percent", { value: L10n.numberText(Math.round(grid.settings.opacityPercent)) })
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
        value: grid.settings.size
        onActivated: value => grid.settings.size = value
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
        value: grid.settings.density
        onActivated: value => grid.settings.density = value
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: L10n.localized("color.custom")
        selectedColor: L10n.colorOfHex(grid.settings.colorHex)
        onAccepted: grid.settings.colorHex = L10n.hexOfColor(selectedColor)
    }
}
