// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// One output: its status, name and size or folder (or its error), and its buttons.
Rectangle {
    id: row
    property var result: ({})
    readonly property bool failed: result.error != null
    readonly property bool saved: result.savedURL != null
    signal saveRequested()
    signal revealRequested()

    objectName: "resultRow_" + (failed ? result.sourceName : result.outputName)
    implicitHeight: line.implicitHeight + 14
    radius: 8
    color: Theme.tint(Theme.secondary, 0.07)

    RowLayout {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        width: parent.width - 20
        spacing: 10

        Icon {
            name: row.failed ? "xmark.octagon.fill" : "checkmark.circle.fill"
            color: row.failed ? Theme.red : Theme.green
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.failed ? row.result.sourceName : row.result.outputName
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "resultDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.failed ? row.result.error
                    : row.saved ? L10n.localized("mac.results.savedIn", { folder: row.result.savedFolder })
                    : row.result.size != null ? L10n.byteSizeText(row.result.size) : ""
                color: row.failed ? Theme.red : Theme.secondary
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
        }
        RowLayout {
            visible: row.result.size != null
            spacing: 6
            Button {
                objectName: "revealButton"
                visible: row.saved
                text: L10n.localized("mac.results.showInFinder")
                font.pixelSize: Theme.caption
                topPadding: 3
                bottomPadding: 3
                onClicked: row.revealRequested()
            }
            Button {
                objectName: "saveButton"
                text: L10n.localized("mac.results.save")
                font.pixelSize: Theme.caption
                topPadding: 3
                bottomPadding: 3
                Accessible.name: L10n.localized("mac.results.saveName", { name: row.result.outputName })
                onClicked: row.saveRequested()
            }
        }
    }
}
