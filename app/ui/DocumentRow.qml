// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// One loaded document: icon, name, size and pages (or its error), kind, remove button.
// A click, or Space or Enter while it has the focus, selects it; Up and Down ask for the
// row before or after; Delete removes it.
Rectangle {
    id: row
    required property string documentID
    required property string name
    required property string sizeText
    required property bool isPDF
    required property string kindLabel
    required property var pageCount
    required property var error
    required property bool isSelected
    property bool removeEnabled: true
    signal selectRequested()
    signal removeRequested()
    signal moveRequested(int delta)

    objectName: "documentRow_" + name
    implicitHeight: line.implicitHeight + 14
    radius: Theme.radiusRow
    color: isSelected ? Theme.tint(Theme.accent, 0.14) : Theme.tint(Theme.secondary, 0.05)
    border.width: isSelected ? 1 : 0
    border.color: Theme.tint(Theme.accent, 0.6)
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: L10n.localized("files.previewHint")
    Accessible.selected: isSelected
    Accessible.onPressAction: row.selectRequested()
    activeFocusOnTab: true
    Keys.onSpacePressed: row.selectRequested()
    Keys.onReturnPressed: row.selectRequested()
    Keys.onEnterPressed: row.selectRequested()
    Keys.onUpPressed: row.moveRequested(-1)
    Keys.onDownPressed: row.moveRequested(1)
    Keys.onDeletePressed: if (row.removeEnabled) row.removeRequested()

    TapHandler {
        onTapped: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.selectRequested()
        }
    }
    FocusRing {
        shown: row.activeFocus
        radius: row.radius + Theme.focusWidth
    }

    RowLayout {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.space10
        width: parent.width - 20
        spacing: Theme.space10

        Icon {
            name: row.isPDF ? "doc.richtext" : "photo"
            color: Theme.secondary
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.space2
            Label {
                Layout.fillWidth: true
                text: row.name
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "documentError"
                Layout.fillWidth: true
                visible: row.error != null
                text: row.error != null ? row.error : ""
                color: Theme.red
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "documentDetails"
                Layout.fillWidth: true
                visible: row.error == null
                text: row.pageCount == null ? row.sizeText + " \u00b7 " + L10n.localized("files.analyzing")
                      : row.isPDF ? row.sizeText + " \u00b7 " + L10n.localized("files.pages", { count: row.pageCount })
                      : row.sizeText
                color: Theme.secondary
                font.pixelSize: Theme.caption
                elide: Text.ElideRight
            }
        }
        KindBadge {
            isPDF: row.isPDF
            label: row.kindLabel
        }
        IconButton {
            objectName: "removeButton"
            iconName: "xmark.circle.fill"
            iconColor: Theme.secondary
            enabled: row.removeEnabled
            toolTip: L10n.localized("files.removeHelp")
            Accessible.name: L10n.localized("files.remove", { name: row.name })
            onClicked: row.removeRequested()
        }
    }
}
