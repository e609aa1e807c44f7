#include "core/DocumentEngine.h"

#include "core/EngineError.h"
#include "core/ImagePipeline.h"
#include "core/PDFPipeline.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>

namespace quorvenda::DocumentEngine {

namespace {
/// Tiny pages are not blown up beyond four pixels per point.
constexpr double maxPreviewScale = 4.0;
} // namespace

int pageCount(std::span<const std::uint8_t> data, DocumentKind kind) {
  if (kind == DocumentKind::pdf) return PDFPipeline::open(data).pageCount();
  ImagePipeline::orientedSize(data);
  return 1;
}

Bitmap renderPreviewBase(std::span<const std::uint8_t> data, DocumentKind kind, int pageIndex, int maxSide) {
  if (kind != DocumentKind::pdf) return ImagePipeline::decode(data, maxSide);
  const PDFPipeline::Document document = PDFPipeline::open(data);
  const PDFPipeline::Page page = document.page(std::clamp(pageIndex, 0, document.pageCount() - 1));
  const PDFPipeline::Size size = PDFPipeline::pageSize(page);
  const double scale = std::min(maxSide / std::max(size.width, size.height), maxPreviewScale);
  return PDFPipeline::render(page, scale);
}

Bitmap composePreview(const Bitmap& base, const WatermarkOptions& options, std::string_view fileName,
                      std::int64_t fileSize, int pageIndex) {
  // The preview of an invisible mark is the page itself.
  if (options.mode == ProtectionMode::invisible) return base;
  const bool keepAlpha = base.alphaKind() != AlphaKind::opaque && !options.invisibleMark;
  return WatermarkRenderer::composite(base, options, options.pageSeed(fileName, fileSize, pageIndex), keepAlpha);
}

std::vector<std::uint8_t> process(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                  const WatermarkOptions& options, const Progress& progress,
                                  std::stop_token stopToken) {
  if (kind == DocumentKind::pdf) return PDFPipeline::watermark(data, fileName, options, progress, stopToken);
  // Bytes that are no image fail before anything is reported; a failure
  // later in the work reports nothing after the start.
  ImagePipeline::orientedSize(data);
  if (progress) progress(0, 1);
  std::vector<std::uint8_t> output = ImagePipeline::watermark(data, kind, fileName, options, stopToken);
  if (progress) progress(1, 1);
  return output;
}

} // namespace quorvenda::DocumentEngine
