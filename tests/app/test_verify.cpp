// SPDX-License-Identifier: AGPL-3.0-or-later
// Verification: a marked output against its history, newer requests, refusals,
// the test-text rules, clearing the history, and the default history place.
#include "support/ModelFixture.h"

#include "quorvenda/mark/InvisibleMark.h"

#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

class VerifyTest : public QObject {
  Q_OBJECT

  static const VerificationResult* finished(const VerifyModel& v) {
    const auto* f = std::get_if<VerifyModel::Finished>(&v.state());
    return f ? &f->result : nullptr;
  }

private slots:
  void initTestCase() { Localization::installTranslation("en"); }

  void aMarkedOutputFindsItsHistory() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("scan.pdf", "pages=2")}));
    QVERIFY(f.processAndWait());
    QTemporaryDir out;
    f.model->saveAllTo(QUrl::fromLocalFile(out.path()));
    VerifyModel& v = *f.model->verification();
    v.verify(*f.model->results()[0].savedURL);
    QTRY_VERIFY(finished(v));
    const auto* found = finished(v)->foundValue();
    QVERIFY(found);
    const auto match = v.historyMatch(found->payload);
    QVERIFY(match);
    QCOMPARE(match->text, std::string("For my bank only"));
    QVERIFY(match->sameDate);
    QCOMPARE(match->files, std::vector<std::string>{"scan-watermarked.pdf"});
    QCOMPARE(v.currentMatch().value("text").toString(), QStringLiteral("For my bank only"));
  }

  void aNewerVerificationCancelsTheOlder() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    auto gate = f.fake.gate("old");
    v.verify(f.file("old.png", "wait=old"));
    QTRY_VERIFY(gate->entered());
    v.handleDrop({f.file("new.png", "nomark"), f.file("other.png")});
    QCOMPARE(v.note(), localized("verify.oneFileNote", {{"name", "new.png"}}));
    QTRY_VERIFY(finished(v));
    gate->open();
    QTRY_COMPARE(f.fake.log().stopSeen.size(), std::size_t(2));
    QTest::qWait(20);
    QCOMPARE(std::get<VerifyModel::Finished>(v.state()).name, QStringLiteral("new.png"));
    QVERIFY(!finished(v)->isFound());
    QVERIFY(f.fake.log().stopSeen[1]); // the old request saw its stop
    v.handleDrop({f.file("one.png")});
    QCOMPARE(v.note(), std::nullopt);
  }

  void theSlowSearchShowsWhileItRuns() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    auto gate = f.fake.gate("slow");
    v.verify(f.file("screenshot.png", "search wait=slow"));
    QTRY_VERIFY(v.isSearching());
    QCOMPARE(v.stateName(), QStringLiteral("running"));
    gate->open();
    QTRY_VERIFY(finished(v));
    QVERIFY(!v.isSearching());
  }

  void refusalsAndFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: a folder
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QString>("titleKey");
    QTest::addColumn<QString>("message");
    const QString unsupported = localized("error.unsupported", {{"formats", localized("mac.formats")}});
    QTest::newRow("folder") << "dir.pdf" << qint64(-1) << QByteArray() << "verify.refused" << unsupported;
    QTest::newRow("text") << "notes.txt" << qint64(10) << QByteArray() << "verify.refused" << unsupported;
    QTest::newRow("empty") << "empty.png" << qint64(0) << QByteArray() << "verify.refused"
                           << localized("error.empty");
    QTest::newRow("250 MB") << "huge.pdf" << qint64(250'000'000) << QByteArray() << "verify.refused"
                            << localized("error.tooLarge", {{"size", byteSizeText(209715200)}});
    QTest::newRow("locked") << "locked.pdf" << qint64(0) << QByteArray("locked") << "verify.failed"
                            << errorMessage(EngineError::passwordProtected);
  }
  void refusalsAndFailures() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QByteArray, words);
    QFETCH(QString, titleKey);
    QFETCH(QString, message);
    ModelFixture f;
    QUrl url;
    if (size == -1) {
      QVERIFY(f.files().mkdir(name));
      url = QUrl::fromLocalFile(f.files().filePath(name));
    } else {
      url = words.isEmpty() ? writeSizedFile(f.files(), name, size, "") : f.file(name, words);
      if (size == 0 && words.isEmpty())
        QVERIFY(QFile::resize(url.toLocalFile(), 0));
    }
    VerifyModel& v = *f.model->verification();
    v.verify(url);
    QTRY_VERIFY(std::holds_alternative<VerifyModel::Failed>(v.state()));
    const auto& failed = std::get<VerifyModel::Failed>(v.state());
    QCOMPARE(failed.title, localized(titleKey.toUtf8().constData(), {{"name", name}}));
    QCOMPARE(failed.message, message);
  }

  void theTestTextFoldsSpacingAndCompositionButNotCase_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("answer");
    QTest::newRow("exact") << QStringLiteral("Café pour la banque") << "match";
    QTest::newRow("other spacing") << QStringLiteral("  Café   pour la\tbanque ") << "match";
    QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301 pour la banque") << "match";
    QTest::newRow("other case") << QStringLiteral("café pour la banque") << "noMatch";
    QTest::newRow("empty") << QString() << "none";
    QTest::newRow("blank") << QStringLiteral("   ") << "none";
  }
  void theTestTextFoldsSpacingAndCompositionButNotCase() {
    QFETCH(QString, candidate);
    QFETCH(QString, answer);
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    const MarkPayload payload(ProtectionMode::legible, 400, InvisibleMark::textHash28("Café pour la banque"));
    v.setTestText(candidate);
    const auto result = v.testMatch(payload);
    const QString got = !result ? "none" : *result == VerifyModel::TestMatch::match ? "match" : "noMatch";
    QCOMPARE(got, answer);
  }

  void clearingTheHistory() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    v.clearHistory(); // no file yet
    QCOMPARE(v.historyError(), std::nullopt);
    QVERIFY(v.history().empty());

    // A store whose path cannot be removed keeps what it holds and says so.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("registry.v1.json/inside"));
    VerifyModel stuck(f.fake.services(), RegistryStore{dir.filePath("registry.v1.json").toStdString()});
    stuck.clearHistory();
    QCOMPARE(stuck.historyError(), localized("mac.history.clearFailed"));
  }

  void theHistoryLivesUnderXdgDataHome() {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCOMPARE(RegistryStore::defaultURL(),
             std::filesystem::path(data.path().toStdString()) / "Quorvenda" / "registry.v1.json");
    ModelFixture f;
    AppModel model(f.fake.services(), RegistryStore{RegistryStore::defaultURL()});
    model.setBaseText("Bank");
    model.importFiles({f.file("a.png")});
    QTRY_COMPARE(model.readyDocuments().size(), 1);
    model.process();
    QTRY_COMPARE(model.phase(), Phase::done);
    QVERIFY(QFile::exists(data.filePath("Quorvenda/registry.v1.json")));
  }
};

QTEST_GUILESS_MAIN(VerifyTest)
#include "test_verify.moc"
