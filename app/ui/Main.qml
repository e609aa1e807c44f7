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
    palette.window: Theme.chrome
    palette.base: Theme.surface
    palette.alternateBase: Theme.surfaceDisabled
    palette.button: Theme.button
    palette.brightText: Theme.textOnAccent
    palette.placeholderText: Theme.placeholder
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.textOnAccent
    palette.link: Theme.accentText
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.text
    palette.light: Theme.bevelLight
    palette.midlight: Theme.bevelMidlight
    palette.mid: Theme.bevelMid
    palette.dark: Theme.bevelDark
    palette.shadow: Theme.bevelShadow
    // The colours that change when disabled, group by group: one set on the palette itself
    // goes to every group, the disabled one too, as it is applied after (bindings run in no
    // set order), and disabled controls kept the colours of enabled ones.
    palette.active.windowText: Theme.text
    palette.inactive.windowText: Theme.text
    palette.disabled.windowText: Theme.disabledText
    palette.active.text: Theme.text
    palette.inactive.text: Theme.text
    palette.disabled.text: Theme.disabledText
    palette.active.buttonText: Theme.text
    palette.inactive.buttonText: Theme.text
    palette.disabled.buttonText: Theme.disabledText

    menuBar: MenuBar {
        Menu {
            objectName: "fileMenu"
            title: L10n.localized("menu.file")
            delegate: ShortcutMenuItem {}
            Action {
                objectName: "chooseFilesCommand"
                text: L10n.localized("drop.chooseFiles")
                // The linter does not know the StandardKey enumeration of Qt Gui.
                shortcut: StandardKey.Open // qmllint disable unqualified
                enabled: !(window.model.section === AppModel.Watermark && window.model.run.phase === ProcessingRun.Processing)
                onTriggered: window.model.presentImporter()
            }
            MenuSeparator {}
            Action {
                text: L10n.localized("menu.quit")
                shortcut: StandardKey.Quit // qmllint disable unqualified
                onTriggered: window.close()
            }
        }
    }

    header: ToolBar {
        SegmentedPicker {
            objectName: "sectionPicker"
            anchors.centerIn: parent
            accessibleName: L10n.localized("view.picker")
            minimumSegmentWidth: 110
            options: [{ value: AppModel.Watermark, key: "watermark", label: L10n.localized("nav.watermark") },
                      { value: AppModel.Verify, key: "verify", label: L10n.localized("nav.verify") }]
            value: window.model.section
            onActivated: value => window.model.section = value
        }
    }

    // Return and Enter press the focused button, as Space does.
    ButtonKeys { window: window }

    ContentView {
        anchors.fill: parent
        model: window.model
    }
}
