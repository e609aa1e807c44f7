// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// A titled group whose content shows only while expanded.
ColumnLayout {
    id: group
    property string title
    property bool expanded: false
    default property alias content: body.data
    signal toggled()

    spacing: 0

    AbstractButton {
        id: toggle
        objectName: "disclosureToggle"
        Layout.fillWidth: true
        padding: 2
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        text: group.title
        Accessible.role: Accessible.Button
        Accessible.checked: group.expanded
        contentItem: RowLayout {
            spacing: 6
            Icon {
                name: "chevron.right"
                color: Theme.secondary
                rotation: group.expanded ? 90 : 0
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                Behavior on rotation { NumberAnimation { duration: 120 } }
            }
            Label {
                Layout.fillWidth: true
                text: toggle.text
                color: Theme.text
                font.pixelSize: Theme.body
                font.weight: Font.Medium
            }
        }
        onClicked: group.toggled()
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        visible: group.expanded
        spacing: 0
    }
}
