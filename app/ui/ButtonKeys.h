// SPDX-License-Identifier: AGPL-3.0-or-later
// ButtonKeys: Return and Enter press the focused button, as on this desktop's own
// dialogs. Qt Quick's buttons take only Space, so a plain Return or Enter (keypad or
// not) that reaches a push button is handed to the window as Space, press and release:
// the button shows pressed and clicks as it does for Space. Text fields, check boxes
// and every Return with a modifier (Ctrl+Return applies) keep their own.
#pragma once

#include <QObject>
#include <QPointer>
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
  QPointer<QQuickWindow> window_;
};

} // namespace quorvenda
