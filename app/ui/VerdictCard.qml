// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A verdict: green with a seal when a mark was found, orange with a question mark otherwise.
Rectangle {
    id: card
    property bool found: false
    property string title
    default property alias content: body.data
    readonly property color tone: found ? Theme.green : Theme.orange

    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: Theme.tint(tone, 0.1)

    RowLayout {
        id: row
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            name: card.found ? "checkmark.seal.fill" : "questionmark.circle.fill"
            color: card.tone
            Accessible.ignored: true
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Label {
                objectName: "verdictTitle"
                Layout.fillWidth: true
                text: card.title
                color: Theme.text
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
        }
    }
}
