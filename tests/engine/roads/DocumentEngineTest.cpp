// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/DocumentEngine.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "support/Documents.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {

using Reports = std::vector<std::pair<int, int>>;

// Sets only the page size, in points; everything else keeps the defaults of PdfPageLayout.
PdfPageLayout sized(double width, double height) {
  PdfPageLayout layout;
  layout.width = width;
  layout.height = height;
  return layout;
}

std::pair<int, int> sizeOf(const Bitmap& b) { return {b.width(), b.height()}; }

} // namespace

TEST(DocumentEnginePageCount, PdfPagesOneImageOrTheFailure) {
  // Each row fills in either pages or error. An empty error means that the call has to succeed,
  // since the same comparison covers both outcomes.
  const struct {
    const char* name;
    Bytes bytes;
    DocumentKind kind;
    std::optional<int> pages;
    std::optional<EngineError> error;
  } cases[] = {
      {"three pages", makePdf({textPage(), textPage(), textPage()}), DocumentKind::pdf, 3, {}},
      {"locked", makePdf({textPage()}, PdfEncryption::userPassword), DocumentKind::pdf, {}, EngineError::passwordProtected},
      {"no pages", makePdf({}), DocumentKind::pdf, {}, EngineError::unreadable},
      {"jpeg", makeJpeg(quadrants(40, 30)), DocumentKind::jpeg, 1, {}},
      {"png", makePng(quadrants(40, 30)), DocumentKind::png, 1, {}},
      {"no image", {'n', 'o', 'p', 'e', 0, 1, 2, 3, 4, 5, 6, 7}, DocumentKind::jpeg, {}, EngineError::unreadable},
      {"pdf bytes as an image", makePdf({textPage()}), DocumentKind::png, {}, EngineError::unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pages = 0;
    EXPECT_EQ(engineErrorOf([&] { pages = DocumentEngine::pageCount(c.bytes, c.kind); }), c.error);
    // On a failing row the count was never assigned and still holds 0, so it is compared only
    // where one is expected.
    if (c.pages) {
      EXPECT_EQ(pages, *c.pages);
    }
  }
  // makeHeic may give no value; the HEIC check is then skipped and the test does not fail.
  if (const auto heic = makeHeic(quadrants(64, 64))) {
    EXPECT_EQ(DocumentEngine::pageCount(*heic, DocumentKind::heic), 1);
  }
}

TEST(DocumentEnginePreview, PdfPageIndexIsClampedAndScaleCappedAtFour) {
  // Pages told apart by their sizes.
  const Bytes pdf = makePdf({sized(100, 200), sized(300, 400), sized(595.28, 841.89)});
  // The scale is maxSide divided by the longer side, at most 4, and each side is rounded. For A4
  // at 800: 800 / 841.89 = 0.9502, and 595.28 * 0.9502 = 565.7, hence 566. Page index -3 falls
  // back to 0 and 99 to 2.
  const struct {
    int index, maxSide;
    std::pair<int, int> size;
  } cases[] = {
      {-3, 1600, {400, 800}},    // first page, 200 points long: scale 4, not 8
      {0, 1600, {400, 800}},
      {1, 1600, {1200, 1600}},   // exactly 4
      {2, 1600, {1131, 1600}},   // A4 at 1600 / 841.89
      {99, 1600, {1131, 1600}},  // last page
      {2, 800, {566, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " max " + std::to_string(c.maxSide));
    const Bitmap base = DocumentEngine::renderPreviewBase(pdf, DocumentKind::pdf, c.index, c.maxSide);
    EXPECT_EQ(sizeOf(base), c.size);
    EXPECT_EQ(base.alphaKind(), AlphaKind::opaque);
  }
  // With no pages there is no index to clamp to, so the call has to fail.
  EXPECT_EQ(engineErrorOf([&] { DocumentEngine::renderPreviewBase(makePdf({}), DocumentKind::pdf, 0, 1600); }),
            EngineError::unreadable);
}

TEST(DocumentEnginePreview, ImagesDecodeAtMaxSideWhateverTheIndex) {
  // Orientation 6 turns the stored 3000 x 2000 picture upright to 2000 x 3000. Fitting 3000 into
  // 1600 makes the width 2000 * 1600 / 3000 = 1066.7, hence the 1067 expected below.
  const Bytes jpeg = makeJpeg(gradient(3000, 2000), 6);
  for (int index : {0, 5, -1}) {
    EXPECT_EQ(sizeOf(DocumentEngine::renderPreviewBase(jpeg, DocumentKind::jpeg, index, DocumentEngine::previewMaxSide)),
              (std::pair{1067, 1600}));
  }
}

TEST(DocumentEngineCompose, InvisibleModeReturnsTheBaseItself) {
  const Bitmap base = quadrants(200, 100);
  const Bitmap preview =
      DocumentEngine::composePreview(base, sampleOptions(ProtectionMode::invisible), "a.png", 1234, 0);
  // Checks the buffer and not just the pixels: an identical copy would pass a pixel comparison,
  // yet cost the memory of a second bitmap.
  EXPECT_TRUE(preview.sharesBufferWith(base));
}

TEST(DocumentEngineCompose, TransparencyIsKeptUnlessTheMarkIsAsked) {
  Bitmap transparent = *Bitmap::create(300, 200, AlphaKind::premultiplied);
  const struct {
    ProtectionMode mode;
    bool mark;
    AlphaKind expected;
  } cases[] = {
      {ProtectionMode::legible, false, AlphaKind::premultiplied},
      {ProtectionMode::reinforced, false, AlphaKind::premultiplied},
      {ProtectionMode::legible, true, AlphaKind::opaque},
  };
  // Both modes without the mark must leave the alpha kind alone; only the third row, with the
  // mark, ends opaque. The size must not change in any of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ProtectionModes::rawValue(c.mode)) + (c.mark ? " with mark" : ""));
    const Bitmap preview = DocumentEngine::composePreview(transparent, sampleOptions(c.mode, c.mark), "a.png", 99, 0);
    EXPECT_EQ(preview.alphaKind(), c.expected);
    EXPECT_EQ(sizeOf(preview), sizeOf(transparent));
  }
}

TEST(DocumentEngineCompose, PreviewUsesThePageSeedOfProcessing) {
  const Bitmap base = gradient(400, 300);
  const WatermarkOptions options = sampleOptions(ProtectionMode::legible);
  const Bitmap first = DocumentEngine::composePreview(base, options, "a.pdf", 5000, 0);
  // Equal arguments must give equal pixels. Without this check the inequalities below would prove
  // nothing, as jitter that differed on every call would satisfy them too.
  EXPECT_TRUE(first.samePixels(DocumentEngine::composePreview(base, options, "a.pdf", 5000, 0)));
  // Another page, file name or size is another seed, hence other jitter.
  EXPECT_FALSE(first.samePixels(DocumentEngine::composePreview(base, options, "a.pdf", 5000, 1)));
  // Each call changes a single argument from the first one, so a part dropped from the seed makes
  // exactly one of these lines fail.
  EXPECT_FALSE(first.samePixels(DocumentEngine::composePreview(base, options, "b.pdf", 5000, 0)));
  EXPECT_FALSE(first.samePixels(DocumentEngine::composePreview(base, options, "a.pdf", 5001, 0)));
}

TEST(DocumentEngineProcess, ImageReportsStartAndEndOnlyOnSuccess) {
  Reports reports;
  const auto record = [&](int done, int total) { reports.emplace_back(done, total); };
  const Bytes out =
      DocumentEngine::process(makeJpeg(quadrants(120, 80)), DocumentKind::jpeg, "a.jpg", sampleOptions(), record);
  EXPECT_EQ(ImagePipeline::orientedSize(out), (ImagePipeline::Size{120, 80}));
  // An image counts as one step: 0 of 1 at the start, 1 of 1 once it is done.
  EXPECT_EQ(reports, (Reports{{0, 1}, {1, 1}}));

  // Bytes that are no image report nothing at all.
  reports.clear();
  // Four bytes that are no PNG fail before the start is reported, unlike the truncated file
  // further down.
  EXPECT_EQ(engineErrorOf([&] {
              DocumentEngine::process(Bytes{1, 2, 3, 4}, DocumentKind::png, "b.png", sampleOptions(), record);
            }),
            EngineError::unreadable);
  EXPECT_TRUE(reports.empty());

  // A file whose damage shows only while decoding reported its start, and nothing after it.
  const Bytes jpeg = makeJpeg(gradient(120, 80));
  // The first half keeps the header, so the file is still recognised as a JPEG of known size and
  // work begins; the missing pixel data is noticed only later.
  const Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  EXPECT_EQ(engineErrorOf([&] { DocumentEngine::process(truncated, DocumentKind::jpeg, "c.jpg", sampleOptions(), record); }),
            EngineError::unreadable);
  // Only the start was reported. A closing {1, 1} here would tell the caller that a failed file
  // was finished.
  EXPECT_EQ(reports, (Reports{{0, 1}}));
}

TEST(DocumentEngineProcess, PdfReportsPerPageAndHonoursCancellation) {
  const Bytes pdf = makePdf({textPage(), sized(300, 300)});
  Reports reports;
  const Bytes out = DocumentEngine::process(pdf, DocumentKind::pdf, "a.pdf", sampleOptions(),
                                            [&](int done, int total) { reports.emplace_back(done, total); });
  EXPECT_EQ(inspectPdf(out).pages.size(), 2u);
  // Unlike an image, a PDF has no opening report with 0 done: the first one comes with page 1 of
  // 2.
  EXPECT_EQ(reports, (Reports{{1, 2}, {2, 2}}));

  std::stop_source stop;
  // Stopping before the call keeps the test free of timing: the outcome does not depend on how far
  // a running call would have got.
  stop.request_stop();
  reports.clear();
  EXPECT_THROW(DocumentEngine::process(pdf, DocumentKind::pdf, "a.pdf", sampleOptions(),
                                       [&](int done, int total) { reports.emplace_back(done, total); },
                                       stop.get_token()),
               Cancelled);
  // The reports were cleared before the call, so an entry here would mean that a page was reported
  // despite the stop.
  EXPECT_TRUE(reports.empty());
  // The image road must honour the token as well. The empty braces pass no progress callback.
  EXPECT_THROW(DocumentEngine::process(makePng(quadrants(50, 50)), DocumentKind::png, "a.png", sampleOptions(), {},
                                       stop.get_token()),
               Cancelled);
}

// The application counts pages and renders previews on parallel tasks: calls
// share no state, so concurrent runs give exactly the sequential bytes.
TEST(DocumentEngineProcess, ConcurrentCallsGiveTheSequentialResults) {
  PdfPageLayout pictured = textPage();
  pictured.image = true;
  // Covers both roads: a PDF with a picture, one without, and two image formats, so that different
  // decoders and encoders run at the same time.
  const std::vector<std::pair<Bytes, DocumentKind>> inputs = {
      {makePdf({pictured, textPage()}), DocumentKind::pdf},
      {makeJpeg(gradient(900, 600), 6), DocumentKind::jpeg},
      {makePng(gradient(700, 500)), DocumentKind::png},
      {makePdf({sized(842, 595)}), DocumentKind::pdf},
  };
  const WatermarkOptions options = sampleOptions(ProtectionMode::reinforced, true);
  std::vector<Bytes> sequential;
  // These reference results are made before any thread starts. Comparing against them also
  // requires that processing the same input twice gives the same bytes.
  for (const auto& [bytes, kind] : inputs) sequential.push_back(DocumentEngine::process(bytes, kind, "doc", options));
  // Sized in advance so that each thread assigns to its own element. Appending from the threads
  // would need a lock, because it changes the vector itself.
  std::vector<Bytes> concurrent(inputs.size());
  {
    // The jthreads join when this vector is destroyed at the end of the inner block, so all
    // results are written before the comparison reads them.
    std::vector<std::jthread> threads;
    // The index is captured by value: by reference, a thread could see it after the loop has moved
    // on. The rest is captured by reference and outlives the threads.
    for (std::size_t i = 0; i < inputs.size(); ++i)
      threads.emplace_back([&, i] {
        // The count is thrown away; it is there to overlap with the processing in the other
        // threads.
        DocumentEngine::pageCount(inputs[i].first, inputs[i].second);
        concurrent[i] = DocumentEngine::process(inputs[i].first, inputs[i].second, "doc", options);
      });
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_TRUE(concurrent[i] == sequential[i]) << "input " << i;
}
