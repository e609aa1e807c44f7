// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI

// The ring drawn just outside a control that has keyboard focus.
Rectangle {
    property bool shown: false

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(Theme.focusWidth + 1)
    visible: shown
    color: Theme.clear
    border.width: Theme.focusWidth
    border.color: Theme.focusRing
}
