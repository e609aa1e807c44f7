// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The selected page with its watermark, or why there is none.
Item {
    id: area
    required property AppModel model
    property int pageCount: 1
    readonly property bool invisible: model.mode === "invisible"
    readonly property string documentName: model.selectedDocument.name !== undefined ? model.selectedDocument.name : ""

    PreviewImage {
        id: page
        objectName: "previewImage"
        anchors.fill: parent
        anchors.margins: 24
        visible: area.model.hasPreviewImage
        image: area.model.previewImage
        Accessible.role: Accessible.Graphic
        readonly property var a11yArguments: ({ name: area.documentName, page: area.model.pageIndex + 1,
                                                pages: area.pageCount })
        Accessible.name: area.invisible ? L10n.localized("preview.a11y.invisible", a11yArguments)
                                        : L10n.localized("preview.a11y.watermarked", a11yArguments)
    }

    Rectangle {
        objectName: "invisibleBadge"
        visible: page.visible && area.invisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24 + 8
        implicitWidth: badgeText.implicitWidth + 24
        implicitHeight: badgeText.implicitHeight + 12
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.85)
        border.width: 1
        border.color: Theme.tint(Theme.accent, 0.6)
        Label {
            id: badgeText
            anchors.centerIn: parent
            text: L10n.localized("preview.invisibleBadge")
            color: Theme.text
            font.pixelSize: Theme.callout
            font.weight: Font.Medium
        }
    }

    EmptyState {
        objectName: "previewUnavailable"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        visible: !area.model.hasPreviewImage && area.model.previewError !== ""
        iconName: "exclamationmark.triangle"
        title: L10n.localized("mac.preview.unavailable")
        description: area.model.previewError
    }

    EmptyState {
        objectName: "noDocument"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        visible: !area.model.hasPreviewImage && area.model.previewError === "" && area.model.documents.length === 0
        iconName: "doc.viewfinder"
        title: L10n.localized("mac.preview.noDocument")
        description: L10n.localized("preview.empty")
    }

    ColumnLayout {
        objectName: "previewLoading"
        anchors.centerIn: parent
        visible: area.model.isPreviewLoading && !area.model.hasPreviewImage && area.model.previewError === ""
        spacing: 8
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.localized("preview.loading")
            color: Theme.secondary
            font.pixelSize: Theme.callout
        }
    }
}
