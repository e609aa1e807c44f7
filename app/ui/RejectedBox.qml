pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The files that were refused, each with its reason, until the user hides them.
Rectangle {
    id: box
    /// The refusals, a list model with the roles name and message.
    property var files
    signal hideRequested()

    implicitHeight: column.implicitHeight + 20
    radius: Theme.radiusRow
    color: Theme.tint(Theme.red, 0.08)

    ColumnLayout {
        id: column
        x: Theme.space10
        y: Theme.space10
        width: parent.width - 20
        spacing: Theme.space6

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.space6
            Icon {
                name: "exclamationmark.triangle.fill"
                color: Theme.red
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Label {
                Layout.fillWidth: true
                text: L10n.localized("files.rejected")
                color: Theme.red
                font.pixelSize: Theme.callout
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            LinkButton {
                objectName: "hideRejectedButton"
                text: L10n.localized("files.hide")
                onClicked: box.hideRequested()
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: Theme.space6
            Repeater {
                model: box.files
                ColumnLayout {
                    id: refusal
                    required property string name
                    required property string message
                    width: column.width
                    spacing: Theme.space1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: refusal.name + ", " + refusal.message
                    Label {
                        Layout.fillWidth: true
                        text: refusal.name
                        color: Theme.text
                        font.pixelSize: Theme.callout
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                    }
                    Label {
                        Layout.fillWidth: true
                        text: refusal.message
                        color: Theme.red
                        font.pixelSize: Theme.caption
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
