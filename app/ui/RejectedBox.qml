// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The files that were refused, each with its reason, until the user hides them.
Rectangle {
    id: box
    property var files: []
    signal hideRequested()

    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: Theme.tint(Theme.red, 0.08)

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Icon {
                name: "exclamationmark.triangle.fill"
                color: Theme.red
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Label {
                Layout.fillWidth: true
                text: L10n.localized("mac.files.rejected")
                color: Theme.red
                font.pixelSize: Theme.callout
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            LinkButton {
                objectName: "hideRejectedButton"
                text: L10n.localized("mac.files.hide")
                onClicked: box.hideRequested()
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: box.files
                ColumnLayout {
                    required property var modelData
                    width: parent.width
                    spacing: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.name + ", " + modelData.message
                    Label {
                        Layout.fillWidth: true
                        text: modelData.name
                        color: Theme.text
                        font.pixelSize: Theme.callout
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.message
                        color: Theme.red
                        font.pixelSize: Theme.caption
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
