// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quorvenda.Model
import Quorvenda.UI

// The one window: menu command, section switch in the toolbar, and the content.
ApplicationWindow {
    id: window
    required property AppModel model

    objectName: "mainWindow"
    title: "Quorvenda"
    width: 1180
    height: 780
    minimumWidth: 960
    minimumHeight: 640
    visible: true
    color: Theme.background
    palette.highlight: Theme.accent

    menuBar: MenuBar {
        Menu {
            title: L10n.localized("menu.file")
            Action {
                objectName: "chooseFilesCommand"
                text: L10n.localized("drop.chooseFiles")
                shortcut: StandardKey.Open
                enabled: !(window.model.section === "watermark" && window.model.phase === "processing")
                onTriggered: window.model.presentImporter()
            }
            MenuSeparator {}
            Action {
                text: L10n.localized("menu.quit")
                shortcut: StandardKey.Quit
                onTriggered: window.close()
            }
        }
    }

    header: ToolBar {
        SegmentedPicker {
            objectName: "sectionPicker"
            anchors.centerIn: parent
            accessibleName: L10n.localized("mac.view.picker")
            minimumSegmentWidth: 110
            options: [{ value: "watermark", label: L10n.localized("nav.watermark") },
                      { value: "verify", label: L10n.localized("nav.verify") }]
            value: window.model.section
            onActivated: value => window.model.section = value
        }
    }

    ContentView {
        anchors.fill: parent
        model: window.model
    }
}
