// SPDX-License-Identifier: AGPL-3.0-or-later
// Appearance: light or dark, as the desktop is.
//
// The desktop's colour-scheme setting comes first (org.freedesktop.appearance
// color-scheme through the portal's Settings interface, followed while the app
// runs); when it is absent or says "no preference", the lightness of the window
// colour of the platform's palette decides. Either way the application palette
// becomes the light or the dark one of the app, both with the same accent as
// highlight, so that stock controls and the widget file dialogs follow Theme.qml.
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>


class QJSEngine;
class QQmlEngine;

namespace quorvenda {

class Appearance : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)

public:
  /// The one instance of the process.
  static Appearance* instance();
  static Appearance* create(QQmlEngine*, QJSEngine*);

  bool isDark() const { return dark_; }
  /// Sets the scheme and the application palette that goes with it.
  void setDark(bool dark);

  /// Asks the desktop (portal, else the palette it started with) and follows the portal's changes.
  void followDesktop();

  /// The portal's color-scheme value, which Settings.Read wraps in one or two variants:
  /// 1 dark, 2 light; 0 (no preference), another value or another type gives none.
  static std::optional<bool> darkFromPortal(const QVariant& value);
  /// The portal's answer when it has one, else whether the window colour is dark.
  static bool chooseDark(std::optional<bool> portal, const QPalette& system);
  /// The app's light or dark palette, the accent as highlight.
  static QPalette palette(bool dark);

signals:
  void darkChanged();

private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
  explicit Appearance(QObject* parent = nullptr);
  std::optional<bool> readPortal() const;

  bool dark_ = false;
  bool applied_ = false;
  QPalette system_;
};

} // namespace quorvenda
