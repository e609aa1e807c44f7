pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Step 1: the drop zone, the refused files and the list of documents.
// The file picker is the shell's: it follows isImporterPresented.
ColumnLayout {
    id: step
    required property AppModel model

    spacing: Theme.space14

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
        hint: L10n.localized("drop.hint", { formats: L10n.localized("formats"), count: L10n.maxFiles,
                                            size: L10n.maxFileSizeText })
        buttonText: L10n.localized("drop.chooseFiles")
        buttonEnabled: step.model.run.phase !== ProcessingRun.Processing
        busy: step.model.isImporting
        accessibleName: L10n.localized("drop.a11y")
        acceptDrop: urls => step.model.handleDrop(urls)
        onChooseRequested: step.model.isImporterPresented = true
    }

    RejectedBox {
        objectName: "rejectedBox"
        Layout.fillWidth: true
        visible: step.model.rejected.count > 0
        files: step.model.rejected
        onHideRequested: step.model.clearRejected()
    }

    ColumnLayout {
        objectName: "documentList"
        Layout.fillWidth: true
        visible: step.model.documents.count > 0
        spacing: Theme.space6

        Label {
            text: L10n.localized("files.count", { count: step.model.documents.count, max: L10n.maxFiles })
            color: Theme.secondary
            font.pixelSize: Theme.caption
        }
        // A positioner, not a layout: rows come and go one by one.
        Column {
            id: rows
            Layout.fillWidth: true
            spacing: Theme.space4
            Repeater {
                id: rowRepeater
                model: step.model.documents
                DocumentRow {
                    id: documentRow
                    required property int index
                    width: rows.width
                    removeEnabled: step.model.run.phase !== ProcessingRun.Processing
                    onSelectRequested: step.model.selectID(documentRow.documentID)
                    onRemoveRequested: step.model.removeDocumentID(documentRow.documentID)
                    onMoveRequested: delta => {
                        const next = rowRepeater.itemAt(documentRow.index + delta) as DocumentRow
                        if (next) {
                            next.forceActiveFocus(Qt.TabFocusReason)
                            next.selectRequested()
                        }
                    }
                }
            }
        }
    }
}
