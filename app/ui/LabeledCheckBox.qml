// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion.impl
import Quorvenda.UI

// A check box and its title, the style's, with the focus ring of the other controls
// around both (the style only tints the box's thin edge), and a box whose edge stands
// out from the window in either scheme (the style's is barely darker than the window).
CheckBox {
    id: box

    indicator: CheckIndicator {
        x: box.text ? (box.mirrored ? box.width - width - box.rightPadding : box.leftPadding)
                    : box.leftPadding + (box.availableWidth - width) / 2
        y: box.topPadding + (box.availableHeight - height) / 2
        control: box
        border.color: box.enabled ? Theme.checkBoxBorder : Theme.border
    }
    FocusRing {
        shown: box.visualFocus
        // Just outside the box and title, not the padding around them.
        anchors.margins: box.padding - Theme.focusWidth - 1
        radius: Theme.radiusSmall
    }
}
