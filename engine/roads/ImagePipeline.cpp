// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/ImagePipeline.h"

#include "quorvenda/core/EngineError.h"
#include "core/ImageCodecs.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quorvenda::ImagePipeline {

namespace {

Size displayed(const ImageCodecs::Header& header) {
  return header.orientation >= 5 ? Size{header.height, header.width} : Size{header.width, header.height};
}

} // namespace

Size orientedSize(std::span<const std::uint8_t> data) {
  return displayed(ImageCodecs::readHeader(data, maxPixels));
}

Bitmap decode(std::span<const std::uint8_t> data, int maxSide) {
  const ImageCodecs::Header header = ImageCodecs::readHeader(data, maxPixels);
  const Size natural = displayed(header);
  const int side = std::max(1, maxSide);
  const int longest = std::max(natural.width, natural.height);
  Size target = natural;
  if (longest > side) {
    // The longer side becomes exactly maxSide, the other keeps the aspect ratio.
    const auto scaled = [&](int length) {
      return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * side / longest)));
    };
    target = natural.width >= natural.height ? Size{side, scaled(natural.height)} : Size{scaled(natural.width), side};
  }
  const bool quarterTurn = header.orientation >= 5;
  const Bitmap stored = ImageCodecs::decodeStored(data, header, quarterTurn ? target.height : target.width,
                                                  quarterTurn ? target.width : target.height);
  return ImageCodecs::orientAndResize(stored, header.orientation, target.width, target.height);
}

std::vector<std::uint8_t> encode(const Bitmap& image, OutputType type, double quality) {
  switch (type) {
  case OutputType::jpeg: {
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    return ImageCodecs::encodeJpeg(image, static_cast<int>(std::lround(q * 100)));
  }
  case OutputType::png: return ImageCodecs::encodePng(image);
  case OutputType::pdf: break;
  }
  throw EngineFailure(EngineError::outputFailed);
}

std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                    const WatermarkOptions& options, std::stop_token stopToken) {
  if (!DocumentKinds::isImage(kind)) throw std::invalid_argument("ImagePipeline::watermark takes image kinds only");
  Bitmap image = decode(data, maxSide);
  if (stopToken.stop_requested()) throw Cancelled();

  const std::uint32_t pageSeed = options.pageSeed(fileName, static_cast<std::int64_t>(data.size()), 0);
  // Only a PNG keeps its transparency, and only while nothing is hidden in the pixels.
  const bool keepAlpha = kind == DocumentKind::png && image.alphaKind() != AlphaKind::opaque &&
                         options.mode != ProtectionMode::invisible && !options.invisibleMark;
  image = WatermarkRenderer::composite(image, options, pageSeed, keepAlpha);
  if (options.addsInvisibleMark()) image = InvisibleMark::embed(std::move(image), MarkPayload::fromOptions(options));
  return encode(image, DocumentKinds::outputType(kind), jpegQuality);
}

} // namespace quorvenda::ImagePipeline
