// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The selected page with its watermark, or why there is none. A click gives it the
// keyboard focus (away from the text fields, so the page keys work): Left, Right,
// Page Up and Page Down turn the pages. Without a page there is nothing for the keys,
// so neither Tab nor a click stops there; once it has the focus its ring stays while
// the next page is drawn.
Item {
    id: area
    required property AppModel model
    property int pageCount: 1
    /// Room between the pane's edges and the page.
    property int inset: Theme.space24
    readonly property bool invisible: model.settings.mode === WatermarkSettings.Invisible
    readonly property string documentName: model.documents.selectedName

    objectName: "previewArea"
    activeFocusOnTab: model.hasPreviewImage
    Keys.onLeftPressed: if (area.model.pageIndex > 0) area.model.movePage(-1)
    Keys.onRightPressed: if (area.model.pageIndex < area.pageCount - 1) area.model.movePage(1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageUp && area.model.pageIndex > 0)
            area.model.movePage(-1)
        else if (event.key === Qt.Key_PageDown && area.model.pageIndex < area.pageCount - 1)
            area.model.movePage(1)
        else
            return
        event.accepted = true
    }
    TapHandler { onTapped: if (area.model.hasPreviewImage) area.forceActiveFocus(Qt.MouseFocusReason) }
    FocusRing {
        anchors.margins: Theme.space6
        shown: area.activeFocus
        radius: Theme.radiusRow
    }

    PreviewImage {
        id: page
        objectName: "previewImage"
        anchors.fill: parent
        anchors.margins: area.inset
        visible: area.model.hasPreviewImage
        // QImage is a value type that the QML tools do not describe.
        image: area.model.previewImage // qmllint disable type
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
        anchors.bottomMargin: area.inset + Theme.space8
        implicitWidth: badgeText.implicitWidth + 24
        implicitHeight: badgeText.implicitHeight + 12
        radius: height / 2
        color: Theme.overlay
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
        title: L10n.localized("preview.unavailable")
        description: area.model.previewError
    }

    EmptyState {
        objectName: "noDocument"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        visible: !area.model.hasPreviewImage && area.model.previewError === "" && area.model.documents.count === 0
        iconName: "doc.viewfinder"
        title: L10n.localized("preview.noDocument")
        description: L10n.localized("preview.empty")
    }

    ColumnLayout {
        objectName: "previewLoading"
        anchors.centerIn: parent
        visible: area.model.isPreviewLoading && !area.model.hasPreviewImage && area.model.previewError === ""
        spacing: Theme.space8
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
