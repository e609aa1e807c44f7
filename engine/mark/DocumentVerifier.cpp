// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/DocumentVerifier.h"

#include "core/ImageCodecs.h"
#include "core/PdfDocument.h"
#include "mark/PDFImageStreams.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <algorithm>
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

constexpr std::int64_t maxPixels = 100'000'000;

/// The first image at full size, orientation ignored (the mark lives in the
/// stored pixels). Throws EngineFailure(unreadable).
Bitmap decodeStored(std::span<const std::uint8_t> data) {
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

std::optional<MarkPayload> readEmbeddedJPEG(const Pdf::Document& document, int pageIndex, std::int64_t today) {
  const auto jpeg = PDFImageStreams::candidateJPEG(document.context(), document.pdf(), pageIndex);
  if (!jpeg) return std::nullopt;
  try {
    return InvisibleMark::read(decodeStored(*jpeg), today);
  } catch (const EngineFailure&) {
    return std::nullopt; // a damaged embedded image: the page is rendered instead
  }
}

VerificationResult verifyPDF(std::span<const std::uint8_t> data, std::int64_t today, const Progress& progress,
                             std::stop_token stopToken) {
  const Pdf::Document document = Pdf::open(data);
  const int n = document.pageCount();
  Findings findings;
  for (int i = 0; i < n; ++i) {
    if (stopToken.stop_requested()) throw Cancelled();
    if (progress) progress(i, n);
    if (const auto payload = readEmbeddedJPEG(document, i, today)) {
      findings.record(*payload, i);
      continue;
    }
    const Pdf::Page page = document.page(i);
    const Bitmap bitmap = Pdf::render(page, Pdf::outputScale(Pdf::pageSize(page)));
    if (const auto payload = InvisibleMark::read(bitmap, today)) findings.record(*payload, i);
  }
  if (progress) progress(n, n);
  return findings.result(n);
}

} // namespace

VerificationResult verify(std::span<const std::uint8_t> data, DocumentKind kind, std::int64_t today,
                          const Progress& progress, std::stop_token stopToken) {
  if (kind == DocumentKind::pdf) return verifyPDF(data, today, progress, stopToken);
  if (progress) progress(0, 1);
  const Bitmap image = decodeStored(data);
  const auto payload = InvisibleMark::read(image, today);
  if (progress) progress(1, 1);
  if (payload) return VerificationResult::found(*payload, {0}, 1);
  return VerificationResult::notFound(1, notFoundReason);
}

} // namespace DocumentVerifier

} // namespace quorvenda
