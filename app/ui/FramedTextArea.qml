// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.Model
import Quorvenda.UI

// A multi-line text field in a rounded border, from minLines to maxLines tall;
// a longer text scrolls inside it, by the wheel and to wherever the caret goes (as
// a text area in a scroll view does). area is that text area.
// Its texts are watermark texts, where a tab character has no place: Tab and
// Shift+Tab (also with Ctrl) move the focus on, and tabs that arrive by paste or
// drop become spaces. With cutAsBaseText, an edit keeps only as much of what it
// brings in as the base text has room for, and the caret stays after that: the
// model never has to cut the text and hand it back, which would put the caret at
// the start. edited(text) reports the text once it is clean.
ScrollView {
    id: frame
    property int minLines: 1
    property int maxLines: 4
    property bool cutAsBaseText: false
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias color: area.color
    readonly property alias area: area
    signal edited(string text)

    implicitHeight: Math.min(Math.max(area.contentHeight, minLines * metrics.lineSpacing),
                             maxLines * metrics.lineSpacing) + area.topPadding + area.bottomPadding
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    FontMetrics { id: metrics; font: area.font }

    TextArea {
        id: area
        property bool cleaning: false
        property string previousText

        focus: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: Theme.body
        color: Theme.text
        leftPadding: Theme.space8
        rightPadding: Theme.space8
        topPadding: Theme.space6
        bottomPadding: Theme.space6
        selectByMouse: true
        Accessible.name: frame.Accessible.name

        background: Rectangle {
            radius: Theme.radiusControl
            color: area.enabled ? Theme.surface : Theme.surfaceDisabled
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? Theme.focusRing : Theme.border
        }

        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                return
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const next = area.nextItemInFocusChain(forward)
            if (next)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            event.accepted = true
        }
        Component.onCompleted: previousText = text
        onTextChanged: {
            if (cleaning)
                return
            // Edited in place, so that a binding of text stays in force.
            cleaning = true
            if (text.indexOf("\t") >= 0) {
                const position = cursorPosition
                const clean = text.replace(/\t/g, " ")
                remove(0, length)
                insert(0, clean)
                cursorPosition = Math.min(position, length)
            }
            if (frame.cutAsBaseText) {
                const overflow = L10n.baseTextOverflow(previousText, text, cursorPosition)
                if (overflow.end > overflow.start) {
                    remove(overflow.start, overflow.end)
                    cursorPosition = overflow.start
                }
            }
            cleaning = false
            previousText = text
            frame.edited(text)
        }
    }
}
