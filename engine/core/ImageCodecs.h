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

/// Format, stored size and orientation, read without decoding pixels.
/// Refuses sizes below 1 and declared pixel counts above maxPixels.
Header readHeader(std::span<const std::uint8_t> data, std::int64_t maxPixels);

/// The stored (unoriented) pixels, at least minWidth x minHeight where the
/// codec can decode smaller (JPEG DCT scaling, integer box reduction), else
/// at full size.
Bitmap decodeStored(std::span<const std::uint8_t> data, const Header& header, int minWidth, int minHeight);

/// Applies an EXIF orientation and scales to exactly width x height (upright),
/// filtering with a box kernel when shrinking. Returns the input itself when
/// there is nothing to do.
Bitmap orientAndResize(const Bitmap& stored, int orientation, int width, int height);

/// Baseline JPEG, 4:2:0, quality 1...100; a transparent image is laid on white.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality);
/// PNG: RGB for opaque bitmaps, straight-alpha RGBA otherwise.
std::vector<std::uint8_t> encodePng(const Bitmap& image);

/// Pixel size of a JPEG stream's frame, or nothing when it cannot be parsed.
std::optional<std::pair<int, int>> jpegDimensions(std::span<const std::uint8_t> jpeg);

} // namespace quorvenda::ImageCodecs
