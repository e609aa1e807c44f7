// SPDX-License-Identifier: AGPL-3.0-or-later
// Damaged documents of every kind end in a clean EngineError, never a crash,
// a hang or a silently incomplete output.
#include "quorvenda/roads/DocumentEngine.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/FileRules.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "support/Documents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {

// Makes damaged copies of freshly built documents, or reads kept ones from a folder, and checks
// how the engine answers when it counts pages, draws a preview, processes or verifies them. The
// small helpers work on copies, so one good fixture serves many kinds of damage. The tests differ
// in what they accept: listed damage must make processing fail, random damage may also succeed,
// and kept files must fail everywhere but in the page count. The last test is the counterpart,
// with PDFs whose damage spares the objects and which must therefore be processed.
Bytes cut(const Bytes& b, double fraction) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(b.size() * fraction)); }
// The count must not exceed the size, or the end iterator would fall before the beginning.
Bytes dropLast(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.end() - std::ptrdiff_t(n)); }

// Returns the first match. A missing pattern throws, so a changed fixture stops the test instead
// of leaving a document undamaged or damaged in the wrong place.
std::size_t find(const Bytes& b, std::string_view what) {
  const std::string text(b.begin(), b.end());
  const std::size_t at = text.find(what);
  if (at == std::string::npos) throw std::runtime_error("fixture lacks " + std::string(what));
  return at;
}

// The range is clipped to the end of the buffer. Bytes that already hold the value stay as they
// are.
Bytes fill(Bytes b, std::size_t at, std::size_t length, std::uint8_t value) {
  for (std::size_t i = at; i < at + length && i < b.size(); ++i) b[i] = value;
  return b;
}

// XOR with a value other than zero changes each byte it touches, so this damage is real whatever
// the bytes were.
Bytes flip(Bytes b, std::size_t at, std::size_t length) {
  for (std::size_t i = at; i < at + length && i < b.size(); ++i) b[i] ^= 0x5A;
  return b;
}

// Overwrites the first match in place and never resizes, so with names of equal length the offsets
// stored elsewhere in the file stay true. A longer replacement runs over the bytes that follow the
// match and must still fit in the buffer.
Bytes rename(Bytes b, std::string_view from, std::string_view to) {
  const std::size_t at = find(b, from);
  std::memcpy(b.data() + at, to.data(), to.size());
  return b;
}

// An empty optional gives false, so a test that also accepts success has to say so with its own
// check for no error.
bool isDocumentError(const std::optional<EngineError>& e) {
  return e == EngineError::unreadable || e == EngineError::passwordProtected;
}

struct Damaged {
  std::string name;
  Bytes bytes;
  // The kind of the undamaged document, handed to the engine as it is, even when the damage has
  // destroyed the signature.
  DocumentKind kind;
};

std::vector<Damaged> damagedDocuments() {
  std::vector<Damaged> out;
  const auto add = [&](std::string name, Bytes bytes, DocumentKind kind) {
    out.push_back({std::move(name), std::move(bytes), kind});
  };

  const Bytes jpeg = makeJpeg(gradient(300, 200));
  for (double f : {0.05, 0.5, 0.98}) add("jpeg cut to " + std::to_string(f), cut(jpeg, f), DocumentKind::jpeg);
  // The picture data is complete here and just the two-byte end marker is gone; even so the file
  // must be refused.
  add("jpeg without its end marker", dropLast(jpeg, 2), DocumentKind::jpeg);
  add("jpeg scan data garbled", flip(jpeg, jpeg.size() / 2, 16), DocumentKind::jpeg);
  // The offset skips the marker and the segment length, two bytes each, so the segment still ends
  // where it did. The damage covers the table's class byte and 15 of its 16 code counts.
  add("jpeg Huffman table garbled", fill(jpeg, find(jpeg, "\xFF\xC4") + 4, 16, 0xEE), DocumentKind::jpeg);

  const Bytes png = makePng(gradient(300, 200));
  for (double f : {0.05, 0.5, 0.98}) add("png cut to " + std::to_string(f), cut(png, f), DocumentKind::png);
  // Byte 16 follows 8 bytes of signature, 4 of length and 4 of type, so it is the top byte of the
  // width. The stored checksum no longer matches.
  add("png header checksum wrong", flip(png, 16, 1), DocumentKind::png);
  // Four of the ten bytes are the chunk's type, so the change lands six bytes into the compressed
  // data.
  add("png image data altered", flip(png, find(png, "IDAT") + 10, 1), DocumentKind::png);
  // The capital first letter marks a critical chunk, which a PNG reader may not skip when it does
  // not know it.
  add("png image data chunk renamed", rename(png, "IDAT", "IDAX"), DocumentKind::png);

  // Where no HEIC fixture can be made, the list simply has no HEIC rows.
  if (const auto heic = makeHeic(gradient(300, 200))) {
    for (double f : {0.05, 0.5}) add("heic cut to " + std::to_string(f), cut(*heic, f), DocumentKind::heic);
    add("heic without its last byte", dropLast(*heic, 1), DocumentKind::heic);
    // The offset passes the box type and the four bytes of version and flags, so the damage falls
    // on the item locations themselves.
    add("heic item locations garbled", fill(*heic, find(*heic, "iloc") + 8, 16, 0xFF), DocumentKind::heic);
    add("heic decoder setup garbled", flip(*heic, find(*heic, "hvcC") + 4, 24), DocumentKind::heic);
    add("heic coded data zeroed", fill(*heic, find(*heic, "mdat") + 4, 64, 0), DocumentKind::heic);
  }

  PdfPageLayout pictured = textPage();
  pictured.image = true;
  const Bytes pdf = makePdf({pictured, textPage({"Second page"})});
  for (double f : {0.05, 0.3, 0.5, 0.7, 0.9, 0.98}) add("pdf cut to " + std::to_string(f), cut(pdf, f), DocumentKind::pdf);
  // Both names have the same length, so the cross-reference offsets still hold and the page tree
  // is the one thing broken.
  add("pdf page tree garbled", rename(pdf, "/Kids[", "/Kids<"), DocumentKind::pdf);
  add("pdf object header garbled", rename(pdf, "3 0 obj", "3 0 jbo"), DocumentKind::pdf);
  add("pdf stream keyword garbled", rename(pdf, "stream\n", "strexm\n"), DocumentKind::pdf);
  return out;
}

} // namespace

TEST(MalformedInputs, DamagedDocumentsOfEveryKindAreUnreadable) {
  for (const Damaged& d : damagedDocuments()) {
    SCOPED_TRACE(d.name);
    // The page count may come from an intact header; drawing and processing must fail.
    const auto count = engineErrorOf([&] { EXPECT_GE(DocumentEngine::pageCount(d.bytes, d.kind), 1); });
    EXPECT_TRUE(!count || isDocumentError(count));
    // A PDF preview draws one page, which the damage may have spared.
    const auto preview = engineErrorOf([&] { DocumentEngine::renderPreviewBase(d.bytes, d.kind, 0, 400); });
    if (d.kind == DocumentKind::pdf) {
      EXPECT_TRUE(!preview || isDocumentError(preview));
    } else {
      EXPECT_EQ(preview, EngineError::unreadable);
    }
    // Unlike the page count and the PDF preview, processing has no way out: one damaged page must
    // fail the whole document, not yield a shorter output.
    EXPECT_EQ(engineErrorOf([&] { DocumentEngine::process(d.bytes, d.kind, "damaged", sampleOptions()); }),
              EngineError::unreadable);
  }
}

// Random damage need not always be visible (a changed coefficient is still a
// JPEG), but it must always end in either a result or a clean error.
TEST(MalformedInputs, RandomDamageNeverEscapesAsAnythingButAnEngineError) {
  PdfPageLayout small;
  small.width = 200;
  small.height = 150;
  small.lines = {"Tiny"};
  std::vector<std::pair<Bytes, DocumentKind>> goods = {
      {makeJpeg(gradient(96, 64)), DocumentKind::jpeg},
      {makePng(gradient(96, 64)), DocumentKind::png},
      {makePdf({small, small}), DocumentKind::pdf},
  };
  // HEIC goes last, so the three kinds before it get the same random damage whether or not a HEIC
  // fixture exists.
  if (const auto heic = makeHeic(gradient(96, 64))) goods.emplace_back(*heic, DocumentKind::heic);
  std::mt19937 random(20250314);
  for (const auto& [good, kind] : goods) {
    for (int round = 0; round < 40; ++round) {
      Bytes bytes = good;
      // The largest position is the last byte, so a cut loses at least one byte and may leave
      // none. The fixture must not be empty, or the upper end would wrap round.
      std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
      // Rounds 0, 3, 6 up to 39 cut the file, 14 of the 40; the other 26 overwrite 1 to 32 bytes.
      if (round % 3 == 0) {
        bytes.resize(position(random));
      } else {
        const std::size_t at = position(random);
        const std::size_t length = 1 + random() % 32;
        // The end is clipped, so damage near the end of the file may be shorter than drawn.
        for (std::size_t i = at; i < std::min(bytes.size(), at + length); ++i) bytes[i] = std::uint8_t(random());
      }
      SCOPED_TRACE(std::string(DocumentKinds::rawValue(kind)) + " round " + std::to_string(round));
      const auto count = engineErrorOf([&] { DocumentEngine::pageCount(bytes, kind); });
      EXPECT_TRUE(!count || isDocumentError(count));
      const auto processed = engineErrorOf([&] { DocumentEngine::process(bytes, kind, "random", sampleOptions()); });
      EXPECT_TRUE(!processed || isDocumentError(processed));
    }
  }
}

TEST(MalformedInputs, EveryKeptFileIsRefusedCleanly) {
  const std::filesystem::path folder = std::filesystem::path(QV_TEST_DATA_DIR) / "malformed";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::optional<DocumentKind> kind = FileRules::detectKind(name);
    if (!kind) continue; // notes beside the files
    ++files;
    SCOPED_TRACE(name);
    const Bytes bytes = readFile(entry.path());
    const auto count = engineErrorOf([&] { DocumentEngine::pageCount(bytes, *kind); });
    EXPECT_TRUE(!count || isDocumentError(count)) << (count ? code(*count) : "");
    const auto processed = engineErrorOf([&] { DocumentEngine::process(bytes, *kind, name, sampleOptions()); });
    // Success is a failure here, unlike for the page count, which an intact header may still
    // allow.
    EXPECT_TRUE(isDocumentError(processed)) << (processed ? code(*processed) : "processed");
    const auto preview = engineErrorOf([&] { DocumentEngine::renderPreviewBase(bytes, *kind, 0, 400); });
    EXPECT_TRUE(isDocumentError(preview)) << (preview ? code(*preview) : "previewed");
    const auto verified = engineErrorOf([&] { DocumentVerifier::verify(bytes, *kind, 700); });
    EXPECT_TRUE(isDocumentError(verified)) << (verified ? code(*verified) : "verified");
  }
  // Without this an empty folder would pass with nothing checked.
  EXPECT_GT(files, 0);
}

// A broken cross-reference table alone loses nothing: MuPDF rebuilds it, and a
// file whose every page then draws cleanly is processed as viewers show it.
TEST(MalformedInputs, RebuiltPdfWithEveryObjectIntactIsProcessed) {
  PdfPageLayout pictured = textPage();
  pictured.image = true;
  const Bytes pdf = makePdf({pictured, textPage({"Second page"})});
  // The first row drops the six bytes of the closing marker line. In the second the replacement is
  // one byte longer than the match, so it overwrites the first digit of the table's offset: 1234
  // would become 9234. In the third the table cannot be recognised by its keyword. The objects
  // themselves are not touched.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"end-of-file marker cut", dropLast(pdf, 6)},
      {"start of the table garbled", rename(pdf, "startxref\n", "startxref\n9")},
      {"table keyword garbled", rename(pdf, "\nxref\n", "\nxrex\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both pages must come through, since a rebuilt document with a page missing would be a silent
    // loss.
    EXPECT_EQ(inspectPdf(DocumentEngine::process(c.bytes, DocumentKind::pdf, "rebuilt.pdf", sampleOptions())).pages.size(),
              2u);
  }
}
