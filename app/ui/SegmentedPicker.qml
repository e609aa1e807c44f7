// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls
import QtQuick.Layouts

// A row of mutually exclusive segments; options are {value, label}.
Rectangle {
    id: picker
    property var options: []
    property string value
    property string accessibleName
    property real minimumSegmentWidth: 0
    signal activated(string value)

    implicitHeight: 28
    implicitWidth: row.implicitWidth + 2
    radius: 6
    color: "#ffffff"
    border.color: "#c4c4c9"
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0
        Repeater {
            model: picker.options
            AbstractButton {
                required property var modelData
                objectName: "segment_" + modelData.value
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth
                checked: modelData.value === picker.value
                implicitWidth: Math.max(picker.minimumSegmentWidth, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                leftPadding: 14
                rightPadding: 14
                text: modelData.label
                Accessible.role: Accessible.PageTab
                background: Rectangle {
                    radius: 5
                    color: parent.checked ? Theme.accent
                         : parent.pressed ? Theme.tint(Theme.secondary, 0.16)
                         : parent.hovered ? Theme.tint(Theme.secondary, 0.08) : "transparent"
                }
                contentItem: Label {
                    text: parent.text
                    color: parent.checked ? "#ffffff" : Theme.text
                    font.pixelSize: Theme.callout
                    font.weight: parent.checked ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onClicked: picker.activated(modelData.value)
            }
        }
    }
}
