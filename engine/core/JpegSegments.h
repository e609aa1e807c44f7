// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: the marker segments of a JPEG's header, for the readers that
// need a few of them before libjpeg (the frame's size, a colour profile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvenda::JpegSegments {

/// Calls visit(marker, body) for each segment that has a length, from the one
/// after SOI on, until visit returns false, the first scan's header has been
/// visited, the picture ends, or the bytes stop following the format (what
/// cannot be followed is left to the decoder to report).
template <class Visit> void forEach(std::span<const std::uint8_t> data, Visit&& visit) {
  std::size_t at = 2; // past SOI
  while (at + 4 <= data.size() && data[at] == 0xFF) {
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) { // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9) return; // EOI
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (length < 2 || at + 2 + length > data.size()) return;
    if (!visit(marker, data.subspan(at + 4, length - 2)) || marker == 0xDA) return;
    at += 2 + length;
  }
}

} // namespace quorvenda::JpegSegments
