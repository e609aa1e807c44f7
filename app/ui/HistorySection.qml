pragma ComponentBehavior: Bound

// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The watermarks issued on this computer, newest as the model orders them.
ColumnLayout {
    id: section
    required property VerifyModel verification
    signal clearRequested()

    spacing: Theme.space10

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: L10n.localized("history.title")
            color: Theme.text
            font.pixelSize: Theme.title3
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        BorderedButton {
            objectName: "clearHistoryButton"
            visible: section.verification.history.length > 0
            text: L10n.localized("history.clear")
            palette.buttonText: Theme.red
            font.pixelSize: Theme.body
            onClicked: section.clearRequested()
        }
    }
    Label {
        Layout.fillWidth: true
        text: L10n.localized("history.privacy")
        color: Theme.secondary
        font.pixelSize: Theme.caption
        wrapMode: Text.WordWrap
    }
    Label {
        objectName: "historyNotice"
        Layout.fillWidth: true
        visible: section.verification.historyNotice !== ""
        text: section.verification.historyNotice
        color: Theme.orange
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }
    Label {
        objectName: "historyError"
        Layout.fillWidth: true
        visible: section.verification.historyError !== ""
        text: section.verification.historyError
        color: Theme.red
        font.pixelSize: Theme.callout
        wrapMode: Text.WordWrap
    }
    Label {
        objectName: "historyEmpty"
        visible: section.verification.history.length === 0
        text: L10n.localized("history.empty")
        color: Theme.secondary
        font.pixelSize: Theme.body
    }
    Column {
        objectName: "historyList"
        Layout.fillWidth: true
        visible: section.verification.history.length > 0
        spacing: Theme.space6
        Repeater {
            model: section.verification.history
            Rectangle {
                id: historyRow
                required property var modelData
                width: parent.width
                implicitHeight: entry.implicitHeight + 20
                radius: Theme.radiusRow
                color: Theme.tint(Theme.secondary, 0.07)
                ColumnLayout {
                    id: entry
                    x: Theme.space10
                    y: Theme.space10
                    width: parent.width - 20
                    spacing: Theme.space3
                    Label {
                        Layout.fillWidth: true
                        text: L10n.dateText(historyRow.modelData.issuedOn) + " \u00b7 " + L10n.modeLabel(historyRow.modelData.mode)
                        color: Theme.secondary
                        font.pixelSize: Theme.caption
                    }
                    SelectableText {
                        Layout.fillWidth: true
                        text: L10n.localized("common.quoted", { text: historyRow.modelData.text })
                    }
                    Label {
                        Layout.fillWidth: true
                        text: historyRow.modelData.files.join(", ")
                        color: Theme.secondary
                        font.pixelSize: Theme.caption
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
