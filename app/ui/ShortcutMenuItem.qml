// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A menu item that shows its action's shortcut at its right, as desktop menus do.
MenuItem {
    id: item
    readonly property string shortcutText: action ? L10n.shortcutText(action.shortcut) : ""

    objectName: "menuItem_" + text
    contentItem: RowLayout {
        spacing: Theme.space24
        Label {
            Layout.fillWidth: true
            text: item.text
            font: item.font
            color: item.highlighted ? Theme.textOnAccent : item.enabled ? Theme.text : Theme.disabledText
        }
        Label {
            objectName: "shortcutText"
            visible: text !== ""
            text: item.shortcutText
            font: item.font
            color: item.highlighted ? Theme.textOnAccent : Theme.secondary
        }
    }
}
