// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: pictures whose colours are given in a colour space of their own
// (a phone's Display P3, a scanner's Adobe RGB) are brought into sRGB, the
// page images' space, as a viewer shows them; otherwise their values would be
// read as sRGB and come out duller or shifted.
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorvenda::ColourProfile {

/// The ICC profile a JPEG carries in its APP2 "ICC_PROFILE" segments, whole
/// and in order; empty when there is none or its parts do not add up.
std::vector<std::uint8_t> ofJpeg(std::span<const std::uint8_t> data);

/// The ICC profile of a PNG's iCCP chunk, inflated; empty when there is none,
/// when an sRGB chunk says the colours are sRGB, or when it cannot be read.
std::vector<std::uint8_t> ofPng(std::span<const std::uint8_t> data);

/// The pixels in sRGB, from the RGB colour space the profile describes. The
/// image is returned as it is without a profile, for a profile that cannot be
/// read, that is sRGB's own, or that is not an RGB one (grey and CMYK
/// pictures are converted by their decoders).
Bitmap toSrgb(Bitmap image, std::span<const std::uint8_t> profile);

} // namespace quorvenda::ColourProfile
