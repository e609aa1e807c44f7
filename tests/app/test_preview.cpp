// SPDX-License-Identifier: AGPL-3.0-or-later
// Preview: debounce, page changes, the page cache, errors, page moves and option values.
#include "support/ModelFixture.h"

#include <QTest>

#include <cmath>

using namespace quorvenda;
using namespace quorvenda::testing;

// Drives the preview through a fake engine whose files are described by words such as "pages=3" or
// "wait=slow". Most tests import into a ModelFixture, call refreshPreview() and let the QTRY
// macros turn the event loop until an image or an error arrives; the cache test talks to
// PreviewRenderer directly. The fake counts base renders and records the composed opacities, which
// is how a test tells a cached page from a newly drawn one. Plain checks right after a call pin
// down what must already hold before the event loop runs.
class PreviewTest : public QObject {
  Q_OBJECT

private slots:
  // The first refresh settles completely, so 0.4 is on record before the two quick changes. Those
  // must add only one entry, giving 0.4 and 0.6 with no 0.5 between them.
  void settingsChangesWaitAndRenderOnceForTheLastValue() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("a.pdf", "pages=3")}));
    f.model->refreshPreview();
    QTRY_VERIFY(f.model->hasPreviewImage());
    QCOMPARE(f.fake.composedOpacities(), std::vector<double>{0.4});

    // No event loop turn lies between the two refreshes, so the second request replaces the first
    // while it is still waiting.
    f.model->settings()->setOpacityPercent(50);
    f.model->refreshPreview();
    f.model->settings()->setOpacityPercent(60);
    f.model->refreshPreview();
    QVERIFY(f.model->hasPreviewImage()); // the old image stays while waiting
    // The 50 % request was dropped before its wait ended, so it would have been drawn before the 60 % one.
    QTRY_VERIFY(!f.model->isPreviewLoading() && f.fake.composedOpacities().size() >= 2);
    QCOMPARE(f.fake.composedOpacities(), (std::vector<double>{0.4, 0.6}));
    QCOMPARE(f.fake.baseRenderCount(), 1); // the page came from the cache
    QVERIFY(f.model->hasPreviewImage());
  }

  // An opacity change may keep the old picture, but a picture of another page would be wrong, so
  // it must be gone before refreshPreview() returns. The second base render shows that page 1 was
  // not in the cache.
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

  // The cache holds 16 pages. Pages 0 to 15 fill it, the hit on page 0 makes page 1 the oldest,
  // and page 16 pushes page 1 out.
  void theCacheEvictsTheLeastRecentlyUsedPage() {
    FakeEngine fake;
    PreviewRenderer renderer(fake.services());
    QObject receiver;
    const DocumentItem doc{QUuid::createUuid(), "a.pdf", 8, DocumentKind::pdf, "pages=20", 20, {}};
    const DocumentItem other{QUuid::createUuid(), "b.pdf", 8, DocumentKind::pdf, "pages=2", 2, {}};
    // The outcomes are ignored, because only the cache and the render count matter here.
    auto render = [&](const DocumentItem& d, int page) {
      renderer.render(d, page, WatermarkOptions{}, {}, &receiver, [](PreviewRenderer::Outcome) {});
    };
    for (int page = 0; page < 16; ++page)
      render(doc, page);
    render(doc, 0);  // cached: becomes the most recent
    render(doc, 16); // the 17th page: page 1 goes
    // cachedKeys() lists the least recently used page first, so the order is checked as well as
    // the content: 2 to 15, then 0, then 16.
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
    // Sixteen pages plus page 16 make 17; the second request for page 0 adds nothing.
    QCOMPARE(fake.baseRenderCount(), 17);

    // Evicting by document id must remove every page of that document and leave the other
    // document's page alone.
    render(other, 1);
    renderer.evict(doc.id);
    QVERIFY(renderer.cachedKeys() == (std::vector<PreviewRenderer::CacheKey>{{other.id, 1}}));
  }

  // Covers two sources of an error and the state before either is known. The locked file's error
  // is there as soon as refreshPreview() returns, while the broken file's error has to be waited
  // for.
  void documentErrorsShowInThePreview() {
    ModelFixture f;
    QVERIFY(f.importAndWait({f.file("locked.pdf", "locked")}));
    f.model->refreshPreview();
    QCOMPARE(f.model->previewError(), errorMessage(EngineError::passwordProtected));
    QVERIFY(!f.model->isPreviewLoading());

    QVERIFY(f.importAndWait({f.file("broken.pdf", "broken")}));
    // The later import has taken over the selection, so the next refresh is about the broken file
    // and not the locked one.
    QCOMPARE(f.model->documents()->selectedID(), f.document("broken.pdf").id);
    f.model->refreshPreview();
    QTRY_COMPARE(f.model->previewError(), errorMessage(EngineError::unreadable));
    QVERIFY(!f.model->hasPreviewImage());
    QVERIFY(!f.model->isPreviewLoading());

    // The gate holds the read of slow.pdf, which keeps its page count unknown while the checks
    // run.
    auto gate = f.fake.gate("slow");
    f.model->importFiles({f.file("slow.pdf", "wait=slow")});
    QTRY_VERIFY(gate->entered());
    f.model->select(f.document("slow.pdf"));
    f.model->refreshPreview();
    QVERIFY(f.model->isPreviewLoading());
    // The broken file's error must not linger once another document is selected.
    QCOMPARE(f.model->previewError(), std::nullopt);
    QVERIFY(!f.model->hasPreviewImage());
    f.model->movePage(+1); // not counted yet: stays on page 0
    QCOMPARE(f.model->pageIndex(), 0);
    gate->open();
  }

  // As the pane does it: a refresh when it appears and on every announcement, none otherwise. Selecting
  // a document that is still being read, and its read failing, leave the key without a document, so the
  // announcement has to come from the selected document itself.
  void theAnnouncedPreviewFollowsTheSelectedDocumentsRead() {
    // The second case adds a readable file after the locked one, so the error must stay with the
    // first, selected document.
    const struct {
      const char* name;
      QList<QPair<QString, QByteArray>> files;
    } cases[] = {
        {"alone", {{"locked.pdf", "locked"}}},
        {"first of a batch", {{"locked.pdf", "locked"}, {"a.pdf", "pages=2"}}},
    };
    for (const auto& c : cases) {
      ModelFixture f;
      // The model is also the context object, so the connection ends with it.
      connect(f.model.get(), &AppModel::previewKeyChanged, f.model.get(), [&] { f.model->refreshPreview(); });
      f.model->refreshPreview();
      QList<QUrl> urls;
      for (const auto& [name, words] : c.files)
        urls << f.file(name, words);
      QVERIFY2(f.importAndWait(urls), c.name);
      QCOMPARE(f.model->documents()->selectedID(), f.document("locked.pdf").id);
      QVERIFY2(f.model->previewError() == errorMessage(EngineError::passwordProtected), c.name);
      QVERIFY2(!f.model->isPreviewLoading(), c.name);
      QVERIFY2(!f.model->hasPreviewImage(), c.name);
    }

    // The same wiring with a read that succeeds: after the gate opens the test calls no refresh
    // itself, so the image can only come from an announcement.
    ModelFixture f;
    connect(f.model.get(), &AppModel::previewKeyChanged, f.model.get(), [&] { f.model->refreshPreview(); });
    f.model->refreshPreview();
    auto gate = f.fake.gate("slow");
    f.model->importFiles({f.file("slow.pdf", "wait=slow")});
    QTRY_VERIFY(gate->entered());
    QTRY_VERIFY(f.model->documents()->hasSelection());
    QVERIFY(f.model->isPreviewLoading()); // selected while still being read
    QCOMPARE(f.model->previewError(), std::nullopt);
    gate->open();
    QTRY_VERIFY(f.model->hasPreviewImage());
    QVERIFY(!f.model->isPreviewLoading());
  }

  // With three pages the index runs from 0 to 2. Four steps forward give 1, 2, 2, 2, and a step
  // back from 0 stays at 0.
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
    // Percentages are clamped to 10 to 80 and divided by 100, so 5 gives 0.1 and 95 gives 0.8. NaN
    // compares false with everything and could slip through a plain clamp; it has to end at the
    // lower bound.
    const struct {
      double percent, opacity;
    } cases[] = {{5, 0.1}, {95, 0.8}, {40, 0.4}, {10, 0.1}, {80, 0.8}, {std::nan(""), 0.1}};
    for (const auto& c : cases) {
      f.model->settings()->setOpacityPercent(c.percent);
      QCOMPARE(f.model->settings()->options().opacity, c.opacity);
    }
    const QString accent = QStringLiteral("e\u0301"); // one character of two code units
    // The limit counts characters, not code units: 121 pairs are cut to 120 pairs, which is 240
    // code units. Cutting at 120 code units would keep only 60.
    f.model->settings()->setBaseText(accent.repeated(121));
    QCOMPARE(f.model->settings()->baseText(), accent.repeated(120));
    // Blank text must give an empty watermark even with the date switched on, or a date alone
    // would be stamped.
    f.model->settings()->setBaseText("   \t ");
    f.model->settings()->setAddDate(true);
    QCOMPARE(f.model->settings()->watermarkText(), QString());
    QCOMPARE(f.model->settings()->options().angle, -30.0);
  }
};

QTEST_GUILESS_MAIN(PreviewTest)
#include "test_preview.moc"
