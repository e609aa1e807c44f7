// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Step 1: the drop zone, the refused files and the list of documents.
ColumnLayout {
    id: step
    required property AppModel model

    spacing: 14

    StepHeader {
        Layout.fillWidth: true
        number: 1
        title: L10n.localized("step1.title")
    }

    DropZone {
        objectName: "documentsDropZone"
        Layout.fillWidth: true
        iconName: "arrow.down.doc"
        text: L10n.localized("drop.text")
        hint: L10n.localized("drop.hint", { formats: L10n.localized("mac.formats"), count: L10n.maxFiles,
                                            size: L10n.maxFileSizeText })
        buttonText: L10n.localized("drop.chooseFiles")
        buttonEnabled: step.model.phase !== "processing"
        busy: step.model.isImporting
        accessibleName: L10n.localized("mac.drop.a11y")
        acceptDrop: urls => step.model.handleDrop(urls)
        onChooseRequested: step.model.isImporterPresented = true
    }

    RejectedBox {
        objectName: "rejectedBox"
        Layout.fillWidth: true
        visible: step.model.rejected.length > 0
        files: step.model.rejected
        onHideRequested: step.model.clearRejected()
    }

    ColumnLayout {
        objectName: "documentList"
        Layout.fillWidth: true
        visible: step.model.documents.length > 0
        spacing: 6

        Label {
            text: L10n.localized("mac.files.count", { count: step.model.documents.length, max: L10n.maxFiles })
            color: Theme.secondary
            font.pixelSize: Theme.caption
        }
        // A positioner, not a layout: the rows are all replaced whenever the list changes.
        Column {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: step.model.documents
                DocumentRow {
                    required property var modelData
                    width: parent.width
                    document: modelData
                    isSelected: modelData.id === step.model.selectedID
                    removeEnabled: step.model.phase !== "processing"
                    onSelectRequested: step.model.selectID(modelData.id)
                    onRemoveRequested: step.model.removeDocumentID(modelData.id)
                }
            }
        }
    }

    FileDialog {
        id: picker
        title: L10n.localized("drop.chooseFiles")
        fileMode: FileDialog.OpenFiles
        nameFilters: L10n.acceptedNameFilters
        onAccepted: {
            step.model.isImporterPresented = false
            step.model.importFiles(selectedFiles)
        }
        onRejected: step.model.isImporterPresented = false
    }
    Connections {
        target: step.model
        function onIsImporterPresentedChanged() {
            if (step.model.isImporterPresented)
                picker.open()
        }
    }
    Component.onCompleted: if (model.isImporterPresented) picker.open()
}
