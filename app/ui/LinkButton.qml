// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls

// A text button drawn as a link.
AbstractButton {
    id: link
    padding: 2
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: Theme.caption
    Accessible.role: Accessible.Button
    contentItem: Label {
        text: link.text
        font.pixelSize: link.font.pixelSize
        color: link.pressed ? Qt.darker(Theme.accent, 1.3) : Theme.accent
        font.underline: link.hovered
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
