// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls

// A text button drawn as a link.
AbstractButton {
    id: link
    padding: Theme.space2
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: Theme.caption
    Accessible.role: Accessible.Button
    contentItem: Label {
        text: link.text
        font.pixelSize: link.font.pixelSize
        color: link.pressed ? Theme.accentPressed : Theme.accentText
        font.underline: link.hovered
    }
    background: Item {
        FocusRing {
            shown: link.visualFocus
            radius: Theme.radiusSmall
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
