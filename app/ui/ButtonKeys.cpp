// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace quorvenda {

namespace {
// Buttons and what derives from them (segments, swatches, menu items), but not the ones
// that toggle: Enter on a check box is the dialog's, not the box's.
bool isPushButton(const QQuickItem* item) {
  return item && item->inherits("QQuickAbstractButton") && !item->property("checkable").toBool();
}
} // namespace

void ButtonKeys::setWindow(QQuickWindow* window) {
  if (window == window_)
    return;
  if (window_)
    window_->removeEventFilter(this);
  window_ = window;
  if (window_)
    window_->installEventFilter(this);
  emit windowChanged();
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
      (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !isPushButton(window_->activeFocusItem()))
    return false;
  QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
  QCoreApplication::sendEvent(window_, &space);
  return true;
}

} // namespace quorvenda
