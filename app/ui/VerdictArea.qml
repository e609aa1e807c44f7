// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Progress of the verification, or its verdict.
ColumnLayout {
    id: area
    required property VerifyModel verification
    readonly property int status: verification.status

    spacing: 0

    ColumnLayout {
        objectName: "verifyProgress"
        Layout.fillWidth: true
        visible: area.status === VerifyModel.Running
        spacing: Theme.space6
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: L10n.localized("verify.analyzing", { name: area.verification.fileName })
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "verifySearching"
                visible: area.verification.searching
                text: L10n.localized("verify.searching")
                color: Theme.secondary
                font.pixelSize: Theme.callout
            }
            Label {
                visible: area.verification.total >= 2
                text: L10n.localized("preview.page", { page: Math.min(area.verification.done + 1, area.verification.total),
                                                       pages: area.verification.total })
                color: Theme.secondary
                font.pixelSize: Theme.callout
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: Math.max(area.verification.total, 1)
            value: area.verification.done
        }
    }

    // Made anew for each verdict, once it is shown: its wrapped texts and the blocks it
    // shows or hides would otherwise keep the sizes measured while the card was hidden.
    Loader {
        Layout.fillWidth: true
        active: area.status === VerifyModel.Finished && area.verification.found
        visible: active
        sourceComponent: VerdictCard {
            objectName: "foundCard"
            found: true
            // The loader makes the card in this file's context, where area is known.
            title: L10n.localized("verify.foundTitle", { name: area.verification.fileName }) // qmllint disable unqualified
            FoundDetails {
                Layout.fillWidth: true
                verification: area.verification // qmllint disable unqualified
            }
        }
    }

    VerdictCard {
        objectName: "notFoundCard"
        Layout.fillWidth: true
        visible: area.status === VerifyModel.Finished && !area.verification.found
        found: false
        title: L10n.localized("verify.notFoundTitle", { name: area.verification.fileName })
        Label {
            Layout.fillWidth: true
            text: L10n.localized("verify.noMark")
            color: Theme.text
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
        }
    }

    VerdictCard {
        objectName: "failedCard"
        Layout.fillWidth: true
        visible: area.status === VerifyModel.Failed
        found: false
        title: area.verification.failedTitle
        Label {
            Layout.fillWidth: true
            text: area.verification.failedMessage
            color: Theme.text
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
        }
    }
}
