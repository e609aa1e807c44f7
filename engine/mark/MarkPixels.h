// SPDX-License-Identifier: AGPL-3.0-or-later
// MarkPixels: the pixel-level core of the invisible mark, on caller-owned
// buffers of 4-byte pixels in any of the usual byte orders. Internal to the
// library and its verifier; InvisibleMark::embed and read are the public road.
//
// Both operations see a pixel with premultiplied alpha as laid on white
// (c + 255 - a per channel, at most 255 for malformed colours above their
// alpha), so transparent areas read as white. Both make one pass over the
// pixels and run the cell generator once per cell.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/mark/MarkPayload.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvenda::InvisibleMark {

/// The means of cell i's neighbours left, right, above and below that lie in
/// a grid of rows x cols cells, added in that order, and how many there are:
/// what a cell's residual is taken against, by every reader alike.
struct Neighbours {
  double sum = 0.0;
  int count = 0;
};
template <class Mean>
Neighbours neighboursOf(const Mean* means, std::size_t rows, std::size_t cols, std::size_t r, std::size_t c) {
  const std::size_t i = r * cols + c;
  Neighbours n;
  if (c >= 1) n.sum += means[i - 1], ++n.count;
  if (c + 1 < cols) n.sum += means[i + 1], ++n.count;
  if (r >= 1) n.sum += means[i - cols], ++n.count;
  if (r + 1 < rows) n.sum += means[i + cols], ++n.count;
  return n;
}

/// Byte order of the four bytes of a pixel in memory; "a" is alpha or unused.
enum class ChannelOrder {
  rgba, ///< R, G, B, A (CoreGraphics-style RGBX, TJPF_RGBX, PNG RGBA)
  bgra, ///< B, G, R, A (Bitmap and Cairo on little-endian, TJPF_BGRX)
  argb, ///< A, R, G, B (Bitmap and Cairo on big-endian)
};

/// The byte order of Bitmap's native-endian 0xAARRGGBB words on this machine.
inline constexpr ChannelOrder bitmapOrder =
    std::endian::native == std::endian::little ? ChannelOrder::bgra : ChannelOrder::argb;

/// How to interpret the pixels of a buffer.
struct PixelFormat {
  ChannelOrder order = ChannelOrder::rgba;
  /// Opaque: the alpha byte is ignored. Premultiplied: each pixel is laid on white.
  AlphaKind alpha = AlphaKind::opaque;

  bool operator==(const PixelFormat&) const = default;
};

/// The format of a Bitmap's buffer.
inline PixelFormat bitmapFormat(const Bitmap& bitmap) { return {bitmapOrder, bitmap.alphaKind()}; }

/// Level table: round(v * 247 / 255) + 4, mapping 0...255 onto 4...251.
std::uint8_t level(std::uint8_t v);

/// Instruction sets of the pixel loops. All give the same bytes and sums bit for
/// bit; `best` picks the fastest the processor has, the others let tests check that.
enum class Kernel {
  best,     ///< AVX2 where available, else SSE2 where available, else portable
  sse2,     ///< SSE2 where available, else portable
  portable, ///< plain C++, the reference
};

/// Writes `word` into the pixels of `source` and stores the result in `target`
/// (which may be `source` itself; both share width, height, bytesPerRow and
/// order). Every channel goes through the level table, grid cells are then
/// shifted by +-amplitude; columns and rows past the last whole cell are only
/// levelled. Premultiplied colours are laid on white first; the result is
/// opaque, its alpha byte (if any) 0xFF.
/// Throws EngineFailure(unreadable) when the buffer cannot hold the pixels.
void embedPixels(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                 std::size_t bytesPerRow, int bytesPerPixel, PixelFormat format, std::uint64_t word,
                 std::uint32_t markKey = key, Kernel kernel = Kernel::best);

/// Rows [first, end) of an image of `height` rows.
struct RowSpan {
  int first = 0, end = 0;
};

/// What marking one image (of one format and width) keeps from one band of
/// rows to the next: the row of per-byte offsets, and the cell row it holds.
struct RowOffsets {
  std::vector<std::uint8_t> bytes;
  std::size_t cellRow = 0;
};

/// Rows `rows` of the image (clamped to its height) exactly as embedPixels
/// writes them, the rest left alone: a caller may mark an image a band at a
/// time, in any order, and hand each band on while it is still in the cache.
/// `kept` goes from band to band of the image (a fresh one for each band
/// works too), so that a cell row that spans two bands is worked out once.
void embedRows(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::size_t bytesPerRow,
               int bytesPerPixel, PixelFormat format, std::uint64_t word, RowSpan rows, RowOffsets& kept,
               std::uint32_t markKey = key, Kernel kernel = Kernel::best);

/// A bitmap's own buffer (copied first only when shared) marked a band of
/// rows at a time, each row as embed(Bitmap&&) marks it; the bitmap is opaque
/// once finish() is called. Throws EngineFailure(unreadable) for an empty
/// bitmap or when memory runs out.
class BandMarker {
public:
  BandMarker(Bitmap& image, const MarkPayload& payload);
  void markRows(int first, int end);
  void finish() { image_.setAlphaKind(AlphaKind::opaque); }

private:
  Bitmap& image_;
  std::uint8_t* pixels_ = nullptr;
  PixelFormat format_;
  std::uint64_t word_;
  RowOffsets offsets_;
};

/// In-place form of embedPixels.
inline void embedPixels(std::uint8_t* pixels, int width, int height, std::size_t bytesPerRow, int bytesPerPixel,
                        PixelFormat format, std::uint64_t word, std::uint32_t markKey = key,
                        Kernel kernel = Kernel::best) {
  embedPixels(pixels, pixels, width, height, bytesPerRow, bytesPerPixel, format, word, markKey, kernel);
}

/// The payload carried by the pixels, or nothing: below 4 x 4 pixels, a buffer
/// that cannot hold the pixels, a wrong key, or a word that MarkPayload::fromBits
/// rejects for `today`.
std::optional<MarkPayload> readPixels(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, int bytesPerPixel, std::int64_t today,
                                      PixelFormat format = {}, std::uint32_t markKey = key,
                                      Kernel kernel = Kernel::best);

} // namespace quorvenda::InvisibleMark
