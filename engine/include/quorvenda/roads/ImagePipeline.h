// SPDX-License-Identifier: AGPL-3.0-or-later
// ImagePipeline: image documents (JPEG, PNG, HEIC) through the engine.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/mark/MarkPayload.h"
#include "quorvenda/roads/WatermarkOutcome.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::ImagePipeline {

inline constexpr int maxSide = 4000;
inline constexpr double jpegQuality = 0.92;
/// Larger declared images are refused before decoding, with
/// EngineFailure(tooLarge) carrying the size. JPEG decodes straight at a
/// reduced DCT scale, so it may be much larger than PNG, which is decoded
/// whole; HEIF is decoded whole by libheif (planes and an RGB copy) before it
/// is reduced, so its limit keeps that within a few hundred megabytes.
inline constexpr std::int64_t maxJpegPixels = 250'000'000;
inline constexpr std::int64_t maxPngPixels = 100'000'000;
inline constexpr std::int64_t maxHeifPixels = 64'000'000;
/// The largest of the three.
inline constexpr std::int64_t maxPixels = maxJpegPixels;

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

/// Pixel size as displayed (orientation 5-8 swaps the sides). Throws
/// EngineFailure(unreadable), or EngineFailure(tooLarge) past the limits above.
Size orientedSize(std::span<const std::uint8_t> data);

/// Decoded upright, longest side at most maxSide. Throws EngineFailure(unreadable).
Bitmap decode(std::span<const std::uint8_t> data, int maxSide);

/// Encodes as JPEG (quality 0...1) or PNG (quality ignored, alpha kept).
/// Throws EngineFailure(outputFailed).
std::vector<std::uint8_t> encode(const Bitmap& image, OutputType type, double quality);

/// The invisible mark, then encode: the bytes of
/// encode(InvisibleMark::embed(std::move(image), payload), type, quality),
/// marking the image's own buffer (copied first only when shared), which is
/// opaque afterwards. A JPEG is marked a band of rows at a time, each band
/// just before the encoder reads it, so the pixels are walked once.
/// Throws EngineFailure(unreadable) for an empty image, else as encode.
std::vector<std::uint8_t> encodeMarked(Bitmap& image, const MarkPayload& payload, OutputType type,
                                       double quality);

/// Decode, watermark, mark when asked, encode as the kind's output type.
/// Checks stopToken once after decoding (throws Cancelled).
std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, DocumentKind kind,
                                    std::string_view fileName, const WatermarkOptions& options,
                                    std::stop_token stopToken = {});
/// The same, saying whether a small image's mark reads back from the output.
WatermarkOutcome watermarkWithOutcome(std::span<const std::uint8_t> data, DocumentKind kind,
                                      std::string_view fileName, const WatermarkOptions& options,
                                      std::stop_token stopToken = {});

} // namespace quorvenda::ImagePipeline
