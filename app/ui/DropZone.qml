// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.UI

// A dashed area that takes dropped files and offers a button for the file picker.
// acceptDrop(urls) answers whether the drop is taken.
DropArea {
    id: zone
    property string iconName
    property string text
    property string hint
    property string buttonText
    property bool buttonEnabled: true
    property bool busy: false
    property string accessibleName
    property var acceptDrop: function(urls) { return false }
    readonly property bool isTargeted: containsDrag
    signal chooseRequested()

    implicitHeight: content.implicitHeight + 44
    keys: ["text/uri-list"]
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    onEntered: drag => drag.accepted = drag.hasUrls
    onDropped: drop => {
        if (zone.acceptDrop(drop.urls))
            drop.acceptProposedAction()
    }

    DashedFrame {
        anchors.fill: parent
        radius: Theme.radiusZone
        fillColor: zone.isTargeted ? Theme.tint(Theme.accent, 0.1) : Theme.tint(Theme.secondary, 0.06)
        strokeColor: zone.isTargeted ? Theme.accent : Theme.tint(Theme.secondary, 0.45)
        strokeWidth: zone.isTargeted ? 2 : 1.2
    }

    ColumnLayout {
        id: content
        x: Theme.space12
        y: Theme.space22
        width: parent.width - 24
        spacing: Theme.space10

        Icon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            name: zone.iconName
            color: zone.isTargeted ? Theme.accent : Theme.secondary
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: zone.text
            color: Theme.text
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: zone.hint
            color: Theme.secondary
            font.pixelSize: Theme.caption
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        BorderedButton {
            objectName: "chooseButton"
            Layout.alignment: Qt.AlignHCenter
            text: zone.buttonText
            enabled: zone.buttonEnabled
            font.pixelSize: Theme.body
            leftPadding: Theme.space18
            rightPadding: Theme.space18
            topPadding: Theme.space7
            bottomPadding: Theme.space7
            onClicked: zone.chooseRequested()
        }
        BusyIndicator {
            objectName: "importingIndicator"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            visible: zone.busy
            running: zone.busy
        }
    }
}
