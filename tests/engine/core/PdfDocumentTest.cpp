// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/ImageCodecs.h"
#include "core/PdfDocument.h"
#include "support/StreamedJpeg.h"

#include "quorvenda/core/EngineError.h"
#include "support/Documents.h"
#include "support/RawPdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <zlib.h>

using namespace quorvenda;
using namespace quorvenda::testing;

// ---------------------------------------------------------------- open

TEST(PdfDocumentOpen, EmptyPasswordRuleAndUnreadableInputs) {
  // An empty error means the open must succeed. A file locked only by an owner password opens
  // without being asked for one, while a user password has its own error. A PDF without pages is
  // refused just like bytes that are no PDF, so callers can count on at least one page.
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

namespace {

// Appends the lowest bytes of the value, most significant first, as JPEG 2000 stores its numbers:
// putBig(out, 3, 2) adds 00 03. Bits above the given byte count are cut off silently.
void putBig(Bytes& out, std::uint64_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The start of a JPEG 2000 codestream: SOC and SIZ of a width x height image
// of three components (what the size check reads; no tile data follows).
Bytes codestream(std::uint32_t width, std::uint32_t height, std::uint32_t offset = 0) {
  Bytes out = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00};
  // The first two fields are the far edges of the image area, not its size, so a reader has to
  // subtract the offset. With 11000 x 10000 and an offset of 5000 they hold 16000 and 15000.
  for (std::uint32_t v : {width + offset, height + offset, offset, offset, width, height, 0u, 0u}) putBig(out, v, 4);
  putBig(out, 3, 2);
  for (int c = 0; c < 3; ++c) out.insert(out.end(), {0x07, 0x01, 0x01});
  return out;
}

// Wraps a body in a JP2 box, whose length counts its own header as well: 8 bytes, or 16 in the
// extended form. There the 32-bit length holds the marker 1 and the real length follows the type
// in 64 bits, so a 100-byte body gives 116. Only four characters of the type are written, without
// the terminator.
Bytes box(const char type[5], const Bytes& body, bool extendedLength = false) {
  Bytes out;
  if (extendedLength) {
    putBig(out, 1, 4);
    out.insert(out.end(), type, type + 4);
    putBig(out, body.size() + 16, 8);
  } else {
    putBig(out, body.size() + 8, 4);
    out.insert(out.end(), type, type + 4);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Builds a JP2 file in the order signature, file type, optional extra boxes, header, codestream.
// Whatever is passed as before pushes the header further into the file, so a check that expects it
// at a fixed place would miss it.
Bytes jp2(std::uint32_t width, std::uint32_t height, const Bytes& before = {}) {
  Bytes ihdr;
  // The ihdr box holds height before width, the reverse of the codestream; swapping them would
  // make the 30000 x 4000 cases report the wrong sides.
  putBig(ihdr, height, 4);
  putBig(ihdr, width, 4);
  ihdr.insert(ihdr.end(), {0x00, 0x03, 0x07, 0x07, 0x00, 0x00});
  Bytes out = box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  const Bytes ftyp = box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  out.insert(out.end(), ftyp.begin(), ftyp.end());
  out.insert(out.end(), before.begin(), before.end());
  const Bytes header = box("jp2h", box("ihdr", ihdr));
  out.insert(out.end(), header.begin(), header.end());
  const Bytes code = box("jp2c", codestream(width, height));
  out.insert(out.end(), code.begin(), code.end());
  return out;
}

Bytes deflated(const Bytes& data) {
  // compressBound gives the worst case for the buffer; compress then overwrites size with the
  // bytes really used, and the resize below drops the unused tail.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// A one-page PDF that draws a JPEG 2000 image of those bytes.
Bytes pdfWithJpx(const Bytes& stream, const std::string& filter = "/JPXDecode") {
  RawPdf raw;
  // The dictionary says 10 x 10 whatever the stream declares, so a refusal that names the large
  // size must have read it from the picture data. The filter is pasted in as it stands, which lets
  // callers pass one name or a whole array.
  const int image = raw.addStream("<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /Filter " + filter + " >>",
                                  stream);
  RawPdf::Page page;
  page.resources = "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>";
  page.content = "q 100 0 0 100 0 0 cm /Im0 Do Q";
  return raw.withPages({page});
}

/// Opens the PDF, or is refused as too large with that detail.
void expectOpening(const char* name, const Bytes& pdf, const std::optional<LimitDetail>& refused) {
  SCOPED_TRACE(name);
  try {
    const Pdf::Document document = Pdf::open(pdf);
    // Reaching this line means the PDF opened, which is wrong if the case expected a refusal.
    EXPECT_FALSE(refused) << "opened";
  } catch (const EngineFailure& failure) {
    // The assertion ends the helper for a case that should have opened, so the checks below run
    // only where a refusal was expected.
    ASSERT_TRUE(refused) << "refused with error " << static_cast<int>(failure.error());
    EXPECT_EQ(failure.error(), EngineError::tooLarge);
    EXPECT_EQ(failure.detail(), refused);
  }
}

} // namespace

// JPEG 2000 pictures are decoded whole, so their declared size is checked
// when the document opens, however the file wraps it.
TEST(PdfDocumentOpen, AJpeg2000PictureTooLargeToDecodeIsRefused) {
  // The signature and file type boxes take 12 and 20 bytes and this one 3008, so the header box
  // starts at byte 3040. Finding it takes a walk from box to box.
  const Bytes padding = box("xml ", Bytes(3000, ' '));
  const LimitDetail limit{0, 0, 0, Pdf::maxJpxPixels};
  const auto refused = [&](std::int64_t width, std::int64_t height) {
    LimitDetail detail = limit;
    detail.width = width;
    detail.height = height;
    return std::optional<LimitDetail>(detail);
  };
  // The refused sizes run from 108 million pixels (12000 x 9000) upward, and 100 million (10000 x
  // 10000) still opens. A header too short to give a size does not stop the document from opening.
  const struct {
    const char* name;
    Bytes pdf;
    std::optional<LimitDetail> refused;
  } cases[] = {
      {"JP2 file", pdfWithJpx(jp2(20000, 20000)), refused(20000, 20000)},
      {"raw codestream", pdfWithJpx(codestream(12000, 9000)), refused(12000, 9000)},
      {"codestream with an image offset", pdfWithJpx(codestream(11000, 10000, 5000)), refused(11000, 10000)},
      {"a box before the header", pdfWithJpx(jp2(30000, 4000, padding)), refused(30000, 4000)},
      {"a box of extended length before the header", pdfWithJpx(jp2(30000, 4000, box("xml ", Bytes(100, ' '), true))),
       refused(30000, 4000)},
      {"deflated, then JPEG 2000", pdfWithJpx(deflated(jp2(20000, 20000)), "[/FlateDecode /JPXDecode]"),
       refused(20000, 20000)},
      {"at the limit", pdfWithJpx(jp2(10000, 10000)), std::nullopt},
      {"a header cut short", pdfWithJpx(Bytes{0, 0, 0, 12, 'j', 'P'}), std::nullopt},
  };
  for (const auto& c : cases) expectOpening(c.name, c.pdf, c.refused);
}

// A progressive JPEG's coefficients are held whole at full size however
// small it is drawn: inside a PDF it has the limit it has as a file.
TEST(PdfDocumentOpen, AMultiScanJpegTooCostlyToDecodeIsRefusedByTheRuleOfAFile) {
  // Only the size in the frame header is raised to 20000 x 20000; the picture was encoded at 64 x
  // 64, so the test never has to make a huge one.
  const Bytes huge = withJpegFrameSize(makeStreamedJpeg(64, 64, true, true), 20000, 20000);
  std::optional<LimitDetail> asAFile;
  try {
    // Only the coefficients' limit: a file of it would also pass the JPEG pixel limit.
    constexpr std::int64_t any = std::numeric_limits<std::int64_t>::max();
    ImageCodecs::readHeader(huge, ImageCodecs::PixelLimits{any, any, any});
  } catch (const EngineFailure& failure) {
    // The expected detail is taken from the file reader instead of being written out, so the cases
    // below fail if the two roads ever answer differently.
    asAFile = failure.detail();
  }
  // Without this stop an empty detail would turn the first two cases into ones that expect the PDF
  // to open.
  ASSERT_TRUE(asAFile);
  const struct {
    const char* name;
    Bytes pdf;
    std::optional<LimitDetail> refused;
  } cases[] = {
      {"progressive, 20000 x 20000", pdfWithJpx(huge, "/DCTDecode"), asAFile},
      {"the same as an array of one filter", pdfWithJpx(huge, "[/DCTDecode]"), asAFile},
      {"progressive, 64 x 64", pdfWithJpx(makeStreamedJpeg(64, 64, true, true), "/DCTDecode"), std::nullopt},
      // One scan is decoded row by row, at the DCT scale the drawing needs.
      {"baseline, 20000 x 20000",
       pdfWithJpx(withJpegFrameSize(makeJpeg(gradient(64, 64)), 20000, 20000), "/DCTDecode"),
       std::nullopt},
  };
  for (const auto& c : cases) expectOpening(c.name, c.pdf, c.refused);
}

// Page indexes start at zero, so with three pages 2 is the last valid one, and 3 and -1 are both
// refused. The pages differ in size so that fetching the wrong one shows.
TEST(PdfDocumentOpen, PagesAreCountedAndFetchedInRange) {
  const Pdf::Document document = Pdf::open(makePdf({pageOfSize(100, 200), pageOfSize(300, 400), pageOfSize(500, 600)}));
  EXPECT_EQ(document.pageCount(), 3);
  EXPECT_EQ(Pdf::pageSize(document.page(2)), (Pdf::Size{500, 600}));
  EXPECT_EQ(engineErrorOf([&] { document.page(3); }), EngineError::unreadable);
  EXPECT_EQ(engineErrorOf([&] { document.page(-1); }), EngineError::unreadable);
}

// ---------------------------------------------------------------- geometry

TEST(PdfDocumentGeometry, PageSizeIsTheCropBoxWithRotation) {
  // Rotation counts modulo 360, and a quarter turn swaps the sides. The crop box is measured
  // between its corners in either order (50 to 350 gives 300) and is cut to the media box, so -100
  // to 300 also gives 300.
  const struct {
    const char* name;
    PdfPageLayout layout;
    double width, height;
  } cases[] = {
      {"A4 portrait", pageOfSize(595.28, 841.89), 595.28, 841.89},
      {"landscape turned 90", pageOfSize(842, 595, 90), 595, 842},
      {"turned -90 is 270", pageOfSize(842, 595, -90), 595, 842},
      {"turned 180", pageOfSize(842, 595, 180), 842, 595},
      {"turned 270", pageOfSize(842, 595, 270), 595, 842},
      {"turned 450 is 90", pageOfSize(842, 595, 450), 595, 842},
      {"crop box", [] { auto s = pageOfSize(595, 842); s.cropBox = {{50, 50, 350, 450}}; return s; }(), 300, 400},
      {"crop box turned", [] { auto s = pageOfSize(595, 842, 90); s.cropBox = {{50, 50, 350, 450}}; return s; }(), 400, 300},
      {"reversed crop box", [] { auto s = pageOfSize(595, 842); s.cropBox = {{350, 450, 50, 50}}; return s; }(), 300, 400},
      {"crop box beyond the media box", [] { auto s = pageOfSize(595, 842); s.cropBox = {{-100, -100, 300, 300}}; return s; }(),
       300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pdf::Document document = Pdf::open(makePdf({c.layout}));
    const Pdf::Size size = Pdf::pageSize(document.page(0));
    // Compared as floats, since a size such as 595.28 need not come back as the identical double.
    EXPECT_FLOAT_EQ(float(size.width), float(c.width));
    EXPECT_FLOAT_EQ(float(size.height), float(c.height));
  }
}

// The scale is 150/72 unless the longer side would then pass 4000 pixels. A side of 1920 points
// gives exactly 4000 and keeps it; 3000 points would give 6250, so the scale drops to 4000/3000,
// whichever side is the long one.
TEST(PdfDocumentGeometry, OutputScaleIs150DpiUpTo4000Pixels) {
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

TEST(PdfDocumentRender, PixelSizesRoundFromTheDisplayedSize) {
  // Sides are rounded to the nearest pixel, not cut: A4 gives 1240.17 by 1753.94, hence 1240 x
  // 1754. The wide page gives 1333.3 for its shorter side.
  const struct {
    const char* name;
    PdfPageLayout layout;
    int width, height;
  } cases[] = {
      {"A4", pageOfSize(595.28, 841.89), 1240, 1754},
      {"US Letter", pageOfSize(612, 792), 1275, 1650},
      {"wide page brought to 4000", pageOfSize(3000, 1000), 4000, 1333},
      {"A4 landscape turned", pageOfSize(841.89, 595.28, 90), 1240, 1754},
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

TEST(PdfDocumentRender, PageIsDrawnOpaqueOnWhite) {
  PdfPageLayout layout = textPage();
  layout.image = true;
  const Pdf::Document document = Pdf::open(makePdf({layout}));
  const Bitmap bitmap = Pdf::render(document.page(0), 1.0);
  std::size_t dark = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      // An assertion rather than an expectation, so a transparent bitmap fails once and not once
      // per pixel.
      ASSERT_EQ(Pixels::alpha(bitmap.pixel(x, y)), 0xFF) << x << "," << y;
      // The comparison adds 0 or 1, which makes this a count of dark pixels.
      dark += Pixels::green(bitmap.pixel(x, y)) < 100;
    }
  EXPECT_EQ(bitmap.pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.pixel(bitmap.width() - 5, bitmap.height() - 5), 0xFFFFFFFFu);
  EXPECT_GT(dark, 500u); // the text and the picture were drawn
}

TEST(PdfDocumentRender, RotationTurnsTheContentAsDisplayed) {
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
    // In C++ -90 % 180 is -90, so the test against zero also catches negative quarter turns. The
    // width at half scale is then 595 / 2 = 297.5, rounded to 298, instead of 421.
    const bool quarter = c.rotate % 180 != 0;
    EXPECT_EQ(bitmap.width(), quarter ? 298 : 421);
    EXPECT_EQ(cornerName(markerCorner(bitmap)), cornerName(c.corner));
  }
}

TEST(PdfDocumentRender, CropBoxIsWhatIsDrawn) {
  // Only the top-left 200 x 200 points, in which the 100-point marker fills a quarter.
  PdfPageLayout layout = markedPage(595, 842, 0);
  // PDF coordinates run upward from the bottom, so the top 200 points of a page 842 high lie
  // between 642 and 842.
  layout.cropBox = {{0, 642, 200, 842}};
  const Pdf::Document document = Pdf::open(makePdf({layout}));
  const Bitmap bitmap = Pdf::render(document.page(0), 1.0);
  ASSERT_EQ(bitmap.width(), 200);
  ASSERT_EQ(bitmap.height(), 200);
  // Bitmap rows run downward, so (50, 50) falls inside the marker, and the other two samples lie
  // just beyond its right and lower edges.
  EXPECT_EQ(toneOf(bitmap.pixel(50, 50)), Tone::black);
  EXPECT_EQ(toneOf(bitmap.pixel(150, 50)), Tone::white);
  EXPECT_EQ(toneOf(bitmap.pixel(50, 150)), Tone::white);
}

TEST(PdfDocumentRender, ScaleThatGivesNoPixelsIsUnreadable) {
  const Pdf::Document document = Pdf::open(makePdf({textPage()}));
  // Zero and NaN need separate checks: NaN compares false with every number, so a plain test for a
  // scale of zero or less would let it through.
  EXPECT_EQ(engineErrorOf([&] { Pdf::render(document.page(0), 0.0); }), EngineError::unreadable);
  EXPECT_EQ(engineErrorOf([&] { Pdf::render(document.page(0), std::nan("")); }), EngineError::unreadable);
  // Tiny but positive: one pixel per side at least.
  const Bitmap dot = Pdf::render(document.page(0), 1e-6);
  EXPECT_EQ(dot.width(), 1);
  EXPECT_EQ(dot.height(), 1);
}
