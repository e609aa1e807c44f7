// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The process button and its hint; the progress of a run; the results once done.
ColumnLayout {
    id: area
    required property AppModel model
    readonly property bool processing: model.phase === "processing"

    spacing: 14

    ColumnLayout {
        objectName: "progressBlock"
        Layout.fillWidth: true
        visible: area.processing
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: L10n.localized("mac.process.inProgress")
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideRight
            }
            Label {
                objectName: "progressLabel"
                text: area.model.progressLabel
                color: Theme.secondary
                font.pixelSize: Theme.callout
            }
        }
        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: area.model.progressFraction
            Accessible.name: L10n.localized("mac.process.inProgress")
        }
        Button {
            objectName: "cancelButton"
            text: L10n.localized("common.cancel")
            font.pixelSize: Theme.body
            onClicked: area.model.cancelProcessing()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !area.processing
        spacing: 12
        ProminentButton {
            objectName: "processButton"
            text: L10n.localized("process.go")
            iconName: "wand.and.stars"
            enabled: area.model.canProcess
            onClicked: area.model.process()
        }
        Label {
            objectName: "processHint"
            Layout.fillWidth: true
            visible: text !== ""
            text: area.model.processHint !== "" ? area.model.processHint
                : area.model.phase === "done" ? L10n.localized("mac.results.staleHint") : ""
            color: Theme.secondary
            font.pixelSize: area.model.processHint !== "" ? Theme.callout : Theme.caption
            wrapMode: Text.WordWrap
        }
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: area.model.canProcess
        onActivated: area.model.process()
    }

    ResultsView {
        objectName: "resultsView"
        Layout.fillWidth: true
        visible: area.model.phase === "done"
        model: area.model
    }
}
