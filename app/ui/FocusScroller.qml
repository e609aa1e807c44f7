// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI

// Scrolls a Flickable so that the item that takes keyboard focus inside it is in view.
Item {
    id: scroller
    required property Flickable flickable

    function isInside(item) {
        for (let it = item; it; it = it.parent)
            if (it === scroller.flickable.contentItem)
                return true
        return false
    }
    function reveal(item) {
        if (!item || !isInside(item))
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

    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() { scroller.reveal(scroller.Window.activeFocusItem) }
    }
}
