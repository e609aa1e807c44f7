// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Appearance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QJSEngine>

namespace quorvenda {

namespace {
// Decides between light and dark and gives the application the matching palette. followDesktop
// keeps the platform's palette, asks the portal over the session bus and subscribes to its change
// signal, which arrives in settingChanged. Both ways lead through darkFromPortal and chooseDark to
// setDark, which sets the palette and announces a change. The platform's palette has to be kept
// before setDark first replaces it, since it remains the fallback for later decisions.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// A desktop without a portal must not hold the window back.
constexpr int portalTimeout = 250;

const QColor accent = QColor::fromRgbF(0.05f, 0.46f, 0.47f, 1.0f);

// The two tables below fill these members by position, so a member added or moved here needs the
// same change in both.
struct Roles {
  QColor window, windowText, base, alternateBase, text, button, buttonText, placeholder, toolTipBase, toolTipText,
      light, midlight, mid, dark, shadow, disabledText, link;
};
// The colours of Theme.qml, for the controls that take theirs from the palette.
const Roles lightRoles{"#efeff1", "#1d1d1f", "#ffffff", "#f5f5f7", "#1d1d1f", "#f4f4f6", "#1d1d1f", "#8e8e93",
                       "#ffffff", "#1d1d1f", "#ffffff", "#e6e6e9", "#c4c4c9", "#9e9ea3", "#6e6e73", "#a1a1a6",
                       "#0d7578"};
const Roles darkRoles{"#2a2a2d", "#f2f2f7", "#1c1c1e", "#242427", "#f2f2f7", "#3a3a3d", "#f2f2f7", "#7c7c82",
                      "#3a3a3d", "#f2f2f7", "#4a4a4e", "#404044", "#5a5a5f", "#1a1a1c", "#000000", "#6e6e73",
                      "#4fb9bb"};
} // namespace

Appearance::Appearance(QObject* parent) : QObject(parent) {}

Appearance* Appearance::instance() {
  // Made once, on the first call. The application object should exist by then, as it becomes the
  // parent and deletes the instance.
  static Appearance* one = [] {
    auto* appearance = new Appearance(QCoreApplication::instance());
    return appearance;
  }();
  return one;
}

Appearance* Appearance::create(QQmlEngine*, QJSEngine*) {
  Appearance* one = instance();
  // Without this the QML engine would take ownership of the singleton and delete an object that
  // belongs to the application.
  QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
  return one;
}

std::optional<bool> Appearance::darkFromPortal(const QVariant& value) {
  QVariant inner = value;
  // A uint 1 inside two variants is unwrapped twice and gives dark. The limit of three bounds the
  // loop; a value nested deeper is still a variant and gives none below.
  for (int depth = 0; depth < 3 && inner.canConvert<QDBusVariant>() && inner.typeId() == qMetaTypeId<QDBusVariant>();
       ++depth)
    inner = inner.value<QDBusVariant>().variant();
  // The type is checked before the conversion, because toUInt would also accept a string such as
  // "1".
  switch (inner.typeId()) {
  case QMetaType::UInt:
  case QMetaType::Int:
  case QMetaType::UShort:
  case QMetaType::UChar:
    break;
  default:
    return std::nullopt;
  }
  switch (inner.toUInt()) {
  case 1: return true;
  case 2: return false;
  default: return std::nullopt;
  }
}

bool Appearance::chooseDark(std::optional<bool> portal, const QPalette& system) {
  if (portal)
    return *portal;
  // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel: a window of
  // #2a2a2d gives about 43, dark, and #efeff1 gives 240, light.
  return system.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette Appearance::palette(bool dark) {
  const Roles& r = dark ? darkRoles : lightRoles;
  QPalette p;
  // The groups are set one by one because disabled controls differ in their text colours and use
  // mid instead of the accent as highlight.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    p.setColor(group, QPalette::Window, r.window);
    p.setColor(group, QPalette::WindowText, disabled ? r.disabledText : r.windowText);
    p.setColor(group, QPalette::Base, r.base);
    p.setColor(group, QPalette::AlternateBase, r.alternateBase);
    p.setColor(group, QPalette::Text, disabled ? r.disabledText : r.text);
    p.setColor(group, QPalette::Button, r.button);
    p.setColor(group, QPalette::ButtonText, disabled ? r.disabledText : r.buttonText);
    p.setColor(group, QPalette::BrightText, QColor(Qt::white));
    p.setColor(group, QPalette::PlaceholderText, r.placeholder);
    p.setColor(group, QPalette::ToolTipBase, r.toolTipBase);
    p.setColor(group, QPalette::ToolTipText, r.toolTipText);
    p.setColor(group, QPalette::Light, r.light);
    p.setColor(group, QPalette::Midlight, r.midlight);
    p.setColor(group, QPalette::Mid, r.mid);
    p.setColor(group, QPalette::Dark, r.dark);
    p.setColor(group, QPalette::Shadow, r.shadow);
    p.setColor(group, QPalette::Highlight, disabled ? r.mid : accent);
    p.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(group, QPalette::Link, r.link);
    p.setColor(group, QPalette::LinkVisited, r.link);
  }
  return p;
}

void Appearance::setDark(bool dark) {
  const bool changed = dark != dark_;
  dark_ = dark;
  // dark_ starts as false, so a first call with false is no change; applied_ makes it set the
  // palette all the same, without a signal.
  if (changed || !applied_) {
    applied_ = true;
    // A palette needs a GUI application; under a plain QCoreApplication the scheme is still stored
    // and announced.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QGuiApplication::setPalette(palette(dark));
  }
  if (changed)
    emit darkChanged();
}

std::optional<bool> Appearance::readPortal() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
  call << appearanceGroup << colorSchemeKey;
  // Blocks the calling thread for at most the timeout. A timeout comes back as an error message
  // and counts as no answer, like a missing portal.
  const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeout);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  return darkFromPortal(reply.arguments().first());
}

void Appearance::followDesktop() {
  // On a later call the application palette is already ours, so the one kept the first time stays.
  if (!applied_)
    system_ = QGuiApplication::palette(); // the platform's, before ours replaces it
  setDark(chooseDark(readPortal(), system_));
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Subscribed even when the read gave nothing, so a later change can still arrive. The slot is
  // found by its signature text, which must match the declaration.
  if (bus.isConnected())
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void Appearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  // The signal reports other desktop settings too, so those are dropped here.
  if (group != appearanceGroup || key != colorSchemeKey)
    return;
  // A change to no preference falls back to the platform's palette kept at the start, not to the
  // current one, which would just confirm the scheme in use.
  setDark(chooseDark(darkFromPortal(QVariant::fromValue(value)), system_));
}

} // namespace quorvenda
