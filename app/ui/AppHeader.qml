// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// Logo, product name, tagline and the privacy banner.
ColumnLayout {
    spacing: 6

    RowLayout {
        spacing: 8
        Icon {
            name: "LogoGlyph"
            color: Theme.accent
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Accessible.ignored: true
        }
        Label {
            text: "Quorvenda"
            font.pixelSize: Theme.largeTitle
            font.bold: true
            color: Theme.text
        }
    }
    Label {
        Layout.fillWidth: true
        text: L10n.localized("mac.tagline")
        color: Theme.secondary
        font.pixelSize: Theme.body
        wrapMode: Text.WordWrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Icon {
            name: "lock.shield"
            color: Theme.accent
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        Label {
            Layout.fillWidth: true
            text: L10n.localized("mac.banner")
            color: Theme.accent
            font.pixelSize: Theme.callout
            wrapMode: Text.WordWrap
        }
    }
}
