// SPDX-License-Identifier: AGPL-3.0-or-later
import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The outputs of the run, with the save, reveal and start-again buttons.
ColumnLayout {
    id: results
    required property AppModel model
    readonly property int total: model.results.length
    readonly property int ready: model.readyResultCount

    spacing: 10

    Label {
        objectName: "resultsSummary"
        Layout.fillWidth: true
        text: results.ready === results.total
              ? L10n.localized("mac.results.summaryAll", { count: results.ready })
              : L10n.localized("mac.results.summaryPartial", { count: results.ready, total: results.total })
        color: Theme.text
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
    }

    ScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(list.implicitHeight, 220)
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentHeight: list.implicitHeight
        ScrollBar.vertical.policy: list.implicitHeight > 220 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        Column {
            id: list
            width: scroll.availableWidth
            spacing: 6
            Repeater {
                model: results.model.results
                ResultRow {
                    required property var modelData
                    width: parent.width
                    result: modelData
                    onSaveRequested: results.model.save(modelData.id)
                    onRevealRequested: results.model.revealResult(modelData.id)
                }
            }
        }
    }

    Label {
        objectName: "saveError"
        Layout.fillWidth: true
        visible: results.model.saveError !== ""
        text: results.model.saveError
        color: Theme.red
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }
    Label {
        objectName: "historyError"
        Layout.fillWidth: true
        visible: results.model.historyError !== ""
        text: results.model.historyError
        color: Theme.red
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Button {
            objectName: "saveAllButton"
            text: L10n.localized("mac.results.saveAll")
            icon.source: "qrc:/quorvenda/icons/folder.svg"
            icon.color: enabled ? Theme.text : Theme.tint(Theme.secondary, 0.6)
            icon.width: 15
            icon.height: 15
            font.pixelSize: Theme.body
            enabled: results.ready > 0
            onClicked: results.model.saveAll()
        }
        Button {
            objectName: "showAllButton"
            visible: results.model.hasSavedResults
            text: L10n.localized("mac.results.showInFinder")
            font.pixelSize: Theme.body
            onClicked: results.model.showResultsInFinder()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "restartButton"
            text: L10n.localized("results.restart")
            icon.source: "qrc:/quorvenda/icons/arrow.counterclockwise.svg"
            icon.color: Theme.text
            icon.width: 15
            icon.height: 15
            font.pixelSize: Theme.body
            onClicked: results.model.startOver()
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        property string resultID
        fileMode: FileDialog.SaveFile
        currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        onAccepted: results.model.saveResult(resultID, selectedFile)
    }
    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        onAccepted: results.model.saveAllTo(selectedFolder)
    }
    Connections {
        target: results.model
        function onSaveRequested(resultID, proposedName, title, prompt, mimeType) {
            saveDialog.resultID = resultID
            saveDialog.title = title
            saveDialog.acceptLabel = prompt
            saveDialog.selectedFile = saveDialog.currentFolder + "/" + proposedName
            saveDialog.open()
        }
        function onSaveAllRequested(title, prompt, message) {
            folderDialog.title = title + " \u2014 " + message
            folderDialog.acceptLabel = prompt
            folderDialog.open()
        }
    }
}
