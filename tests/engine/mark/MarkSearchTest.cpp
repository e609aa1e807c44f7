// SPDX-License-Identifier: AGPL-3.0-or-later
// The synchronising reader: marks moved by scaling, cropping, viewer renders
// and a messenger's re-compression are found again with their exact payload;
// unmarked images never read; the verifier searches only when the plain
// read found nothing.
#include "mark/MarkSearch.h"

#include "core/PdfDocument.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/RawPdf.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvenda {
namespace {

using testing::Bytes;
using testing::RawPdf;

constexpr std::int64_t kToday = 1000;
const MarkPayload kPayload(ProtectionMode::legible, 420, 0x0BADC0F);

using testing::resized;

Bitmap scaledBy(const Bitmap& image, double factor) {
  return resized(image, static_cast<int>(std::lround(image.width() * factor)),
                 static_cast<int>(std::lround(image.height() * factor)));
}

using testing::rotated;

Bitmap cropped(const Bitmap& image, int left, int top, int right, int bottom) {
  const int width = image.width() - left - right, height = image.height() - top - bottom;
  Bitmap out = *Bitmap::create(width, height, AlphaKind::opaque);
  for (int y = 0; y < height; ++y) std::copy_n(image.row(y + top) + left, width, out.mutableRow(y));
  return out;
}

/// The image on a larger canvas of flat grey, as a border or a viewer's
/// window puts it; with the canvas's top band showing other content (a
/// toolbar's icons and labels) when toolbar is set.
Bitmap framed(const Bitmap& image, int left, int top, int right, int bottom, std::uint8_t grey, bool toolbar = false) {
  const int width = image.width() + left + right, height = image.height() + top + bottom;
  Bitmap out = testing::greyBitmap(width, height, grey);
  if (toolbar) {
    const Bitmap labels = testing::documentPage(width, std::max(top, 1), 21);
    for (int y = 0; y < std::min(top, labels.height()) / 2; ++y) std::copy_n(labels.row(y), width, out.mutableRow(y));
  }
  for (int y = 0; y < image.height(); ++y) std::copy_n(image.row(y), image.width(), out.mutableRow(y + top) + left);
  return out;
}

/// Turned about its centre on a canvas grown to hold all of it, the corners
/// white, as image editors turn a picture.
Bitmap turnedOnGrownCanvas(const Bitmap& image, double degrees) {
  const double t = degrees * M_PI / 180.0;
  const int width = static_cast<int>(std::ceil(image.width() * std::cos(t) + image.height() * std::abs(std::sin(t))));
  const int height = static_cast<int>(std::ceil(image.width() * std::abs(std::sin(t)) + image.height() * std::cos(t)));
  const int left = (width - image.width()) / 2, top = (height - image.height()) / 2;
  return rotated(framed(image, left, top, width - image.width() - left, height - image.height() - top, 255), degrees);
}

/// What a messenger does to a picture: longest side down to 1600 pixels, then JPEG at quality 70.
Bitmap messenger(const Bitmap& image) {
  const double factor = 1600.0 / std::max(image.width(), image.height());
  return testing::jpegRoundTrip(factor < 1.0 ? scaledBy(image, factor) : image, 70);
}

const Bitmap& markedPage() {
  static const Bitmap page =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::documentPage(620, 877, 3), kPayload), 85);
  return page;
}

const Bitmap& markedPhoto() {
  static const Bitmap photo =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::photoBitmap(640, 480, 5), kPayload), 90);
  return photo;
}

// A one-page PDF through the road, marked, for renders at a viewer's resolution.
const Bytes& markedPdf() {
  static const Bytes pdf = [] {
    testing::PdfPageLayout page = testing::textPage({"Tenancy file", "Income statement", "Guarantor"});
    page.width = 298; // A5-ish keeps the fixture small: 620 x 877 pixels at 150 dpi
    page.height = 421;
    page.image = true;
    WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, true);
    return PDFPipeline::watermark(testing::makePdf({page}), "file.pdf", options);
  }();
  return pdf;
}

MarkPayload pdfPayload() { return MarkPayload::fromOptions(testing::sampleOptions(ProtectionMode::reinforced, true)); }

Bitmap rendered(double dpi) {
  const Pdf::Document document = Pdf::open(markedPdf());
  return Pdf::render(document.page(0), dpi / 72.0);
}

struct Attack {
  const char* name;
  std::function<Bitmap(const Bitmap&)> apply;
};

const Bitmap& smallPage() {
  static const Bitmap page =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::documentPage(310, 438, 4), kPayload), 85);
  return page;
}

const Bitmap& smallPhoto() {
  static const Bitmap photo =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::photoBitmap(320, 240, 6), kPayload), 90);
  return photo;
}

void expectFound(const std::vector<Attack>& attacks, const Bitmap& page, const Bitmap& photo) {
  for (const auto& [fixture, image] : {std::pair{"page", &page}, std::pair{"photo", &photo}})
    for (const Attack& attack : attacks) {
      SCOPED_TRACE(std::string(fixture) + ": " + attack.name);
      const Bitmap attacked = attack.apply(*image);
      const MarkSearch::Outcome outcome = MarkSearch::search(attacked, kToday);
      EXPECT_EQ(outcome.payload, kPayload) << "best score " << outcome.bestScore;
    }
}

TEST(MarkSearch, FindsRescaledMarks) {
  const std::vector<Attack> attacks = {
      {"scale 50 %", [](const Bitmap& b) { return scaledBy(b, 0.5); }},
      {"scale 75 %", [](const Bitmap& b) { return scaledBy(b, 0.75); }},
      {"scale 90 %", [](const Bitmap& b) { return scaledBy(b, 0.9); }},
      {"scale 125 %", [](const Bitmap& b) { return scaledBy(b, 1.25); }},
      {"scale 200 %", [](const Bitmap& b) { return scaledBy(b, 2.0); }},
      {"scale 90 % then JPEG q75", [](const Bitmap& b) { return testing::jpegRoundTrip(scaledBy(b, 0.9), 75); }},
  };
  expectFound(attacks, markedPage(), markedPhoto());
}

TEST(MarkSearch, FindsCroppedMarks) {
  std::vector<std::string> names;
  std::vector<Attack> attacks;
  static const char* const sides[] = {"left", "top", "right", "bottom"};
  for (int px = 1; px <= 8; ++px)
    for (const char* side : sides) names.push_back("crop " + std::to_string(px) + " " + side);
  names.push_back("crop 8 on every side then JPEG q80");
  std::size_t k = 0;
  for (int px = 1; px <= 8; ++px)
    for (int side = 0; side < 4; ++side)
      attacks.push_back({names[k++].c_str(), [px, side](const Bitmap& b) {
                           return cropped(b, side == 0 ? px : 0, side == 1 ? px : 0, side == 2 ? px : 0,
                                          side == 3 ? px : 0);
                         }});
  attacks.push_back(
      {names[k].c_str(), [](const Bitmap& b) { return testing::jpegRoundTrip(cropped(b, 8, 8, 8, 8), 80); }});
  expectFound(attacks, smallPage(), smallPhoto());
}

/// Cut by fractions of the width and height, plus a few pixels so that the
/// cells no longer start at the crop's corner.
Bitmap cutBy(const Bitmap& image, double left, double top, double right, double bottom) {
  const int w = image.width(), h = image.height();
  return cropped(image, static_cast<int>(left * w) + 1, static_cast<int>(top * h) + 3,
                 static_cast<int>(right * w) + 2, static_cast<int>(bottom * h));
}

// A4 at 150 dpi, as the PDF road renders it: a quarter of it holds cells
// enough for the whole word, where a quarter of the smaller page does not.
const Bitmap& markedA4() {
  static const Bitmap page =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::documentPage(1240, 1754, 3), kPayload), 85);
  return page;
}

TEST(MarkSearch, FindsWidelyCroppedMarks) {
  const std::vector<Attack> attacks = {
      {"10 % off every side", [](const Bitmap& b) { return cutBy(b, 0.1, 0.1, 0.1, 0.1); }},
      {"the centre half, then JPEG q85",
       [](const Bitmap& b) { return testing::jpegRoundTrip(cutBy(b, 0.25, 0.25, 0.25, 0.25), 85); }},
      {"the top-left quarter", [](const Bitmap& b) { return cutBy(b, 0.0, 0.0, 0.5, 0.5); }},
      {"the bottom-right quarter, then JPEG q85",
       [](const Bitmap& b) { return testing::jpegRoundTrip(cutBy(b, 0.5, 0.5, 0.0, 0.0), 85); }},
      {"a band across the middle", [](const Bitmap& b) { return cutBy(b, 0.03, 0.4, 0.07, 0.3); }},
      {"30 % off the top", [](const Bitmap& b) { return cropped(b, 0, b.height() * 3 / 10 + 1, 0, 0); }},
      {"30 % off the left and 15 % off the top", [](const Bitmap& b) { return cutBy(b, 0.3, 0.15, 0.0, 0.0); }},
  };
  expectFound(attacks, markedA4(), markedPhoto());
}

TEST(MarkSearch, FindsCropsOfARescaledCopy) {
  // A viewer's window on part of a page at 96, 120 and 192 dpi, then saved as JPEG.
  for (const double scale : {0.64, 0.8, 1.28}) {
    SCOPED_TRACE(scale);
    const Bitmap view = testing::jpegRoundTrip(cutBy(scaledBy(markedA4(), scale), 0.2, 0.13, 0.2, 0.27), 90);
    EXPECT_EQ(MarkSearch::search(view, kToday).payload, kPayload);
  }
}

TEST(MarkSearch, FindsTurnedMarks) {
  const std::vector<Attack> attacks = {
      {"turned 0.5 degree", [](const Bitmap& b) { return rotated(b, 0.5); }},
      {"turned 1 degree", [](const Bitmap& b) { return rotated(b, 1.0); }},
      {"turned -2 degrees", [](const Bitmap& b) { return rotated(b, -2.0); }},
      {"turned 1.5 degrees then JPEG q80", [](const Bitmap& b) { return testing::jpegRoundTrip(rotated(b, 1.5), 80); }},
  };
  expectFound(attacks, markedPage(), markedPhoto());
}

// Content moved right or down: a border, a screenshot of a viewer's window,
// a turn on a canvas grown to hold it.
TEST(MarkSearch, FindsMarksInsideALargerPicture) {
  const std::vector<Attack> attacks = {
      {"white border of 6 pixels", [](const Bitmap& b) { return framed(b, 6, 6, 6, 6, 255); }},
      {"grey border left and top", [](const Bitmap& b) { return framed(b, 41, 23, 0, 0, 208); }},
      {"columns added on the right", [](const Bitmap& b) { return framed(b, 0, 0, 8, 0, 255); }},
      {"a viewer's window, then JPEG q80",
       [](const Bitmap& b) { return testing::jpegRoundTrip(framed(b, 181, 83, 37, 23, 232, true), 80); }},
      {"turned 1 degree on a grown canvas", [](const Bitmap& b) { return turnedOnGrownCanvas(b, 1.0); }},
      {"turned -2 degrees on a grown canvas, then JPEG q80",
       [](const Bitmap& b) { return testing::jpegRoundTrip(turnedOnGrownCanvas(b, -2.0), 80); }},
      // Less than half the screenshot across and down, a third of its area.
      {"a small picture in a large window, then JPEG q85",
       [](const Bitmap& b) {
         const int w = b.width(), h = b.height();
         return testing::jpegRoundTrip(framed(b, w * 6 / 10, h * 35 / 100, w * 3 / 10, h / 4, 60, true), 85);
       }},
  };
  expectFound(attacks, markedPage(), markedPhoto());
}

TEST(MarkSearch, FindsViewerRendersOfAnOutputPdf) {
  for (const double dpi : {50.0, 72.0, 100.0, 200.0}) {
    SCOPED_TRACE(dpi);
    const Bitmap render = rendered(dpi);
    EXPECT_FALSE(InvisibleMark::read(render, kToday)); // what the search is for
    EXPECT_EQ(MarkSearch::search(render, kToday).payload, pdfPayload());
  }
}

TEST(MarkSearch, FindsTheMessengerPipeline) {
  // Sizes a messenger meets: a 150 dpi A4 page and a phone photo, both shrunk to 1600 pixels.
  const Bitmap page = InvisibleMark::embed(testing::documentPage(1240, 1754, 8), kPayload);
  const Bitmap photo = InvisibleMark::embed(testing::photoBitmap(2400, 1800, 8), kPayload);
  for (const auto& [name, image] : {std::pair{"page", &page}, std::pair{"photo", &photo}}) {
    SCOPED_TRACE(name);
    const Bitmap sent = messenger(testing::jpegRoundTrip(*image, 85));
    EXPECT_FALSE(InvisibleMark::read(sent, kToday));
    EXPECT_EQ(MarkSearch::search(sent, kToday).payload, kPayload);
  }
}

// A phone photo sent whole at a messenger's or a mail program's size, a cell
// then one or two pixels, and re-compressed.
const Bitmap& phonePhoto() {
  static const Bitmap photo =
      testing::jpegRoundTrip(InvisibleMark::embed(testing::photoBitmap(3000, 2250, 9), kPayload), 90);
  return photo;
}

Bitmap sentAt(int longest, int quality) {
  return testing::jpegRoundTrip(scaledBy(phonePhoto(), longest / 3000.0), quality);
}

TEST(MarkSearch, FindsAPhotoShrunkToAMessengersSize) {
  const struct {
    int longest, quality;
  } sends[] = {{1100, 60}, {960, 75}, {800, 85}, {660, 85}, {2250, 70}};
  for (const auto& [longest, quality] : sends) {
    SCOPED_TRACE(std::to_string(longest) + " pixels, JPEG q" + std::to_string(quality));
    EXPECT_EQ(MarkSearch::search(sentAt(longest, quality), kToday).payload, kPayload);
  }
}

TEST(MarkSearch, FindsAScreenshotOfAPhotoShownSmall) {
  // Shown to fit a laptop's screen, in a viewer's window; saved as PNG, or as JPEG.
  const struct {
    double scale;
    std::optional<int> quality;
  } shots[] = {{0.3, std::nullopt}, {0.34, std::nullopt}, {0.34, 90}};
  for (const auto& [scale, quality] : shots) {
    SCOPED_TRACE(std::to_string(scale) + (quality ? " JPEG" : " PNG"));
    const Bitmap shot = framed(scaledBy(phonePhoto(), scale), 96, 64, 40, 30, 60, true);
    EXPECT_EQ(MarkSearch::search(quality ? testing::jpegRoundTrip(shot, *quality) : shot, kToday).payload, kPayload);
  }
}

TEST(MarkSearch, UnmarkedImagesNeverRead) {
  const Bitmap page = testing::documentPage(620, 877, 11);
  const Bitmap photo = testing::photoBitmap(640, 480, 12);
  const struct {
    const char* name;
    Bitmap image;
  } cases[] = {
      {"page", page},
      {"page JPEG q30", testing::jpegRoundTrip(page, 30)},
      {"page scaled 75 %", scaledBy(page, 0.75)},
      {"page scaled 200 %", scaledBy(page, 2.0)},
      {"page cropped", cropped(page, 3, 5, 0, 2)},
      {"page cropped to its centre half", cutBy(page, 0.25, 0.25, 0.25, 0.25)},
      {"photo's corner, JPEG q30", testing::jpegRoundTrip(cutBy(photo, 0.5, 0.0, 0.0, 0.4), 30)},
      {"photo", photo},
      {"photo scaled 50 %", scaledBy(photo, 0.5)},
      {"photo messenger", messenger(scaledBy(photo, 3.0))},
      {"page turned 1 degree", rotated(page, 1.0)},
      {"page in a grey frame", framed(page, 40, 60, 20, 10, 208, true)},
      {"page turned on a grown canvas", turnedOnGrownCanvas(page, 1.5)},
      {"photo in a white frame", framed(photo, 12, 8, 12, 8, 255)},
      {"photo small in a large window", framed(photo, 380, 220, 190, 160, 60, true)},
      {"photo turned -2 degrees", rotated(photo, -2.0)},
      {"noise", testing::noiseBitmap(500, 400, 13)},
      {"noise JPEG q50", testing::jpegRoundTrip(testing::noiseBitmap(300, 500, 14), 50)},
      {"white", testing::greyBitmap(400, 300, 255)},
      {"black", testing::greyBitmap(300, 400, 0)},
      {"grey JPEG q20", testing::jpegRoundTrip(testing::greyBitmap(512, 512, 128), 20)},
      {"gradient", testing::gradient(600, 450)},
      {"smaller than a cell", testing::greyBitmap(6, 6, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MarkSearch::Outcome outcome = MarkSearch::search(c.image, kToday);
    EXPECT_FALSE(outcome.payload);
    // Far from the decoding threshold, not just below it.
    EXPECT_LT(outcome.bestScore, MarkSearch::decodeThreshold / 2);
  }
}

TEST(MarkSearch, AnotherKeyFindsNothing) {
  // A wide crop of a mark searches every offset of it, with a key that never matches.
  for (const Bitmap& attacked : {cropped(scaledBy(markedPage(), 0.9), 2, 3, 0, 0),
                                 cutBy(markedPage(), 0.25, 0.25, 0.25, 0.25), sentAt(960, 75)}) {
    EXPECT_EQ(MarkSearch::search(attacked, kToday).payload, kPayload);
    EXPECT_FALSE(MarkSearch::search(attacked, kToday, {}, InvisibleMark::key ^ 0x00010000u).payload);
  }
}

TEST(MarkSearch, TheDayWindowStillHolds) {
  for (const Bitmap& attacked :
       {scaledBy(markedPage(), 0.75), cutBy(markedPage(), 0.2, 0.3, 0.2, 0.1), sentAt(960, 75)}) {
    EXPECT_EQ(MarkSearch::search(attacked, kPayload.day - 1).payload, kPayload);
    EXPECT_FALSE(MarkSearch::search(attacked, kPayload.day - 2).payload);
    // A day of issue long before today leaves fewer bits known in advance.
    EXPECT_EQ(MarkSearch::search(attacked, MarkPayload::maxDay).payload, kPayload);
  }
}

TEST(MarkSearch, StopsWhenAsked) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(MarkSearch::search(markedPage(), kToday, stop.get_token()), Cancelled);
}

// ---------------------------------------------------------------- through the verifier

struct StageLog {
  std::vector<DocumentVerifier::Stage> stages;
  DocumentVerifier::StageReport callback() {
    return [this](DocumentVerifier::Stage s) { stages.push_back(s); };
  }
};

using Stage = DocumentVerifier::Stage;

TEST(MarkSearchInVerifier, PlainReadableDocumentsNeverSearch) {
  const Bytes photo = testing::encodeJPEG(markedPhoto(), 90);
  const Bytes croppedBottom = testing::encodeJPEG(cropped(markedPage(), 0, 0, 0, 5), 90); // the grid did not move
  for (const auto& [name, data, kind] : {std::tuple{"photo", &photo, DocumentKind::jpeg},
                                         std::tuple{"cropped at the bottom", &croppedBottom, DocumentKind::jpeg},
                                         std::tuple{"road PDF", &markedPdf(), DocumentKind::pdf}}) {
    SCOPED_TRACE(name);
    StageLog log;
    const VerificationResult result = DocumentVerifier::verify(*data, kind, kToday, {}, {}, log.callback());
    EXPECT_TRUE(result.isFound());
    EXPECT_TRUE(log.stages.empty());
  }
}

TEST(MarkSearchInVerifier, MovedMarksAreSearchedAndFound) {
  StageLog log;
  std::vector<std::pair<int, int>> progress;
  const Bytes screenshot = testing::encodeJPEG(rendered(100), 92);
  const VerificationResult result = DocumentVerifier::verify(
      screenshot, DocumentKind::jpeg, kToday, [&](int done, int total) { progress.emplace_back(done, total); }, {},
      log.callback());
  EXPECT_EQ(result, VerificationResult::found(pdfPayload(), {0}, 1));
  EXPECT_EQ(log.stages, (std::vector<Stage>{Stage::searching, Stage::reading}));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
}

TEST(MarkSearchInVerifier, APdfOfARescaledPageIsFoundOnThatPage) {
  // A marked page shrunk and put back into a PDF as its second page: its JPEG is searched.
  RawPdf pdf;
  const Bitmap shrunk = scaledBy(markedPage(), 0.8);
  const int jpeg = pdf.addStream(RawPdf::jpegImage(shrunk.width(), shrunk.height()), testing::encodeJPEG(shrunk, 90));
  const std::string resources = "<< /XObject << /Scan " + RawPdf::ref(jpeg) + " >> >>";
  const std::string draw = "q 298 0 0 421 0 0 cm /Scan Do Q";
  const Bytes bytes = pdf.withPages({{298, 421, "<< >>", ""}, {298, 421, resources, draw}});
  EXPECT_EQ(DocumentVerifier::verify(bytes, DocumentKind::pdf, kToday), VerificationResult::found(kPayload, {1}, 2));
}

TEST(MarkSearchInVerifier, APdfOfAWideCropIsFoundOnItsFirstSearchedPages) {
  // The centre half of a marked page, saved as JPEG and put into a PDF after
  // blank pages; past the pages searched for a wide crop it is not looked for.
  const Bitmap crop = cutBy(markedA4(), 0.25, 0.25, 0.25, 0.25);
  const Bytes cropJpeg = testing::encodeJPEG(crop, 90);
  for (int blank : {1, DocumentVerifier::maxWidelySearchedPages}) {
    SCOPED_TRACE(blank);
    RawPdf pdf;
    const int jpeg = pdf.addStream(RawPdf::jpegImage(crop.width(), crop.height()), cropJpeg);
    const std::string resources = "<< /XObject << /Scan " + RawPdf::ref(jpeg) + " >> >>";
    const std::string draw = "q 298 0 0 421 0 0 cm /Scan Do Q";
    std::vector<RawPdf::Page> pages(static_cast<std::size_t>(blank), {298, 421, "<< >>", ""});
    pages.push_back({298, 421, resources, draw});
    const Bytes bytes = pdf.withPages(pages);
    const int n = blank + 1;
    EXPECT_EQ(DocumentVerifier::verify(bytes, DocumentKind::pdf, kToday),
              blank < DocumentVerifier::maxWidelySearchedPages ? VerificationResult::found(kPayload, {blank}, n)
                                                               : VerificationResult::notFound(n));
  }
}

TEST(MarkSearchInVerifier, UnmarkedPdfPagesAreSearchedOnceEach) {
  const Bytes pdf = testing::makePdf({testing::textPage(), testing::textPage()});
  StageLog log;
  const VerificationResult result = DocumentVerifier::verify(pdf, DocumentKind::pdf, kToday, {}, {}, log.callback());
  EXPECT_EQ(result, VerificationResult::notFound(2));
  EXPECT_EQ(log.stages, (std::vector<Stage>{Stage::searching, Stage::reading, Stage::searching, Stage::reading}));
}

TEST(MarkSearchInVerifier, ALongUnmarkedPdfSearchesOnlyItsFirstPages) {
  const int pages = DocumentVerifier::maxSearchedPages + 3;
  const Bytes pdf = testing::makePdf(std::vector<testing::PdfPageLayout>(std::size_t(pages), testing::pageOfSize(120, 90)));
  StageLog log;
  const VerificationResult result = DocumentVerifier::verify(pdf, DocumentKind::pdf, kToday, {}, {}, log.callback());
  EXPECT_EQ(result, VerificationResult::notFound(pages));
  EXPECT_EQ(std::count(log.stages.begin(), log.stages.end(), Stage::searching), DocumentVerifier::maxSearchedPages);
}

TEST(MarkSearchInVerifier, CancelledDuringASearch) {
  std::stop_source stop;
  const Bytes screenshot = testing::encodeJPEG(scaledBy(markedPage(), 0.75), 90);
  const auto stage = [&](Stage s) {
    if (s == Stage::searching) stop.request_stop();
  };
  EXPECT_THROW(DocumentVerifier::verify(screenshot, DocumentKind::jpeg, kToday, {}, stop.get_token(), stage),
               Cancelled);
}

} // namespace
} // namespace quorvenda
