// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/DocumentEngine.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "core/Cpu.h"
#include "core/PdfDocument.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>

namespace quorvenda::DocumentEngine {

namespace {
/// Tiny pages are not blown up beyond four pixels per point.
constexpr double maxPreviewScale = 4.0;
} // namespace

int pageCount(std::span<const std::uint8_t> data, DocumentKind kind) {
  if (kind == DocumentKind::pdf) return Pdf::open(data).pageCount();
  ImagePipeline::orientedSize(data);
  return 1;
}

Bitmap renderPreviewBase(std::span<const std::uint8_t> data, DocumentKind kind, int pageIndex, int maxSide) {
  if (kind != DocumentKind::pdf) return ImagePipeline::decode(data, maxSide);
  const Pdf::Document document = Pdf::open(data);
  const Pdf::Page page = document.page(std::clamp(pageIndex, 0, document.pageCount() - 1));
  const Pdf::Size size = Pdf::pageSize(page);
  const double scale = std::min(maxSide / std::max(size.width, size.height), maxPreviewScale);
  return Pdf::render(page, scale);
}

Bitmap composePreview(const Bitmap& base, const WatermarkOptions& options, std::string_view fileName,
                      std::int64_t fileSize, int pageIndex) {
  // The preview of an invisible mark is the page itself.
  if (options.mode == ProtectionMode::invisible) return base;
  const bool keepAlpha = base.alphaKind() != AlphaKind::opaque && !options.invisibleMark;
  // The preview waits on this page alone: its bands go to a few threads
  // (the pixels are the same as on one).
  const int threads = std::clamp(Cpu::cores() / 2, 1, 4);
  return WatermarkRenderer::composite(base, options, options.pageSeed(fileName, fileSize, pageIndex), keepAlpha,
                                      {threads, 64});
}

std::vector<std::uint8_t> process(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                  const WatermarkOptions& options, const Progress& progress,
                                  std::stop_token stopToken) {
  return processWithOutcome(data, kind, fileName, options, progress, stopToken).bytes;
}

WatermarkOutcome processWithOutcome(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress,
                                    std::stop_token stopToken) {
  if (kind == DocumentKind::pdf)
    return PDFPipeline::watermarkWithOutcome(data, fileName, options, progress, stopToken);
  // Bytes that are no image fail before anything is reported; a failure
  // later in the work reports nothing after the start.
  ImagePipeline::orientedSize(data);
  if (progress) progress(0, 1);
  WatermarkOutcome outcome = ImagePipeline::watermarkWithOutcome(data, kind, fileName, options, stopToken);
  if (progress) progress(1, 1);
  return outcome;
}

} // namespace quorvenda::DocumentEngine
