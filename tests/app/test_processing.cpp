// SPDX-License-Identifier: AGPL-3.0-or-later
// Processing and saving: results, progress, cancellation, stale reports, history, saving.
#include "support/ModelFixture.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
// A file that is missing or cannot be opened reads as empty, so a comparison with expected bytes
// fails instead of needing its own check.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Runs whole batches on the fake engine and follows them from process() to the results, the
// history file and the saved copies. Words in a file's content steer the fake: "roadwait=x" holds
// its processing at gate x until the test opens it, which lets a test act in the middle of a run.
// Outcomes are read from the model's run and saver, and the history is read back through a
// RegistryStore of its own, so it is the file on disk that gets checked. A gate has to be opened
// again before the held run can end.
class ProcessingTest : public QObject {
  Q_OBJECT

private slots:
  // The refused file sits in the middle, so the third result shows that the run went on after it.
  // Results keep the import order, and the failed one keeps its place with an error and no data.
  void aFailedDocumentNeverStopsTheRun() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.png"), f.file("locked.pdf", "sealed"), f.file("c.pdf", "pages=2")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    const auto& results = f.model->run()->results()->results();
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[1].sourceName, QStringLiteral("locked.pdf"));
    QCOMPARE(results[1].error, errorMessage(EngineError::passwordProtected));
    QVERIFY(!results[1].data);
    QCOMPARE(results[0].outputName, QStringLiteral("a-watermarked.png"));
    QCOMPARE(results[2].outputType, OutputType::pdf);
    // A failed document counts as finished, otherwise the bar would stop short of the end.
    QCOMPARE(f.model->run()->progressFraction(), 1.0);

    // The history lists the two outputs only, and the verify model sees it at once.
    const auto history = RegistryStore{f.historyFile()}.load();
    // One run makes one record, however many files it wrote.
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history[0].files, (std::vector<std::string>{"a-watermarked.png", "c-watermarked.pdf"}));
    QCOMPARE(history[0].text, std::string("For my bank only"));
    QVERIFY(f.model->verification()->history() == history);
  }

  // Each document has an equal share, and the pages divide that share: the fraction is finished
  // documents plus finished pages over pages, divided by the number of documents. After page 1 of
  // the second document that is (1 + 1/3) / 4 = 1/3, and after page 2 it is (1 + 2/3) / 4 = 5/12.
  void progressOfTheWorkedExample() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("1.png"), f.file("2.pdf", "pages=3"), f.file("3.png"), f.file("4.png")}));
    std::vector<double> fractions;
    QStringList labels;
    // Both connections are made before the run starts, so the first change is not missed.
    connect(f.model->run(), &ProcessingRun::progressFractionChanged, this,
            [&] { fractions.push_back(f.model->run()->progressFraction()); });
    connect(f.model->run(), &ProcessingRun::progressLabelChanged, this, [&] { labels << f.model->run()->progressLabel(); });
    QVERIFY(f.processAndWait());
    // The last page and the end of document 2 both give 0.5, yet the value appears once: an
    // unchanged fraction is not announced again.
    const std::vector<double> expected{0.25, 1.0 / 3, 5.0 / 12, 0.5, 0.75, 1.0};
    QCOMPARE(fractions.size(), expected.size());
    // Thirds are not exact in binary, so the values are compared with a tolerance.
    for (std::size_t i = 0; i < expected.size(); ++i)
      QVERIFY2(std::abs(fractions[i] - expected[i]) < 1e-12, qPrintable(QString::number(fractions[i])));
    QCOMPARE(labels, (QStringList{"Document 1 of 4", "Document 2 of 4 – page 1 of 3", "Document 2 of 4 – page 2 of 3",
                                  "Document 2 of 4 – page 3 of 3", "Document 3 of 4", "Document 4 of 4"}));
  }

  // The first document is finished and the second is held when the cancel comes, so there is a
  // result that has to be thrown away. No history file may be left behind for outputs the user
  // never gets.
  void cancellingLeavesEditingAndNoHistory() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("b.pdf", "roadwait=b pages=3")}));
    auto gate = f.fake.gate("b");
    f.model->process();
    QTRY_VERIFY(gate->entered());
    QCOMPARE(f.model->run()->results()->results().size(), 1);
    // The cancel is given while the engine is still busy; the gate opens afterwards so that the
    // worker can return and the phase can change.
    f.model->cancelProcessing();
    gate->open();
    QTRY_COMPARE(f.model->run()->phase(), Phase::Editing);
    QVERIFY(f.model->run()->results()->results().isEmpty());
    QVERIFY(!f.model->run()->isTaskRunning());
    QVERIFY(!std::filesystem::exists(f.historyFile()));
    QVERIFY(f.model->verification()->history().empty());
  }

  // Keeps the first document's progress callback and calls it again while the second document is
  // being processed, as a slow worker might.
  void aStaleProgressReportIsIgnored() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("first.pdf", "pages=2"), f.file("second.pdf", "roadwait=s pages=5")}));
    auto gate = f.fake.gate("s");
    f.model->process();
    QTRY_VERIFY(gate->entered());
    QTRY_COMPARE(f.model->run()->progressLabel(), QStringLiteral("Document 2 of 2 – page 1 of 5"));
    const double fraction = f.model->run()->progressFraction();
    Progress late;
    {
      // The engine's threads write this log too, so the callback is copied out under the lock and
      // called after the lock is released.
      std::lock_guard lock(f.fake.log().mutex);
      late = f.fake.log().progressOf["first.pdf"];
    }
    // Taken at face value, half of the first of two documents would be 0.25, which would pull the
    // bar back below the 0.5 already reached.
    late(1, 2); // arrives after the second document started
    // Without this the report would still be in the queue, and the checks below would pass without
    // testing anything.
    QCoreApplication::sendPostedEvents(); // delivers the report the call posted
    QCOMPARE(f.model->run()->progressLabel(), QStringLiteral("Document 2 of 2 – page 1 of 5"));
    QCOMPARE(f.model->run()->progressFraction(), fraction);
    gate->open();
    QTRY_COMPARE(f.model->run()->phase(), Phase::Done);
  }

  // startOver() returns to editing without waiting for the engine, so an old run can still be
  // finishing when a new one is under way. Its late ending must not change the phase, the running
  // flag or the results of the new run.
  void startOverDuringARunLeavesTheNextRunAlone() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("old.pdf", "roadwait=old")}));
    const quint32 seed = f.model->settings()->seed();
    auto oldGate = f.fake.gate("old");
    f.model->process();
    QTRY_VERIFY(oldGate->entered());
    f.model->startOver();
    QCOMPARE(f.model->run()->phase(), Phase::Editing);
    QVERIFY(f.model->documents()->documents().isEmpty());
    // The text survives starting over, while the documents go and the seed is replaced.
    QCOMPARE(f.model->settings()->baseText(), QStringLiteral("For my bank only"));
    QVERIFY(f.model->settings()->seed() != seed);

    QVERIFY(f.importAndWait({f.file("new.png", "roadwait=new")}));
    auto newGate = f.fake.gate("new");
    f.model->process();
    QTRY_VERIFY(newGate->entered());
    // The spy is set up before the gate opens so the signal cannot be missed. The new document is
    // still held, so the signal must come from the old run; waiting for it ensures the checks
    // below see the state after the old report has arrived.
    QSignalSpy superseded(f.model->run(), &ProcessingRun::documentFinished);
    oldGate->open(); // the superseded run ends now
    QVERIFY(superseded.wait());
    QCOMPARE(f.model->run()->phase(), Phase::Processing);
    QVERIFY(f.model->run()->isTaskRunning());
    QVERIFY(f.model->run()->results()->results().isEmpty());
    // Only now may the new run finish, and its single result must be its own file.
    newGate->open();
    QTRY_COMPARE(f.model->run()->phase(), Phase::Done);
    QCOMPARE(f.model->run()->results()->results().size(), 1);
    QCOMPARE(f.model->run()->results()->results()[0].sourceName, QStringLiteral("new.png"));
  }

  // The hint and process() have to agree: while a hint is shown, process() starts nothing. The
  // second half checks that a run without the invisible mark succeeds but leaves no history.
  void hintsAndTheLegibleModeWithoutMark() {
    ModelFixture f;
    QCOMPARE(f.model->processHint(), localized("process.hint.noFile"));
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    f.model->settings()->setBaseText("   ");
    QCOMPARE(f.model->processHint(), localized("process.hint.noText"));
    f.model->process();
    QCOMPARE(f.model->run()->phase(), Phase::Editing);

    f.model->settings()->setBaseText("Rental");
    f.model->settings()->setMode(ProtectionMode::legible);
    f.model->settings()->setInvisibleMark(false);
    QCOMPARE(f.model->processHint(), std::nullopt);
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    // The history holds only marked outputs, so a run without marks does not even create the file.
    QVERIFY(!std::filesystem::exists(f.historyFile()));

    // The results were made with the old opacity, so keeping them would offer files that no longer
    // match the settings.
    f.model->settings()->setOpacityPercent(55); // a visible change drops the results
    QCOMPARE(f.model->run()->phase(), Phase::Editing);
    QVERIFY(f.model->run()->results()->results().isEmpty());
  }

  // A run started while a document is still being analysed would leave it out without a word.
  void theRunWaitsUntilEveryDocumentIsRead() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("ready.pdf")}));
    auto gate = f.fake.gate("count");
    f.model->importFiles({f.file("late.pdf", "wait=count pages=3")});
    QTRY_VERIFY(gate->entered());
    QVERIFY(!f.model->canProcess());
    QCOMPARE(f.model->processHint(), localized("process.hint.analysing"));
    f.model->process(); // Apply or its shortcut: nothing starts
    QCOMPARE(f.model->run()->phase(), Phase::Editing);

    // Set up before the gate opens, since the change is announced while settled() waits.
    QSignalSpy inputs(f.model.get(), &AppModel::inputsChanged);
    gate->open();
    QVERIFY(f.settled());
    QVERIFY(!inputs.isEmpty()); // the button follows
    QVERIFY(f.model->canProcess());
    QVERIFY(f.processAndWait());
    QStringList sources;
    for (const ResultItem& result : f.model->run()->results()->results())
      sources << result.sourceName;
    // The late file takes part in the run and keeps its place after the one imported first.
    QCOMPARE(sources, (QStringList{"ready.pdf", "late.pdf"}));
  }

  // Failing to record the run is reported beside the results and must not turn a finished run into
  // a failed one.
  void aHistoryThatCannotBeWrittenKeepsTheResults() {
    ModelFixture f;
    QFile blocker(f.historyDir.filePath("Quorvenda"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    QCOMPARE(f.model->run()->historyError(), localized("history.recordFailed"));
    QVERIFY(f.model->run()->results()->results()[0].data.has_value());
  }

  // The fake's outputs carry what the road said: a mark that does not fit, a refusal with its sizes.
  void aMarkThatDoesNotFitIsWarnedOnItsRowAndNotRecorded() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("small.png", "tiny"), f.file("b.pdf"), f.file("big.png", "huge")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    const ResultListModel& list = *f.model->run()->results();
    const auto& results = list.results();
    QCOMPARE(results.size(), 3);
    QVERIFY(results[0].data);
    QCOMPARE(results[0].warning, localized("results.markDoesNotFit"));
    // The role must give the view the same text as the stored result, and a null value where there
    // is no warning.
    QCOMPARE(list.data(list.index(0), ResultListModel::WarningRole).toString(), localized("results.markDoesNotFit"));
    QCOMPARE(results[1].warning, std::nullopt);
    QVERIFY(list.data(list.index(1), ResultListModel::WarningRole).isNull());
    // 30000 by 20000 is 600,000,000 pixels, above the limit of 250,000,000. The expected text is
    // built from the same sizes, so the sizes must have travelled with the error.
    const QString tooLarge =
        errorMessage(EngineFailure(EngineError::tooLarge, LimitDetail{.width = 30000, .height = 20000, .limit = 250'000'000}));
    QVERIFY(tooLarge.contains(QStringLiteral("30000")));
    QCOMPARE(results[2].error, tooLarge);
    // Leaving out the unmarked file is intended, so it must not be reported as a history problem.
    QCOMPARE(f.model->run()->historyError(), std::nullopt);
    const auto history = RegistryStore{f.historyFile()}.load();
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history[0].files, std::vector<std::string>{"b-watermarked.pdf"});
  }

  // A history written but not as it was, or not at all: the results stay and the done screen says why.
  void historyWarnings_data() {
    // Each row names a way to spoil the history, the warning key if it is fixed, and the number of
    // records that can be read afterwards. A damaged file or a blocked backup still lets the new
    // record in; a held lock does not.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("warningKey"); // of the locked case; the damaged one names its path
    QTest::addColumn<int>("records");
    QTest::newRow("damaged file") << "damaged" << "" << 1;
    QTest::newRow("lock held by another program") << "locked" << "history.locked" << 0;
    QTest::newRow("backup copy that cannot be replaced") << "backup" << "" << 1;
  }
  void historyWarnings() {
    QFETCH(QString, setup);
    QFETCH(QString, warningKey);
    QFETCH(int, records);
    ModelFixture f;
    // The fixture's model is replaced so that its store can be built with a duration of 200 ms.
    // The new model has its own settings, so the text and the date choice are set again.
    f.model = std::make_unique<AppModel>(f.fake.services(), RegistryStore{f.historyFile(), std::chrono::milliseconds(200)});
    f.model->settings()->setBaseText("For my bank only");
    f.model->settings()->setAddDate(false);
    // The run has not created the folder yet, and the files planted below need it.
    std::filesystem::create_directories(f.historyFile().parent_path());
    // Stays at -1 unless this test holds the lock, so that the close below is skipped in the other
    // cases.
    int holder = -1;
    if (setup == "damaged") {
      std::ofstream(f.historyFile()) << "{not json";
    } else if (setup == "backup") {
      // A folder with something in it: the new copy cannot take its name.
      std::filesystem::create_directories(f.historyFile().string() + ".backup/inside");
    } else {
      // An flock lock belongs to the open file description, so a second open of the file conflicts
      // with it even inside one process. That lets this descriptor play the other program.
      holder = ::open((f.historyFile().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      QVERIFY(holder >= 0);
      QCOMPARE(::flock(holder, LOCK_EX), 0);
    }
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    // The outcome is stored and checked only after the descriptor is closed, because a failing
    // QVERIFY returns at once and would leave the lock held.
    const bool done = f.processAndWait();
    if (holder >= 0)
      ::close(holder);
    QVERIFY(done);
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    QVERIFY(f.model->run()->results()->results()[0].data.has_value());
    const std::optional<QString> warning = f.model->run()->historyError();
    QVERIFY(warning);
    if (setup == "damaged") {
      // The damaged file is kept beside the history, and the warning names it.
      std::vector<std::filesystem::path> kept;
      for (const auto& entry : std::filesystem::directory_iterator(f.historyFile().parent_path()))
        if (entry.path().filename().string().starts_with("registry.v1.json.damaged-"))
          kept.push_back(entry.path());
      // Exactly one copy may be set aside; its name is not known beforehand, so it is found by its
      // prefix.
      QCOMPARE(kept.size(), std::size_t(1));
      QCOMPARE(*warning, localized("history.damaged", {{"path", QString::fromStdString(kept[0].string())}}));
    } else if (setup == "backup") {
      // The reason is the system's own text for putting a file in the place of a folder.
      QCOMPARE(*warning, localized("history.backupFailed",
                                   {{"reason", QString::fromStdString(std::make_error_code(std::errc::is_a_directory).message())}}));
    } else {
      QCOMPARE(*warning, localized(warningKey.toUtf8().constData()));
    }
    // Read through a new store after the lock is released, so this counts what is on disk.
    QCOMPARE(RegistryStore{f.historyFile()}.load().size(), std::size_t(records));
  }

  // With a taken name the saver counts up to the first free number: one existing file leads to
  // "(2)", and the pair "b" and "b (2)" leads to "(3)".
  void saveAllNeverReplacesAFile() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.png"), f.file("b.pdf")}));
    QVERIFY(f.processAndWait());
    QTemporaryDir out;
    const QDir folder(out.path());
    writeFile(folder, "a-watermarked.png", "old");
    writeFile(folder, "b-watermarked.pdf", "theirs");
    writeFile(folder, "b-watermarked (2).pdf", "theirs too");
    // (A name taken by another program between the search and the write is the engine's writer's case.)
    f.model->saver()->saveAllTo(QUrl::fromLocalFile(out.path()));
    QVERIFY(f.saveFinished());
    QCOMPARE(f.model->saver()->saveError(), std::nullopt);
    QCOMPARE(contents(folder.filePath("a-watermarked.png")), QByteArray("old"));
    QCOMPARE(contents(folder.filePath("b-watermarked.pdf")), QByteArray("theirs"));
    QCOMPARE(contents(folder.filePath("b-watermarked (2).pdf")), QByteArray("theirs too"));
    const QList<ResultItem>& results = f.model->run()->results()->results();
    // The result remembers the name really used, not the one proposed.
    QCOMPARE(results[0].savedURL, QUrl::fromLocalFile(folder.filePath("a-watermarked (2).png")));
    QCOMPARE(results[1].savedURL, QUrl::fromLocalFile(folder.filePath("b-watermarked (3).pdf")));
    QVERIFY(contents(folder.filePath("a-watermarked (2).png")).startsWith("watermarked a.png"));

    // The revealer is replaced so that the test receives the URLs itself.
    QList<QUrl> revealed;
    f.model->saver()->setRevealer([&](const QList<QUrl>& urls) { revealed = urls; });
    f.model->saver()->revealSavedResults();
    QCOMPARE(revealed.size(), 2);

    // The folder does not exist, so both writes fail, and the one message lists both output names
    // in order.
    f.model->saver()->saveAllTo(QUrl::fromLocalFile(folder.filePath("missing/folder")));
    QVERIFY(f.saveFinished());
    QCOMPARE(f.model->saver()->saveError(),
             localized("saveAll.failed", {{"names", "a-watermarked.png, b-watermarked.pdf"}}));
  }

  // Saving one result takes two steps: save() only announces the id and a proposed name, and the
  // view answers with saveResult() and the chosen place. The id travels as a string and has to
  // come back unchanged.
  void saveAsksTheViewThenWrites() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    QVERIFY(f.processAndWait());
    bool revealed = false;
    f.model->saver()->setRevealer([&](const QList<QUrl>&) { revealed = true; });
    f.model->saver()->revealSavedResults(); // nothing saved yet
    QVERIFY(!revealed);

    QString requested, proposed;
    connect(f.model->saver(), &OutputSaver::saveRequested, this,
            [&](const QString& id, const QString& name) { requested = id, proposed = name; });
    const QUuid id = f.model->run()->results()->results()[0].id;
    // The signal arrives before save() returns, so the values can be checked without waiting.
    f.model->saver()->save(id);
    QCOMPARE(QUuid(requested), id);
    QCOMPARE(proposed, QStringLiteral("a-watermarked.pdf"));

    QTemporaryDir out;
    const QString target = QDir(out.path()).filePath("mine.pdf");
    // Unlike saving all, a single save goes to a place that was picked explicitly, so the existing
    // file is replaced.
    writeFile(QDir(out.path()), "mine.pdf", "replace me");
    f.model->saver()->saveResult(requested, QUrl::fromLocalFile(target));
    QVERIFY(f.saveFinished());
    QCOMPARE(f.model->saver()->saveError(), std::nullopt);
    QVERIFY(contents(target).startsWith("watermarked a.pdf"));
    QCOMPARE(f.model->run()->results()->results()[0].savedURL, QUrl::fromLocalFile(target));

    // A failed second save reports only the file name and leaves the URL of the earlier,
    // successful save in place.
    f.model->saver()->saveResult(requested, QUrl::fromLocalFile(QDir(out.path()).filePath("no/such/x.pdf")));
    QVERIFY(f.saveFinished());
    QVERIFY(f.model->saver()->saveError().value_or("").startsWith(QStringLiteral("“x.pdf” could not be saved: ")));
    QCOMPARE(f.model->run()->results()->results()[0].savedURL, QUrl::fromLocalFile(target));
  }
};

QTEST_GUILESS_MAIN(ProcessingTest)
#include "test_processing.moc"
