// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/WebPCodec.h"

#include "quorvenda/core/EngineError.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <bit>
#include <cstring>
#include <memory>
#include <optional>

namespace quorvenda::ImageCodecs {

// Recognises WebP data by its container tags and decodes it into a Bitmap. isWebP wants at least
// 12 bytes and ignores the four between the tags. decodeWebP reads the header first, checks the
// size against the limit, then sends animations to firstFrame and decodes still images straight
// into the bitmap's own buffer.
bool isWebP(std::span<const std::uint8_t> data) {
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

namespace {

Bitmap firstFrame(std::span<const std::uint8_t> data, int width, int height) {
  const auto unreadable = [] { return EngineFailure(EngineError::unreadable); };
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw unreadable();
  // Bitmap's native-endian 0xAARRGGBB words, premultiplied.
  options.color_mode = std::endian::native == std::endian::little ? MODE_bgrA : MODE_Argb;
  options.use_threads = 0;
  const WebPData bytes{data.data(), data.size()};
  const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&bytes, &options),
                                                                                  WebPAnimDecoderDelete);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) throw unreadable();
  // The limit was checked on the header's size, and the row copy below relies on that size too, so
  // a canvas of another size is refused.
  if (info.canvas_width != static_cast<std::uint32_t>(width) || info.canvas_height != static_cast<std::uint32_t>(height))
    throw unreadable();
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) throw unreadable();
  // Marked premultiplied whatever the header says of alpha, as a frame smaller than the canvas
  // leaves transparent pixels around it.
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, AlphaKind::premultiplied);
  if (!bitmap) throw unreadable();
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // The canvas belongs to the decoder and goes with it on return, so its rows are copied out.
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap->mutableRow(y), canvas + static_cast<std::size_t>(y) * row, row);
  return std::move(*bitmap);
}

} // namespace

Bitmap decodeWebP(std::span<const std::uint8_t> data, std::int64_t maxPixels) {
  const auto unreadable = [] { return EngineFailure(EngineError::unreadable); };
  WebPDecoderConfig config;
  if (!isWebP(data) || !WebPInitDecoderConfig(&config)) throw unreadable();
  if (WebPGetFeatures(data.data(), data.size(), &config.input) != VP8_STATUS_OK) throw unreadable();
  const int width = config.input.width, height = config.input.height;
  if (width < 1 || height < 1) throw unreadable();
  // Widened before multiplying: 100000 x 30000 is 3,000,000,000, past a 32-bit int. A product
  // equal to maxPixels passes.
  if (static_cast<std::int64_t>(width) * height > maxPixels)
    throw EngineFailure(EngineError::tooLarge, LimitDetail{width, height, 0, maxPixels});
  // An animation shows its first frame, on the canvas as players show it.
  if (config.input.has_animation) return firstFrame(data, width, height);
  const bool alpha = config.input.has_alpha != 0;
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, alpha ? AlphaKind::premultiplied : AlphaKind::opaque);
  if (!bitmap) throw unreadable();
  // Bitmap's native-endian 0xAARRGGBB words, premultiplied: libwebp's own premultiplied modes.
  const bool little = std::endian::native == std::endian::little;
  config.output.colorspace = little ? (alpha ? MODE_bgrA : MODE_BGRA) : (alpha ? MODE_Argb : MODE_ARGB);
  // libwebp writes into the bitmap's memory but does not own it, so the free call below leaves the
  // pixels alone.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bitmap->mutableData();
  config.output.u.RGBA.stride = bitmap->stride();
  config.output.u.RGBA.size = bitmap->byteCount();
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  // Comes before the status check so that it runs after a failed decode too.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) throw unreadable();
  return std::move(*bitmap);
}

} // namespace quorvenda::ImageCodecs
