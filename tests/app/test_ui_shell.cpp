// SPDX-License-Identifier: AGPL-3.0-or-later
// The application shell: its arguments, files of the command line imported as
// dropped, and the offscreen screenshot once the work is done.
#include "shell/QuorvendaApp.h"
#include "support/FakeEngine.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "model/Localization.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

class ShellTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  FakeEngine fake_;

  AppModel* model() {
    // Made with plain new and not deleted by the tests; each caller passes it straight to the
    // constructor of QuorvendaApp.
    return new AppModel(fake_.services(), RegistryStore{std::filesystem::path(dir_.path().toStdString()) / "h.json"});
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
  void initTestCase() { QuorvendaApp::installLanguage(); }

  // This program runs as a German user (see main): no table of ours, so English.
  void aUserOfAnotherLanguageGetsEnglish() {
    QCOMPARE(Localization::interfaceLanguage(), QStringLiteral("en"));
    QCOMPARE(localized("nav.verify"), QStringLiteral("Verify"));
    // Only the language falls back to English; the territory stays Germany, as main sets it in the
    // environment.
    QCOMPARE(appLocale().language(), QLocale::English);
    QCOMPARE(appLocale().territory(), QLocale::Germany);
  }

  void readsItsArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("files");
    QTest::newRow("files only") << QStringList{"a.pdf", "b.jpg"} << true << "watermark" << QSize(1180, 780) << 2;
    QTest::newRow("screenshot of verify") << QStringList{"--screenshot", "o.png", "--section", "verify", "a.pdf"} << true
                                          << "verify" << QSize(1180, 780) << 1;
    QTest::newRow("smallest size") << QStringList{"--size", "960x640"} << true << "watermark" << QSize(960, 640) << 0;
    // One pixel under the smallest accepted width of 960 is refused, and the size then stays at
    // its default of 1180 by 780.
    QTest::newRow("below the minimum") << QStringList{"--size", "959x640"} << false << "watermark" << QSize(1180, 780)
                                       << 0;
    // The refused name is still kept in the options, so a caller must look at error before using
    // section.
    QTest::newRow("unknown section") << QStringList{"--section", "history"} << false << "history" << QSize(1180, 780)
                                     << 0;
    QTest::newRow("unknown option") << QStringList{"--verbose"} << false << "watermark" << QSize(1180, 780) << 0;
    // The missing value is an error, yet the file before it was already collected, hence one file.
    QTest::newRow("option without its value") << QStringList{"a.pdf", "--screenshot"} << false << "watermark"
                                              << QSize(1180, 780) << 1;
  }
  void readsItsArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, section);
    QFETCH(QSize, size);
    QFETCH(int, files);
    arguments.prepend(QStringLiteral("quorvenda"));
    const QuorvendaApp::Options options = QuorvendaApp::parse(arguments);
    QCOMPARE(options.error.isEmpty(), valid);
    QCOMPARE(options.section, section);
    QCOMPARE(options.size, size);
    QCOMPARE(options.files.size(), files);
    // Relative names such as a.pdf must come out as absolute local URLs, which no longer depend on
    // the working folder.
    for (const QUrl& url : options.files)
      QVERIFY(url.isLocalFile() && QFileInfo(url.toLocalFile()).isAbsolute());
  }

  void filesOfTheCommandLineArriveAsDropped() {
    QuorvendaApp::Options options;
    options.files = {QUrl::fromLocalFile(path("a.pdf")), QUrl::fromLocalFile(path("notes.txt"))};
    writeFile(QDir(dir_.path()), "a.pdf", "pages=2");
    writeFile(QDir(dir_.path()), "notes.txt", "text");
    QuorvendaApp shell(model(), options);
    QVERIFY(shell.start());
    // The import may still be running when start() returns, so the count is awaited. One of the
    // two files is accepted and the other refused.
    QTRY_COMPARE(shell.model()->documents().size(), 1);
    QCOMPARE(shell.model()->rejected().size(), 1);
    QCOMPARE(shell.model()->section(), AppSection::watermark);
    QCOMPARE(shell.window()->width(), 1180);
  }

  void aScreenshotWaitsForThePreview() {
    writeFile(QDir(dir_.path()), "b.pdf", "pages=3");
    QuorvendaApp::Options options = QuorvendaApp::parse(
        {"quorvenda", "--screenshot", path("w.png"), "--size", "960x640", "--text", "Only for the bank", path("b.pdf")});
    QuorvendaApp shell(model(), options);
    // The spy is connected before start() so that no signal is lost. Its wait() counts only
    // signals that arrive while it runs, so the shell has to report after start() has returned.
    QSignalSpy finished(&shell, &QuorvendaApp::screenshotFinished);
    QVERIFY(shell.start());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(shell.model()->hasPreviewImage());
    QCOMPARE(shell.model()->baseText(), QStringLiteral("Only for the bank"));
    // The size comes from the image header; a missing or unreadable file gives an invalid size and
    // fails the comparison.
    QCOMPARE(QImageReader(path("w.png")).size(), QSize(960, 640));
  }

  void aScreenshotOfVerifyWaitsForTheVerdict() {
    // Describes a document of two pages with the mark text Kept, dated today as a day number after
    // the @ sign. value_or(0) covers a date that gives no day number.
    const QByteArray words = "pages=2 mark=Kept@" + QByteArray::number(InvisibleMark::dayNumber(
                                 InvisibleMark::isoDate(std::chrono::system_clock::now(), "")).value_or(0));
    writeFile(QDir(dir_.path()), "c.pdf", words);
    QuorvendaApp shell(model(), QuorvendaApp::parse({"quorvenda", "--screenshot", path("v.png"), "--section",
                                                     "verify", path("c.pdf")}));
    QSignalSpy finished(&shell, &QuorvendaApp::screenshotFinished);
    QVERIFY(shell.start());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(shell.model()->verification()->stateName(), QStringLiteral("finished"));
    QVERIFY(shell.model()->verification()->isFound());
    QCOMPARE(QImageReader(path("v.png")).size(), QSize(1180, 780));
  }

  void aScreenshotThatCannotBeWrittenFails() {
    // The folder named missing is never made, so the write must fail. The failure arrives as false
    // in the signal, while start() itself still succeeds.
    QuorvendaApp shell(model(), QuorvendaApp::parse({"quorvenda", "--screenshot", path("missing/x.png")}));
    QSignalSpy finished(&shell, &QuorvendaApp::screenshotFinished);
    QVERIFY(shell.start());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
  }
};

int main(int argc, char** argv) {
  // Set before Qt starts, since the locale is read from the environment. The test of the fallback
  // to English relies on these values.
  qputenv("LANGUAGE", "de");
  qputenv("LC_ALL", "de_DE.UTF-8");
  QuorvendaApp::prepare(true);
  QGuiApplication app(argc, argv);
  QuorvendaApp::applyLook();
  ShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_shell.moc"
