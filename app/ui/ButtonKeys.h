// SPDX-License-Identifier: AGPL-3.0-or-later
// ButtonKeys: Return and Enter press the focused button, as on this desktop's own
// dialogs. Qt Quick's buttons take only Space, so a plain Return or Enter (keypad or
// not) that reaches a push button is handed to the window as Space, press and release:
// the button shows pressed and clicks as it does for Space. Text fields, check boxes
// and every Return with a modifier (Ctrl+Return applies) keep their own.
//
// A dialog with a default button (OK, Open, Save, Yes) gets what its controls leave:
// a Return that the focused control does not take (a text field, a slider, the dialog
// itself) presses the default button, as Qt Quick's dialogs do not. Flat buttons there
// are tool buttons (an eyedropper) and leave Return to the default button too.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace quorvenda {

class ButtonKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
  using QObject::QObject;
  QQuickWindow* window() const { return window_; }
  void setWindow(QQuickWindow* window);

signals:
  void windowChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// Delivers the Return to the focused control first; presses the default button if none took it.
  bool handInDialog(QKeyEvent* key, QQuickItem* dialogItem, QQuickItem* defaultButton);

  QPointer<QQuickWindow> window_;
  /// The default button that a Return press pressed; the Return release releases it.
  QPointer<QQuickItem> pressedDefault_;
};

} // namespace quorvenda
