// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Quorvenda.Model
import Quorvenda.UI

// Body text that can be selected and copied.
TextEdit {
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    color: Theme.text
    font.pixelSize: Theme.body
}
