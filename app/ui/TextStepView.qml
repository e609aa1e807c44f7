pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Step 2: the watermark text, suggestions, date, final text, mode and advanced options.
ColumnLayout {
    id: step
    required property AppModel model
    readonly property WatermarkSettings settings: model.settings
    property bool showAdvanced: false
    readonly property bool invisible: settings.mode === WatermarkSettings.Invisible
    readonly property int count: L10n.characterCount(settings.baseText)

    spacing: Theme.space14
    enabled: model.run.phase !== ProcessingRun.Processing

    StepHeader {
        Layout.fillWidth: true
        number: 2
        title: L10n.localized("step2.title")
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.space6
        Label {
            text: step.invisible ? L10n.localized("text.labelInvisible") : L10n.localized("text.label")
            color: Theme.text
            font.pixelSize: Theme.callout
            font.weight: Font.Medium
        }
        FramedTextArea {
            objectName: "textField"
            Layout.fillWidth: true
            minLines: 2
            maxLines: 4
            cutAsBaseText: true
            text: step.settings.baseText
            placeholderText: L10n.localized("text.placeholder")
            Accessible.name: L10n.localized("step2.title")
            onEdited: text => { if (text !== step.settings.baseText) step.settings.baseText = text }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.space8
            Label {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: L10n.localized("text.help")
                color: Theme.secondary
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "textCounter"
                Layout.alignment: Qt.AlignTop
                text: L10n.numberText(step.count) + "/" + L10n.numberText(L10n.maxTextLength)
                color: step.count >= L10n.maxTextLength ? Theme.red : Theme.secondary
                font.pixelSize: Theme.caption
                Accessible.name: L10n.localized("text.counterA11y", { count: step.count, max: L10n.maxTextLength })
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.space6
        Label {
            text: L10n.localized("suggestions.title")
            color: Theme.secondary
            font.pixelSize: Theme.caption
            font.weight: Font.Medium
        }
        Flow {
            Layout.fillWidth: true
            spacing: Theme.space6
            Repeater {
                model: L10n.suggestions
                BorderedButton {
                    id: suggestion
                    required property var modelData
                    objectName: "suggestion_" + modelData.id
                    text: modelData.label
                    font.pixelSize: Theme.caption
                    topPadding: Theme.space3
                    bottomPadding: Theme.space3
                    leftPadding: Theme.space10
                    rightPadding: Theme.space10
                    ToolTip.visible: hovered
                    ToolTip.text: suggestion.modelData.text
                    ToolTip.delay: 600
                    onClicked: step.settings.baseText = suggestion.modelData.text
                }
            }
        }
    }

    LabeledCheckBox {
        objectName: "addDateCheckBox"
        Layout.leftMargin: -6
        text: L10n.localized("text.addDate")
        font.pixelSize: Theme.body
        checked: step.settings.addDate
        onToggled: step.settings.addDate = checked
    }

    ColumnLayout {
        objectName: "finalText"
        Layout.fillWidth: true
        visible: step.settings.watermarkText !== ""
        spacing: Theme.space2
        Label {
            text: step.invisible ? L10n.localized("text.savedLabel") : L10n.localized("text.finalLabel")
            color: Theme.secondary
            font.pixelSize: Theme.caption
            font.weight: Font.Medium
        }
        TextEdit {
            Layout.fillWidth: true
            text: L10n.localized("common.quoted", { text: step.settings.watermarkText })
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.text
            font.pixelSize: Theme.callout
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.space8
        Label {
            text: L10n.localized("mode.legend")
            color: Theme.text
            font.pixelSize: Theme.callout
            font.weight: Font.Medium
        }
        SegmentedPicker {
            objectName: "modePicker"
            Layout.fillWidth: true
            accessibleName: L10n.localized("mode.legend")
            options: L10n.modes
            value: step.settings.mode
            onActivated: value => step.settings.mode = value
        }
        // As tall as the longest of the three helps, so that the controls below stay
        // where they are (under the pointer) when the mode changes.
        Item {
            objectName: "modeHelp"
            Layout.fillWidth: true
            implicitHeight: {
                let tallest = 0
                for (let i = 0; i < measures.children.length; ++i)
                    tallest = Math.max(tallest, measures.children[i].implicitHeight)
                return tallest
            }
            Label {
                width: parent.width
                text: L10n.modeHelp(step.settings.mode)
                color: Theme.secondary
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
            Item {
                id: measures
                width: parent.width
                visible: false
                Repeater {
                    model: L10n.modes
                    Label {
                        required property var modelData
                        width: measures.width
                        text: L10n.modeHelp(modelData.value)
                        font.pixelSize: Theme.caption
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
        LabeledCheckBox {
            objectName: "invisibleMarkCheckBox"
            Layout.leftMargin: -6
            visible: !step.invisible
            text: L10n.localized("mark.checkbox")
            font.pixelSize: Theme.body
            checked: step.settings.invisibleMark
            onToggled: step.settings.invisibleMark = checked
        }
    }

    DisclosureGroup {
        objectName: "advancedGroup"
        Layout.fillWidth: true
        visible: !step.invisible
        title: L10n.localized("advanced.title")
        expanded: step.showAdvanced
        onToggled: step.showAdvanced = !step.showAdvanced
        AdvancedOptionsView {
            Layout.fillWidth: true
            Layout.topMargin: Theme.space10
            settings: step.settings
        }
    }
}
