// SPDX-License-Identifier: AGPL-3.0-or-later
// Preview: debounce, page changes, the page cache, errors, page moves and option values.
#include "support/ModelFixture.h"

#include <QTest>

#include <cmath>

using namespace quorvenda;
using namespace quorvenda::testing;

class PreviewTest : public QObject {
  Q_OBJECT

private slots:
  void settingsChangesWaitAndRenderOnceForTheLastValue() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf", "pages=3")}));
    f.model->refreshPreview();
    QTRY_VERIFY(f.model->hasPreviewImage());
    QCOMPARE(f.fake.composedOpacities(), std::vector<double>{0.4});

    f.model->setOpacityPercent(50);
    f.model->refreshPreview();
    f.model->setOpacityPercent(60);
    f.model->refreshPreview();
    QVERIFY(f.model->hasPreviewImage()); // the old image stays while waiting
    QTRY_COMPARE(f.fake.composedOpacities().size(), std::size_t(2));
    QTest::qWait(200);
    QCOMPARE(f.fake.composedOpacities(), (std::vector<double>{0.4, 0.6}));
    QCOMPARE(f.fake.baseRenderCount(), 1); // the page came from the cache
    QVERIFY(f.model->hasPreviewImage());
  }

  void aPageChangeClearsTheImageAtOnce() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf", "pages=3")}));
    f.model->refreshPreview();
    QTRY_VERIFY(f.model->hasPreviewImage());
    f.model->movePage(+1);
    f.model->refreshPreview();
    QVERIFY(!f.model->hasPreviewImage());
    QVERIFY(f.model->isPreviewLoading());
    QTRY_VERIFY(f.model->hasPreviewImage());
    QVERIFY(!f.model->isPreviewLoading());
    QCOMPARE(f.fake.baseRenderCount(), 2);
  }

  void theCacheEvictsTheLeastRecentlyUsedPage() {
    FakeEngine fake;
    PreviewRenderer renderer(fake.services());
    QObject receiver;
    const DocumentItem doc{QUuid::createUuid(), "a.pdf", 8, DocumentKind::pdf, "pages=20", 20, {}};
    const DocumentItem other{QUuid::createUuid(), "b.pdf", 8, DocumentKind::pdf, "pages=2", 2, {}};
    auto render = [&](const DocumentItem& d, int page) {
      renderer.render(d, page, WatermarkOptions{}, {}, &receiver, [](PreviewRenderer::Outcome) {});
    };
    for (int page = 0; page < 16; ++page)
      render(doc, page);
    render(doc, 0);  // cached: becomes the most recent
    render(doc, 16); // the 17th page: page 1 goes
    std::vector<PreviewRenderer::CacheKey> expected;
    for (int page = 2; page < 16; ++page)
      expected.push_back({doc.id, page});
    expected.push_back({doc.id, 0});
    expected.push_back({doc.id, 16});
    const auto keys = renderer.cachedKeys();
    QStringList seen;
    for (const auto& k : keys)
      seen << QString::number(k.pageIndex);
    QVERIFY2(keys == expected, qPrintable(seen.join(' ')));
    QCOMPARE(fake.baseRenderCount(), 17);

    render(other, 1);
    renderer.evict(doc.id);
    QVERIFY(renderer.cachedKeys() == (std::vector<PreviewRenderer::CacheKey>{{other.id, 1}}));
  }

  void documentErrorsShowInThePreview() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("locked.pdf", "locked")}));
    f.model->refreshPreview();
    QCOMPARE(f.model->previewError(), errorMessage(EngineError::passwordProtected));
    QVERIFY(!f.model->isPreviewLoading());

    QVERIFY(f.importAndWait({f.file("broken.pdf", "broken")}));
    QCOMPARE(f.model->selectedID(), f.document("broken.pdf").id);
    f.model->refreshPreview();
    QTRY_COMPARE(f.model->previewError(), errorMessage(EngineError::unreadable));
    QVERIFY(!f.model->hasPreviewImage());
    QVERIFY(!f.model->isPreviewLoading());

    auto gate = f.fake.gate("slow");
    f.model->importFiles({f.file("slow.pdf", "wait=slow")});
    QTRY_VERIFY(gate->entered());
    f.model->select(f.document("slow.pdf"));
    f.model->refreshPreview();
    QVERIFY(f.model->isPreviewLoading());
    QCOMPARE(f.model->previewError(), std::nullopt);
    QVERIFY(!f.model->hasPreviewImage());
    f.model->movePage(+1); // not counted yet: stays on page 0
    QCOMPARE(f.model->pageIndex(), 0);
    gate->open();
  }

  void pageMovesStayInTheDocument() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf", "pages=3")}));
    f.model->movePage(-1);
    QCOMPARE(f.model->pageIndex(), 0);
    for (int i = 0; i < 4; ++i)
      f.model->movePage(+1);
    QCOMPARE(f.model->pageIndex(), 2);
  }

  void optionsClampAndCut() {
    ModelFixture f;
    const struct {
      double percent, opacity;
    } cases[] = {{5, 0.1}, {95, 0.8}, {40, 0.4}, {10, 0.1}, {80, 0.8}, {std::nan(""), 0.1}};
    for (const auto& c : cases) {
      f.model->setOpacityPercent(c.percent);
      QCOMPARE(f.model->options().opacity, c.opacity);
    }
    const QString accent = QStringLiteral("e\u0301"); // one character of two code units
    f.model->setBaseText(accent.repeated(121));
    QCOMPARE(f.model->baseText(), accent.repeated(120));
    f.model->setBaseText("   \t ");
    f.model->setAddDate(true);
    QCOMPARE(f.model->watermarkText(), QString());
    QCOMPARE(f.model->options().angle, -30.0);
  }
};

QTEST_GUILESS_MAIN(PreviewTest)
#include "test_preview.moc"
