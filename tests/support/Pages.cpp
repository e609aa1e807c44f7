// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/Pages.h"

#include <cstdio>
#include <stdexcept>

namespace quorvenda::testing {

namespace {
// Turns the empty optional that Bitmap::create gives on failure into an exception, so the page
// builders below can work on a plain Bitmap.
Bitmap make(int width, int height, AlphaKind alpha) {
  std::optional<Bitmap> b = Bitmap::create(width, height, alpha);
  if (!b) throw std::runtime_error("cannot make a test bitmap");
  return std::move(*b);
}
} // namespace

Bitmap uniformPage(int width, int height, std::uint32_t argb, AlphaKind alpha) {
  Bitmap b = make(width, height, alpha);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.mutableRow(y)[x] = argb;
  return b;
}

// The casts keep the low eight bits, so a position is unique only within a 256 x 256 tile: x = 300
// gives red 44, the same as x = 44.
Bitmap coordinatePage(int width, int height) {
  Bitmap b = make(width, height, AlphaKind::opaque);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.mutableRow(y)[x] =
          Pixels::argb(0xFF, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 128);
  return b;
}

Bitmap documentPage(int width, int height) {
  Bitmap b = uniformPage(width, height, 0xFFFFFFFFu);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = b.mutableRow(y);
    for (int x = 0; x < width; ++x) {
      // Bars are 6 pixels high in every third band (y 0 to 5, 18 to 23), broken by a 9-pixel gap
      // in every seventh cell (x 63 to 71), inside side margins of a tenth of the width.
      const bool textLine = (y / 6) % 3 == 0 && (x / 9) % 7 != 0 && x > width / 10 && x < width * 9 / 10;
      const bool photo = y > height / 2 && y < height * 4 / 5 && x > width / 8 && x < width / 2;
      // Tested before textLine, so the gradient covers the bars where the two overlap.
      if (photo)
        row[x] = Pixels::argb(0xFF, static_cast<std::uint8_t>(x * 255 / width),
                              static_cast<std::uint8_t>(y * 255 / height), 90);
      else if (textLine)
        row[x] = Pixels::argb(0xFF, 30, 30, 40);
    }
  }
  return b;
}

std::string firstDifference(const Bitmap& a, const Bitmap& b) {
  // Sizes must match before the loop, which reads b within the bounds of a.
  if (a.width() != b.width() || a.height() != b.height())
    return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  if (a.alphaKind() != b.alphaKind()) return "alpha kinds differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d): %08x and %08x", x, y, a.pixel(x, y), b.pixel(x, y));
        return text;
      }
  return {};
}

} // namespace quorvenda::testing
