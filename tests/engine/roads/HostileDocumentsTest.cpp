// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents built to make the roads and the verifier work without end or
// report success falsely: many pages, pages that take forever to draw, page
// boxes that describe no page, pictures too small to carry the mark.
#include "core/PdfDocument.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/RawPdf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace quorvenda {
namespace {

using testing::Bytes;
using testing::RawPdf;

/// n pages of 200 x 200 points sharing one empty content stream.
Bytes blankPdf(int n) {
  RawPdf pdf;
  const int pages = pdf.reserve();
  const int content = pdf.addStream("<< >>", {});
  std::string kids;
  for (int i = 0; i < n; ++i)
    kids += RawPdf::ref(pdf.add("<< /Type /Page /Parent " + RawPdf::ref(pages) +
                                " /MediaBox [0 0 200 200] /Contents " + RawPdf::ref(content) + " >>")) +
            " ";
  pdf.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  return pdf.build(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(pages) + " >>"));
}

/// One Letter page drawing a transparency group that draws the next one twice,
/// 20 deep: a few kilobytes that ask for a million nested group compositions.
Bytes nestedGroupsPdf() {
  RawPdf pdf;
  const std::string leaf = "0 0 1 rg 0 0 612 792 re f";
  int inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> >>",
                            Bytes(leaf.begin(), leaf.end()));
  const std::string twice = "/X Do /X Do";
  for (int depth = 0; depth < 20; ++depth)
    inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> "
                          "/Resources << /XObject << /X " + RawPdf::ref(inner) + " >> >> >>",
                          Bytes(twice.begin(), twice.end()));
  RawPdf::Page page;
  page.width = 612;
  page.height = 792;
  page.resources = "<< /XObject << /X " + RawPdf::ref(inner) + " >> >>";
  page.content = "/X Do";
  return pdf.withPages({page});
}

/// One page with the given box entries (e.g. "/MediaBox [0 0 612 0]").
Bytes pageWithBoxes(const std::string& boxes) {
  RawPdf pdf;
  const int pages = pdf.reserve();
  const int page = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(pages) + " " + boxes + " >>");
  pdf.set(pages, "<< /Type /Pages /Kids [" + RawPdf::ref(page) + "] /Count 1 >>");
  return pdf.build(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(pages) + " >>"));
}

template <class Call> std::optional<EngineFailure> failureOf(Call&& call) {
  try {
    call();
  } catch (const EngineFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

/// Every engine entry that opens a PDF.
const std::pair<const char*, std::function<void(const Bytes&)>> pdfEntries[] = {
    {"page count", [](const Bytes& pdf) { DocumentEngine::pageCount(pdf, DocumentKind::pdf); }},
    {"preview", [](const Bytes& pdf) { DocumentEngine::renderPreviewBase(pdf, DocumentKind::pdf, 0, 400); }},
    {"watermark",
     [](const Bytes& pdf) { PDFPipeline::watermark(pdf, "hostile.pdf", testing::sampleOptions(ProtectionMode::reinforced, true)); }},
    {"verify", [](const Bytes& pdf) { DocumentVerifier::verify(pdf, DocumentKind::pdf, 700); }},
};

TEST(HostilePdfPages, DocumentsPastThePageLimitAreRefusedEverywhereWithTheirCount) {
  const Bytes pdf = blankPdf(600);
  for (const auto& [name, entry] : pdfEntries) {
    SCOPED_TRACE(name);
    const auto failure = failureOf([&] { entry(pdf); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error(), EngineError::tooManyPages);
    EXPECT_EQ(failure->detail(), (LimitDetail{0, 0, 600, 500}));
  }
  EXPECT_EQ(DocumentEngine::pageCount(blankPdf(500), DocumentKind::pdf), 500);
}

// The drawing budget is shortened here so that the test stays quick; what
// matters is that drawing stops and says why.
class DrawingBudget {
public:
  explicit DrawingBudget(std::chrono::milliseconds budget) : saved_(Pdf::pageDrawingBudget()) {
    Pdf::setPageDrawingBudget(budget);
  }
  ~DrawingBudget() { Pdf::setPageDrawingBudget(saved_); }

private:
  std::chrono::milliseconds saved_;
};

TEST(HostilePdfPages, APageThatDrawsForeverIsAbandonedAsTooComplex) {
  const DrawingBudget budget(std::chrono::milliseconds(200));
  const Bytes pdf = nestedGroupsPdf();
  ASSERT_LT(pdf.size(), 8000u);
  for (const auto& [name, entry] : pdfEntries) {
    if (std::string_view(name) == "page count") continue; // counting draws nothing
    SCOPED_TRACE(name);
    const auto failure = failureOf([&] { entry(pdf); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error(), EngineError::tooComplex);
  }
  // An ordinary page draws well within the same budget.
  EXPECT_NO_THROW(PDFPipeline::watermark(testing::makePdf({testing::textPage()}), "plain.pdf", testing::sampleOptions()));
}

/// A Letter page whose one operator would keep the rasteriser busy for
/// minutes: what draws comes from make(pdf, page).
Bytes onePageOf(const std::function<void(RawPdf&, RawPdf::Page&)>& make) {
  RawPdf pdf;
  RawPdf::Page page;
  page.width = 612;
  page.height = 792;
  make(pdf, page);
  return pdf.withPages({page});
}

TEST(HostilePdfPages, OneOperatorThatWouldDrawForMinutesIsRefusedAtOnce) {
  // Only the reckoning before each operator can stop these: MuPDF looks at
  // the budget between operators, and each is one.
  const DrawingBudget budget(std::chrono::hours(1));
  const auto zigzag = [](RawPdf&, RawPdf::Page& page) {
    // Twenty thousand edges from the bottom of the page to its top, as one path.
    std::string path = "0 0 m";
    for (int k = 1; k <= 20000; ++k) path += " " + std::to_string(k % 600) + (k % 2 ? " 792 l" : " 0 l");
    page.content = path + " f";
  };
  const auto tinyTiles = [](RawPdf& pdf, RawPdf::Page& page) {
    const std::string cell = "0 0 0.0005 0.0005 re f";
    const int pattern = pdf.addStream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.001 0.001] "
                                      "/XStep 0.001 /YStep 0.001 /Resources << >> >>",
                                      Bytes(cell.begin(), cell.end()));
    page.resources = "<< /Pattern << /P " + RawPdf::ref(pattern) + " >> >>";
    page.content = "/Pattern cs /P scn 0 0 612 792 re f";
  };
  const auto pileOfTriangles = [](RawPdf& pdf, RawPdf::Page& page) {
    // Five thousand triangles that each cover the whole page (free-form mesh: flag, x, y, grey).
    Bytes mesh;
    for (int t = 0; t < 5000; ++t)
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 255}}) {
        mesh.insert(mesh.end(), {0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(t % 256)});
      }
    const int shading = pdf.addStream("<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                      "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1300 0 1600 0 1] >>",
                                      mesh);
    page.resources = "<< /Shading << /S " + RawPdf::ref(shading) + " >> >>";
    page.content = "/S sh";
  };
  const struct {
    const char* name;
    std::function<void(RawPdf&, RawPdf::Page&)> make;
    bool atPreviewSize; ///< its reckoning does not shrink with the drawing's size
  } cases[] = {
      {"a path whose edges cross the page", zigzag, false},
      {"tiles a thousandth of a point apart", tinyTiles, true},
      {"triangles that cover the page thousands of times", pileOfTriangles, true},
  };
  for (const auto& c : cases) {
    const Bytes pdf = onePageOf(c.make);
    for (const auto& [name, entry] : pdfEntries) {
      if (std::string_view(name) == "page count" || (std::string_view(name) == "preview" && !c.atPreviewSize)) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      const auto failure = failureOf([&] { entry(pdf); });
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->error(), EngineError::tooComplex);
    }
  }
  // Ordinary paths, patterns and meshes draw as before.
  const Bytes ordinary = onePageOf([](RawPdf& pdf, RawPdf::Page& page) {
    const std::string cell = "0 0 5 5 re f";
    const int pattern = pdf.addStream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                      "/XStep 10 /YStep 10 /Resources << >> >>",
                                      Bytes(cell.begin(), cell.end()));
    Bytes mesh;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 255}})
      mesh.insert(mesh.end(), {0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 128});
    const int shading = pdf.addStream("<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                      "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 612 0 792 0 1] >>",
                                      mesh);
    page.resources = "<< /Pattern << /P " + RawPdf::ref(pattern) + " >> /Shading << /S " + RawPdf::ref(shading) +
                     " >> >>";
    std::string path = "0 0 m";
    for (int k = 1; k <= 2000; ++k) path += " " + std::to_string(k % 600) + (k % 2 ? " 792 l" : " 0 l");
    page.content = path + " f /Pattern cs /P scn 0 0 612 792 re f /S sh";
  });
  EXPECT_NO_THROW(PDFPipeline::watermark(ordinary, "ordinary.pdf", testing::sampleOptions()));
}

// A few dozen bytes can ask MuPDF for gigabytes, which it would take and
// fill: a picture inline in the page declared 30000 x 30000 CMYK.
TEST(HostilePdfPages, APageThatAsksForGigabytesIsRefusedAsTooComplex) {
  const Bytes pdf = onePageOf([](RawPdf&, RawPdf::Page& page) {
    page.content = "q 612 0 0 792 0 0 cm BI /W 30000 /H 30000 /CS /CMYK /BPC 8 ID " + std::string(1000, 'x') +
                   " EI Q";
  });
  for (const auto& [name, entry] : pdfEntries) {
    if (std::string_view(name) == "page count") continue;
    SCOPED_TRACE(name);
    const auto failure = failureOf([&] { entry(pdf); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error(), EngineError::tooComplex);
  }
  // The same picture at a size a page may hold draws.
  const Bytes modest = onePageOf([](RawPdf&, RawPdf::Page& page) {
    page.content = "q 612 0 0 792 0 0 cm BI /W 100 /H 10 /CS /CMYK /BPC 8 ID " + std::string(4000, 'x') + " EI Q";
  });
  EXPECT_NO_THROW(PDFPipeline::watermark(modest, "modest.pdf", testing::sampleOptions()));
}

TEST(HostilePdfPages, BoxesThatDescribeNoPageMakeItUnreadable) {
  const struct {
    const char* name;
    std::string boxes;
    std::optional<Pdf::Size> size; ///< nothing: unreadable
  } cases[] = {
      {"zero-width media box", "/MediaBox [0 0 0 792]", std::nullopt},
      {"zero-height media box", "/MediaBox [0 0 612 0]", std::nullopt},
      {"media box that is no rectangle", "/MediaBox [0 0 612]", std::nullopt},
      {"crop box outside the media box", "/MediaBox [0 0 612 792] /CropBox [700 0 800 100]", std::nullopt},
      {"crop box touching the media box only along an edge", "/MediaBox [0 0 612 792] /CropBox [612 0 700 792]",
       std::nullopt},
      {"crop box partly outside: the intersection", "/MediaBox [0 0 612 792] /CropBox [500 700 700 900]",
       Pdf::Size{112, 92}},
      {"media box written corner to corner backwards", "/MediaBox [612 792 0 0]", Pdf::Size{612, 792}},
      {"no media box at all: US Letter, as viewers show it", "", Pdf::Size{612, 792}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pdf::Document document = Pdf::open(pageWithBoxes(c.boxes));
    if (c.size) {
      EXPECT_EQ(Pdf::pageSize(document.page(0)), *c.size);
    } else {
      EXPECT_EQ(testing::engineErrorOf([&] { document.page(0); }), EngineError::unreadable);
    }
  }
}

// Whatever a road says about its mark, the verifier must agree with it: an
// output said to carry the mark verifies, and one said not to is flagged.
TEST(HostileMarkFit, TheRoadsSayWhenTheMarkDoesNotReadBack) {
  const WatermarkOptions options = testing::sampleOptions(ProtectionMode::invisible);
  const MarkPayload payload = MarkPayload::fromOptions(options);
  const std::int64_t today = payload.day;
  const struct {
    const char* name;
    int width, height;
  } images[] = {{"100 x 100", 100, 100}, {"200 x 100", 200, 100}, {"64 x 48", 64, 48}, {"1200 x 900", 1200, 900}};
  int flagged = 0;
  for (const auto& image : images) {
    for (DocumentKind kind : {DocumentKind::jpeg, DocumentKind::png}) {
      SCOPED_TRACE(std::string(image.name) + " " + std::string(DocumentKinds::rawValue(kind)));
      const Bitmap picture = testing::photoBitmap(image.width, image.height, 5);
      const Bytes input = kind == DocumentKind::jpeg ? testing::makeJpeg(picture) : testing::makePng(picture);
      const WatermarkOutcome outcome = ImagePipeline::watermarkWithOutcome(input, kind, "small", options);
      const VerificationResult verdict = DocumentVerifier::verify(outcome.bytes, kind, today);
      EXPECT_EQ(outcome.markFits(), verdict.isFound());
      if (!outcome.markFits()) {
        EXPECT_EQ(outcome.pagesWithoutMark, std::vector<int>{0});
        ++flagged;
      }
    }
  }
  EXPECT_GT(flagged, 0) << "the smallest pictures cannot carry the mark";

  // Pages of one inch are drawn at 150 x 150 pixels.
  RawPdf pdf;
  std::vector<RawPdf::Page> pages(12);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].width = pages[i].height = 72;
    pages[i].content = "0 0 " + std::to_string(0.1 * double(i % 10)) + " rg 10 10 40 40 re f";
  }
  const WatermarkOutcome outcome =
      PDFPipeline::watermarkWithOutcome(pdf.withPages(pages), "inch.pdf", testing::sampleOptions(ProtectionMode::reinforced, true));
  const VerificationResult verdict = DocumentVerifier::verify(outcome.bytes, DocumentKind::pdf, today);
  std::vector<int> unmarked;
  const std::vector<int> marked = verdict.foundValue() ? verdict.foundValue()->pages : std::vector<int>{};
  for (int page = 0; page < int(pages.size()); ++page)
    if (std::find(marked.begin(), marked.end(), page) == marked.end()) unmarked.push_back(page);
  EXPECT_EQ(outcome.pagesWithoutMark, unmarked);
}

} // namespace
} // namespace quorvenda
