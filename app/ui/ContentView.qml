// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvenda.Model
import Quorvenda.UI

// The window's content: the verify view, or the two panes of the watermark section.
// A switch discards the views of the other section; their state lives in the models.
Item {
    id: root
    required property AppModel model

    Loader {
        anchors.fill: parent
        sourceComponent: root.model.section === "verify" ? verifySection : watermarkSection
    }

    Component {
        id: verifySection
        VerifyView { model: root.model }
    }

    Component {
        id: watermarkSection
        SplitView {
            id: split
            objectName: "watermarkSplit"
            orientation: Qt.Horizontal

            ScrollView {
                id: left
                objectName: "leftPane"
                SplitView.minimumWidth: 400
                // 460 when the window allows it, never less than 400 nor more than leaves 520 to the preview
                SplitView.preferredWidth: Math.max(400, Math.min(460, split.width - 520))
                SplitView.maximumWidth: 600
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

                Item {
                    implicitWidth: left.availableWidth
                    implicitHeight: column.implicitHeight + 48
                    ColumnLayout {
                        id: column
                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 28
                        AppHeader { Layout.fillWidth: true }
                        DocumentsStepView { Layout.fillWidth: true; model: root.model }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                        TextStepView { Layout.fillWidth: true; model: root.model }
                    }
                }
            }

            PreviewPane {
                objectName: "previewPane"
                SplitView.minimumWidth: 520
                SplitView.fillWidth: true
                model: root.model
            }
        }
    }
}
