// SPDX-License-Identifier: AGPL-3.0-or-later
// Verification: a marked output against its history, newer requests, refusals,
// the test-text rules, clearing the history, and the default history place.
#include "support/ModelFixture.h"

#include "quorvenda/mark/InvisibleMark.h"

#include <QTest>

#include <fstream>

#include <sys/stat.h>

using namespace quorvenda;
using namespace quorvenda::testing;

// Drives the app's verification model through ModelFixture, with a scripted fake engine behind it:
// words given with a file, such as "nomark" or "wait=old", tell the fake what to answer. A test
// builds its own fixture, calls verify() or handleDrop(), then polls the model's state, because
// the outcome arrives through the event loop. finished() is the shared look into that state. The
// history tests write through a second RegistryStore on the same file, or rebuild the model on it,
// to see what the app reads again. Table tests take their rows from the function of the same name
// ending in _data.
class VerifyTest : public QObject {
  Q_OBJECT

  static const VerificationResult* finished(const VerifyModel& v) {
    // The pointer reaches into the model's own state and is good only until that state changes, so
    // call finished(v) again after a new request. A Failed state gives null too: waiting on
    // finished() then times out instead of passing.
    const auto* f = std::get_if<VerifyModel::Finished>(&v.state());
    return f ? &f->result : nullptr;
  }

private slots:
  // Qt Test calls this once, before the first test. Expected messages are built with localized(),
  // so the language is fixed here and does not follow the machine's locale.
  void initTestCase() { Localization::installTranslation("en"); }

  // The whole round trip: import, process, save, then verify the saved copy. Processing writes the
  // history record that the verification has to find again by the hash in the mark.
  void aMarkedOutputFindsItsHistory() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("scan.pdf", "pages=2")}));
    QVERIFY(f.processAndWait());
    QTemporaryDir out;
    f.model->saver()->saveAllTo(QUrl::fromLocalFile(out.path()));
    QVERIFY(f.saveFinished());
    VerifyModel& v = *f.model->verification();
    // savedURL is an optional read without a check, so saveFinished() has to have passed before
    // this line.
    v.verify(*f.model->run()->results()->results()[0].savedURL);
    QTRY_VERIFY(finished(v));
    const auto* found = finished(v)->foundValue();
    QVERIFY(found);
    const auto match = v.historyMatch(found->payload);
    QVERIFY(match);
    QCOMPARE(match->text, std::string("For my bank only"));
    QVERIFY(match->sameDate);
    QCOMPARE(match->files, std::vector<std::string>{"scan-watermarked.pdf"});
    // currentMatch() finds the record for the current result by itself; it has to agree with
    // historyMatch(), which was given the payload above.
    QCOMPARE(v.currentMatch().value("text").toString(), QStringLiteral("For my bank only"));
  }

  // A record from another program has to be noticed at two moments: when the Verify section is
  // opened, and when a file is verified while the list in memory is out of date.
  void recordsMadeByTheCommandLineMeanwhileCount() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    QVERIFY(v.history().empty());
    // Another program (the command line) records while the app is open.
    const RegistryEntry issued(InvisibleMark::textHash28("Issued elsewhere"), "Issued elsewhere",
                               InvisibleMark::isoDate(500), ProtectionMode::reinforced, {"lease-filigrane.pdf"});
    // A separate store on the same path plays the other program. The model gets no call about it
    // and can learn of the record only by reading the file.
    RegistryStore{f.historyFile()}.record(issued);
    f.model->setSection(AppModel::Section::Verify);
    QCOMPARE(v.history().size(), std::size_t(1)); // the list shown on the way in
    RegistryStore{f.historyFile()}.clear();
    RegistryStore{f.historyFile()}.record(issued);
    // With the list in memory emptied, the match checked below can only come from verify() reading
    // the file again.
    v.setHistory({}); // as if the app had looked before that record
    // The scripted mark has to agree with the entry above: the underscore reads as a space, giving
    // "Issued elsewhere", and 500 is the same day number that was passed to isoDate().
    v.verify(f.file("lease-filigrane.pdf", "mark=Issued_elsewhere@500"));
    QTRY_VERIFY(finished(v));
    QVERIFY(finished(v)->isFound());
    QCOMPARE(v.currentMatch().value("text").toString(), QStringLiteral("Issued elsewhere"));
    QCOMPARE(v.history().size(), std::size_t(1));
  }

  void aNewerVerificationCancelsTheOlder() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    // The gate holds the old request inside the fake engine. Waiting for entered() makes sure it
    // is really running when the drop comes, so the test covers a running request and not one that
    // had yet to start.
    auto gate = f.fake.gate("old");
    v.verify(f.file("old.png", "wait=old"));
    QTRY_VERIFY(gate->entered());
    // Two files are dropped but one is verified: the first, which the note names. other.png is
    // left alone.
    v.handleDrop({f.file("new.png", "nomark"), f.file("other.png")});
    QCOMPARE(v.note(), localized("verify.oneFileNote", {{"name", "new.png"}}));
    QTRY_VERIFY(finished(v));
    // Set up only once the new result is in, so that the signal it waits for is the old request's.
    QSignalSpy older(&v, &VerifyModel::requestFinished);
    gate->open();
    QVERIFY(older.wait()); // the old request's outcome is back, and dropped
    // The entries follow the order in which the requests ended: new.png first, old.png once its
    // gate opened. That is why index 1 stands for the old request below.
    QCOMPARE(f.fake.log().stopSeen.size(), std::size_t(2));
    QCOMPARE(std::get<VerifyModel::Finished>(v.state()).name, QStringLiteral("new.png"));
    QVERIFY(!finished(v)->isFound());
    QVERIFY(f.fake.log().stopSeen[1]); // the old request saw its stop
    // A drop of a single file leaves nothing out, so the note of the earlier drop has to go.
    v.handleDrop({f.file("one.png")});
    QCOMPARE(v.note(), std::nullopt);
  }

  void theSlowSearchShowsWhileItRuns() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    // Without the gate the search could begin and end between two polls, and isSearching() would
    // never be seen true.
    auto gate = f.fake.gate("slow");
    v.verify(f.file("screenshot.png", "search wait=slow"));
    QTRY_VERIFY(v.isSearching());
    // Searching is a detail of a running request, not a status of its own.
    QCOMPARE(v.status(), VerifyModel::Status::Running);
    gate->open();
    QTRY_VERIFY(finished(v));
    QVERIFY(!v.isSearching());
  }

  void refusalsAndFailures_data() {
    // The size column also selects how the file is made: the two negative values stand for special
    // files, others are a length in bytes. When words is not empty it decides the content and the
    // size is ignored.
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: a folder, -3: a FIFO (never opened for reading)
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QString>("titleKey");
    QTest::addColumn<QString>("message");
    const QString unsupported = localized("error.unsupported", {{"formats", localized("verify.formats")}});
    // Checks the expected message before any row uses it. If the list of formats were not filled
    // in, both sides of the comparison could be wrong in the same way and still agree.
    QVERIFY(unsupported.contains(QStringLiteral("WebP, AVIF")));
    QTest::newRow("folder") << "dir.pdf" << qint64(-1) << QByteArray() << "verify.refused" << unsupported;
    QTest::newRow("text") << "notes.txt" << qint64(10) << QByteArray() << "verify.refused" << unsupported;
    QTest::newRow("empty") << "empty.png" << qint64(0) << QByteArray() << "verify.refused"
                           << localized("error.empty");
    // The size in the message is the limit, not the file's: 209715200 is 200 × 1024 × 1024 bytes,
    // and 250,000,000 lies above it.
    QTest::newRow("250 MB") << "huge.pdf" << qint64(250'000'000) << QByteArray() << "verify.refused"
                            << localized("error.tooLarge", {{"size", byteSizeText(209715200)}});
    QTest::newRow("fifo") << "pipe.pdf" << qint64(-3) << QByteArray() << "verify.refused"
                          << localized("error.notRegular");
    // This file passes the first checks and fails in the engine, hence the "verify.failed" title.
    // Its size of 0 is not used, since it has words.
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
    } else if (size == -3) {
      url = QUrl::fromLocalFile(f.files().filePath(name));
      // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would not
      // return. The refusal has to come from the file's type.
      QCOMPARE(::mkfifo(QFile::encodeName(url.toLocalFile()).constData(), 0600), 0);
    } else {
      url = words.isEmpty() ? writeSizedFile(f.files(), name, size, "") : f.file(name, words);
      // Makes the "empty" row exactly zero bytes long, whatever writeSizedFile leaves for a size
      // of 0. The "locked" row has size 0 too, and the test on words keeps its content from being
      // cut.
      if (size == 0 && words.isEmpty())
        QVERIFY(QFile::resize(url.toLocalFile(), 0));
    }
    VerifyModel& v = *f.model->verification();
    v.verify(url);
    // Refusals and engine errors end in the same Failed state; the title is what tells them apart.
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
    // An e followed by U+0301 is the two-character spelling of é. Both spellings have to give the
    // same hash, since the mark holds no text to compare with.
    QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301 pour la banque") << "match";
    QTest::newRow("other case") << QStringLiteral("café pour la banque") << "noMatch";
    // A blank candidate gives no answer at all, which differs from "noMatch": testMatch() returns
    // an empty optional, turned into "none" below.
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

  // The hash rule stays; the candidate is also read with " - " as " – " and with the
  // date the app appends for the mark's day (2025-02-04), in either language's form.
  void theTestTextAlsoReadsTheDashAndTheDate() {
    // form names the reading that has to match. "enDash" turns a hyphen into the dash, "withDate"
    // appends the date, "enDashWithDate" does both. In "Flat A - B - 02/04/2025" it is the last
    // hyphen that becomes the dash, while the one inside the text stays.
    struct Case {
      const char* name;
      const char* issued; ///< the text the mark was made of
      const char* typed;
      const char* form; ///< or "noMatch"
    } const cases[] = {
        {"full text as typed", "For the bank – 02/04/2025", "For the bank – 02/04/2025", "asTyped"},
        {"hyphen for the dash", "For the bank – 02/04/2025", "For the bank - 02/04/2025", "enDash"},
        {"text only, English date", "For the bank – 02/04/2025", "For the bank", "withDate"},
        {"text only, French date", "For the bank – 04/02/2025", "For the bank", "withDate"},
        {"text only, other spacing", "For the bank – 02/04/2025", "  For the   bank ", "withDate"},
        {"a hyphen that belongs to the text", "Flat A - B – 02/04/2025", "Flat A - B", "withDate"},
        {"the text's hyphen and one for the dash", "Flat A - B – 02/04/2025", "Flat A - B - 02/04/2025", "enDash"},
        {"hyphen and date", "Flat A – B – 02/04/2025", "Flat A - B", "enDashWithDate"},
        {"issued with a plain hyphen", "Flat A - B", "Flat A - B", "asTyped"},
        {"another day", "For the bank – 02/05/2025", "For the bank", "noMatch"},
        {"other case", "for the bank – 02/04/2025", "For the bank", "noMatch"},
        {"date without the dash", "For the bank – 02/04/2025", "For the bank 02/04/2025", "noMatch"},
    };
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    for (const Case& c : cases) {
      // Day 400 is what the dated rows rest on. With 2024-01-01 as day 0, the 366 days of 2024
      // lead to 2025-01-01, and 34 more to 2025-02-04. The row with 02/05 is one day off and must
      // not match.
      const MarkPayload payload(ProtectionMode::legible, 400, InvisibleMark::textHash28(c.issued));
      v.setTestText(QString::fromUtf8(c.typed));
      const auto answer = v.testMatch(payload);
      const auto candidate = v.testCandidate(payload);
      QVERIFY2(answer.has_value(), c.name);
      const QString form = candidate ? CandidateText::formName(candidate->form) : QStringLiteral("noMatch");
      QVERIFY2(form == QLatin1String(c.form), qPrintable(QStringLiteral("%1: %2").arg(c.name, form)));
      // The two calls have to agree: a match is reported exactly when there is a candidate to show
      // for it.
      QVERIFY2((*answer == VerifyModel::TestMatch::match) == bool(candidate), c.name);
      // The candidate holds the reading that matched, not what was typed. For "For the bank" that
      // is "For the bank – 02/04/2025", and its hash has to be the one in the payload.
      if (candidate)
        QVERIFY2(InvisibleMark::textHash28(candidate->text.toStdString()) == payload.textHash28, c.name);
    }
  }

  void clearingTheHistory() {
    ModelFixture f;
    VerifyModel& v = *f.model->verification();
    v.clearHistory(); // no file yet
    QCOMPARE(v.historyError(), std::nullopt);
    QVERIFY(v.history().empty());

    // A store whose path cannot be removed keeps what it holds and says so.
    QTemporaryDir dir;
    // A folder with something in it stands where the history file would be. A plain remove fails
    // on it whatever rights the user has, so the test also works as root.
    QVERIFY(QDir(dir.path()).mkpath("registry.v1.json/inside"));
    VerifyModel stuck(f.fake.services(), RegistryStore{dir.filePath("registry.v1.json").toStdString()});
    stuck.clearHistory();
    QCOMPARE(stuck.historyError(), localized("history.clearFailed"));
  }

  // The verify screen says when the history it shows is not the file's own: damaged, or its backup.
  void aDamagedHistoryIsSaidOnTheVerifyScreen_data() {
    QTest::addColumn<bool>("damageFile");
    QTest::addColumn<bool>("keepBackup");
    QTest::addColumn<QString>("noticeKey"); // empty: no notice
    QTest::addColumn<int>("entries");
    QTest::newRow("sound file") << false << true << "" << 1;
    QTest::newRow("damaged file, sound backup") << true << true << "history.fromBackup" << 1;
    QTest::newRow("damaged file, no backup") << true << false << "history.unreadable" << 0;
    QTest::newRow("missing file, sound backup") << false << false << "history.fromBackup" << 1;
  }
  void aDamagedHistoryIsSaidOnTheVerifyScreen() {
    QFETCH(bool, damageFile);
    QFETCH(bool, keepBackup);
    QFETCH(QString, noticeKey);
    QFETCH(int, entries);
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("scan.pdf")}));
    QVERIFY(f.processAndWait()); // writes the file and its backup
    const RegistryStore store{f.historyFile()};
    // Which copy goes depends on damageFile: the backup if the file itself is about to be damaged,
    // otherwise the history file. So the row with false and false is the one with a missing file
    // and a sound backup.
    if (!keepBackup)
      std::filesystem::remove(damageFile ? store.backupURL() : f.historyFile());
    if (damageFile)
      std::ofstream(f.historyFile()) << "{not json";

    f.model = std::make_unique<AppModel>(f.fake.services(), store); // as at the next start
    // Taken only after f.model was replaced: a reference from the old model would be dangling
    // here.
    VerifyModel& v = *f.model->verification();
    QCOMPARE(static_cast<int>(v.history().size()), entries);
    // The notice names the copy it speaks of: the backup when its records are shown, the history
    // file when nothing could be read. For a row without a notice the path is not used.
    const QString path = QString::fromStdString(
        (noticeKey == "history.fromBackup" ? store.backupURL() : f.historyFile()).string());
    QCOMPARE(v.historyNoticeText(),
             noticeKey.isEmpty() ? QString() : localized(noticeKey.toUtf8().constData(), {{"path", path}}));

    // A record sets the damaged file aside and rewrites both copies: the notice goes.
    f.model->settings()->setBaseText("For my bank only");
    QVERIFY(f.importAndWait({f.file("next.pdf")}));
    QVERIFY(f.processAndWait());
    QTRY_COMPARE(v.historyNoticeText(), QString());
    // What was recovered is kept and the new record is added to it: 1 + 1 = 2 with a backup, 0 + 1
    // = 1 without one.
    QCOMPARE(static_cast<int>(v.history().size()), entries + 1);
  }

  void theHistoryLivesUnderXdgDataHome() {
    QTemporaryDir data;
    // Must come before defaultURL() is asked. The variable stays set for the rest of the process;
    // Qt Test runs functions in the order they are declared, and this one is last.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCOMPARE(RegistryStore::defaultURL(),
             std::filesystem::path(data.path().toStdString()) / "Quorvenda" / "registry.v1.json");
    // The fixture only lends its fake services and its files. The model under test is the second
    // one, on the default history place.
    ModelFixture f;
    AppModel model(f.fake.services(), RegistryStore{RegistryStore::defaultURL()});
    model.settings()->setBaseText("Bank");
    model.importFiles({f.file("a.png")});
    QTRY_COMPARE(model.documents()->readyDocuments().size(), 1);
    // Connected before process(), so that a run that ends quickly is not missed.
    QSignalSpy finished(model.run(), &ProcessingRun::finished);
    model.process();
    QVERIFY(finished.wait());
    QCOMPARE(model.run()->phase(), Phase::Done);
    // The test never creates the Quorvenda folder, so recording has to make it.
    QVERIFY(QFile::exists(data.filePath("Quorvenda/registry.v1.json")));
  }
};

// Runs on a QCoreApplication, so no display is needed and no test here may create a window.
QTEST_GUILESS_MAIN(VerifyTest)
#include "test_verify.moc"
