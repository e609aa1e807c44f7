// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// One loaded document, a row of the documents list: icon, name, size and pages (or
// its error), kind, remove button. One click on the row selects it.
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

    objectName: "documentRow_" + name
    implicitHeight: line.implicitHeight + 14
    radius: 8
    color: isSelected ? Theme.tint(Theme.accent, 0.14) : Theme.tint(Theme.secondary, 0.05)
    border.width: isSelected ? 1 : 0
    border.color: Theme.tint(Theme.accent, 0.6)
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: L10n.localized("files.previewHint")
    Accessible.selected: isSelected
    Accessible.onPressAction: row.selectRequested()

    TapHandler { onTapped: row.selectRequested() }

    RowLayout {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        width: parent.width - 20
        spacing: 10

        Icon {
            name: row.isPDF ? "doc.richtext" : "photo"
            color: Theme.secondary
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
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
