// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Previous and next page of the selected document, also on Ctrl+Left and Ctrl+Right.
RowLayout {
    id: navigation
    required property AppModel model
    property int pageCount: 1

    spacing: Theme.space6

    BorderedButton {
        id: previous
        objectName: "previousPageButton"
        implicitWidth: 32
        icon.source: "qrc:/quorvenda/icons/chevron.left.svg"
        icon.color: enabled ? Theme.text : Theme.tint(Theme.secondary, 0.5)
        icon.width: 12
        icon.height: 12
        enabled: navigation.model.pageIndex > 0
        Accessible.name: L10n.localized("preview.prevPage")
        onClicked: navigation.model.movePage(-1)
    }
    Label {
        objectName: "pageLabel"
        Layout.minimumWidth: 90
        horizontalAlignment: Text.AlignHCenter
        text: L10n.localized("preview.page", { page: navigation.model.pageIndex + 1, pages: navigation.pageCount })
        color: Theme.text
        font.pixelSize: Theme.callout
    }
    BorderedButton {
        id: next
        objectName: "nextPageButton"
        implicitWidth: 32
        icon.source: "qrc:/quorvenda/icons/chevron.right.svg"
        icon.color: enabled ? Theme.text : Theme.tint(Theme.secondary, 0.5)
        icon.width: 12
        icon.height: 12
        enabled: navigation.model.pageIndex < navigation.pageCount - 1
        Accessible.name: L10n.localized("preview.nextPage")
        onClicked: navigation.model.movePage(1)
    }

    Shortcut {
        sequence: "Ctrl+Left"
        enabled: navigation.visible && previous.enabled
        onActivated: navigation.model.movePage(-1)
    }
    Shortcut {
        sequence: "Ctrl+Right"
        enabled: navigation.visible && next.enabled
        onActivated: navigation.model.movePage(1)
    }
}
