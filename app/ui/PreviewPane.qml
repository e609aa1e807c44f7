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
    readonly property DocumentListModel documents: model.documents
    readonly property int pageCount: documents.selectedPageCount > 0 ? documents.selectedPageCount : 1
    /// Too short for the preview, the action area and the open results list together: the
    /// page would get less than about 300 px.
    readonly property bool compact: height - actionArea.openListHeight < 560

    color: Theme.tint(Theme.underPage, 0.5)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.space20
            Layout.rightMargin: Theme.space20
            Layout.topMargin: Theme.space12
            Layout.bottomMargin: Theme.space12
            Layout.minimumHeight: 30
            spacing: Theme.space12
            Label {
                text: L10n.localized("preview.title")
                color: Theme.text
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "previewDocumentName"
                Layout.fillWidth: true
                visible: pane.documents.hasSelection
                text: pane.documents.selectedName
                color: Theme.secondary
                font.pixelSize: Theme.body
                elide: Text.ElideMiddle
            }
            Item { Layout.fillWidth: true; visible: !pane.documents.hasSelection }
            PageNavigation {
                objectName: "pageNavigation"
                visible: pane.documents.selectedPageCount >= 2
                model: pane.model
                pageCount: pane.pageCount
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        PreviewArea {
            Layout.fillWidth: true
            inset: pane.compact ? Theme.space12 : Theme.space24
            Layout.fillHeight: true
            model: pane.model
            pageCount: pane.pageCount
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        ActionArea {
            id: actionArea
            Layout.fillWidth: true
            Layout.margins: pane.compact ? Theme.space14 : Theme.space20
            compact: pane.compact
            model: pane.model
        }
    }

    Connections {
        target: pane.model
        function onPreviewKeyChanged() { pane.model.refreshPreview() }
    }
    Component.onCompleted: pane.model.refreshPreview()
    Component.onDestruction: pane.model.cancelPreview()
}
