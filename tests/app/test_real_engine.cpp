// SPDX-License-Identifier: AGPL-3.0-or-later
// The application model on the real engine, end to end: a real PDF and a
// photo are imported, counted, previewed, watermarked with the mark, saved,
// and verified again with their text found in the history.
#include "model/AppModel.h"
#include "model/Localization.h"
#include "model/VerifyModel.h"
#include "support/Documents.h"
#include "support/Images.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace quorvenda;

// Runs one long scenario with the real engine, where each step needs the outcome of the one
// before: import, preview, process, save, verify. The engine works in the background, so the slow
// steps are awaited with generous time limits. The saved files are the only link between the two
// halves, apart from the history that supplies the text.
class RealEngineTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Separate from the documents' folder, so that the history starts empty and stays out of the
  // user's own data.
  QTemporaryDir historyDir;

  QUrl write(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the URL is handed out.
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return QUrl::fromLocalFile(path);
  }

private slots:
  void initTestCase() { Localization::installTranslation("en"); }

  void processedDocumentsVerifyWithTheirText() {
    const std::filesystem::path history =
        std::filesystem::path(historyDir.path().toStdString()) / "Quorvenda" / "registry.v1.json";
    AppModel model(EngineServices::real(), RegistryStore{history});
    model.setBaseText("Only for the rental application");
    model.setAddDate(false);
    model.setMode(ProtectionMode::legible);
    model.setInvisibleMark(true);

    const QUrl pdf = write("lease.pdf", testing::makePdf({testing::textPage(), testing::textPage()}));
    const QUrl photo = write("id.jpg", testing::encodeJPEG(testing::photoBitmap(800, 600, 9), 90));
    model.importFiles({pdf, photo});
    // Both page counts have to be known first, as processing covers documents that have been read.
    QTRY_COMPARE_WITH_TIMEOUT(model.readyDocuments().size(), qsizetype(2), 20000);
    QCOMPARE(model.documents()[0].pageCount, std::optional<int>(2));
    QCOMPARE(model.documents()[1].pageCount, std::optional<int>(1));

    // The first document is selected: its real preview arrives.
    model.refreshPreview();
    QTRY_VERIFY_WITH_TIMEOUT(model.hasPreviewImage(), 20000);
    // The longer side is fixed at 1600 pixels, whichever way the page is turned.
    QCOMPARE(std::max(model.previewImage().width(), model.previewImage().height()), 1600);
    QVERIFY(!model.previewError());

    model.process();
    QTRY_VERIFY_WITH_TIMEOUT(model.phase() == Phase::done, 60000);
    QCOMPARE(model.results().size(), qsizetype(2));
    for (const ResultItem& r : model.results()) QVERIFY2(r.data && !r.error, qPrintable(r.outputName));

    QTemporaryDir out;
    model.saveAllTo(QUrl::fromLocalFile(out.path()));
    QVERIFY(!model.saveError());
    QVERIFY(std::filesystem::exists(history));

    VerifyModel& verification = *model.verification();
    // Page numbers start at 0, so the mark is expected on both pages of the PDF and on the photo's
    // single page.
    const std::vector<int> pagesOf[] = {{0, 1}, {0}};
    for (int k = 0; k < 2; ++k) {
      const ResultItem& result = model.results()[k];
      QVERIFY(result.savedURL);
      verification.verify(*result.savedURL);
      // std::get throws on any other state, so the wait for Finished comes first.
      QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<VerifyModel::Finished>(verification.state()), 20000);
      const auto& finished = std::get<VerifyModel::Finished>(verification.state());
      const auto* found = finished.result.foundValue();
      QVERIFY2(found, qPrintable(result.outputName));
      QCOMPARE(found->pages, pagesOf[k]);
      QCOMPARE(found->payload.mode, ProtectionMode::legible);
      // The text is looked up in the history by the payload, so a match shows that the record and
      // the mark in the saved file belong together.
      const auto match = verification.historyMatch(found->payload);
      QVERIFY(match);
      QCOMPARE(match->text, std::string("Only for the rental application"));
      QVERIFY(match->sameDate);
    }
  }
};

QTEST_MAIN(RealEngineTest)
#include "test_real_engine.moc"
