// SPDX-License-Identifier: AGPL-3.0-or-later
// Bitmap: the engine's page image. An immutable value with a shared pixel
// buffer, copied on write.
//
// Layout invariants, shared with Cairo (ARGB32 / RGB24) and QImage
// (Format_ARGB32_Premultiplied / Format_RGB32) so that pixels cross without a copy:
//  - every pixel is one native-endian 32-bit word 0xAARRGGBB, so on
//    little-endian machines the bytes are B, G, R, A;
//  - colours are premultiplied by alpha;
//  - an opaque bitmap stores 0xFF in every alpha byte;
//  - stride is exactly 4 * width bytes, rows top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorvenda {

enum class AlphaKind {
  opaque,        ///< alpha byte ignored and kept at 0xFF (Cairo RGB24)
  premultiplied, ///< premultiplied alpha (Cairo ARGB32)
};

class Bitmap {
public:
  /// An empty 0 x 0 bitmap.
  Bitmap() = default;

  /// A new bitmap filled with zero bytes (transparent, or black for opaque
  /// bitmaps until filled); nothing when a side is below 1, the size overflows
  /// or memory runs out.
  static std::optional<Bitmap> create(int width, int height, AlphaKind alpha);

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  AlphaKind alphaKind() const { return alpha_; }
  bool isEmpty() const { return !pixels_; }
  std::size_t byteCount() const { return static_cast<std::size_t>(stride()) * height_; }

  const std::uint8_t* data() const { return pixels_.get(); }
  /// Writable pixels; detaches from other copies first so they stay unchanged.
  std::uint8_t* mutableData();

  const std::uint32_t* row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(pixels_.get() + static_cast<std::size_t>(y) * stride());
  }
  std::uint32_t* mutableRow(int y) {
    return reinterpret_cast<std::uint32_t*>(mutableData() + static_cast<std::size_t>(y) * stride());
  }
  std::uint32_t pixel(int x, int y) const { return row(y)[x]; }

  /// Relabels the alpha kind without touching pixels (for producers that know
  /// every alpha byte is 0xFF).
  void setAlphaKind(AlphaKind alpha) { alpha_ = alpha; }

  /// Same size, kind and pixel bytes.
  bool samePixels(const Bitmap& other) const;
  /// Whether two bitmaps share one buffer (no copy was made).
  bool sharesBufferWith(const Bitmap& other) const { return pixels_ == other.pixels_; }

private:
  int width_ = 0;
  int height_ = 0;
  AlphaKind alpha_ = AlphaKind::opaque;
  std::shared_ptr<std::uint8_t[]> pixels_;
};

namespace Pixels {
constexpr std::uint32_t argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
constexpr std::uint8_t alpha(std::uint32_t p) { return p >> 24; }
constexpr std::uint8_t red(std::uint32_t p) { return (p >> 16) & 0xFF; }
constexpr std::uint8_t green(std::uint32_t p) { return (p >> 8) & 0xFF; }
constexpr std::uint8_t blue(std::uint32_t p) { return p & 0xFF; }
} // namespace Pixels

} // namespace quorvenda
