// SPDX-License-Identifier: AGPL-3.0-or-later
// Processing and saving: results, progress, cancellation, stale reports, history, saving.
#include "support/ModelFixture.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class ProcessingTest : public QObject {
  Q_OBJECT

private slots:
  void aFailedDocumentNeverStopsTheRun() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.png"), f.file("locked.pdf", "sealed"), f.file("c.pdf", "pages=2")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->phase(), Phase::done);
    const auto& results = f.model->results();
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[1].sourceName, QStringLiteral("locked.pdf"));
    QCOMPARE(results[1].error, errorMessage(EngineError::passwordProtected));
    QVERIFY(!results[1].data);
    QCOMPARE(results[0].outputName, QStringLiteral("a-watermarked.png"));
    QCOMPARE(results[2].outputType, OutputType::pdf);
    QCOMPARE(f.model->progressFraction(), 1.0);

    // The history lists the two outputs only, and the verify model sees it at once.
    const auto history = RegistryStore{f.historyFile()}.load();
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history[0].files, (std::vector<std::string>{"a-watermarked.png", "c-watermarked.pdf"}));
    QCOMPARE(history[0].text, std::string("For my bank only"));
    QVERIFY(f.model->verification()->history() == history);
  }

  void progressOfTheWorkedExample() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("1.png"), f.file("2.pdf", "pages=3"), f.file("3.png"), f.file("4.png")}));
    std::vector<double> fractions;
    QStringList labels;
    connect(f.model.get(), &AppModel::progressFractionChanged, this,
            [&] { fractions.push_back(f.model->progressFraction()); });
    connect(f.model.get(), &AppModel::progressLabelChanged, this, [&] { labels << f.model->progressLabel(); });
    QVERIFY(f.processAndWait());
    const std::vector<double> expected{0.25, 1.0 / 3, 5.0 / 12, 0.5, 0.75, 1.0};
    QCOMPARE(fractions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      QVERIFY2(std::abs(fractions[i] - expected[i]) < 1e-12, qPrintable(QString::number(fractions[i])));
    QCOMPARE(labels, (QStringList{"Document 1 of 4", "Document 2 of 4 – page 1 of 3", "Document 2 of 4 – page 2 of 3",
                                  "Document 2 of 4 – page 3 of 3", "Document 3 of 4", "Document 4 of 4"}));
  }

  void cancellingLeavesEditingAndNoHistory() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("b.pdf", "roadwait=b pages=3")}));
    auto gate = f.fake.gate("b");
    f.model->process();
    QTRY_VERIFY(gate->entered());
    QCOMPARE(f.model->results().size(), 1);
    f.model->cancelProcessing();
    gate->open();
    QTRY_COMPARE(f.model->phase(), Phase::editing);
    QVERIFY(f.model->results().isEmpty());
    QVERIFY(!f.model->isProcessingTaskRunning());
    QVERIFY(!std::filesystem::exists(f.historyFile()));
    QVERIFY(f.model->verification()->history().empty());
  }

  void aStaleProgressReportIsIgnored() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("first.pdf", "pages=2"), f.file("second.pdf", "roadwait=s pages=5")}));
    auto gate = f.fake.gate("s");
    f.model->process();
    QTRY_VERIFY(gate->entered());
    QTRY_COMPARE(f.model->progressLabel(), QStringLiteral("Document 2 of 2 – page 1 of 5"));
    const double fraction = f.model->progressFraction();
    Progress late;
    {
      std::lock_guard lock(f.fake.log().mutex);
      late = f.fake.log().progressOf["first.pdf"];
    }
    late(1, 2); // arrives after the second document started
    QTest::qWait(20);
    QCOMPARE(f.model->progressLabel(), QStringLiteral("Document 2 of 2 – page 1 of 5"));
    QCOMPARE(f.model->progressFraction(), fraction);
    gate->open();
    QTRY_COMPARE(f.model->phase(), Phase::done);
  }

  void startOverDuringARunLeavesTheNextRunAlone() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("old.pdf", "roadwait=old")}));
    const quint32 seed = f.model->seed();
    auto oldGate = f.fake.gate("old");
    f.model->process();
    QTRY_VERIFY(oldGate->entered());
    f.model->startOver();
    QCOMPARE(f.model->phase(), Phase::editing);
    QVERIFY(f.model->documents().isEmpty());
    QCOMPARE(f.model->baseText(), QStringLiteral("For my bank only"));
    QVERIFY(f.model->seed() != seed);

    QVERIFY(f.importAndWait({f.file("new.png", "roadwait=new")}));
    auto newGate = f.fake.gate("new");
    f.model->process();
    QTRY_VERIFY(newGate->entered());
    oldGate->open(); // the superseded run ends now
    QTest::qWait(50);
    QCOMPARE(f.model->phase(), Phase::processing);
    QVERIFY(f.model->isProcessingTaskRunning());
    QVERIFY(f.model->results().isEmpty());
    newGate->open();
    QTRY_COMPARE(f.model->phase(), Phase::done);
    QCOMPARE(f.model->results().size(), 1);
    QCOMPARE(f.model->results()[0].sourceName, QStringLiteral("new.png"));
  }

  void hintsAndTheLegibleModeWithoutMark() {
    ModelFixture f;
    QCOMPARE(f.model->processHint(), localized("process.hint.noFile"));
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    f.model->setBaseText("   ");
    QCOMPARE(f.model->processHint(), localized("process.hint.noText"));
    f.model->process();
    QCOMPARE(f.model->phase(), Phase::editing);

    f.model->setBaseText("Rental");
    f.model->setMode(ProtectionMode::legible);
    f.model->setInvisibleMark(false);
    QCOMPARE(f.model->processHint(), std::nullopt);
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->phase(), Phase::done);
    QVERIFY(!std::filesystem::exists(f.historyFile()));

    f.model->setOpacityPercent(55); // a visible change drops the results
    QCOMPARE(f.model->phase(), Phase::editing);
    QVERIFY(f.model->results().isEmpty());
  }

  void aHistoryThatCannotBeWrittenKeepsTheResults() {
    ModelFixture f;
    QFile blocker(f.historyDir.filePath("Quorvenda"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->phase(), Phase::done);
    QCOMPARE(f.model->historyError(), localized("history.recordFailed"));
    QVERIFY(f.model->results()[0].data.has_value());
  }

  void saveAllNeverReplacesAFile() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.png"), f.file("b.pdf")}));
    QVERIFY(f.processAndWait());
    QTemporaryDir out;
    const QDir folder(out.path());
    writeFile(folder, "a-watermarked.png", "old");
    // Another program takes b's name between the check and the write.
    bool raced = false;
    f.model->setExistsCheck([&](const std::filesystem::path& path) {
      if (!raced && path.filename() == "b-watermarked.pdf") {
        raced = true;
        writeFile(folder, "b-watermarked.pdf", "theirs");
        return false;
      }
      return OutputNaming::occupied(path);
    });
    f.model->saveAllTo(QUrl::fromLocalFile(out.path()));
    QCOMPARE(f.model->saveError(), std::nullopt);
    QCOMPARE(contents(folder.filePath("a-watermarked.png")), QByteArray("old"));
    QCOMPARE(contents(folder.filePath("b-watermarked.pdf")), QByteArray("theirs"));
    QCOMPARE(f.model->results()[0].savedURL, QUrl::fromLocalFile(folder.filePath("a-watermarked (2).png")));
    QCOMPARE(f.model->results()[1].savedURL, QUrl::fromLocalFile(folder.filePath("b-watermarked (2).pdf")));
    QVERIFY(contents(folder.filePath("a-watermarked (2).png")).startsWith("watermarked a.png"));

    QList<QUrl> revealed;
    f.model->setRevealer([&](const QList<QUrl>& urls) { revealed = urls; });
    f.model->showResultsInFinder();
    QCOMPARE(revealed.size(), 2);

    f.model->saveAllTo(QUrl::fromLocalFile(folder.filePath("missing/folder")));
    QCOMPARE(f.model->saveError(),
             localized("mac.saveAll.failed", {{"names", "a-watermarked.png, b-watermarked.pdf"}}));
  }

  void saveAsksTheViewThenWrites() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    QVERIFY(f.processAndWait());
    bool revealed = false;
    f.model->setRevealer([&](const QList<QUrl>&) { revealed = true; });
    f.model->showResultsInFinder(); // nothing saved yet
    QVERIFY(!revealed);

    QString requested, proposed;
    connect(f.model.get(), &AppModel::saveRequested, this,
            [&](const QString& id, const QString& name) { requested = id, proposed = name; });
    const QUuid id = f.model->results()[0].id;
    f.model->save(id);
    QCOMPARE(QUuid(requested), id);
    QCOMPARE(proposed, QStringLiteral("a-watermarked.pdf"));

    QTemporaryDir out;
    const QString target = QDir(out.path()).filePath("mine.pdf");
    writeFile(QDir(out.path()), "mine.pdf", "replace me");
    f.model->saveResult(requested, QUrl::fromLocalFile(target));
    QCOMPARE(f.model->saveError(), std::nullopt);
    QVERIFY(contents(target).startsWith("watermarked a.pdf"));
    QCOMPARE(f.model->results()[0].savedURL, QUrl::fromLocalFile(target));

    f.model->saveResult(requested, QUrl::fromLocalFile(QDir(out.path()).filePath("no/such/x.pdf")));
    QVERIFY(f.model->saveError().value_or("").startsWith(QStringLiteral("“x.pdf” could not be saved: ")));
    QCOMPARE(f.model->results()[0].savedURL, QUrl::fromLocalFile(target));
  }
};

QTEST_GUILESS_MAIN(ProcessingTest)
#include "test_processing.moc"
