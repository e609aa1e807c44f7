// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A modal question with a destructive button and a cancel button.
Dialog {
    id: dialog
    property string message
    property string destructiveText
    property string cancelText
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 20
    topPadding: 10
    contentWidth: 380

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.28) }
    background: Rectangle {
        radius: 10
        color: "#ffffff"
        border.color: "#c8c8cd"
    }
    header: Label {
        text: dialog.title
        color: Theme.text
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        leftPadding: 20
        rightPadding: 20
        topPadding: 18
    }

    Label {
        width: dialog.availableWidth
        text: dialog.message
        color: Theme.text
        font.pixelSize: Theme.body
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        padding: 14
        alignment: Qt.AlignRight
        background: Item {}
        Button {
            objectName: "confirmCancelButton"
            text: dialog.cancelText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmDestructiveButton"
            text: dialog.destructiveText
            palette.buttonText: Theme.red
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
    }
}
