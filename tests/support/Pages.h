// SPDX-License-Identifier: AGPL-3.0-or-later
// Page bitmaps for tests: uniform pages, pages whose pixels tell where they
// are, and a comparison that names the first differing pixel.
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cstdint>
#include <string>

namespace quorvenda::testing {

/// Every pixel set to argb (0xAARRGGBB, premultiplied for premultiplied pages).
Bitmap uniformPage(int width, int height, std::uint32_t argb, AlphaKind alpha = AlphaKind::opaque);

/// Opaque page with red = x, green = y (both modulo 256) and blue = 128, so a
/// pixel's colour tells where it came from.
Bitmap coordinatePage(int width, int height);

/// Opaque page of dark text-like bars on white with a colour gradient block.
Bitmap documentPage(int width, int height);

/// Empty when equal, else a description of the first difference.
std::string firstDifference(const Bitmap& a, const Bitmap& b);

} // namespace quorvenda::testing
