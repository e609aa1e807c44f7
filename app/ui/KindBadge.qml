// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls

// The document kind as a small tinted label: red for PDF, the accent for images.
Rectangle {
    id: badge
    property string kind
    property string label
    readonly property color tone: kind === "pdf" ? Theme.red : Theme.accent

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Theme.tint(tone, 0.12)

    Label {
        id: text
        anchors.centerIn: parent
        text: badge.label
        color: badge.tone
        font.pixelSize: Theme.caption2
        font.bold: true
    }
}
