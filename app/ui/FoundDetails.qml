// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// What a found mark tells: the day and mode, and the text from the history when
// it holds the mark; otherwise the text's hash and a field to test a candidate text.
ColumnLayout {
    id: details
    required property VerifyModel verification
    readonly property var match: verification.currentMatch
    readonly property bool matched: match.text !== undefined
    readonly property string day: L10n.dateText(verification.foundIssuedOn)
    readonly property var hashParts: L10n.localized("common.labelValue",
                                                    { label: L10n.localized("verify.hashLabel"), value: "\u0000" }).split("\u0000")

    spacing: 6

    Label {
        objectName: "foundDate"
        Layout.fillWidth: true
        text: details.matched ? L10n.localized("verify.sentOn", { date: details.day })
            : L10n.localized("common.labelValue", { label: L10n.localized("verify.issuedOn"), value: details.day })
        color: Theme.text
        font.pixelSize: Theme.body
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
    }
    Label {
        Layout.fillWidth: true
        text: L10n.localized("common.labelValue", { label: L10n.localized("mode.legend"),
                                                    value: L10n.modeLabel(details.verification.foundMode) })
        color: Theme.text
        font.pixelSize: Theme.body
        wrapMode: Text.WordWrap
    }

    // With a history entry.
    SelectableText {
        objectName: "matchText"
        Layout.fillWidth: true
        visible: details.matched
        text: details.matched ? L10n.localized("common.quoted", { text: details.match.text }) : ""
    }
    SelectableText {
        objectName: "matchFiles"
        Layout.fillWidth: true
        visible: details.matched && details.match.files.length > 0
        text: details.matched ? L10n.localized("common.labelValue", { label: L10n.localized("verify.filesLabel"),
                                                                      value: details.match.files.join(", ") }) : ""
    }
    Label {
        objectName: "otherDate"
        Layout.fillWidth: true
        visible: details.matched && !details.match.sameDate
        text: L10n.localized("verify.otherDate")
        color: Theme.secondary
        font.pixelSize: Theme.caption
        wrapMode: Text.WordWrap
    }

    // Without one.
    RowLayout {
        objectName: "hashLine"
        Layout.fillWidth: true
        visible: !details.matched
        spacing: 0
        SelectableText {
            Layout.alignment: Qt.AlignBaseline
            wrapMode: TextEdit.NoWrap
            text: details.hashParts[0]
        }
        SelectableText {
            objectName: "hashValue"
            Layout.alignment: Qt.AlignBaseline
            wrapMode: TextEdit.NoWrap
            text: details.verification.foundHash
            font.family: Theme.monospace
            font.pixelSize: Theme.body - 1
        }
        SelectableText {
            Layout.alignment: Qt.AlignBaseline
            Layout.fillWidth: true
            text: details.hashParts.length > 1 ? details.hashParts[1] : ""
        }
    }
    Label {
        Layout.fillWidth: true
        visible: !details.matched
        text: L10n.localized("verify.unknownText")
        color: Theme.secondary
        font.pixelSize: Theme.caption
        wrapMode: Text.WordWrap
    }
    ColumnLayout {
        objectName: "testBlock"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: !details.matched
        spacing: 4
        Label {
            text: L10n.localized("verify.test.label")
            color: Theme.text
            font.pixelSize: Theme.callout
            font.weight: Font.Medium
        }
        FramedTextArea {
            objectName: "testField"
            Layout.fillWidth: true
            text: details.verification.testText
            placeholderText: L10n.localized("verify.test.placeholder")
            Accessible.name: L10n.localized("verify.test.label")
            onTextChanged: if (text !== details.verification.testText) details.verification.testText = text
        }
        Label {
            Layout.fillWidth: true
            text: L10n.localized("verify.test.help",
                                 { example: L10n.withDateOnDay("\u2026", details.verification.foundIssuedOn) })
            color: Theme.secondary
            font.pixelSize: Theme.caption
            wrapMode: Text.WordWrap
        }
        StatusLabel {
            objectName: "testMatch"
            visible: details.verification.testResult === "match"
            iconName: "checkmark.circle.fill"
            tone: Theme.green
            text: L10n.localized("verify.test.match")
        }
        StatusLabel {
            objectName: "testNoMatch"
            visible: details.verification.testResult === "noMatch"
            iconName: "xmark.circle.fill"
            tone: Theme.red
            text: L10n.localized("verify.test.noMatch")
        }
    }

    Label {
        objectName: "pagesRead"
        Layout.fillWidth: true
        visible: details.verification.pageCount >= 2
        text: L10n.localized("verify.pagesRead", { count: details.verification.foundPages.length,
                                                   pages: L10n.listText(details.verification.foundPages.map(String)),
                                                   total: details.verification.pageCount })
        color: Theme.secondary
        font.pixelSize: Theme.caption
        wrapMode: Text.WordWrap
    }
}
