pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The outputs of the run, with the save, reveal and start-again buttons.
// The save dialogs are the shell's: they answer the model's save requests.
// In a short pane (compact) the list starts folded under its summary, so that the
// preview keeps its room; the summary then unfolds it. A row that failed or
// carries a warning unfolds it at once: the summary does not say what it says.
ColumnLayout {
    id: results
    required property AppModel model
    property bool compact: false
    property bool unfolded: false
    readonly property bool listShown: !compact || unfolded
    /// The height of the list when it is shown.
    readonly property real openListHeight: Math.min(rows.implicitHeight, 220)
    readonly property ResultListModel list: model.run.results
    readonly property OutputSaver saver: model.saver
    readonly property int total: list.count
    readonly property int ready: list.readyCount
    readonly property bool hasNotices: list.noticeCount > 0
    onHasNoticesChanged: if (hasNotices) unfolded = true
    Component.onCompleted: if (hasNotices) unfolded = true

    spacing: Theme.space10

    /// The focus on the first thing to do with the results: save them all, else start again.
    function focusFirstAction(reason: int) {
        (saveAll.enabled ? saveAll : restart).forceActiveFocus(reason)
    }

    AbstractButton {
        id: summary
        objectName: "resultsSummaryToggle"
        Layout.fillWidth: true
        padding: Theme.space2
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        focusPolicy: results.compact ? Qt.StrongFocus : Qt.NoFocus
        Accessible.role: results.compact ? Accessible.Button : Accessible.StaticText
        Accessible.name: text
        text: results.ready === results.total
              ? L10n.localized("results.summaryAll", { count: results.ready })
              : L10n.localized("results.summaryPartial", { count: results.ready, total: results.total })
        Accessible.checked: results.listShown
        background: Item {
            FocusRing {
                shown: summary.visualFocus
                radius: Theme.radiusSmall
            }
        }
        contentItem: RowLayout {
            spacing: Theme.space6
            Icon {
                visible: results.compact
                name: "chevron.right"
                color: Theme.secondary
                rotation: results.listShown ? 90 : 0
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
            }
            Label {
                objectName: "resultsSummary"
                Layout.fillWidth: true
                text: summary.text
                color: Theme.text
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
        }
        onClicked: if (results.compact) results.unfolded = !results.unfolded
    }

    ScrollView {
        id: scroll
        objectName: "resultsList"
        visible: results.listShown
        Layout.fillWidth: true
        Layout.preferredHeight: results.openListHeight
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        contentHeight: rows.implicitHeight
        ScrollBar.vertical.policy: rows.implicitHeight > 220 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        Column {
            id: rows
            width: scroll.availableWidth
            spacing: Theme.space6
            Repeater {
                model: results.list
                ResultRow {
                    id: resultRow
                    width: rows.width
                    onSaveRequested: results.saver.save(resultRow.resultID)
                    onRevealRequested: results.saver.revealResult(resultRow.resultID)
                }
            }
        }
    }

    Label {
        objectName: "saveError"
        Layout.fillWidth: true
        visible: results.saver.saveError !== ""
        text: results.saver.saveError
        color: Theme.red
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }
    // Nothing showed the folder: say so, and give its path to copy.
    ColumnLayout {
        objectName: "revealFailed"
        Layout.fillWidth: true
        visible: results.saver.revealFailedFolder !== ""
        spacing: Theme.space4
        Label {
            Layout.fillWidth: true
            text: L10n.localized("reveal.failed")
            color: Theme.red
            font.pixelSize: Theme.callout
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.space8
            TextField {
                id: revealPath
                objectName: "revealPath"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: results.saver.revealFailedFolder
                font.pixelSize: Theme.callout
            }
            BorderedButton {
                objectName: "copyPathButton"
                text: L10n.localized("common.copy")
                font.pixelSize: Theme.body
                onClicked: {
                    revealPath.selectAll()
                    revealPath.copy()
                }
            }
        }
    }
    Label {
        objectName: "historyError"
        Layout.fillWidth: true
        visible: results.model.run.historyError !== ""
        text: results.model.run.historyError
        color: Theme.red
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.space10
        BorderedButton {
            id: saveAll
            objectName: "saveAllButton"
            text: L10n.localized("results.saveAll")
            icon.source: "qrc:/quorvenda/icons/folder.svg"
            icon.color: enabled ? Theme.text : Theme.tint(Theme.secondary, 0.6)
            icon.width: 15
            icon.height: 15
            font.pixelSize: Theme.body
            enabled: results.ready > 0
            onClicked: results.saver.saveAll()
        }
        BorderedButton {
            objectName: "showAllButton"
            visible: results.list.hasSavedResults
            text: L10n.localized("results.reveal")
            font.pixelSize: Theme.body
            onClicked: results.saver.revealSavedResults()
        }
        Item { Layout.fillWidth: true }
        BorderedButton {
            id: restart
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
}
