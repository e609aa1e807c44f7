// SPDX-License-Identifier: AGPL-3.0-or-later
// One window per user: this program holds the application's name on a private
// session bus (CTest runs it under dbus-run-session) with a window on the fake
// engine, and runs the real quorvenda program as the second process.
#include "shell/QuorvendaApp.h"
#include "shell/SingleInstance.h"
#include "support/FakeEngine.h"

#include "quorvenda/mark/InvisibleMark.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

// Plays the first instance in this process and starts the real program, or sends desktop calls,
// beside it. initTestCase claims the bus name, starts the shell and connects the requested signal
// of instance_ to the open slot of shell_, so what a second process asks for ends in the model
// here. The tests share this one window and model, and cleanup empties the documents and resets
// the section after each of them. The event loop of this process has to keep turning while a bus
// call waits for its answer, so the helpers wait without blocking it.
class SingleInstanceTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Declared before shell_ and so destroyed after it, because the model in the shell runs on the
  // services of this engine.
  FakeEngine fake_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<QuorvendaApp> shell_;

  AppModel* model() const { return shell_->model(); }
  QString path(const QString& name) const { return dir_.filePath(name); }

  /// Runs the real program with these arguments while this process keeps answering on the bus.
  int runSecond(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess second;
    // The inherited environment carries the address of the private bus, so both processes meet
    // there. The data and runtime folders are replaced by folders inside dir_.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("second-data")));
    QDir(dir_.path()).mkdir(QStringLiteral("runtime"));
    // Qt warns about a runtime folder that others can access, and that warning would end up in the
    // output a test expects to be empty. From the second call on, mkdir finds the folder already
    // there and changes nothing.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(QV_APP_PATH), arguments);
    if (!second.waitForStarted(5000)) return -1;
    // waitForFinished alone would block the event loop, and the second process would wait in vain
    // for an answer over the bus. qWait handles events in steps of 10 ms, until the program ends
    // or 30 seconds have passed.
    QDeadlineTimer deadline(30000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
    if (second.state() != QProcess::NotRunning) {
      second.kill();
      second.waitForFinished();
      return -1;
    }
    if (output) *output = second.readAll();
    // A crash also gives -1, since an exit code has a meaning only after a normal exit.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  /// What a desktop or a file manager sends, from a connection of its own.
  void callAsTheDesktop(const QString& method, const QVariantList& arguments) {
    // The separate connection makes the caller another client on the bus. Qt keeps it under the
    // name desktop, so later calls get the same connection back.
    QDBusConnection desktop =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(SingleInstance::serviceName),
                                                       QString::fromLatin1(SingleInstance::objectPath),
                                                       QStringLiteral("org.freedesktop.Application"), method);
    call.setArguments(arguments);
    // The receiver lives in this same thread, so a blocking call would keep it from answering. The
    // wait below turns the event loop until the reply is there.
    QDBusPendingCall pending = desktop.asyncCall(call);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
  }

  QStringList documentNames() const {
    QStringList names;
    for (const DocumentItem& document : model()->documents()->documents()) names << document.name;
    return names;
  }

private slots:
  void initTestCase() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run under dbus-run-session");
    instance_ = std::make_unique<SingleInstance>(QDBusConnection::sessionBus());
    QCOMPARE(instance_->claim(), SingleInstance::Claim::owned);
    shell_ = std::make_unique<QuorvendaApp>(
        new AppModel(fake_.services(),
                     RegistryStore{std::filesystem::path(dir_.path().toStdString()) / "h.json"}),
        QuorvendaApp::Options{});
    QVERIFY(shell_->start());
    connect(instance_.get(), &SingleInstance::requested, shell_.get(), &QuorvendaApp::open);
  }

  void cleanup() {
    // Works on a copy, since each removal changes the list in the model. The verification result
    // is not reset here and can live on into the next test.
    const QList<DocumentItem> documents = model()->documents()->documents();
    for (const DocumentItem& document : documents) model()->removeDocumentID(document.id.toString());
    QVERIFY(model()->documents()->documents().isEmpty());
    model()->setSection(AppModel::Section::Watermark);
  }

  void anotherClaimFindsTheNameTaken() {
    // The claim needs another connection, because on the first one the name already belongs to the
    // caller.
    SingleInstance other(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other")));
    QCOMPARE(other.claim(), SingleInstance::Claim::taken);
  }

  void aSecondQuorvendaAddsItsFilesToTheFirstWindow() {
    writeFile(QDir(dir_.path()), "lease.pdf", "pages=2");
    writeFile(QDir(dir_.path()), "id card.jpg", "pages=1");
    // Starting in Verify makes the later check for Watermark prove a switch made by the arriving
    // files.
    model()->setSection(AppModel::Section::Verify);
    QByteArray output;
    QCOMPARE(runSecond({path("lease.pdf"), path("id card.jpg")}, &output), 0);
    QVERIFY2(output.isEmpty(), output.constData());
    QTRY_COMPARE(documentNames(), (QStringList{"lease.pdf", "id card.jpg"}));
    QCOMPARE(model()->section(), AppModel::Section::Watermark);
    // A third one adds to them.
    writeFile(QDir(dir_.path()), "payslip.pdf", "pages=1");
    QCOMPARE(runSecond({path("payslip.pdf")}), 0);
    QTRY_COMPARE(documentNames().size(), 3);
  }

  void verifyOpensTheVerifySectionWithTheFile() {
    const QByteArray words =
        "pages=2 mark=Kept@" +
        QByteArray::number(
            InvisibleMark::dayNumber(InvisibleMark::isoDate(std::chrono::system_clock::now(), "")).value_or(0));
    writeFile(QDir(dir_.path()), "marked.pdf", words);
    QCOMPARE(runSecond({"--verify", path("marked.pdf")}), 0);
    QTRY_COMPARE(model()->section(), AppModel::Section::Verify);
    QTRY_COMPARE(model()->verification()->status(), VerifyModel::Status::Finished);
    QCOMPARE(model()->verification()->fileName(), QStringLiteral("marked.pdf"));
    QVERIFY(model()->documents()->documents().isEmpty());
  }

  void aSecondQuorvendaWithoutFilesChangesNothing() {
    writeFile(QDir(dir_.path()), "kept.pdf", "pages=1");
    model()->handleDrop({QUrl::fromLocalFile(path("kept.pdf"))});
    QTRY_COMPARE(documentNames(), QStringList{"kept.pdf"});
    model()->setSection(AppModel::Section::Verify);
    QCOMPARE(runSecond({}), 0);
    // That nothing happens cannot be awaited, so the loop runs for 100 ms to let a late request
    // show itself.
    QTest::qWait(100);
    QCOMPARE(documentNames(), QStringList{"kept.pdf"});
    QCOMPARE(model()->section(), AppModel::Section::Verify);
  }

  void aScreenshotRunsOnItsOwn() {
    writeFile(QDir(dir_.path()), "alone.pdf", "pages=1");
    // This run must not hand its work to the first instance: it writes an image of its own, and
    // the section here stays at Watermark although verify was asked for.
    QCOMPARE(runSecond({"--screenshot", path("alone.png"), "--section", "verify"}), 0);
    QCOMPARE(QImageReader(path("alone.png")).size(), QSize(1180, 780));
    QVERIFY(model()->documents()->documents().isEmpty());
    QCOMPARE(model()->section(), AppModel::Section::Watermark);
  }

  void theDesktopOpensFilesAndTheVerifyAction() {
    writeFile(QDir(dir_.path()), "résumé 1.pdf", "pages=1");
    // Encoded, the space becomes %20 and each é becomes %C3%A9, so the receiver has to decode the
    // URI to find the file.
    const QString uri = QUrl::fromLocalFile(path("résumé 1.pdf")).toString(QUrl::FullyEncoded);
    // Only local files: a remote location is not a file that can be read.
    callAsTheDesktop(QStringLiteral("Open"),
                     {QStringList{uri, QStringLiteral("https://example.org/a.pdf")}, QVariantMap{}});
    QTRY_COMPARE(documentNames(), QStringList{"résumé 1.pdf"});
    // The desktop entry's action, as a launcher calls it: no parameter, so nothing is verified.
    const QString verified = model()->verification()->fileName();
    callAsTheDesktop(QStringLiteral("ActivateAction"),
                     {QStringLiteral("verify"), QVariant::fromValue(QVariantList{}), QVariantMap{}});
    QTRY_COMPARE(model()->section(), AppModel::Section::Verify);
    QCOMPARE(model()->verification()->fileName(), verified);
    callAsTheDesktop(QStringLiteral("Activate"), {QVariantMap{{"activation-token", "token"}}});
    QCOMPARE(model()->section(), AppModel::Section::Verify);
  }
};

int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  QGuiApplication app(argc, argv);
  QuorvendaApp::applyLook();
  SingleInstanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_single_instance.moc"
