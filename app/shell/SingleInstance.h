// SPDX-License-Identifier: AGPL-3.0-or-later
// SingleInstance: one window per user. The first process owns the name
// org.quorvenda.Quorvenda on the session bus and serves there the freedesktop
// application interface (org.freedesktop.Application: Activate, Open,
// ActivateAction), which is also what a desktop calls for an entry with
// DBusActivatable=true. A later process hands its request to the owner and exits.
// Without a session bus every process simply has its own window.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QUrl>

namespace quorvenda {

class SingleInstance : public QObject {
  Q_OBJECT

public:
  static constexpr const char* serviceName = "org.quorvenda.Quorvenda";
  static constexpr const char* objectPath = "/org/quorvenda/Quorvenda";

  /// What a process asks of the window: a section ("watermark", "verify", or empty to keep
  /// the one shown), files for that section, and the token that lets it take the focus.
  struct Request {
    QString section;
    QList<QUrl> files;
    QString activationToken;
  };

  enum class Claim { owned, taken, unavailable };

  explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
  ~SingleInstance() override;

  /// Serves the interface, then asks for the name: taken when another process holds it,
  /// unavailable when the bus cannot be reached.
  Claim claim();

  /// Sends a request to the owner of the name and waits for its answer: Activate for
  /// nothing, Open for files of the watermark section, ActivateAction("verify") for the
  /// verify section. An empty text when it was delivered, the bus's error otherwise.
  static QString forward(QDBusConnection bus, const Request& request);

  /// Called by the interface for each request that arrives.
  void deliver(const Request& request) { emit requested(request); }

signals:
  void requested(const quorvenda::SingleInstance::Request& request);

private:
  QDBusConnection bus_;
  bool registered_ = false;
};

} // namespace quorvenda
