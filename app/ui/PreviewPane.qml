// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The right pane: title and page navigation, the preview, and the action area.
// While it exists it keeps the preview in step with the model's preview key.
Rectangle {
    id: pane
    required property AppModel model
    readonly property var selected: model.selectedDocument
    readonly property int pageCount: selected.pageCount != null ? selected.pageCount : 1

    color: Theme.tint(Theme.underPage, 0.5)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            Layout.minimumHeight: 30
            spacing: 12
            Label {
                text: L10n.localized("preview.title")
                color: Theme.text
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "previewDocumentName"
                Layout.fillWidth: true
                visible: pane.selected.name !== undefined
                text: pane.selected.name !== undefined ? pane.selected.name : ""
                color: Theme.secondary
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Item { Layout.fillWidth: true; visible: pane.selected.name === undefined }
            PageNavigation {
                objectName: "pageNavigation"
                visible: pane.selected.pageCount != null && pane.selected.pageCount >= 2
                model: pane.model
                pageCount: pane.pageCount
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        PreviewArea {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: pane.model
            pageCount: pane.pageCount
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        ActionArea {
            Layout.fillWidth: true
            Layout.margins: 20
            model: pane.model
        }
    }

    Connections {
        target: pane.model
        function onPreviewKeyChanged() { pane.model.refreshPreview() }
    }
    Component.onCompleted: model.refreshPreview()
    Component.onDestruction: model.cancelPreview()
}
