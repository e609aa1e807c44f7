// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI

// Scrolls a Flickable so that the item that takes keyboard focus inside it is in view,
// and keeps it there while it grows or its caret moves (a text field that gains lines
// at the bottom of the view). An item inside a scrolling field of its own counts as
// that field: the field shows its caret itself.
Item {
    id: scroller
    required property Flickable flickable
    /// What is kept in view: the focused item or the field that scrolls it; null when outside.
    property Item shown: null

    function shownFor(item) {
        let outermost = null
        for (let it = item; it; it = it.parent) {
            if (it === scroller.flickable.contentItem)
                return outermost ? outermost : item
            if (it instanceof Flickable)
                outermost = it
        }
        return null
    }
    function reveal(item) {
        if (!item || !shownFor(item))
            return
        const margin = Theme.space12
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + item.height
        const maxY = Math.max(0, flickable.contentHeight - flickable.height)
        if (top - margin < flickable.contentY)
            flickable.contentY = Math.max(0, top - margin)
        else if (bottom + margin > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(maxY, bottom + margin - flickable.height)
    }
    function revealShown() { reveal(shown) }

    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() {
            scroller.shown = scroller.shownFor(scroller.Window.activeFocusItem)
            scroller.reveal(scroller.shown)
        }
    }
    // A height changes when the layouts place the item, once the content has its new size.
    Connections {
        target: scroller.shown
        function onHeightChanged() { scroller.revealShown() }
    }
    Connections {
        target: scroller.shown ? scroller.Window.activeFocusItem : null
        ignoreUnknownSignals: true
        function onCursorRectangleChanged() { scroller.revealShown() }
    }
}
