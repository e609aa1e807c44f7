// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// One output, a row of the results list: its status, name and size or folder (or
// its error), a warning when it is not quite as asked, and its buttons.
Rectangle {
    id: row
    required property string resultID
    required property string sourceName
    required property string outputName
    required property var size
    required property var error
    required property var warning
    required property var savedURL
    required property string savedFolder
    readonly property bool failed: error != null
    readonly property bool saved: savedURL != null
    signal saveRequested()
    signal revealRequested()

    objectName: "resultRow_" + (failed ? sourceName : outputName)
    implicitHeight: line.implicitHeight + 14
    radius: Theme.radiusRow
    color: Theme.tint(Theme.secondary, 0.07)

    RowLayout {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.space10
        width: parent.width - 20
        spacing: Theme.space10

        Icon {
            name: row.failed ? "xmark.octagon.fill"
                : row.warning != null ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            color: row.failed ? Theme.red : row.warning != null ? Theme.orange : Theme.green
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.space2
            Label {
                Layout.fillWidth: true
                text: row.failed ? row.sourceName : row.outputName
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "resultDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.failed ? row.error
                    : row.saved ? L10n.localized("results.savedIn", { folder: row.savedFolder })
                    : row.size != null ? L10n.byteSizeText(row.size) : ""
                color: row.failed ? Theme.red : Theme.secondary
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "resultWarning"
                Layout.fillWidth: true
                visible: !row.failed && row.warning != null
                text: row.warning != null ? row.warning : ""
                color: Theme.orange
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
        }
        RowLayout {
            visible: row.size != null
            spacing: Theme.space6
            BorderedButton {
                objectName: "revealButton"
                visible: row.saved
                text: L10n.localized("results.reveal")
                font.pixelSize: Theme.caption
                topPadding: Theme.space3
                bottomPadding: Theme.space3
                onClicked: row.revealRequested()
            }
            BorderedButton {
                objectName: "saveButton"
                text: L10n.localized("results.save")
                font.pixelSize: Theme.caption
                topPadding: Theme.space3
                bottomPadding: Theme.space3
                Accessible.name: L10n.localized("results.saveName", { name: row.outputName })
                onClicked: row.saveRequested()
            }
        }
    }
}
