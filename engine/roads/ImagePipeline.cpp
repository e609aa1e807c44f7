// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/ImagePipeline.h"

#include "quorvenda/core/EngineError.h"
#include "core/Cpu.h"
#include "core/ImageCodecs.h"
#include "mark/MarkPixels.h"
#include "roads/MarkReadBack.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include <utility>

namespace quorvenda::ImagePipeline {

namespace {

// Decodes pictures to upright bitmaps of limited size, and watermarks them into new JPEG or PNG
// bytes. The header is read first, under the pixel limits, and fixes the target size before any
// pixels are decoded. Watermarking then composes the visible layer, encodes the result with or
// without the invisible mark, and may read that mark back from the finished bytes.
static_assert(maxHeifPixels == ImageCodecs::maxHeifPixels);
constexpr ImageCodecs::PixelLimits limits{maxJpegPixels, maxPngPixels, maxHeifPixels};

// EXIF orientations 5 to 8 include a quarter turn, so the sides swap: 4000 by 3000 stored with
// orientation 6 is shown as 3000 by 4000.
Size displayed(const ImageCodecs::Header& header) {
  return header.orientation >= 5 ? Size{header.height, header.width} : Size{header.width, header.height};
}

/// The size a picture of that header is decoded to.
Size decodedSize(const ImageCodecs::Header& header, int sideLimit) {
  const Size natural = displayed(header);
  // A limit of zero or less counts as 1, which keeps the division and the resulting size valid.
  const int side = std::max(1, sideLimit);
  const int longest = std::max(natural.width, natural.height);
  // Smaller pictures keep their size; nothing is enlarged.
  if (longest <= side) return natural;
  // The longer side becomes exactly sideLimit, the other keeps the aspect ratio.
  const auto scaled = [&](int length) {
    // With a limit of 3000, 6000 by 4000 becomes 3000 by 2000. The product is taken in double so
    // it cannot overflow an int, and a very thin picture keeps at least one pixel.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * side / longest)));
  };
  return natural.width >= natural.height ? Size{side, scaled(natural.height)}
                                         : Size{scaled(natural.width), side};
}

Bitmap decodeWith(std::span<const std::uint8_t> data, const ImageCodecs::Header& header, int sideLimit) {
  const Size target = decodedSize(header, sideLimit);
  const bool quarterTurn = header.orientation >= 5;
  // The target is in displayed orientation but the decoder works in stored orientation, so the
  // sides are swapped back for a quarter turn. A target of 1500 by 2000 is requested as 2000 by
  // 1500.
  const Bitmap stored = ImageCodecs::decodeStored(data, header, quarterTurn ? target.height : target.width,
                                                  quarterTurn ? target.width : target.height);
  return ImageCodecs::orientAndResize(stored, header.orientation, target.width, target.height);
}

} // namespace

// Reads the header only, so the size is known without decoding pixels.
Size orientedSize(std::span<const std::uint8_t> data) {
  return displayed(ImageCodecs::readHeader(data, limits));
}

Bitmap decode(std::span<const std::uint8_t> data, int sideLimit) {
  return decodeWith(data, ImageCodecs::readHeader(data, limits), sideLimit);
}

namespace {

// encode, with beforeRows for a JPEG (a PNG is written from the whole image).
std::vector<std::uint8_t> encode(const Bitmap& image, OutputType type, double quality,
                                 const ImageCodecs::RowsReady& beforeRows) {
  switch (type) {
  case OutputType::jpeg: {
    // Clamping would let NaN through to the rounding, so a non-finite quality becomes 1.0 first. A
    // quality of 0.85 is passed on as 85.
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    return ImageCodecs::encodeJpeg(image, static_cast<int>(std::lround(q * 100)), beforeRows);
  }
  case OutputType::png: return ImageCodecs::encodePng(image);
  case OutputType::pdf: break;
  }
  // Reached for the PDF type, which a single bitmap cannot be encoded to here.
  throw EngineFailure(EngineError::outputFailed);
}

} // namespace

std::vector<std::uint8_t> encode(const Bitmap& image, OutputType type, double quality) {
  return encode(image, type, quality, {});
}

// Changes the caller's image: afterwards it holds the marked pixels. A PNG is marked whole before
// encoding, while JPEG rows are marked in bands just before the encoder reads them.
std::vector<std::uint8_t> encodeMarked(Bitmap& image, const MarkPayload& payload, OutputType type,
                                       double quality) {
  if (type != OutputType::jpeg) {
    image = InvisibleMark::embed(std::move(image), payload);
    return encode(image, type, quality);
  }
  InvisibleMark::BandMarker marker(image, payload);
  // Marked rows are laid on white with alpha 0xFF: the encoder's own laying
  // on white of a transparent image then leaves them as they are.
  std::vector<std::uint8_t> bytes =
      encode(image, type, quality, [&](int first, int end) { marker.markRows(first, end); });
  marker.finish();
  return bytes;
}

std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                    const WatermarkOptions& options, std::stop_token stopToken) {
  return watermarkWithOutcome(data, kind, fileName, options, stopToken).bytes;
}

// The stop request is looked at once, after decoding; from there the work runs to its end.
WatermarkOutcome watermarkWithOutcome(std::span<const std::uint8_t> data, DocumentKind kind, std::string_view fileName,
                                      const WatermarkOptions& options, std::stop_token stopToken) {
  if (!DocumentKinds::isImage(kind)) throw std::invalid_argument("ImagePipeline::watermark takes image kinds only");
  const ImageCodecs::Header header = ImageCodecs::readHeader(data, limits);
  // The letters are made while the picture is decoded.
  const Size size = decodedSize(header, maxSide);
  std::future<void> letters = WatermarkRenderer::prepareLettersMeanwhile(options, size.width, size.height);
  Bitmap image = decodeWith(data, header, maxSide);
  if (stopToken.stop_requested()) throw Cancelled();

  // An image counts as page 0. The same name, byte count and page index give a preview the same
  // seed.
  const std::uint32_t pageSeed = options.pageSeed(fileName, static_cast<std::int64_t>(data.size()), 0);
  // Only a PNG keeps its transparency, and only while nothing is hidden in the pixels.
  const bool keepAlpha = kind == DocumentKind::png && image.alphaKind() != AlphaKind::opaque &&
                         options.mode != ProtectionMode::invisible && !options.invisibleMark;
  // A large photo is cut into bands across the machine's cores.
  const int cores = Cpu::cores();
  const WatermarkRenderer::Bands bands{WatermarkRenderer::bandThreadsFor(image.width(), image.height(), cores), 64};
  image = WatermarkRenderer::composite(std::move(image), options, pageSeed, keepAlpha, bands);
  const MarkPayload payload = MarkPayload::fromOptions(options);
  const OutputType type = DocumentKinds::outputType(kind);
  WatermarkOutcome outcome{options.addsInvisibleMark() ? encodeMarked(image, payload, type, jpegQuality)
                                                       : encode(image, type, jpegQuality),
                           {}};
  // The size test comes first, so the finished bytes are read back only where needed. A mark that
  // cannot be read is not an error: the bytes are still returned, with page 0 listed as lacking
  // it.
  if (options.addsInvisibleMark() && MarkReadBack::needsCheck(image.width(), image.height()) &&
      !MarkReadBack::readsBack(outcome.bytes, payload))
    outcome.pagesWithoutMark.push_back(0);
  return outcome;
}

} // namespace quorvenda::ImagePipeline
