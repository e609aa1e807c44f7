// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.UI

// A check box and its title, the style's, with the focus ring of the other controls
// around both (the style only tints the box's thin edge).
CheckBox {
    id: box
    FocusRing {
        shown: box.visualFocus
        // Just outside the box and title, not the padding around them.
        anchors.margins: box.padding - Theme.focusWidth - 1
        radius: Theme.radiusSmall
    }
}
