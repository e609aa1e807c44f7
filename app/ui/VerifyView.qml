pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The verify section: drop zone, verdict, note, and the history of issued watermarks.
// The file picker is the shell's: it follows the verify model's isImporterPresented.
ScrollView {
    id: view
    required property AppModel model
    readonly property VerifyModel verification: model.verification

    objectName: "verifyView"
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

    Item {
        implicitWidth: view.availableWidth
        implicitHeight: column.implicitHeight + 48
        FocusScroller { flickable: view.contentItem as Flickable }

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 48)
            x: (parent.width - width) / 2
            y: Theme.space24
            spacing: Theme.space20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.space6
                Label {
                    text: L10n.localized("nav.verify")
                    color: Theme.text
                    font.pixelSize: Theme.largeTitle
                    font.bold: true
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.localized("verify.intro")
                    color: Theme.secondary
                    font.pixelSize: Theme.body
                    wrapMode: Text.WordWrap
                }
            }

            DropZone {
                objectName: "verifyDropZone"
                Layout.fillWidth: true
                iconName: "doc.viewfinder"
                text: L10n.localized("verify.drop.text")
                hint: L10n.localized("verify.drop.hint", { formats: L10n.localized("verify.formats") })
                buttonText: L10n.localized("verify.drop.choose")
                accessibleName: L10n.localized("verify.dropA11y")
                acceptDrop: urls => view.verification.handleDrop(urls)
                onChooseRequested: view.verification.isImporterPresented = true
            }

            VerdictArea {
                Layout.fillWidth: true
                visible: view.verification.status !== VerifyModel.Idle
                verification: view.verification
            }

            Label {
                objectName: "verifyNote"
                Layout.fillWidth: true
                visible: view.verification.note !== ""
                text: view.verification.note
                color: Theme.secondary
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

            HistorySection {
                Layout.fillWidth: true
                verification: view.verification
                onClearRequested: confirmClear.open()
            }
        }
    }

    ConfirmDialog {
        id: confirmClear
        objectName: "confirmClearDialog"
        title: L10n.localized("history.confirmTitle")
        message: L10n.localized("history.confirmMessage")
        destructiveText: L10n.localized("history.clear")
        cancelText: L10n.localized("common.cancel")
        onConfirmed: view.verification.clearHistory()
    }
}
