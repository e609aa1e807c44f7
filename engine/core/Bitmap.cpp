// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/Bitmap.h"

#include <cstring>
#include <limits>
#include <new>

namespace quorvenda {

// Creates zeroed buffers of 4 bytes per pixel and lets bitmaps share them until one is written to.
// A size that cannot be held gives no bitmap, and mutableData separates a shared buffer before
// handing out its pointer.
std::optional<Bitmap> Bitmap::create(int width, int height, AlphaKind alpha) {
  if (width < 1 || height < 1) return std::nullopt;
  if (width > std::numeric_limits<int>::max() / 4) return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  // Dividing back exposes a product that wrapped around.
  if (bytes / 4 / static_cast<std::size_t>(height) != static_cast<std::size_t>(width)) return std::nullopt;
  std::uint8_t* raw = new (std::nothrow) std::uint8_t[bytes]();
  if (!raw) return std::nullopt;
  Bitmap bitmap;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.alpha_ = alpha;
  bitmap.pixels_ = std::shared_ptr<std::uint8_t[]>(raw);
  return bitmap;
}

std::uint8_t* Bitmap::mutableData() {
  // A pointer obtained before the bitmap was shared still reaches the common pixels, so ask again
  // before writing.
  if (pixels_ && pixels_.use_count() > 1) {
    std::shared_ptr<std::uint8_t[]> copy(new std::uint8_t[byteCount()]);
    std::memcpy(copy.get(), pixels_.get(), byteCount());
    pixels_ = std::move(copy);
  }
  return pixels_.get();
}

bool Bitmap::samePixels(const Bitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_ || alpha_ != other.alpha_) return false;
  // One shared buffer needs no byte comparison.
  if (pixels_ == other.pixels_) return true;
  if (!pixels_ || !other.pixels_) return false;
  return std::memcmp(pixels_.get(), other.pixels_.get(), byteCount()) == 0;
}

} // namespace quorvenda
