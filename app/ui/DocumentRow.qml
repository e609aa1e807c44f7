// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// One loaded document: icon, name, size and pages (or its error), kind, remove button.
// One click on the row selects it.
Rectangle {
    id: row
    property var document: ({})
    property bool isSelected: false
    property bool removeEnabled: true
    signal selectRequested()
    signal removeRequested()

    objectName: "documentRow_" + document.name
    implicitHeight: line.implicitHeight + 14
    radius: 8
    color: isSelected ? Theme.tint(Theme.accent, 0.14) : Theme.tint(Theme.secondary, 0.05)
    border.width: isSelected ? 1 : 0
    border.color: Theme.tint(Theme.accent, 0.6)
    Accessible.role: Accessible.Button
    Accessible.name: document.name
    Accessible.description: L10n.localized("mac.files.previewHint")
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
            name: row.document.kind === "pdf" ? "doc.richtext" : "photo"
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
                text: row.document.name
                color: Theme.text
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "documentError"
                Layout.fillWidth: true
                visible: row.document.error != null
                text: row.document.error != null ? row.document.error : ""
                color: Theme.red
                font.pixelSize: Theme.caption
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "documentDetails"
                Layout.fillWidth: true
                visible: row.document.error == null
                text: [row.document.sizeText]
                      .concat(row.document.pageCount == null ? [L10n.localized("mac.files.analyzing")]
                              : row.document.kind === "pdf" ? [L10n.localized("mac.files.pages", { count: row.document.pageCount })]
                              : [])
                      .join(" \u00b7 ")
                color: Theme.secondary
                font.pixelSize: Theme.caption
                elide: Text.ElideRight
            }
        }
        KindBadge {
            kind: row.document.kind
            label: row.document.kindLabel
        }
        IconButton {
            objectName: "removeButton"
            iconName: "xmark.circle.fill"
            iconColor: Theme.secondary
            enabled: row.removeEnabled
            toolTip: L10n.localized("mac.files.removeHelp")
            Accessible.name: L10n.localized("files.remove", { name: row.document.name })
            onClicked: row.removeRequested()
        }
    }
}
