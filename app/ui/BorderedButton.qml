// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.UI

// An ordinary push button, the style's, with the focus ring of the other controls:
// the style only turns its thin outline to the accent, which is hard to see.
Button {
    id: button
    FocusRing {
        shown: button.visualFocus
        // Around the style's corners of 2 points, 3 points out.
        radius: Theme.radiusSegment
    }
}
