// SPDX-License-Identifier: AGPL-3.0-or-later
// ImageCodecs: the engine's internal layer over libjpeg-turbo, libpng, libheif
// and libexif, used by ImagePipeline and PDFPipeline. Not part of the public
// surface.
//
// Every decoder works on the caller's bytes in place and reports any damage
// as EngineFailure(unreadable); every encoder reports failure as
// EngineFailure(outputFailed). Decoded bitmaps follow the Bitmap layout
// (premultiplied native-endian ARGB, opaque images with 0xFF alpha).
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quorvenda::ImageCodecs {

enum class Format { jpeg, png, heif };

/// The container recognised by its first bytes; nothing for anything else.
std::optional<Format> sniff(std::span<const std::uint8_t> data);

struct Header {
  Format format = Format::jpeg;
  int width = 0;       ///< stored pixels, before orientation
  int height = 0;
  int orientation = 1; ///< EXIF orientation 1...8; HEIF is decoded upright, so always 1
  bool operator==(const Header&) const = default;
};

/// Largest declared pixel count each decoder is given, by format.
struct PixelLimits {
  std::int64_t jpeg = 0, png = 0, heif = 0;
  std::int64_t of(Format format) const;
  bool operator==(const PixelLimits&) const = default;
};

/// HEIF is decoded whole by libheif (its planes and an RGB copy) before any
/// reduction; this keeps that within a few hundred megabytes.
inline constexpr std::int64_t maxHeifPixels = 64'000'000;

/// Memory a JPEG decoder may spend on the coefficients of a multi-scan
/// (progressive or non-interleaved) picture, which it must hold whole at full
/// size whatever the DCT scale.
inline constexpr std::int64_t maxJpegCoefficientBytes = std::int64_t(512) << 20;

/// A JPEG's declared size, and for a multi-scan one the bytes its decoder
/// holds for the coefficients (0 for a single scan); zeros where the markers
/// do not tell (the decoder then reports the damage).
struct JpegLayout {
  int width = 0, height = 0;
  std::int64_t coefficientBytes = 0;
};
JpegLayout readJpegLayout(std::span<const std::uint8_t> data);

/// Format, stored size and orientation, read without decoding pixels.
/// Refuses sizes below 1 (unreadable); declared pixel counts above the
/// format's limit, and multi-scan JPEGs whose coefficients pass
/// maxJpegCoefficientBytes, fail with EngineFailure(tooLarge) carrying the
/// declared size and the pixel limit.
Header readHeader(std::span<const std::uint8_t> data, const PixelLimits& limits);

/// The stored (unoriented) pixels, at least minWidth x minHeight where the
/// codec can decode smaller (JPEG DCT scaling, integer box reduction, HEIF
/// reduced straight from the decoder's plane), else at full size.
Bitmap decodeStored(std::span<const std::uint8_t> data, const Header& header, int minWidth, int minHeight);

/// Applies an EXIF orientation and scales to exactly width x height (upright),
/// filtering with a box kernel when shrinking. Returns the input itself when
/// there is nothing to do.
Bitmap orientAndResize(const Bitmap& stored, int orientation, int width, int height);

/// Baseline JPEG, 4:2:0, quality 1...100; a transparent image is laid on white.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality);

/// Called with rows [first, end) just before the encoder reads them: bands in
/// order, every row once.
using RowsReady = std::function<void(int first, int end)>;
/// The same, for an image whose rows are finished a band at a time in its own
/// buffer (the invisible mark): each band is encoded right after beforeRows has
/// finished it, while it is still in the cache, so the page is walked once.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality, const RowsReady& beforeRows);
/// PNG: RGB for opaque bitmaps, straight-alpha RGBA otherwise.
std::vector<std::uint8_t> encodePng(const Bitmap& image);

/// Pixel size of a JPEG stream's frame, or nothing when it cannot be parsed.
std::optional<std::pair<int, int>> jpegDimensions(std::span<const std::uint8_t> jpeg);

} // namespace quorvenda::ImageCodecs
