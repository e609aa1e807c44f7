// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "support/Documents.h"
#include "watermark/WatermarkRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {

PdfPageLayout page(double width, double height, int rotate = 0) {
  PdfPageLayout layout;
  layout.width = width;
  layout.height = height;
  layout.rotate = rotate;
  return layout;
}

PdfPageLayout markedPage(double width, double height, int rotate) {
  PdfPageLayout layout = page(width, height, rotate);
  layout.marker = true;
  return layout;
}

// Where the black marker of the unrotated top-left corner shows.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight, none };

Corner markerCorner(const Bitmap& b) {
  const int dx = b.width() / 20, dy = b.height() / 20;
  const bool tl = toneOf(b.pixel(dx, dy)) == Tone::black;
  const bool tr = toneOf(b.pixel(b.width() - 1 - dx, dy)) == Tone::black;
  const bool bl = toneOf(b.pixel(dx, b.height() - 1 - dy)) == Tone::black;
  const bool br = toneOf(b.pixel(b.width() - 1 - dx, b.height() - 1 - dy)) == Tone::black;
  if (tl + tr + bl + br != 1) return Corner::none;
  return tl ? Corner::topLeft : tr ? Corner::topRight : bl ? Corner::bottomLeft : Corner::bottomRight;
}

const char* cornerName(Corner c) {
  switch (c) {
  case Corner::topLeft: return "top-left";
  case Corner::topRight: return "top-right";
  case Corner::bottomLeft: return "bottom-left";
  case Corner::bottomRight: return "bottom-right";
  case Corner::none: return "none";
  }
  return "?";
}

struct Listed {
  int page, width, height;
  std::string type, encoding;
};

// Rows of `pdfimages -list`: page num type width height color comp bpc enc ...
std::vector<Listed> pdfimagesList(const Bytes& pdf) {
  const ToolResult result = runTool("pdfimages", {"-list"}, pdf);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Listed> rows;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Listed row;
    int num = 0;
    std::string colour, comp, bpc;
    if (fields >> row.page >> num >> row.type >> row.width >> row.height >> colour >> comp >> bpc >> row.encoding)
      rows.push_back(row);
  }
  return rows;
}

Bytes process(const Bytes& pdf, const WatermarkOptions& options = sampleOptions()) {
  return PDFPipeline::watermark(pdf, "statement.pdf", options);
}

} // namespace

// ---------------------------------------------------------------- open

TEST(PDFPipelineOpen, EmptyPasswordRuleAndUnreadableInputs) {
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<EngineError> error;
  } cases[] = {
      {"plain", makePdf({textPage()}), std::nullopt},
      {"owner password only", makePdf({textPage()}, PdfEncryption::ownerPasswordOnly), std::nullopt},
      {"user password", makePdf({textPage()}, PdfEncryption::userPassword), EngineError::passwordProtected},
      {"zero pages", makePdf({}), EngineError::unreadable},
      {"empty", {}, EngineError::unreadable},
      {"jpeg", makeJpeg(quadrants(16, 16)), EngineError::unreadable},
      {"header only", {'%', 'P', 'D', 'F', '-', '1', '.', '7', '\n'}, EngineError::unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engineErrorOf([&] { Pdf::open(c.bytes); }), c.error);
  }
}

TEST(PDFPipelineOpen, PagesAreCountedAndFetchedInRange) {
  const Pdf::Document document = Pdf::open(makePdf({page(100, 200), page(300, 400), page(500, 600)}));
  EXPECT_EQ(document.pageCount(), 3);
  EXPECT_EQ(Pdf::pageSize(document.page(2)), (Pdf::Size{500, 600}));
  EXPECT_EQ(engineErrorOf([&] { document.page(3); }), EngineError::unreadable);
  EXPECT_EQ(engineErrorOf([&] { document.page(-1); }), EngineError::unreadable);
}

// ---------------------------------------------------------------- geometry

TEST(PDFPipelineGeometry, PageSizeIsTheCropBoxWithRotation) {
  const struct {
    const char* name;
    PdfPageLayout layout;
    double width, height;
  } cases[] = {
      {"A4 portrait", page(595.28, 841.89), 595.28, 841.89},
      {"landscape turned 90", page(842, 595, 90), 595, 842},
      {"turned -90 is 270", page(842, 595, -90), 595, 842},
      {"turned 180", page(842, 595, 180), 842, 595},
      {"turned 270", page(842, 595, 270), 595, 842},
      {"turned 450 is 90", page(842, 595, 450), 595, 842},
      {"crop box", [] { auto s = page(595, 842); s.cropBox = {{50, 50, 350, 450}}; return s; }(), 300, 400},
      {"crop box turned", [] { auto s = page(595, 842, 90); s.cropBox = {{50, 50, 350, 450}}; return s; }(), 400, 300},
      {"reversed crop box", [] { auto s = page(595, 842); s.cropBox = {{350, 450, 50, 50}}; return s; }(), 300, 400},
      {"crop box beyond the media box", [] { auto s = page(595, 842); s.cropBox = {{-100, -100, 300, 300}}; return s; }(),
       300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pdf::Document document = Pdf::open(makePdf({c.layout}));
    const Pdf::Size size = Pdf::pageSize(document.page(0));
    EXPECT_FLOAT_EQ(float(size.width), float(c.width));
    EXPECT_FLOAT_EQ(float(size.height), float(c.height));
  }
}

TEST(PDFPipelineGeometry, OutputScaleIs150DpiUpTo4000Pixels) {
  const struct {
    Pdf::Size size;
    double scale;
  } cases[] = {
      {{595.28, 841.89}, Pdf::dpiScale},
      {{612, 792}, Pdf::dpiScale},
      {{1920, 1000}, Pdf::dpiScale}, // exactly 4000 pixels
      {{3000, 1000}, 4000.0 / 3000.0},
      {{1000, 3000}, 4000.0 / 3000.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Pdf::outputScale(c.size), c.scale);
  EXPECT_DOUBLE_EQ(Pdf::dpiScale, 2.0833333333333335);
}

// ---------------------------------------------------------------- render

TEST(PDFPipelineRender, PixelSizesRoundFromTheDisplayedSize) {
  const struct {
    const char* name;
    PdfPageLayout layout;
    int width, height;
  } cases[] = {
      {"A4", page(595.28, 841.89), 1240, 1754},
      {"US Letter", page(612, 792), 1275, 1650},
      {"wide page brought to 4000", page(3000, 1000), 4000, 1333},
      {"A4 landscape turned", page(841.89, 595.28, 90), 1240, 1754},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pdf::Document document = Pdf::open(makePdf({c.layout}));
    const Pdf::Page first = document.page(0);
    const Bitmap bitmap = Pdf::render(first, Pdf::outputScale(Pdf::pageSize(first)));
    EXPECT_EQ(bitmap.width(), c.width);
    EXPECT_EQ(bitmap.height(), c.height);
    EXPECT_EQ(bitmap.alphaKind(), AlphaKind::opaque);
  }
}

TEST(PDFPipelineRender, PageIsDrawnOpaqueOnWhite) {
  PdfPageLayout layout = textPage();
  layout.image = true;
  const Pdf::Document document = Pdf::open(makePdf({layout}));
  const Bitmap bitmap = Pdf::render(document.page(0), 1.0);
  std::size_t dark = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      ASSERT_EQ(Pixels::alpha(bitmap.pixel(x, y)), 0xFF) << x << "," << y;
      dark += Pixels::green(bitmap.pixel(x, y)) < 100;
    }
  EXPECT_EQ(bitmap.pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.pixel(bitmap.width() - 5, bitmap.height() - 5), 0xFFFFFFFFu);
  EXPECT_GT(dark, 500u); // the text and the picture were drawn
}

TEST(PDFPipelineRender, RotationTurnsTheContentAsDisplayed) {
  const struct {
    int rotate;
    Corner corner;
  } cases[] = {
      {0, Corner::topLeft}, {90, Corner::topRight}, {180, Corner::bottomRight},
      {270, Corner::bottomLeft}, {-90, Corner::bottomLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate));
    const Pdf::Document document = Pdf::open(makePdf({markedPage(842, 595, c.rotate)}));
    const Bitmap bitmap = Pdf::render(document.page(0), 0.5);
    const bool quarter = c.rotate % 180 != 0;
    EXPECT_EQ(bitmap.width(), quarter ? 298 : 421);
    EXPECT_EQ(cornerName(markerCorner(bitmap)), cornerName(c.corner));
  }
}

TEST(PDFPipelineRender, CropBoxIsWhatIsDrawn) {
  // Only the top-left 200 x 200 points, in which the 100-point marker fills a quarter.
  PdfPageLayout layout = markedPage(595, 842, 0);
  layout.cropBox = {{0, 642, 200, 842}};
  const Pdf::Document document = Pdf::open(makePdf({layout}));
  const Bitmap bitmap = Pdf::render(document.page(0), 1.0);
  ASSERT_EQ(bitmap.width(), 200);
  ASSERT_EQ(bitmap.height(), 200);
  EXPECT_EQ(toneOf(bitmap.pixel(50, 50)), Tone::black);
  EXPECT_EQ(toneOf(bitmap.pixel(150, 50)), Tone::white);
  EXPECT_EQ(toneOf(bitmap.pixel(50, 150)), Tone::white);
}

TEST(PDFPipelineRender, ScaleThatGivesNoPixelsIsUnreadable) {
  const Pdf::Document document = Pdf::open(makePdf({textPage()}));
  EXPECT_EQ(engineErrorOf([&] { Pdf::render(document.page(0), 0.0); }), EngineError::unreadable);
  EXPECT_EQ(engineErrorOf([&] { Pdf::render(document.page(0), std::nan("")); }), EngineError::unreadable);
  // Tiny but positive: one pixel per side at least.
  const Bitmap dot = Pdf::render(document.page(0), 1e-6);
  EXPECT_EQ(dot.width(), 1);
  EXPECT_EQ(dot.height(), 1);
}

// ---------------------------------------------------------------- watermark

TEST(PDFPipelineWatermark, A4PageBecomesOneJpegOfTheSameSize) {
  const Bytes out = process(makePdf({textPage()}));
  const PdfInfo info = inspectPdf(out);
  EXPECT_EQ(info.creator, "Quorvenda");
  ASSERT_EQ(info.pages.size(), 1u);
  const PdfPageInfo& p = info.pages[0];
  EXPECT_FLOAT_EQ(float(p.mediaBox[0]), 0);
  EXPECT_FLOAT_EQ(float(p.mediaBox[1]), 0);
  EXPECT_FLOAT_EQ(float(p.mediaBox[2]), 595.28f);
  EXPECT_FLOAT_EQ(float(p.mediaBox[3]), 841.89f);
  EXPECT_EQ(p.rotate, 0);
  EXPECT_FALSE(p.hasCropBox);
  EXPECT_EQ(p.annotations, 0u);
  EXPECT_EQ(p.contents, "q 595.28 0 0 841.89 0 0 cm /Im0 Do Q");
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].filter, "DCTDecode");
  EXPECT_EQ(p.images[0].width, 1240);
  EXPECT_EQ(p.images[0].height, 1754);
  EXPECT_EQ(ImagePipeline::orientedSize(p.images[0].raw), (ImagePipeline::Size{1240, 1754}));
}

TEST(PDFPipelineWatermark, PageImagesAreTheEncodedJpegBytesUnchanged) {
  const Bytes input = makePdf({textPage(), markedPage(842, 595, 90)});
  const WatermarkOptions options = sampleOptions(ProtectionMode::legible, true);
  const PdfInfo info = inspectPdf(PDFPipeline::watermark(input, "statement.pdf", options));
  ASSERT_EQ(info.pages.size(), 2u);
  const Pdf::Document document = Pdf::open(input);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const Pdf::Page source = document.page(i);
    const Bitmap rendered = Pdf::render(source, Pdf::outputScale(Pdf::pageSize(source)));
    const Bitmap composited = WatermarkRenderer::composite(
        rendered, options, options.pageSeed("statement.pdf", std::int64_t(input.size()), i), false);
    const Bitmap marked = InvisibleMark::embed(composited, MarkPayload::fromOptions(options));
    const Bytes jpeg = ImagePipeline::encode(marked, OutputType::jpeg, PDFPipeline::jpegQuality);
    ASSERT_EQ(info.pages[i].images.size(), 1u);
    EXPECT_TRUE(info.pages[i].images[0].raw == jpeg);
  }
}

TEST(PDFPipelineWatermark, RotatedPagesComeOutUprightWithoutRotation) {
  const struct {
    int rotate;
    Corner corner;
  } cases[] = {{90, Corner::topRight}, {-90, Corner::bottomLeft}};
  for (const auto& c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate));
    const PdfInfo info = inspectPdf(process(makePdf({markedPage(842, 595, c.rotate)}), sampleOptions(ProtectionMode::invisible)));
    ASSERT_EQ(info.pages.size(), 1u);
    const PdfPageInfo& p = info.pages[0];
    EXPECT_FLOAT_EQ(float(p.mediaBox[2]), 595);
    EXPECT_FLOAT_EQ(float(p.mediaBox[3]), 842);
    EXPECT_EQ(p.rotate, 0);
    ASSERT_EQ(p.images.size(), 1u);
    EXPECT_EQ(p.images[0].width, 1240);
    EXPECT_EQ(p.images[0].height, 1754);
    const Bitmap image = ImagePipeline::decode(p.images[0].raw, 4000);
    EXPECT_EQ(cornerName(markerCorner(image)), cornerName(c.corner));
  }
}

TEST(PDFPipelineWatermark, LongPagesAreBroughtTo4000Pixels) {
  const PdfInfo info = inspectPdf(process(makePdf({page(3000, 1000)})));
  ASSERT_EQ(info.pages.size(), 1u);
  EXPECT_FLOAT_EQ(float(info.pages[0].mediaBox[2]), 3000);
  EXPECT_FLOAT_EQ(float(info.pages[0].mediaBox[3]), 1000);
  ASSERT_EQ(info.pages[0].images.size(), 1u);
  EXPECT_EQ(info.pages[0].images[0].width, 4000);
  EXPECT_EQ(info.pages[0].images[0].height, 1333);
}

TEST(PDFPipelineWatermark, PasswordRuleAndEmptyDocuments) {
  EXPECT_EQ(inspectPdf(process(makePdf({textPage()}, PdfEncryption::ownerPasswordOnly))).pages.size(), 1u);
  EXPECT_EQ(engineErrorOf([&] { process(makePdf({textPage()}, PdfEncryption::userPassword)); }),
            EngineError::passwordProtected);
  EXPECT_EQ(engineErrorOf([&] { process(makePdf({})); }), EngineError::unreadable);
}

TEST(PDFPipelineWatermark, ProgressReportsEachPageOnce) {
  std::vector<std::pair<int, int>> reports;
  PDFPipeline::watermark(makePdf({textPage(), page(300, 300), textPage()}), "three.pdf", sampleOptions(),
                         [&](int done, int total) { reports.emplace_back(done, total); });
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(PDFPipelineWatermark, CancellationBeforeThePageGivesNoOutput) {
  std::stop_source stop;
  std::vector<std::pair<int, int>> reports;
  const Bytes input = makePdf({textPage(), textPage(), textPage()});
  EXPECT_THROW(PDFPipeline::watermark(input, "three.pdf", sampleOptions(),
                                      [&](int done, int total) {
                                        reports.emplace_back(done, total);
                                        stop.request_stop(); // before page 2 starts
                                      },
                                      stop.get_token()),
               Cancelled);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST(PDFPipelineWatermark, OutputCarriesNoTextOfTheInput) {
  const std::vector<std::string> words = {"Confidential", "salary", "statement", "Quarterly", "balance"};
  PdfPageLayout layout = textPage({"Confidential salary statement", "Quarterly balance"});
  layout.image = true;
  const Bytes input = makePdf({layout, layout});
  const std::string before = extractText(input);
  for (const std::string& word : words) ASSERT_NE(before.find(word), std::string::npos) << word;
  const std::string after = extractText(process(input));
  for (const std::string& word : words) EXPECT_EQ(after.find(word), std::string::npos) << word;
}

TEST(PDFPipelineWatermark, OutputPassesQpdfAndListsOneJpegPerPage) {
  if (!haveTool("qpdf") || !haveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages missing";
  PdfPageLayout pictured = textPage();
  pictured.image = true;
  const Bytes out = process(makePdf({pictured, page(842, 595, 90), page(3000, 1000)}));
  const ToolResult check = runTool("qpdf", {"--check"}, out);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  const std::vector<Listed> rows = pdfimagesList(out);
  ASSERT_EQ(rows.size(), 3u);
  const int expected[3][2] = {{1240, 1754}, {1240, 1754}, {4000, 1333}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(rows[i].page, i + 1);
    EXPECT_EQ(rows[i].type, "image");
    EXPECT_EQ(rows[i].encoding, "jpeg");
    EXPECT_EQ(rows[i].width, expected[i][0]);
    EXPECT_EQ(rows[i].height, expected[i][1]);
  }
}

TEST(PDFPipelineWatermark, EveryPageCarriesTheMarkOnlyWhenAsked) {
  const Bytes input = makePdf({textPage(), page(842, 595, 90)});
  const struct {
    ProtectionMode mode;
    bool mark;
  } cases[] = {{ProtectionMode::invisible, false}, {ProtectionMode::legible, true}, {ProtectionMode::reinforced, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ProtectionModes::rawValue(c.mode)) + (c.mark ? " with mark" : ""));
    const WatermarkOptions options = sampleOptions(c.mode, c.mark);
    const PdfInfo info = inspectPdf(process(input, options));
    ASSERT_EQ(info.pages.size(), 2u);
    for (const PdfPageInfo& p : info.pages) {
      const auto payload = InvisibleMark::read(ImagePipeline::decode(p.images.at(0).raw, 4000), MarkPayload::maxDay);
      EXPECT_EQ(payload, options.addsInvisibleMark() ? std::optional(MarkPayload::fromOptions(options)) : std::nullopt);
    }
  }
}
