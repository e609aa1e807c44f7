// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.Model
import Quorvenda.UI

// A borderless button that is only an icon, with a tooltip.
ToolButton {
    id: button
    property string iconName
    property color iconColor: Theme.secondary
    property string toolTip
    property int iconSize: 16

    padding: 4
    flat: true
    contentItem: Icon {
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize
        name: button.iconName
        color: button.iconColor
        opacity: button.enabled ? 1 : 0.4
    }
    ToolTip.visible: hovered && toolTip !== ""
    ToolTip.text: toolTip
    ToolTip.delay: 600
}
