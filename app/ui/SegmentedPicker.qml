pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.UI
import QtQuick.Controls
import QtQuick.Layouts

// A row of mutually exclusive segments; options are {value, key, label}: value is an
// enumerator, key names the segment ("segment_" + key).
Rectangle {
    id: picker
    property var options: []
    property int value
    property string accessibleName
    property real minimumSegmentWidth: 0
    signal activated(int value)

    implicitHeight: 28
    implicitWidth: row.implicitWidth + 2
    radius: Theme.radiusControl
    color: Theme.surface
    border.color: Theme.border
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    function step(from, delta) {
        const to = from + delta
        if (to < 0 || to >= options.length)
            return
        segments.itemAt(to).forceActiveFocus(Qt.TabFocusReason)
        activated(options[to].value)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.space1
        spacing: 0
        Repeater {
            id: segments
            model: picker.options
            AbstractButton {
                id: segment
                required property var modelData
                required property int index
                objectName: "segment_" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth
                checked: segment.modelData.value === picker.value
                implicitWidth: Math.max(picker.minimumSegmentWidth, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                leftPadding: Theme.space14
                rightPadding: Theme.space14
                text: segment.modelData.label
                Accessible.role: Accessible.PageTab
                // Left and Right choose the segment beside, as in a tab bar.
                Keys.onLeftPressed: picker.step(segment.index, -1)
                Keys.onRightPressed: picker.step(segment.index, 1)
                background: Rectangle {
                    radius: Theme.radiusSegment
                    FocusRing {
                        shown: segment.visualFocus
                        radius: Theme.radiusButton
                    }
                    color: segment.checked ? Theme.accent
                         : segment.pressed ? Theme.tint(Theme.secondary, 0.16)
                         : segment.hovered ? Theme.tint(Theme.secondary, 0.08) : Theme.clear
                }
                contentItem: Label {
                    text: segment.text
                    color: segment.checked ? Theme.textOnAccent : Theme.text
                    font.pixelSize: Theme.callout
                    font.weight: segment.checked ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onClicked: picker.activated(segment.modelData.value)
            }
        }
    }
}
