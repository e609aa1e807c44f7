// SPDX-License-Identifier: AGPL-3.0-or-later
// The real window (Main.qml) around a model on the fake engine, and ways to reach
// its items by objectName and to click them.
#pragma once

#include "shell/QuorvendaApp.h"
#include "support/ModelFixture.h"

#include <QJSEngine>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace quorvenda::testing {

struct WindowFixture : ModelFixture {
  QQmlApplicationEngine engine;
  QQuickWindow* window = nullptr;
  QList<QList<QUrl>> revealed; ///< every request to show files in the file manager

  explicit WindowFixture(QSize size = {960, 640}) {
    QuorvendaApp::applyLook();
    model->setRevealer([this](const QList<QUrl>& files) { revealed << files; });
    engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())},
                                 {QStringLiteral("width"), size.width()},
                                 {QStringLiteral("height"), size.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/Quorvenda/UI/Main.qml")));
    if (!engine.rootObjects().isEmpty())
      window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  }
  ~WindowFixture() {
    // The views go before the model they bind to.
    for (QObject* root : engine.rootObjects())
      delete root;
  }

  bool shown() { return window && QTest::qWaitForWindowExposed(window); }
  bool active() {
    if (!shown())
      return false;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
  }

  /// The first item of that objectName in the visual tree, or null.
  QQuickItem* item(const QString& name) const { return window ? find(window->contentItem(), name) : nullptr; }
  /// Present and shown (itself and every ancestor).
  bool isShown(const QString& name) const {
    const QQuickItem* it = item(name);
    return it && it->isVisible();
  }
  QString text(const QString& name) const {
    const QQuickItem* it = item(name);
    return it ? it->property("text").toString() : QStringLiteral("<no %1>").arg(name);
  }
  bool isEnabled(const QString& name) const {
    const QQuickItem* it = item(name);
    return it && it->isEnabled();
  }
  /// Clicks the centre of an item that is shown; false when it is not.
  bool click(const QString& name) {
    settleLayout();
    QQuickItem* it = item(name);
    if (!it || !it->isVisible())
      return false;
    if (!it->isEnabled())
      return true; // the click reaches nothing
    const QPointF centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
  }
  /// Layouts place their items when the next frame is prepared: wait for one.
  void settleLayout() {
    QSignalSpy frame(window, &QQuickWindow::frameSwapped);
    window->update();
    frame.wait(1000);
  }
  /// Hands files to a drop zone's drop handler, as a drop of those files would; returns its answer.
  bool drop(const QString& zone, const QList<QUrl>& urls) {
    QQuickItem* it = item(zone);
    if (!it)
      return false;
    QJSValue handler = it->property("acceptDrop").value<QJSValue>();
    QJSValue list = engine.newArray(static_cast<uint>(urls.size()));
    for (qsizetype i = 0; i < urls.size(); ++i)
      list.setProperty(static_cast<quint32>(i), engine.toScriptValue(urls[i]));
    return handler.call({list}).toBool();
  }

  /// Every shown item whose objectName starts with the prefix.
  QList<QQuickItem*> shownItems(const QString& prefix) const {
    QList<QQuickItem*> found;
    if (window)
      collect(window->contentItem(), prefix, found);
    return found;
  }

private:
  static QQuickItem* find(QQuickItem* root, const QString& name) {
    if (root->objectName() == name)
      return root;
    for (QQuickItem* child : root->childItems())
      if (QQuickItem* hit = find(child, name))
        return hit;
    return nullptr;
  }
  static void collect(QQuickItem* root, const QString& prefix, QList<QQuickItem*>& found) {
    if (root->isVisible() && root->objectName().startsWith(prefix))
      found << root;
    for (QQuickItem* child : root->childItems())
      collect(child, prefix, found);
  }
};

} // namespace quorvenda::testing
