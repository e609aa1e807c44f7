// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quorvenda.Model
import Quorvenda.UI

// The process button and its hint; the progress of a run; the results once done.
ColumnLayout {
    id: area
    required property AppModel model
    /// The pane is short: the results fold under their summary.
    property bool compact: false
    readonly property real openListHeight: resultsView.visible ? resultsView.openListHeight : 0
    readonly property ProcessingRun run: model.run
    readonly property bool processing: run.phase === ProcessingRun.Processing

    spacing: Theme.space14
    /// The run was started, or cancelled, from the keyboard: the focus it moves shows its ring.
    property bool keyboardRun: false
    // Once every binding has followed the phase: then the focus that it took away is gone.
    onProcessingChanged: focusKeeper.restart()
    Timer {
        id: focusKeeper
        interval: 0
        onTriggered: area.keepFocus()
    }

    // A run hides the process button and disables the steps, its end hides Cancel: a focus on one
    // of them would be nowhere, without a ring, and the next Tab would start again at the top. It
    // goes to Cancel while the run lasts, then to the results or back to the process button.
    function keepFocus() {
        const focused = area.Window.activeFocusItem
        if (focused && focused.visible && focused.enabled && focused.activeFocusOnTab)
            return
        const reason = area.keyboardRun ? Qt.TabFocusReason : Qt.OtherFocusReason
        if (area.processing)
            cancelButton.forceActiveFocus(reason)
        else if (area.run.phase === ProcessingRun.Done)
            resultsView.focusFirstAction(reason)
        else if (processButton.enabled)
            processButton.forceActiveFocus(reason)
    }

    ColumnLayout {
        objectName: "progressBlock"
        Layout.fillWidth: true
        visible: area.processing
        spacing: Theme.space8
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.space12
            Label {
                Layout.fillWidth: true
                text: L10n.localized("process.inProgress")
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideRight
            }
            Label {
                objectName: "progressLabel"
                text: area.run.progressLabel
                color: Theme.secondary
                font.pixelSize: Theme.callout
            }
        }
        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: area.run.progressFraction
            Accessible.name: L10n.localized("process.inProgress")
        }
        BorderedButton {
            id: cancelButton
            objectName: "cancelButton"
            text: L10n.localized("common.cancel")
            font.pixelSize: Theme.body
            onClicked: {
                area.keyboardRun = visualFocus
                area.model.cancelProcessing()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !area.processing
        spacing: Theme.space12
        ProminentButton {
            id: processButton
            objectName: "processButton"
            text: L10n.localized("process.go")
            iconName: "wand.and.stars"
            enabled: area.model.canProcess
            onClicked: {
                area.keyboardRun = visualFocus
                area.model.process()
            }
        }
        Label {
            objectName: "processHint"
            Layout.fillWidth: true
            visible: text !== ""
            text: area.model.processHint !== "" ? area.model.processHint
                : area.run.phase === ProcessingRun.Done ? L10n.localized("results.staleHint") : ""
            color: Theme.secondary
            font.pixelSize: area.model.processHint !== "" ? Theme.callout : Theme.caption
            wrapMode: Text.WordWrap
        }
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: area.model.canProcess
        onActivated: {
            area.keyboardRun = true
            area.model.process()
        }
    }

    ResultsView {
        id: resultsView
        objectName: "resultsView"
        Layout.fillWidth: true
        compact: area.compact
        visible: area.run.phase === ProcessingRun.Done
        model: area.model
    }
}
