// SPDX-License-Identifier: AGPL-3.0-or-later
// ImagePipeline: image documents (JPEG, PNG, HEIC) through the engine.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quorvenda::ImagePipeline {

inline constexpr int maxSide = 4000;
inline constexpr double jpegQuality = 0.92;
/// Larger declared images are refused before decoding.
inline constexpr std::int64_t maxPixels = 100'000'000;

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

/// Pixel size as displayed (orientation 5-8 swaps the sides). Throws EngineFailure(unreadable).
Size orientedSize(std::span<const std::uint8_t> data);

/// Decoded upright, longest side at most maxSide. Throws EngineFailure(unreadable).
Bitmap decode(std::span<const std::uint8_t> data, int maxSide);

/// Encodes as JPEG (quality 0...1) or PNG (quality ignored, alpha kept).
/// Throws EngineFailure(outputFailed).
std::vector<std::uint8_t> encode(const Bitmap& image, OutputType type, double quality);

/// Decode, watermark, mark when asked, encode as the kind's output type.
/// Checks stopToken once after decoding (throws Cancelled).
std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, DocumentKind kind,
                                    std::string_view fileName, const WatermarkOptions& options,
                                    std::stop_token stopToken = {});

} // namespace quorvenda::ImagePipeline
