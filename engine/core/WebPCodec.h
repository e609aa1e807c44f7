// SPDX-License-Identifier: AGPL-3.0-or-later
// WebP decoding for verification only: messengers and screenshot tools write
// WebP, so a marked output may come back in it, but the roads never take it
// as input (ImageCodecs::sniff does not know it, so they keep refusing it).
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cstdint>
#include <span>

namespace quorvenda::ImageCodecs {

/// A RIFF container of type WEBP.
bool isWebP(std::span<const std::uint8_t> data);

/// The first frame at full size, in the Bitmap layout (premultiplied when the
/// file has alpha). Throws EngineFailure(unreadable) when damaged or when the
/// declared size is below 1, EngineFailure(tooLarge) with the size and the
/// limit when it is above maxPixels.
Bitmap decodeWebP(std::span<const std::uint8_t> data, std::int64_t maxPixels);

} // namespace quorvenda::ImageCodecs
