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

// Runs PDFs through the watermarking pipeline and takes the output apart again, to check that each
// page has become one upright JPEG that fills a page of the original size. Some tests read the
// structure with the support code, one rebuilds the expected JPEG step by step, and one asks
// outside tools. The rest cover the calls around a page: progress reports, cancellation, and
// several pages worked on at once. Reports must follow page order and the bytes must not depend on
// the number of threads.
struct Listed {
  int page, width, height;
  std::string type, encoding;
};

// Rows of `pdfimages -list`: page num type width height color comp bpc enc ...
std::vector<Listed> pdfimagesList(const Bytes& pdf) {
  const ToolResult result = runTool("pdfimages", {"-list"}, pdf);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns rows.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Listed> rows;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Listed row;
    int num = 0;
    std::string colour, comp, bpc;
    // The heading and the line of dashes drop out here, since neither starts with a number for the
    // page. The fields not kept are read just to reach the encoding, the ninth column.
    if (fields >> row.page >> num >> row.type >> row.width >> row.height >> colour >> comp >> bpc >> row.encoding)
      rows.push_back(row);
  }
  return rows;
}

// The file name is fixed because it goes into the seed of each page's watermark, so another name
// could give other bytes.
Bytes process(const Bytes& pdf, const WatermarkOptions& options = sampleOptions()) {
  return PDFPipeline::watermark(pdf, "statement.pdf", options);
}

} // namespace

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
  // The whole content stream is this one drawing. A PDF image fills a unit square, and the matrix
  // stretches that square to the page's size in points, with its corner at the origin.
  EXPECT_EQ(p.contents, "q 595.28 0 0 841.89 0 0 cm /Im0 Do Q");
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].filter, "DCTDecode");
  // A point is 1/72 inch, so at 150 pixels an inch 595.28 points give 1240.2 pixels and 841.89
  // give 1753.9, rounded to 1240 by 1754.
  EXPECT_EQ(p.images[0].width, 1240);
  EXPECT_EQ(p.images[0].height, 1754);
  // The size in the JPEG's own header must agree with the one the PDF declares for the image.
  EXPECT_EQ(ImagePipeline::orientedSize(p.images[0].raw), (ImagePipeline::Size{1240, 1754}));
}

// Repeats the pipeline's steps by hand for each page and compares the bytes. The order matters:
// the invisible mark goes in after the visible watermark is drawn and just before encoding. A
// change to a step, its order or the JPEG quality has to be made here too.
TEST(PDFPipelineWatermark, PageImagesAreTheEncodedJpegBytesUnchanged) {
  const Bytes input = makePdf({textPage(), markedPage(842, 595, 90)});
  // The mark has to be asked for, because the loop below embeds it without looking at the options.
  const WatermarkOptions options = sampleOptions(ProtectionMode::legible, true);
  const PdfInfo info = inspectPdf(PDFPipeline::watermark(input, "statement.pdf", options));
  ASSERT_EQ(info.pages.size(), 2u);
  const Pdf::Document document = Pdf::open(input);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const Pdf::Page source = document.page(i);
    const Bitmap rendered = Pdf::render(source, Pdf::outputScale(Pdf::pageSize(source)));
    // The seed depends on the file name, the input's size in bytes and the page index counted from
    // 0, so these must be the values the pipeline itself used.
    const Bitmap composited = WatermarkRenderer::composite(
        rendered, options, options.pageSeed("statement.pdf", std::int64_t(input.size()), i), false);
    const Bitmap marked = InvisibleMark::embed(composited, MarkPayload::fromOptions(options));
    const Bytes jpeg = ImagePipeline::encode(marked, OutputType::jpeg, PDFPipeline::jpegQuality);
    const PdfPageInfo& written = info.pages[static_cast<std::size_t>(i)];
    ASSERT_EQ(written.images.size(), 1u);
    EXPECT_TRUE(written.images[0].raw == jpeg);
  }
}

// Rotation in a PDF is clockwise. A quarter turn takes the top left corner to the top right, and a
// turn of -90 takes it to the bottom left, so the marker's corner tells the right turn from the
// opposite one, which the page size alone could not.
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
    // The landscape page of 842 by 595 points comes out as portrait, with the turn already in the
    // pixels and no rotation left for the viewer to apply.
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

// Long pages keep their size, written as PDF numbers are (no exponent, which
// readers take for an unknown operator).
TEST(PDFPipelineWatermark, LongPagesAreBroughtTo4000Pixels) {
  // At 150 pixels an inch the first page would be 6250 pixels wide, so the scale drops to 4000 /
  // 3000 and the height becomes 1333. The second gets 4000 / 200000, which leaves 2 pixels of
  // height. The third would be 0.4 pixels wide and is kept at 1, since an image needs at least one
  // pixel each way.
  const struct {
    double width, height;
    const char* contents;
    int pixelWidth, pixelHeight;
  } cases[] = {
      {3000, 1000, "q 3000 0 0 1000 0 0 cm /Im0 Do Q", 4000, 1333},
      {200000, 100, "q 200000 0 0 100 0 0 cm /Im0 Do Q", 4000, 2},
      {100, 1000000, "q 100 0 0 1000000 0 0 cm /Im0 Do Q", 1, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    const PdfInfo info = inspectPdf(process(makePdf({pageOfSize(c.width, c.height)})));
    ASSERT_EQ(info.pages.size(), 1u);
    EXPECT_FLOAT_EQ(float(info.pages[0].mediaBox[2]), float(c.width));
    EXPECT_FLOAT_EQ(float(info.pages[0].mediaBox[3]), float(c.height));
    EXPECT_EQ(info.pages[0].contents, c.contents);
    ASSERT_EQ(info.pages[0].images.size(), 1u);
    EXPECT_EQ(info.pages[0].images[0].width, c.pixelWidth);
    EXPECT_EQ(info.pages[0].images[0].height, c.pixelHeight);
  }
}

// An owner password alone limits what may be done with a file but lets it open, so that file is
// processed. A user password is needed to open the file at all and has its own error. A document
// without pages counts as unreadable and does not give an empty PDF.
TEST(PDFPipelineWatermark, PasswordRuleAndEmptyDocuments) {
  EXPECT_EQ(inspectPdf(process(makePdf({textPage()}, PdfEncryption::ownerPasswordOnly))).pages.size(), 1u);
  EXPECT_EQ(engineErrorOf([&] { process(makePdf({textPage()}, PdfEncryption::userPassword)); }),
            EngineError::passwordProtected);
  EXPECT_EQ(engineErrorOf([&] { process(makePdf({})); }), EngineError::unreadable);
}

TEST(PDFPipelineWatermark, ProgressReportsEachPageOnce) {
  std::vector<std::pair<int, int>> reports;
  // The small page in the middle can be finished before the first, but its report must still come
  // second.
  PDFPipeline::watermark(makePdf({textPage(), pageOfSize(300, 300), textPage()}), "three.pdf", sampleOptions(),
                         [&](int done, int total) { reports.emplace_back(done, total); });
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(PDFPipelineWatermark, CancellationBeforeThePageGivesNoOutput) {
  std::stop_source stop;
  std::vector<std::pair<int, int>> reports;
  const Bytes input = makePdf({textPage(), textPage(), textPage()});
  EXPECT_THROW(PDFPipeline::watermark(input, "three.pdf", sampleOptions(),
                                      [&](int done, int total) {
                                        // The stop comes from inside the first report, so no
                                        // second report may follow, even if other pages are
                                        // already being worked on.
                                        reports.emplace_back(done, total);
                                        stop.request_stop(); // before page 2 starts
                                      },
                                      stop.get_token()),
               Cancelled);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}}));
}

// Pages in flight: however many are admitted at once, on however many
// threads, the document and the order of its reports are those of one page
// at a time.
TEST(PDFPipelineWatermark, PagesInFlightGiveTheBytesAndReportsOfOnePageAtATime) {
  // The first setting limits the bytes of the pages in flight, the second is the number of
  // threads. A limit of 1 is smaller than any page, so one page must be let in regardless or the
  // run could never go on. The third row allows two A4 bitmaps of 1240 x 1754 x 4 = 8,699,840
  // bytes each, plus 20 MiB.
  struct Case {
    const char* name;
    PDFPipeline::Settings settings;
  } const cases[] = {
      {"one page at a time", {1, 1}},
      {"all pages at once on eight threads", {std::size_t(1) << 40, 8}},
      {"two A4 pages' worth on two threads", {2 * 1240 * 1754 * 4 + (20 << 20), 2}},
      {"the defaults", {}},
  };
  std::vector<PdfPageLayout> pages;
  // The second and fifth of the seven pages are small, so with several threads pages can finish
  // out of order.
  for (int k = 0; k < 7; ++k) pages.push_back(k % 3 == 1 ? pageOfSize(300, 200) : textPage());
  const Bytes input = makePdf(pages);
  WatermarkOptions options = sampleOptions();
  options.invisibleMark = true;
  Bytes reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, int>> reports;
    const Bytes out = PDFPipeline::watermark(
        input, "seven.pdf", options, [&](int done, int total) { reports.emplace_back(done, total); }, {},
        c.settings);
    std::vector<std::pair<int, int>> expected;
    for (int k = 1; k <= 7; ++k) expected.emplace_back(k, 7);
    EXPECT_EQ(reports, expected);
    // The first case sets the reference, so the row with one page at a time has to stay at the top
    // of the table.
    if (reference.empty()) reference = out;
    EXPECT_TRUE(out == reference);
  }
}

TEST(PDFPipelineWatermark, CancellationWhilePagesAreInFlightStopsTheReportsInOrder) {
  // Each value is below the six pages of the document, so there is still a page left to hold back
  // when the stop arrives.
  for (int stopAfter : {1, 3, 5}) {
    SCOPED_TRACE(stopAfter);
    std::stop_source stop;
    std::vector<int> reports;
    std::vector<PdfPageLayout> pages(6, textPage());
    EXPECT_THROW(PDFPipeline::watermark(makePdf(pages), "six.pdf", sampleOptions(),
                                        [&](int done, int) {
                                          reports.push_back(done);
                                          // The limit lets in all pages on four threads, so later
                                          // pages may be finished by now. Their reports must be
                                          // dropped all the same.
                                          if (done == stopAfter) stop.request_stop();
                                        },
                                        stop.get_token(), {std::size_t(1) << 40, 4}),
                 Cancelled);
    std::vector<int> expected;
    for (int k = 1; k <= stopAfter; ++k) expected.push_back(k);
    // The reports up to and including the stopping one must all be there, in order and with
    // nothing after them.
    EXPECT_EQ(reports, expected);
  }
}

TEST(PDFPipelineWatermark, OutputCarriesNoTextOfTheInput) {
  const std::vector<std::string> words = {"Confidential", "salary", "statement", "Quarterly", "balance"};
  PdfPageLayout layout = textPage({"Confidential salary statement", "Quarterly balance"});
  layout.image = true;
  const Bytes input = makePdf({layout, layout});
  const std::string before = extractText(input);
  // The words must be found in the input first, or their absence from the output would prove
  // nothing.
  for (const std::string& word : words) ASSERT_NE(before.find(word), std::string::npos) << word;
  const std::string after = extractText(process(input));
  for (const std::string& word : words) EXPECT_EQ(after.find(word), std::string::npos) << word;
}

TEST(PDFPipelineWatermark, OutputPassesQpdfAndListsOneJpegPerPage) {
  if (!haveTool("qpdf") || !haveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages missing";
  PdfPageLayout pictured = textPage();
  pictured.image = true;
  const Bytes out = process(makePdf({pictured, pageOfSize(842, 595, 90), pageOfSize(3000, 1000)}));
  const ToolResult check = runTool("qpdf", {"--check"}, out);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  const std::vector<Listed> rows = pdfimagesList(out);
  // Three rows for three pages. The check has to stop the test on failure, because the loop below
  // indexes the rows.
  ASSERT_EQ(rows.size(), 3u);
  // The second page is landscape with a quarter turn and so ends up with the pixel size of the
  // portrait A4 page. The third is scaled down to a width of 4000.
  const int expected[3][2] = {{1240, 1754}, {1240, 1754}, {4000, 1333}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const Listed& row = rows[static_cast<std::size_t>(i)];
    // The tool counts pages from 1, the loop from 0.
    EXPECT_EQ(row.page, i + 1);
    EXPECT_EQ(row.type, "image");
    EXPECT_EQ(row.encoding, "jpeg");
    EXPECT_EQ(row.width, expected[i][0]);
    EXPECT_EQ(row.height, expected[i][1]);
  }
}

TEST(PDFPipelineWatermark, EveryPageCarriesTheMarkOnlyWhenAsked) {
  const Bytes input = makePdf({textPage(), pageOfSize(842, 595, 90)});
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
      // The mark is read from the decoded JPEG, so it must survive the compression. Asking for the
      // image with at makes a page without one throw instead of reading past the end.
      const auto payload = InvisibleMark::read(ImagePipeline::decode(p.images.at(0).raw, 4000), MarkPayload::maxDay);
      // The expectation follows the options' own rule and not the flag in the table, because the
      // mode is passed along with the flag and may have a say. When no mark is due, the reader
      // must find nothing at all.
      EXPECT_EQ(payload, options.addsInvisibleMark() ? std::optional(MarkPayload::fromOptions(options)) : std::nullopt);
    }
  }
}
