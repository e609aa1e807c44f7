// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ButtonKeys.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QKeyEvent>

namespace quorvenda {

namespace {
// Buttons and what derives from them (segments, swatches, menu items), but not the ones
// that toggle: Enter on a check box is the dialog's, not the box's.
bool isPushButton(const QQuickItem* item) {
  return item && item->inherits("QQuickAbstractButton") && !item->property("checkable").toBool();
}

// The standard buttons of the accept and yes roles, by their value in DialogButtonBox.standardButtons:
// Ok, Save, SaveAll, Open, Yes. Qt does not make that enumeration public to C++.
constexpr int defaultButtonKinds[] = {0x400, 0x800, 0x1000, 0x2000, 0x4000};

/// The item of the dialog whose popup holds the item, or null: a popup's own item is a child
/// object of the popup.
QQuickItem* dialogItemAround(QQuickItem* item) {
  for (; item; item = item->parentItem())
    if (item->inherits("QQuickPopupItem"))
      return item->parent() && item->parent()->inherits("QQuickDialog") ? item : nullptr;
  return nullptr;
}

QQuickItem* firstButtonBoxIn(QQuickItem* item) {
  if (item->inherits("QQuickDialogButtonBox"))
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* box = firstButtonBoxIn(child))
      return box;
  return nullptr;
}

/// The first standard button of the accept or yes role that can be pressed in the dialog's button
/// box, or null. The box may lie deeper than the dialog's footer (Qt's colour dialog), where the
/// dialog does not see it.
QQuickItem* defaultButtonIn(QQuickItem* dialogItem) {
  QQuickItem* box = dialogItem ? firstButtonBoxIn(dialogItem) : nullptr;
  QJSEngine* engine = box ? qjsEngine(box) : nullptr;
  if (!engine)
    return nullptr;
  const int kinds = box->property("standardButtons").toInt();
  QJSValue self = engine->toScriptValue(box);
  QJSValue standardButton = self.property(QStringLiteral("standardButton"));
  for (int kind : defaultButtonKinds) {
    if (!(kinds & kind))
      continue;
    auto* button = qobject_cast<QQuickItem*>(standardButton.callWithInstance(self, {kind}).toQObject());
    if (button && button->isVisible() && button->isEnabled())
      return button;
  }
  return nullptr;
}

void sendSpace(QObject* receiver, QEvent::Type type, bool autoRepeat) {
  QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
  QCoreApplication::sendEvent(receiver, &space);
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
  if (watched != window_ ||
      (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
      (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  if (key->type() == QEvent::KeyRelease && pressedDefault_) {
    sendSpace(pressedDefault_, QEvent::KeyRelease, false);
    pressedDefault_.clear();
    return true;
  }
  QQuickItem* focus = window_->activeFocusItem();
  QQuickItem* dialogItem = dialogItemAround(focus);
  QQuickItem* defaultButton = defaultButtonIn(dialogItem);
  const bool toolButton = focus && focus->property("flat").toBool();
  if (isPushButton(focus) && !(defaultButton && toolButton)) {
    sendSpace(window_, key->type(), key->isAutoRepeat());
    return true;
  }
  if (defaultButton && key->type() == QEvent::KeyPress)
    return handInDialog(key, dialogItem, defaultButton);
  return false;
}

bool ButtonKeys::handInDialog(QKeyEvent* key, QQuickItem* dialogItem, QQuickItem* defaultButton) {
  // The focused control has the key first (a field takes its text, an open list its item),
  // then the items around it, as the window would deliver it. Not the dialog's own item: a
  // modal popup takes every key so that none reaches the window under it. Qt Quick's buttons
  // never take Return, so a tool button passes it on.
  key->setAccepted(false);
  for (QQuickItem* item = window_->activeFocusItem(); item && item != dialogItem && !key->isAccepted();
       item = item->parentItem()) {
    key->accept();
    QCoreApplication::sendEvent(item, key);
  }
  if (key->isAccepted() || key->isAutoRepeat() || pressedDefault_)
    return true;
  pressedDefault_ = defaultButton;
  sendSpace(defaultButton, QEvent::KeyPress, false);
  return true;
}

} // namespace quorvenda
