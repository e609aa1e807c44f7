// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/DocumentVerifier.h"

#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/PdfDocument.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/RawPdf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorvenda {
namespace {

using testing::Bytes;
using testing::RawPdf;

// Runs the verifier on documents built in memory and compares whole results: the payload found,
// the zero-based pages that carry it and the page count. The PDF cases keep two roads apart,
// reading a JPEG straight from a page's resources and rendering the page, by making the mark
// reachable through just one of them. Later cases cover picture files, failures, cancelling and
// damaged structures. The current day is passed in as this constant, so results do not depend on
// the clock.
constexpr std::int64_t kToday = 1000;
// The two payloads differ in each argument, so a result that names the wrong one cannot pass as
// the right one.
const MarkPayload kPayloadA(ProtectionMode::invisible, 74, 0x1234567);
const MarkPayload kPayloadB(ProtectionMode::reinforced, 80, 0x0ABCDEF);

// The mark is embedded before the lossy JPEG encoding, so each test that uses this also needs the
// mark to survive compression.
Bytes markedJPEG(const MarkPayload& payload, int width = 620, int height = 877, int quality = 85,
                 std::uint32_t seed = 1) {
  return testing::encodeJPEG(InvisibleMark::embed(testing::documentPage(width, height, seed), payload), quality);
}

// Uses another seed than the default of markedJPEG, so it is not simply the same page without its
// mark.
Bytes plainJPEG(int width = 620, int height = 877) { return testing::encodeJPEG(testing::documentPage(width, height, 2), 85); }

// A PDF image fills a unit square, and the matrix stretches it to the given size from the page's
// lower left corner. std::to_string writes plain decimals, which matters because PDF numbers have
// no exponent form.
std::string drawImage(const std::string& name, double width, double height) {
  return "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /" + name + " Do Q";
}

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  // The callback holds a pointer to this log, so the log must stay alive and in place until the
  // verification ends.
  Progress callback() {
    return [this](int done, int total) { calls.emplace_back(done, total); };
  }
};

// Without a log an empty Progress is passed, so most PDF cases also show that the verifier works
// with no callback set.
VerificationResult verifyPdf(const Bytes& pdf, ProgressLog* log = nullptr) {
  return DocumentVerifier::verify(pdf, DocumentKind::pdf, kToday, log ? log->callback() : Progress{});
}

TEST(DocumentVerifierTest, RoadOutputIsFoundOnEveryPage) {
  const Bytes input = testing::makePdf({testing::textPage(), testing::textPage(), testing::textPage()});
  const WatermarkOptions options = testing::sampleOptions(ProtectionMode::legible, true);
  const Bytes output = PDFPipeline::watermark(input, "input.pdf", options);
  ProgressLog log;
  const VerificationResult result = verifyPdf(output, &log);
  EXPECT_EQ(result, VerificationResult::found(MarkPayload::fromOptions(options), {0, 1, 2}, 3));
  // One call comes before the first page and one after each page, so three pages give four calls
  // and the last one reports completion.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(DocumentVerifierTest, EmbeddedJPEGIsReadWithoutRendering) {
  // The marked image sits in the resources but the content never draws it:
  // the rendered page is blank, so only the object-layer road can find it.
  RawPdf pdf;
  const int image = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  const Bytes bytes = pdf.withPages({{595.28, 841.89, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", ""}});
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {0}, 1));
}

TEST(DocumentVerifierTest, ResourcesAreInheritedFromThePageTree) {
  RawPdf pdf;
  const int image = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  // Numbers are reserved first because parents and kids refer to each other; the dictionaries are
  // set once the page number is known.
  const int tree = pdf.reserve();
  const int middle = pdf.reserve();
  const int content = pdf.addStream("<< >>", {});
  // Neither the page nor its direct parent has a Resources entry, so the lookup has to climb two
  // levels to the root of the tree. The content is empty, so rendering cannot help.
  const int page = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(middle) +
                           " /MediaBox [0 0 595 842] /Contents " + RawPdf::ref(content) + " >>");
  pdf.set(middle, "<< /Type /Pages /Parent " + RawPdf::ref(tree) + " /Kids [" + RawPdf::ref(page) + "] /Count 1 >>");
  pdf.set(tree, "<< /Type /Pages /Kids [" + RawPdf::ref(middle) + "] /Count 1 /Resources << /XObject << /Im0 " +
                    RawPdf::ref(image) + " >> >> >>");
  const Bytes bytes = pdf.build(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(tree) + " >>"));
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {0}, 1));
}

TEST(DocumentVerifierTest, LowestPagePayloadWinsWithOnlyItsPages) {
  RawPdf pdf;
  const int a = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  const int b = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadB));
  const int plain = pdf.addStream(RawPdf::jpegImage(620, 877), plainJPEG());
  const auto page = [](int image) {
    return RawPdf::Page{595.28, 841.89, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>",
                        drawImage("Im0", 595.28, 841.89)};
  };
  // Page 0 gives nothing and page 1 gives payload B, which settles the answer. Payload A on page 2
  // is then left out, and page 3 is added because it carries B again.
  const Bytes bytes = pdf.withPages({page(plain), page(b), page(a), page(b)});
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadB, {1, 3}, 4));
}

// A page image shared by pages is decoded and read once; the pages it gave
// nothing on are still drawn and read, each with what else it shows.
TEST(DocumentVerifierTest, APageImageSharedByPagesIsReadOnceAndEachPageStillDrawn) {
  RawPdf pdf;
  const int plain = pdf.addStream(RawPdf::jpegImage(700, 900), plainJPEG(700, 900));
  const int marked = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  // All pages list both images. The plain one has 630,000 pixels against 543,740, so reading the
  // largest JPEG finds nothing, and only page 1, which draws the marked one, reveals it when
  // rendered.
  const std::string both = "<< /XObject << /Im0 " + RawPdf::ref(plain) + " /Im1 " + RawPdf::ref(marked) + " >> >>";
  // Drawn pixel for pixel at 150 dpi; the largest JPEG of every page is the plain one.
  const double pw = 620 / Pdf::dpiScale, ph = 877 / Pdf::dpiScale;
  const Bytes bytes = pdf.withPages({
      {pw, ph, both, drawImage("Im0", pw, ph)},
      {pw, ph, both, drawImage("Im1", pw, ph)},
      {pw, ph, both, drawImage("Im0", pw, ph)},
  });
  // Pages 0 and 2 draw the plain image and must stay out of the list, although the marked one is
  // in their resources too.
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {1}, 3));
}

TEST(DocumentVerifierTest, UnmarkedPdfReportsEveryPage) {
  ProgressLog log;
  const Bytes pdf = testing::makePdf({testing::textPage(), testing::textPage()});
  EXPECT_EQ(verifyPdf(pdf, &log), VerificationResult::notFound(2, NotFoundReason::noMark));
  // Progress runs to the last page also when no mark turns up.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

TEST(DocumentVerifierTest, SmallerJPEGBeatsALargerFlateImage) {
  RawPdf pdf;
  // This image declares 9 million pixels against 543,740 for the JPEG. A choice by size alone
  // would take it, and since the page draws nothing, the mark would be lost.
  const int flate = pdf.addStream(
      "<< /Type /XObject /Subtype /Image /Width 3000 /Height 3000 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Filter /FlateDecode >>",
      {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  const int jpeg = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  const Bytes bytes = pdf.withPages({{595.28, 841.89,
                                      "<< /XObject << /Big " + RawPdf::ref(flate) + " /Small " + RawPdf::ref(jpeg) +
                                          " >> >>",
                                      ""}});
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {0}, 1));
}

TEST(DocumentVerifierTest, ImagesInNestedFormsAreFound) {
  RawPdf pdf;
  const int jpeg = pdf.addStream(RawPdf::jpegImage(620, 877), markedJPEG(kPayloadA));
  // Three levels of forms are followed; a fourth is not.
  const auto formAround = [&](const std::string& resources) {
    return pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources " + resources + " >>", {});
  };
  int inner = formAround("<< /XObject << /Im0 " + RawPdf::ref(jpeg) + " >> >>");
  // The first form is made above and the loop adds two, so inner is three forms deep and tooDeep
  // is the fourth.
  for (int level = 1; level < 3; ++level) inner = formAround("<< /XObject << /F " + RawPdf::ref(inner) + " >> >>");
  const int tooDeep = formAround("<< /XObject << /F " + RawPdf::ref(inner) + " >> >>");
  // Built from a copy, because pdf is used again below for the second document and should not
  // already hold this one's pages.
  const Bytes found = RawPdf(pdf).withPages({{595, 842, "<< /XObject << /F " + RawPdf::ref(inner) + " >> >>", ""}});
  EXPECT_TRUE(verifyPdf(found).isFound());
  const Bytes missed = pdf.withPages({{595, 842, "<< /XObject << /F " + RawPdf::ref(tooDeep) + " >> >>", ""}});
  EXPECT_EQ(verifyPdf(missed), VerificationResult::notFound(1));
}

TEST(DocumentVerifierTest, ScannedPdfFromElsewhereVerifies) {
  // A US Letter scan: one JPEG drawn over the page, at another resolution than ours.
  RawPdf pdf;
  // 1700 pixels over 612 points, or 8.5 inches, is 200 dpi, while our own pages come out at 150.
  const int jpeg = pdf.addStream(RawPdf::jpegImage(1700, 2200), markedJPEG(kPayloadA, 1700, 2200, 80));
  const Bytes bytes =
      pdf.withPages({{612, 792, "<< /XObject << /Scan " + RawPdf::ref(jpeg) + " >> >>", drawImage("Scan", 612, 792)}});
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {0}, 1));
}

TEST(DocumentVerifierTest, PagesWithoutAJPEGAreRendered) {
  // The marked pixels are stored uncompressed, pixel for pixel at 150 dpi:
  // only rendering the page can find the mark.
  const int w = 620, h = 877;
  const Bitmap marked = InvisibleMark::embed(testing::documentPage(w, h, 5), kPayloadA);
  Bytes rgb;
  rgb.reserve(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = marked.pixel(x, y);
      // Three bytes per pixel in the order red, green, blue, with no alpha and no padding between
      // rows, as the image dictionary below promises: 620 x 3 = 1860 bytes a row.
      rgb.insert(rgb.end(), {Pixels::red(p), Pixels::green(p), Pixels::blue(p)});
    }
  RawPdf pdf;
  // There is no Filter entry, so the object road has no JPEG to pick up and the page must be
  // drawn.
  const int image = pdf.addStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                      std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                                  rgb);
  const double pw = w / Pdf::dpiScale, ph = h / Pdf::dpiScale;
  const Bytes bytes =
      pdf.withPages({{pw, ph, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", drawImage("Im0", pw, ph)}});
  EXPECT_EQ(verifyPdf(bytes), VerificationResult::found(kPayloadA, {0}, 1));
}

TEST(DocumentVerifierTest, MarkedPhoto) {
  const Bitmap photo = InvisibleMark::embed(testing::photoBitmap(1600, 1200, 3), kPayloadA);
  const Bytes jpeg = testing::encodeJPEG(photo, 92);
  EXPECT_EQ(DocumentVerifier::verify(jpeg, DocumentKind::jpeg, kToday),
            VerificationResult::found(kPayloadA, {0}, 1));
  // Dated two days after today: no valid mark.
  EXPECT_EQ(DocumentVerifier::verify(jpeg, DocumentKind::jpeg, kPayloadA.day - 2),
            VerificationResult::notFound(1, NotFoundReason::noMark));
  ProgressLog log;
  DocumentVerifier::verify(jpeg, DocumentKind::jpeg, kToday, log.callback());
  // A picture file counts as one page, so it reports the start and the end.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
}

TEST(DocumentVerifierTest, MarksSurviveReencodingAndPNG) {
  const WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, true);
  const Bytes photo = testing::encodeJPEG(testing::photoBitmap(2000, 1500, 4), 95);
  const Bytes output = ImagePipeline::watermark(photo, DocumentKind::jpeg, "photo.jpg", options);
  // Both new files are made from this one bitmap, so the PNG check does not carry the losses of
  // the JPEG at quality 0.70.
  const Bitmap decoded = ImagePipeline::decode(output, 4000);

  const Bytes requality = ImagePipeline::encode(decoded, OutputType::jpeg, 0.70);
  EXPECT_EQ(DocumentVerifier::verify(requality, DocumentKind::jpeg, kToday),
            VerificationResult::found(MarkPayload::fromOptions(options), {0}, 1));
  const Bytes png = ImagePipeline::encode(decoded, OutputType::png, 0);
  EXPECT_EQ(DocumentVerifier::verify(png, DocumentKind::png, kToday),
            VerificationResult::found(MarkPayload::fromOptions(options), {0}, 1));
}

TEST(DocumentVerifierTest, Failures) {
  // Only the declared size is large, 200 million pixels; the refusal has to come from the header,
  // not from running out of memory while decoding.
  const Bytes huge = testing::withJpegFrameSize(plainJPEG(64, 64), 20000, 10000);
  EXPECT_EQ(testing::engineErrorOf([&] { DocumentVerifier::verify(huge, DocumentKind::jpeg, kToday); }),
            EngineError::tooLarge);
  const Bytes locked = testing::makePdf({testing::textPage()}, testing::PdfEncryption::userPassword);
  EXPECT_EQ(testing::engineErrorOf([&] { verifyPdf(locked); }), EngineError::passwordProtected);
  const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'};
  // The error is the same for each kind, so the caller's choice of kind does not change what
  // unreadable bytes lead to.
  for (DocumentKind kind : {DocumentKind::pdf, DocumentKind::jpeg, DocumentKind::png, DocumentKind::heic})
    EXPECT_EQ(testing::engineErrorOf([&] { DocumentVerifier::verify(junk, kind, kToday); }), EngineError::unreadable);
}

TEST(DocumentVerifierTest, CancelledBeforeAPage) {
  const Bytes pdf = testing::makePdf({testing::textPage(), testing::textPage()});
  std::stop_source stop;
  int calls = 0;
  // The stop is requested inside the first report, which comes before any page is done. The
  // verifier must look at the token after that report; reading a page first would lead to a second
  // call.
  const Progress cancelAfterFirst = [&](int, int) {
    if (++calls == 1) stop.request_stop();
  };
  // Cancelling has an exception type of its own, so it is not mistaken for an engine error.
  EXPECT_THROW(DocumentVerifier::verify(pdf, DocumentKind::pdf, kToday, cancelAfterFirst, stop.get_token()),
               Cancelled);
  EXPECT_EQ(calls, 1);
}

TEST(DocumentVerifierTest, MalformedStructuresGiveAVerdictQuickly) {
  const Bytes marked = markedJPEG(kPayloadA);
  struct Case {
    const char* name;
    // Each document is built only when its case runs, so building it falls inside the time limit
    // and the try block below.
    std::function<Bytes()> build;
  };
  const Case kCases[] = {
      {"cyclic Parent chain",
       [&] {
         RawPdf pdf;
         const int tree = pdf.reserve(), loopA = pdf.reserve(), loopB = pdf.reserve();
         // The page's Parent leads into a loop of two dictionaries that never reaches the real
         // tree, so a search for inherited resources must end by itself.
         pdf.set(loopA, "<< /Parent " + RawPdf::ref(loopB) + " >>");
         pdf.set(loopB, "<< /Parent " + RawPdf::ref(loopA) + " >>");
         const int page = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(loopA) + " /MediaBox [0 0 100 100] >>");
         pdf.set(tree, "<< /Type /Pages /Kids [" + RawPdf::ref(page) + "] /Count 1 >>");
         return pdf.build(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(tree) + " >>"));
       }},
      {"XObject dictionary that holds itself",
       [&] {
         RawPdf pdf;
         const int form = pdf.reserve();
         // The form lists itself among its own resources, and the page draws it, so both the
         // resource search and the rendering meet the cycle.
         pdf.setStream(form,
                       "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Self " +
                           RawPdf::ref(form) + " >> >> >>",
                       {});
         return pdf.withPages({{100, 100, "<< /XObject << /F " + RawPdf::ref(form) + " >> >>", "/F Do"}});
       }},
      {"forms nested without end",
       [&] {
         RawPdf pdf;
         int inner = pdf.addStream(RawPdf::jpegImage(620, 877), marked);
         // Puts 200 forms around a marked JPEG, far past the three levels that are followed, so
         // the search must stop without descending to the end.
         for (int level = 0; level < 200; ++level)
           inner = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F " +
                                     RawPdf::ref(inner) + " >> >> >>",
                                 {});
         return pdf.withPages({{100, 100, "<< /XObject << /F " + RawPdf::ref(inner) + " >> >>", ""}});
       }},
      {"stream whose declared length lies",
       [&] {
         RawPdf pdf;
         const int image = pdf.addStream(
             "<< /Type /XObject /Subtype /Image /Width 620 /Height 877 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/Filter /DCTDecode /Length 99999999 >>",
             marked);
         return pdf.withPages({{100, 100, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", ""}});
       }},
      {"DCTDecode stream that holds no JPEG",
       [&] {
         RawPdf pdf;
         // The dictionary promises a JPEG of 620 x 877 but the data is one repeated byte, so the
         // decoder's failure must not escape as some other error.
         const int image = pdf.addStream(RawPdf::jpegImage(620, 877), Bytes(5000, 0x42));
         return pdf.withPages({{100, 100, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", "/Im0 Do"}});
       }},
      {"image declaring more pixels than allowed",
       [&] {
         RawPdf pdf;
         // 100000 x 100000 is ten billion pixels, more than a 32-bit integer holds, while the JPEG
         // inside is only 620 x 877.
         const int image = pdf.addStream(RawPdf::jpegImage(100000, 100000), marked);
         return pdf.withPages({{100, 100, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", ""}});
       }},
      {"thousands of XObjects",
       [&] {
         RawPdf pdf;
         std::string resources = "<< /XObject << ";
         const int tiny = pdf.addStream(RawPdf::jpegImage(1, 1), Bytes(16, 0));
         // The 5000 names all refer to one tiny object, so the cost lies in going through the
         // entries and not in the size of the file.
         for (int k = 0; k < 5000; ++k) resources += "/X" + std::to_string(k) + " " + RawPdf::ref(tiny) + " ";
         return pdf.withPages({{100, 100, resources + ">> >>", ""}});
       }},
  };
  for (const Case& c : kCases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      const VerificationResult result = verifyPdf(c.build());
      // Either outcome is accepted, a verdict for at most one page or an unreadable document,
      // because how far a damaged file can be opened is not the point here.
      EXPECT_LE(result.pageCount(), 1) << c.name;
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error(), EngineError::unreadable) << c.name;
    }
    // Not a timing assertion on speed, a guard against unbounded work.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
  }
}

TEST(NotFoundReasonTest, RawValue) {
  EXPECT_EQ(NotFoundReasons::rawValue(NotFoundReason::noMark), "noMark");
  EXPECT_EQ(NotFoundReasons::fromRaw("noMark"), NotFoundReason::noMark);
  EXPECT_FALSE(NotFoundReasons::fromRaw("NoMark"));
  // The limit is 200 x 1024 x 1024 bytes, written out so that a change of the constant has to be
  // made here too.
  EXPECT_EQ(DocumentVerifier::maxFileSize, 209'715'200);
}

} // namespace
} // namespace quorvenda
