// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.UI

// A multi-line text field in a rounded border, from minLines to maxLines tall.
TextArea {
    id: area
    property int minLines: 1
    property int maxLines: 4

    implicitHeight: Math.min(Math.max(contentHeight, minLines * metrics.lineSpacing),
                             maxLines * metrics.lineSpacing) + topPadding + bottomPadding
    clip: true
    wrapMode: TextEdit.Wrap
    font.pixelSize: Theme.body
    color: Theme.text
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    selectByMouse: true

    background: Rectangle {
        radius: 6
        color: area.enabled ? "#ffffff" : "#f4f4f5"
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? Theme.tint(Theme.accent, 0.8) : "#c4c4c9"
    }
    FontMetrics { id: metrics; font: area.font }
}
