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
    property bool showAdvanced: false
    readonly property bool invisible: model.mode === "invisible"
    readonly property int count: L10n.characterCount(model.baseText)

    spacing: 14
    enabled: model.phase !== "processing"

    StepHeader {
        Layout.fillWidth: true
        number: 2
        title: L10n.localized("step2.title")
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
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
            text: step.model.baseText
            placeholderText: L10n.localized("text.placeholder")
            Accessible.name: L10n.localized("step2.title")
            onTextChanged: if (text !== step.model.baseText) step.model.baseText = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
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
                Accessible.name: L10n.localized("mac.text.counterA11y", { count: step.count, max: L10n.maxTextLength })
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: L10n.localized("suggestions.title")
            color: Theme.secondary
            font.pixelSize: Theme.caption
            font.weight: Font.Medium
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: L10n.suggestions
                Button {
                    required property var modelData
                    objectName: "suggestion_" + modelData.id
                    text: modelData.label
                    font.pixelSize: Theme.caption
                    topPadding: 3
                    bottomPadding: 3
                    leftPadding: 10
                    rightPadding: 10
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.text
                    ToolTip.delay: 600
                    onClicked: step.model.baseText = modelData.text
                }
            }
        }
    }

    CheckBox {
        objectName: "addDateCheckBox"
        Layout.leftMargin: -6
        text: L10n.localized("text.addDate")
        font.pixelSize: Theme.body
        checked: step.model.addDate
        onToggled: step.model.addDate = checked
    }

    ColumnLayout {
        objectName: "finalText"
        Layout.fillWidth: true
        visible: step.model.watermarkText !== ""
        spacing: 2
        Label {
            text: step.invisible ? L10n.localized("text.savedLabel") : L10n.localized("text.finalLabel")
            color: Theme.secondary
            font.pixelSize: Theme.caption
            font.weight: Font.Medium
        }
        TextEdit {
            Layout.fillWidth: true
            text: L10n.localized("common.quoted", { text: step.model.watermarkText })
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.text
            font.pixelSize: Theme.callout
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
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
            value: step.model.mode
            onActivated: value => step.model.mode = value
        }
        Label {
            Layout.fillWidth: true
            text: L10n.modeHelp(step.model.mode)
            color: Theme.secondary
            font.pixelSize: Theme.caption
            wrapMode: Text.WordWrap
        }
        CheckBox {
            objectName: "invisibleMarkCheckBox"
            Layout.leftMargin: -6
            visible: !step.invisible
            text: L10n.localized("mark.checkbox")
            font.pixelSize: Theme.body
            checked: step.model.invisibleMark
            onToggled: step.model.invisibleMark = checked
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
            Layout.topMargin: 10
            model: step.model
        }
    }
}
