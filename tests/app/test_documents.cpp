// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents and import: limits, refusals, selection and removal, drops, late page counts.
#include "support/ModelFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

// Runs imports, drops, selection changes and removals through a model on the fake engine and
// checks the resulting document list, refusals, selection and phase. Each test builds its own
// ModelFixture, so no document or refusal passes from one test to the next. Where timing matters,
// a gate named in a file's content holds the fake engine at a known point, the test acts on the
// model meanwhile, and opening the gate lets the answer through.
class DocumentsTest : public QObject {
  Q_OBJECT

  static QString tooMany() { return localized("mac.error.tooManyFiles", {{"count", 10}}); }

private slots:
  // Each row gives documents already present, files in the new batch and refusals expected. With 8
  // present, a batch of 3 has room for 2, so 1 is refused.
  void theTenDocumentLimitSpansBatches_data() {
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("refused");
    QTest::newRow("12 into an empty list") << 0 << 12 << 2;
    QTest::newRow("3 onto 8") << 8 << 3 << 1;
  }
  void theTenDocumentLimitSpansBatches() {
    QFETCH(int, present);
    QFETCH(int, batch);
    QFETCH(int, refused);
    ModelFixture f;
    QList<QUrl> first, second;
    for (int i = 0; i < present; ++i)
      first << f.file(QStringLiteral("old%1.pdf").arg(i));
    // Numbers are padded to two digits, so the twelve-file batch runs from new00.pdf to new11.pdf.
    for (int i = 0; i < batch; ++i)
      second << f.file(QStringLiteral("new%1.pdf").arg(i, 2, 10, QChar('0')));
    // The first row has nothing to import beforehand, so its only batch is the second one.
    if (!first.isEmpty())
      QVERIFY(f.importAndWait(first));
    QVERIFY(f.importAndWait(second));

    QCOMPARE(f.model->documents().size(), 10);
    QCOMPARE(f.model->rejected().size(), refused);
    // The files past the limit are refused, in the order of the batch.
    for (int i = 0; i < refused; ++i) {
      const RejectedFile& r = f.model->rejected()[i];
      // For 12 files with 2 refused, the names are new10.pdf and new11.pdf; for 3 with 1 refused,
      // new02.pdf.
      QCOMPARE(r.name, QStringLiteral("new%1.pdf").arg(batch - refused + i, 2, 10, QChar('0')));
      QCOMPARE(r.message, tooMany());
    }
    // The last file accepted is the one just before the first refusal: new09.pdf in the first row,
    // new01.pdf in the second.
    QCOMPARE(f.documentNames().last(), QStringLiteral("new%1.pdf").arg(batch - refused - 1, 2, 10, QChar('0')));
  }

  void refusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: a folder, -2: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << "folder.pdf" << qint64(-1) << localized("mac.error.folder");
    QTest::newRow("missing file") << "gone.pdf" << qint64(-2) << errorMessage(EngineError::empty);
    QTest::newRow("empty pdf") << "empty.pdf" << qint64(0) << errorMessage(EngineError::empty);
    QTest::newRow("text file") << "notes.txt" << qint64(12) << errorMessage(EngineError::unsupported);
    // The limit is inclusive: 20 × 1024 × 1024 = 20971520 bytes is accepted and one byte more is
    // refused.
    QTest::newRow("one byte too large") << "big.pdf" << qint64(20971521) << errorMessage(EngineError::tooLarge);
    QTest::newRow("exactly the limit") << "limit.pdf" << qint64(20971520) << QString();
  }
  void refusals() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    ModelFixture f;
    // For the missing file this URL is used as it is, with nothing created at its path.
    QUrl url = QUrl::fromLocalFile(f.files().filePath(name));
    if (size == -1)
      QVERIFY(f.files().mkdir(name));
    else if (size >= 0)
      url = writeSizedFile(f.files(), name, size);
    QVERIFY(f.importAndWait({url}));
    // An empty message marks a row whose file must be accepted.
    if (message.isEmpty()) {
      QCOMPARE(f.model->rejected().size(), 0);
      QCOMPARE(f.model->documents().size(), 1);
      QCOMPARE(f.model->documents()[0].size, size);
    } else {
      QCOMPARE(f.model->documents().size(), 0);
      QCOMPARE(f.model->rejected().size(), 1);
      QCOMPARE(f.model->rejected()[0].name, name);
      QCOMPARE(f.model->rejected()[0].message, message);
    }
  }

  void aRefusedOnlyBatchReplacesTheRefusalsOnly() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("bad.txt")}));
    const auto selected = f.model->selectedID();
    QVERIFY(f.importAndWait({f.file("x.txt"), f.file("y.doc")}));
    QCOMPARE(f.documentNames(), QStringList{"a.pdf"});
    QCOMPARE(f.model->selectedID(), selected);
    // Two refusals, not three: bad.txt from the earlier batch is gone from the list.
    QCOMPARE(f.model->rejected().size(), 2);
    QCOMPARE(f.model->rejected()[0].name, QStringLiteral("x.txt"));
  }

  void removalMovesTheSelection() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("b.pdf"), f.file("c.pdf", "pages=3")}));
    f.model->select(f.document("b.pdf"));
    f.model->removeDocument(f.document("b.pdf").id);
    QCOMPARE(f.model->selectedID(), f.document("c.pdf").id); // the one that followed

    // Page index 2 is the last of the three pages of c.pdf; the removal must bring it back to 0,
    // as a.pdf has a single page.
    f.model->setPageIndex(2);
    f.model->removeDocument(f.document("c.pdf").id);
    QCOMPARE(f.model->selectedID(), f.document("a.pdf").id); // the new last one
    QCOMPARE(f.model->pageIndex(), 0);

    f.model->refreshPreview();
    // The image has to be there first, or its absence after the removal would prove nothing.
    QTRY_VERIFY(f.model->hasPreviewImage());
    f.model->removeDocument(f.document("a.pdf").id);
    QCOMPARE(f.model->selectedID(), std::nullopt);
    QVERIFY(!f.model->hasPreviewImage());
    QCOMPARE(f.model->previewError(), std::nullopt);
  }

  void importKeepsAReadySelectionOnly() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("ready.pdf")}));
    QVERIFY(f.importAndWait({f.file("second.pdf")}));
    QCOMPARE(f.model->selectedID(), f.document("ready.pdf").id);

    // A selected document that failed gives way to the first new one.
    f.model->removeDocument(f.document("ready.pdf").id);
    f.model->removeDocument(f.document("second.pdf").id);
    QVERIFY(f.importAndWait({f.file("locked.pdf", "locked")}));
    // A failed document still counts as settled, which is why importAndWait succeeded for it.
    QVERIFY(f.document("locked.pdf").error.has_value());
    QVERIFY(f.importAndWait({f.file("after.pdf")}));
    QCOMPARE(f.model->selectedID(), f.document("after.pdf").id);

    // So does one still being analysed.
    auto gate = f.fake.gate("slow");
    // importAndWait can't be used here: it would wait for the page count that the gate is holding
    // back.
    f.model->importFiles({f.file("slow.pdf", "wait=slow")});
    QTRY_VERIFY(gate->entered());
    f.model->select(f.document("slow.pdf"));
    f.model->importFiles({f.file("next.pdf")}); // slow.pdf is still counting
    // The four are locked.pdf, after.pdf, slow.pdf and next.pdf.
    QTRY_COMPARE(f.documentNames().size(), 4);
    QCOMPARE(f.model->selectedID(), f.document("next.pdf").id);
    gate->open();
    // Losing the selection doesn't cancel the count, which still reaches its document.
    QTRY_VERIFY(f.document("slow.pdf").pageCount.has_value());
  }

  void aLatePageCountIsIgnored() {
    ModelFixture f;
    auto gate = f.fake.gate("count");
    f.model->importFiles({f.file("late.pdf", "wait=count pages=4")});
    // Once the gate is entered the count is under way, so the removal overtakes it.
    QTRY_VERIFY(gate->entered());
    const QUuid id = f.document("late.pdf").id;
    f.model->removeDocument(id);
    // The spy starts after the removal, so that the removal's own signal isn't counted.
    QSignalSpy changes(f.model.get(), &AppModel::documentsChanged);
    gate->open();
    // Runs the event loop for a while, giving the late answer time to arrive and be ignored.
    QTest::qWait(100);
    QCOMPARE(changes.count(), 0);
    QVERIFY(f.model->documents().isEmpty());
  }

  void dropsKeepTheirOrderAndTheirFilesOnly() {
    ModelFixture f;
    QVERIFY(f.files().mkdir("folder"));
    const QUrl folder = QUrl::fromLocalFile(f.files().filePath("folder"));
    QVERIFY(!f.model->handleDrop({QUrl("https://example.org/a.pdf")}));
    QVERIFY(f.model->handleDrop({f.file("z.pdf"), QUrl("https://example.org/b.pdf"), folder, f.file("a.png")}));
    QTRY_VERIFY(!f.model->isImporting());
    // A web address is skipped without a refusal, while the folder is refused with a message. The
    // names keep the drop order and aren't sorted.
    QCOMPARE(f.documentNames(), (QStringList{"z.pdf", "a.png"}));
    QCOMPARE(f.model->rejected().size(), 1);
    QCOMPARE(f.model->rejected()[0].message, localized("mac.error.folder"));
  }

  void nothingChangesWhileProcessing() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("hold.pdf", "roadwait=hold")}));
    auto hold = f.fake.gate("hold");
    f.model->process();
    QCOMPARE(f.model->phase(), Phase::processing);
    // From here the run is held inside the engine, so the calls below surely meet a model that is
    // processing.
    QTRY_VERIFY(hold->entered());
    QVERIFY(!f.model->handleDrop({f.file("more.pdf")}));
    f.model->importFiles({f.file("more2.pdf")});
    QVERIFY(!f.model->isImporting());
    f.model->removeDocument(f.document("hold.pdf").id);
    QCOMPARE(f.documentNames(), QStringList{"hold.pdf"});
    hold->open();
    QTRY_COMPARE(f.model->phase(), Phase::done);
    // Checked again after the run, to show that the import and the removal were dropped and not
    // merely postponed.
    QCOMPARE(f.documentNames(), QStringList{"hold.pdf"});
  }

  void addingDocumentsDiscardsFinishedResults() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf")}));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->phase(), Phase::done);
    QCOMPARE(f.model->results().size(), 1);
    QVERIFY(f.importAndWait({f.file("b.pdf")}));
    // Accepting a document after a finished run takes the phase from done back to editing.
    QCOMPARE(f.model->phase(), Phase::editing);
    QVERIFY(f.model->results().isEmpty());
  }
};

// The waits need an event loop but no window, so the program runs without a GUI application.
QTEST_GUILESS_MAIN(DocumentsTest)
#include "test_documents.moc"
