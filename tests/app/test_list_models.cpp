// SPDX-License-Identifier: AGPL-3.0-or-later
// The list models change rows, not whole lists: an import inserts its rows, a page
// count or a selection changes one row, a removal removes one, a result is one new
// row and a save changes one; the views then keep every other row as it is.
#include "support/ModelFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
/// The rows that dataChanged named, over every emission.
std::set<int> changedRows(const QSignalSpy& spy) {
  std::set<int> rows;
  for (const QList<QVariant>& args : spy)
    for (int row = args[0].toModelIndex().row(); row <= args[1].toModelIndex().row(); ++row)
      rows.insert(row);
  return rows;
}

/// Spies on the structural signals of a model, and checks it with Qt's model tester.
struct Watch {
  explicit Watch(QAbstractItemModel* model)
      : tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest),
        resets(model, &QAbstractItemModel::modelReset), inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved), changed(model, &QAbstractItemModel::dataChanged) {}
  void clear() {
    resets.clear();
    inserted.clear();
    removed.clear();
    changed.clear();
  }
  QAbstractItemModelTester tester;
  QSignalSpy resets, inserted, removed, changed;
};
} // namespace

class ListModelsTest : public QObject {
  Q_OBJECT

private slots:
  void documentsChangeRowByRow() {
    ModelFixture f;
    DocumentListModel& documents = *f.model->documents();
    Watch watch(&documents);
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("b.png"), f.file("c.pdf", "pages=3")}));
    QCOMPARE(watch.resets.count(), 0);
    QCOMPARE(watch.inserted.count(), 1); // one batch, one insertion
    QCOMPARE(watch.inserted[0][1].toInt(), 0);
    QCOMPARE(watch.inserted[0][2].toInt(), 2);
    QCOMPARE(changedRows(watch.changed), (std::set<int>{0, 1, 2})); // each count changed its own row

    watch.clear();
    f.model->select(f.document("c.pdf"));
    QCOMPARE(changedRows(watch.changed), (std::set<int>{0, 2})); // the old and the new selection
    for (const QList<QVariant>& args : watch.changed)
      QCOMPARE(args[2].value<QList<int>>(), QList<int>{DocumentListModel::IsSelectedRole});

    watch.clear();
    f.model->removeDocument(f.document("b.png").id);
    QCOMPARE(watch.resets.count(), 0);
    QCOMPARE(watch.removed.count(), 1);
    QCOMPARE(watch.removed[0][1].toInt(), 1);
    QVERIFY(watch.changed.isEmpty()); // the selection stayed on c.pdf

    f.model->startOver();
    QCOMPARE(documents.rowCount(), 0);
  }

  void documentRolesAsTheViewsRead_data() {
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("name") << QByteArray("name") << QVariant(QStringLiteral("scan.pdf"));
    QTest::newRow("isPDF") << QByteArray("isPDF") << QVariant(true);
    QTest::newRow("kindLabel") << QByteArray("kindLabel") << QVariant(QStringLiteral("PDF"));
    QTest::newRow("pageCount") << QByteArray("pageCount") << QVariant(4);
    QTest::newRow("no error") << QByteArray("error") << QVariant();
    QTest::newRow("isReady") << QByteArray("isReady") << QVariant(true);
    QTest::newRow("isSelected") << QByteArray("isSelected") << QVariant(true);
  }
  void documentRolesAsTheViewsRead() {
    QFETCH(QByteArray, role);
    QFETCH(QVariant, value);
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("scan.pdf", "pages=4")}));
    const DocumentListModel& documents = *f.model->documents();
    const int key = documents.roleNames().key(role, -1);
    QVERIFY(key >= 0);
    QCOMPARE(documents.data(documents.index(0), key), value);
  }

  void resultsArriveAndSaveRowByRow() {
    ModelFixture f;
    ResultListModel& results = *f.model->run()->results();
    QVERIFY(f.importAndWait({f.file("a.pdf"), f.file("b.png")}));
    Watch watch(&results);
    QVERIFY(f.processAndWait());
    QCOMPARE(watch.inserted.count(), 2); // each result as it came
    QCOMPARE(watch.resets.count(), 0);
    QCOMPARE(results.readyCount(), 2);

    watch.clear();
    QTemporaryDir out;
    f.model->saver()->saveResult(results.results()[1].id.toString(QUuid::WithoutBraces),
                                 QUrl::fromLocalFile(QDir(out.path()).filePath("b.png")));
    QVERIFY(f.saveFinished());
    QCOMPARE(changedRows(watch.changed), std::set<int>{1});
    QVERIFY(results.hasSavedResults());
    const QModelIndex saved = results.index(1);
    QCOMPARE(results.data(saved, ResultListModel::SavedFolderRole).toString(), QDir(out.path()).dirName());
  }
};

QTEST_GUILESS_MAIN(ListModelsTest)
#include "test_list_models.moc"
