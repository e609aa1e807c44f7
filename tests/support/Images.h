// SPDX-License-Identifier: AGPL-3.0-or-later
// Images: fixture bitmaps for engine tests and benchmarks, drawn with Cairo,
// and JPEG round trips through libturbojpeg. Everything is deterministic for a
// given seed, so a failing case can be reproduced and looked at (writePNG).
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorvenda::testing {

/// A bitmap of one colour; premultiplied bitmaps take the colour as given
/// (already multiplied by alpha).
Bitmap uniformBitmap(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha = 0xFF, AlphaKind kind = AlphaKind::opaque);
inline Bitmap greyBitmap(int width, int height, std::uint8_t level) {
  return uniformBitmap(width, height, level, level, level);
}

/// Independent uniformly random levels in every channel of every pixel.
Bitmap noiseBitmap(int width, int height, std::uint32_t seed);

/// A synthetic photograph: a sky-to-ground gradient, soft coloured blobs,
/// fine foliage on the ground, a few hard-edged shapes and sensor noise.
Bitmap photoBitmap(int width, int height, std::uint32_t seed);

/// A printed page at the bitmap's resolution: white paper with a heading,
/// paragraphs of small text, a ruled table, a grey box, a gradient band and a
/// photograph. 1240 x 1754 is A4 at 150 dpi.
Bitmap documentPage(int width, int height, std::uint32_t seed);

/// Draws on the bitmap in place with Cairo (ARGB32 for premultiplied bitmaps,
/// RGB24 for opaque ones, whose alpha bytes are restored to 0xFF afterwards).
void paint(Bitmap& bitmap, const std::function<void(cairo_t*)>& draw);
/// An opaque bitmap resampled to width x height with Cairo's GOOD filter, the
/// edges padded: what a viewer or a messenger does to a picture.
Bitmap resized(const Bitmap& image, int width, int height);
/// An opaque bitmap turned by degrees about its centre on a canvas of the
/// same size, the corners white: what an image editor's "rotate" does.
Bitmap rotated(const Bitmap& image, double degrees);

/// The bitmap laid on opaque white with Cairo's OVER operator.
Bitmap overWhite(const Bitmap& bitmap);

enum class ChromaSubsampling { none, half }; ///< 4:4:4 and 4:2:0

/// Baseline JPEG of an opaque bitmap (premultiplied ones are laid on white);
/// throws std::runtime_error when libturbojpeg fails.
std::vector<std::uint8_t> encodeJPEG(const Bitmap& bitmap, int quality,
                                     ChromaSubsampling subsampling = ChromaSubsampling::half);
/// An opaque bitmap of a JPEG; throws std::runtime_error when it cannot be decoded.
Bitmap decodeJPEG(std::span<const std::uint8_t> jpeg);
/// decodeJPEG(encodeJPEG(bitmap, quality, subsampling)).
Bitmap jpegRoundTrip(const Bitmap& bitmap, int quality,
                     ChromaSubsampling subsampling = ChromaSubsampling::half);

/// Writes the bitmap as a PNG, for looking at a fixture while debugging.
void writePNG(const Bitmap& bitmap, const std::string& path);

} // namespace quorvenda::testing
