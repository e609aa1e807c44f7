// SPDX-License-Identifier: AGPL-3.0-or-later
pragma Singleton
import QtQuick

// Colours and text styles shared by every view.
QtObject {
    readonly property color accent: Qt.rgba(0.05, 0.46, 0.47, 1)
    readonly property color text: "#1d1d1f"
    readonly property color secondary: "#6e6e73"
    readonly property color red: "#d70015"
    readonly property color green: "#248a3d"
    readonly property color orange: "#c93400"
    readonly property color background: "#ffffff"
    readonly property color underPage: "#d8dadd"
    readonly property color separator: "#dcdce0"

    function tint(c, opacity) { return Qt.rgba(c.r, c.g, c.b, opacity) }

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
