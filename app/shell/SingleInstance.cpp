// SPDX-License-Identifier: AGPL-3.0-or-later
#include "shell/SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace quorvenda {

namespace {

// Lets one process own a session bus name and receive the requests of later ones. claim() exports
// the object and asks for the name; calls that then arrive reach the adaptor, which turns them
// into a Request that deliver() emits as requested. forward() is the sending end: it picks the bus
// method from the request's section and files, then blocks until the reply, an error or this
// timeout.
constexpr int answerTimeout = 10 * 1000; // ms; a window that does not answer by then is stuck
const QString verifyAction = QStringLiteral("verify");

QString tokenOf(const QVariantMap& platformData) {
  // Wayland's activation token first; X11 startup notification otherwise.
  const QString token = platformData.value(QStringLiteral("activation-token")).toString();
  return token.isEmpty() ? platformData.value(QStringLiteral("desktop-startup-id")).toString() : token;
}

QList<QUrl> urlsOf(const QStringList& uris) {
  QList<QUrl> urls;
  for (const QString& uri : uris) {
    const QUrl url(uri);
    if (url.isValid() && url.isLocalFile()) urls << url;
  }
  return urls;
}

/// The action parameter arrives as an array of one variant holding a string array.
QStringList stringsOf(const QVariantList& parameter) {
  QStringList strings;
  for (QVariant value : parameter) {
    // The wrapper has to come off first, since the tests below look at the value inside it.
    if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    // QtDBus hands over some arrays still marshalled, and these must be streamed out. A plain
    // string takes the other branch and becomes a list of one.
    if (value.canConvert<QDBusArgument>()) {
      const QDBusArgument argument = value.value<QDBusArgument>();
      QStringList list;
      argument >> list;
      strings << list;
    } else {
      strings << value.toStringList();
    }
  }
  return strings;
}

/// org.freedesktop.Application, as desktops call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
  explicit ApplicationAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public slots:
  void Activate(const QVariantMap& platformData) { owner_->deliver({{}, {}, tokenOf(platformData)}); }
  void Open(const QStringList& uris, const QVariantMap& platformData) {
    owner_->deliver({QStringLiteral("watermark"), urlsOf(uris), tokenOf(platformData)});
  }
  void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
    // Other action names are ignored, though the caller still gets an ordinary reply.
    if (name == verifyAction)
      owner_->deliver({QStringLiteral("verify"), urlsOf(stringsOf(parameter)), tokenOf(platformData)});
  }

private:
  SingleInstance* owner_;
};

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // No pointer is kept: the parent deletes the adaptor, and ExportAdaptors finds it among this
  // object's children.
  new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
  // Set only by a successful claim(); a failed one has already withdrawn its object.
  if (registered_) {
    bus_.unregisterService(QString::fromLatin1(serviceName));
    bus_.unregisterObject(QString::fromLatin1(objectPath));
  }
}

SingleInstance::Claim SingleInstance::claim() {
  if (!bus_.isConnected() || !bus_.interface()) return Claim::unavailable;
  // The object is exported before the name is requested, so whoever sees the name appear can call
  // it at once.
  if (!bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors))
    return Claim::unavailable;
  // Not queued: a second process must learn at once that the name is taken.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
      QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    return Claim::unavailable;
  }
  if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    // The export is undone because this process will not serve requests.
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    return Claim::taken;
  }
  registered_ = true;
  return Claim::owned;
}

QString SingleInstance::forward(QDBusConnection bus, const Request& request) {
  QVariantMap platformData;
  if (!request.activationToken.isEmpty()) {
    // The same token goes under both keys that tokenOf() looks for.
    platformData.insert(QStringLiteral("activation-token"), request.activationToken);
    platformData.insert(QStringLiteral("desktop-startup-id"), request.activationToken);
  }
  QStringList uris;
  for (const QUrl& url : request.files) uris << url.toString(QUrl::FullyEncoded);

  const auto call = [&](const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                          QStringLiteral("org.freedesktop.Application"),
                                          QString::fromLatin1(method));
  };
  QDBusMessage message;
  if (request.section == QLatin1String("verify")) {
    QVariantList parameter;
    // The whole list goes in as a single element, the shape stringsOf() unpacks. Without files the
    // parameter stays empty.
    if (!uris.isEmpty()) parameter << QVariant(uris);
    message = call("ActivateAction");
    // The order of the arguments must match the ActivateAction slot: name, parameter, platform
    // data.
    message << verifyAction << QVariant::fromValue(parameter) << platformData;
  } else if (!uris.isEmpty()) {
    message = call("Open");
    message << uris << platformData;
  } else {
    message = call("Activate");
    message << platformData;
  }
  // Blocks the calling thread. A timeout also comes back as an error message, so it yields a
  // non-empty text.
  const QDBusMessage answer = bus.call(message, QDBus::Block, answerTimeout);
  return answer.type() == QDBusMessage::ErrorMessage ? answer.errorMessage() : QString();
}

} // namespace quorvenda

#include "SingleInstance.moc"
