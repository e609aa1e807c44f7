// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/DocumentVerifier.h"

#include "core/ImageCodecs.h"
#include "core/PdfDocument.h"
#include "core/WebPCodec.h"
#include "mark/PDFImageStreams.h"
#include "quorvenda/core/EngineError.h"
#include "mark/MarkSearch.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorvenda {

namespace NotFoundReasons {
std::string_view rawValue(NotFoundReason) { return "noMark"; }
std::optional<NotFoundReason> fromRaw(std::string_view raw) {
  if (raw == "noMark") return NotFoundReason::noMark;
  return std::nullopt;
}
} // namespace NotFoundReasons

namespace DocumentVerifier {

namespace {

// The mark is read from the stored pixels at full size, so JPEGs get no DCT
// reduction here: the roads' own outputs are at most 4000 x 4000 pixels.
constexpr ImageCodecs::PixelLimits maxPixels{100'000'000, 100'000'000, ImageCodecs::maxHeifPixels};

/// The first image at full size, orientation ignored (the mark lives in the
/// stored pixels). Throws EngineFailure(unreadable).
Bitmap decodeStored(std::span<const std::uint8_t> data) {
  // A lossless WebP is bounded as a PNG is.
  if (ImageCodecs::isWebP(data)) return ImageCodecs::decodeWebP(data, maxPixels.png);
  const ImageCodecs::Header header = ImageCodecs::readHeader(data, maxPixels);
  return ImageCodecs::decodeStored(data, header, header.width, header.height);
}

/// Payloads in the order they were first found, each with its pages.
class Findings {
public:
  void record(const MarkPayload& payload, int page) {
    auto it = std::find_if(found_.begin(), found_.end(), [&](const auto& f) { return f.first == payload; });
    if (it == found_.end()) found_.push_back({payload, {page}});
    else it->second.push_back(page);
  }
  VerificationResult result(int pageCount) const {
    if (found_.empty()) return VerificationResult::notFound(pageCount, notFoundReason);
    return VerificationResult::found(found_.front().first, found_.front().second, pageCount);
  }

private:
  std::vector<std::pair<MarkPayload, std::vector<int>>> found_;
};

/// The decoded JPEG, or nothing when damaged (the page is rendered instead).
std::optional<Bitmap> decodedJPEG(const std::vector<std::uint8_t>& jpeg) {
  try {
    return decodeStored(jpeg);
  } catch (const EngineFailure&) {
    return std::nullopt;
  }
}

/// The slow road for a bitmap the plain read found unmarked, told to the caller.
std::optional<MarkPayload> searchMark(const Bitmap& bitmap, std::int64_t today, std::stop_token stopToken,
                                      const StageReport& stage, bool wideCrops = true) {
  if (stage) stage(Stage::searching);
  std::optional<MarkPayload> payload =
      MarkSearch::search(bitmap, today, stopToken, InvisibleMark::key, wideCrops).payload;
  if (stage) stage(Stage::reading);
  return payload;
}

VerificationResult verifyPDF(std::span<const std::uint8_t> data, std::int64_t today, const Progress& progress,
                             std::stop_token stopToken, const StageReport& stage) {
  const Pdf::Document document = Pdf::open(data);
  const int n = document.pageCount();
  Findings findings;
  // What the plain read found in each page image, by object: pages may share
  // one, which is then decoded and read once, not once a page.
  std::map<int, std::optional<MarkPayload>> read;
  int searched = 0;
  for (int i = 0; i < n; ++i) {
    if (stopToken.stop_requested()) throw Cancelled();
    if (progress) progress(i, n);
    int object = 0;
    const auto jpeg = PDFImageStreams::candidateJPEG(document.context(), document.pdf(), i, &object);
    std::optional<Bitmap> embedded;
    std::optional<MarkPayload> stored;
    if (const auto it = read.find(object); jpeg && it != read.end()) {
      stored = it->second;
    } else if (jpeg && (embedded = decodedJPEG(*jpeg))) {
      stored = InvisibleMark::read(*embedded, today);
      if (object > 0) read.emplace(object, stored);
    }
    if (stored) {
      findings.record(*stored, i);
      continue;
    }
    const Pdf::Page page = document.page(i);
    const Bitmap bitmap = Pdf::render(page, Pdf::outputScale(Pdf::pageSize(page)));
    if (const auto payload = InvisibleMark::read(bitmap, today)) {
      findings.record(*payload, i);
      continue;
    }
    if (searched == maxSearchedPages) continue;
    ++searched;
    // The page image itself when there is one: its pixels are what was marked,
    // without the render's resampling.
    if (const auto payload = searchMark(embedded ? *embedded : bitmap, today, stopToken, stage,
                                        searched <= maxWidelySearchedPages))
      findings.record(*payload, i);
  }
  if (progress) progress(n, n);
  return findings.result(n);
}

} // namespace

VerificationResult verify(std::span<const std::uint8_t> data, DocumentKind kind, std::int64_t today,
                          const Progress& progress, std::stop_token stopToken, const StageReport& stage) {
  if (kind == DocumentKind::pdf) return verifyPDF(data, today, progress, stopToken, stage);
  if (progress) progress(0, 1);
  const Bitmap image = decodeStored(data);
  auto payload = InvisibleMark::read(image, today);
  if (!payload) payload = searchMark(image, today, stopToken, stage);
  if (progress) progress(1, 1);
  if (payload) return VerificationResult::found(*payload, {0}, 1);
  return VerificationResult::notFound(1, notFoundReason);
}

} // namespace DocumentVerifier

} // namespace quorvenda
