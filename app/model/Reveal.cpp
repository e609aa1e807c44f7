// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace quorvenda {

namespace {
// Asks the desktop's file manager over the session bus without blocking, and falls back to
// openFolders when the bus is not connected or the call ends in an error. The fallback opens each
// folder once, in order of first appearance, however many of the files lie in it.
void openFolders(const QList<QUrl>& files) {
  QStringList folders;
  for (const QUrl& file : files) {
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    if (!folders.contains(folder))
      folders << folder;
  }
  for (const QString& folder : folders)
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
} // namespace

void revealInFileManager(const QList<QUrl>& files) {
  if (files.isEmpty())
    return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    openFolders(files);
    return;
  }
  QStringList uris;
  for (const QUrl& file : files)
    uris << file.toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  // No answer within 5000 milliseconds counts as an error and leads to the fallback. The watcher
  // has no parent, so it deletes itself in its own handler.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [files](QDBusPendingCallWatcher* w) {
    if (QDBusPendingReply<> reply = *w; reply.isError())
      openFolders(files);
    w->deleteLater();
  });
}

} // namespace quorvenda
