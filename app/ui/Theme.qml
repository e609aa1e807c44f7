// SPDX-License-Identifier: AGPL-3.0-or-later
pragma Singleton
import QtQuick
import Quorvenda.Model

// Every colour, spacing unit and text style of the views, light and dark. The scheme
// is the desktop's (Appearance); the accent is the same in both.
QtObject {
    readonly property bool dark: Appearance.dark

    readonly property color accent: Qt.rgba(0.05, 0.46, 0.47, 1)
    readonly property color accentPressed: Qt.darker(accent, 1.25)
    readonly property color accentHovered: Qt.lighter(accent, 1.12)
    /// The accent as text or a thin line on the window background: lighter in dark mode, to stay legible.
    readonly property color accentText: dark ? "#4fb9bb" : accent
    /// Text and icons on an accent fill.
    readonly property color textOnAccent: "#ffffff"
    readonly property color focusRing: dark ? "#5cc8ca" : accent
    readonly property color clear: "transparent"

    readonly property color text: dark ? "#f2f2f7" : "#1d1d1f"
    readonly property color secondary: dark ? "#a1a1a6" : "#6e6e73"
    readonly property color red: dark ? "#ff6961" : "#d70015"
    readonly property color green: dark ? "#30d158" : "#248a3d"
    readonly property color orange: dark ? "#ff9f0a" : "#c93400"
    readonly property color background: dark ? "#1e1e20" : "#ffffff"
    readonly property color underPage: dark ? "#0f0f10" : "#d8dadd"
    readonly property color separator: dark ? "#3a3a3e" : "#dcdce0"
    /// Fields, pickers, wells and dialogs.
    readonly property color surface: dark ? "#2c2c2f" : "#ffffff"
    readonly property color surfaceDisabled: dark ? "#242427" : "#f4f4f5"
    /// The one border grey of fields, pickers, wells and dialogs.
    readonly property color border: dark ? "#57575c" : "#c4c4c9"
    /// The edge of a check box, on its own against the window and its surface: at least 3:1 to both.
    readonly property color checkBoxBorder: dark ? "#8e8e93" : "#8a8a8e"
    /// Behind a modal dialog.
    readonly property color scrim: Qt.rgba(0, 0, 0, dark ? 0.5 : 0.28)
    /// A label over the preview page.
    readonly property color overlay: dark ? Qt.rgba(0.12, 0.12, 0.13, 0.88) : Qt.rgba(1, 1, 1, 0.85)

    // The palette of the stock controls (menus, tool bar, buttons, fields, scroll bars); the
    // application palette of the widget dialogs (Appearance) has the same colours.
    readonly property color chrome: dark ? "#2a2a2d" : "#efeff1"
    readonly property color button: dark ? "#3a3a3d" : "#f4f4f6"
    readonly property color placeholder: dark ? "#7c7c82" : "#8e8e93"
    readonly property color disabledText: dark ? "#6e6e73" : "#a1a1a6"
    readonly property color bevelLight: dark ? "#4a4a4e" : "#ffffff"
    readonly property color bevelMidlight: dark ? "#404044" : "#e6e6e9"
    readonly property color bevelMid: dark ? "#5a5a5f" : "#c4c4c9"
    readonly property color bevelDark: dark ? "#1a1a1c" : "#9e9ea3"
    readonly property color bevelShadow: dark ? "#000000" : "#6e6e73"

    function tint(c, opacity) { return Qt.rgba(c.r, c.g, c.b, opacity) }

    // Spacing units, in pixels.
    readonly property int hairline: 1
    readonly property int space1: 1
    readonly property int space2: 2
    readonly property int space3: 3
    readonly property int space4: 4
    readonly property int space6: 6
    readonly property int space7: 7
    readonly property int space8: 8
    readonly property int space10: 10
    readonly property int space12: 12
    readonly property int space14: 14
    readonly property int space16: 16
    readonly property int space18: 18
    readonly property int space20: 20
    readonly property int space22: 22
    readonly property int space24: 24
    readonly property int space28: 28
    readonly property int focusWidth: 2
    readonly property int radiusInner: 3
    readonly property int radiusSmall: 4
    readonly property int radiusSegment: 5
    readonly property int radiusControl: 6
    readonly property int radiusButton: 7
    readonly property int radiusRow: 8
    readonly property int radiusCard: 10
    readonly property int radiusZone: 12

    // Text styles, in pixels.
    readonly property int largeTitle: 26
    readonly property int title2: 20
    readonly property int title3: 17
    readonly property int headline: 14
    readonly property int body: 14
    readonly property int callout: 13
    readonly property int caption: 12
    readonly property int caption2: 11
    readonly property string monospace: "DejaVu Sans Mono"
}
