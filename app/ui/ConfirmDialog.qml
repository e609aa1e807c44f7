// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.UI

// A modal question with a cancel button and a destructive button, in the desktop's
// order: Cancel first, the destructive action last. Cancel has the focus, and
// Escape cancels.
Dialog {
    id: dialog
    property string message
    property string destructiveText
    property string cancelText
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: Theme.space20
    topPadding: Theme.space10
    contentWidth: 380

    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Theme.radiusCard
        color: Theme.surface
        border.color: Theme.border
    }
    header: Label {
        text: dialog.title
        color: Theme.text
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        leftPadding: Theme.space20
        rightPadding: Theme.space20
        topPadding: Theme.space18
    }

    Label {
        width: dialog.availableWidth
        text: dialog.message
        color: Theme.text
        font.pixelSize: Theme.body
        wrapMode: Text.WordWrap
    }
    footer: Pane {
        padding: Theme.space14
        background: Item {}
        RowLayout {
            anchors.right: parent.right
            spacing: Theme.space8
            BorderedButton {
                id: cancel
                objectName: "confirmCancelButton"
                text: dialog.cancelText
                focus: true
                onClicked: dialog.reject()
            }
            BorderedButton {
                objectName: "confirmDestructiveButton"
                text: dialog.destructiveText
                palette.buttonText: Theme.red
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
}
