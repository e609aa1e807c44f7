// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: the roads' check that an invisible mark survives its own encoding.
//
// The mark spreads 64 bits over 4-pixel cells; on a small picture each bit has
// few cells, and JPEG's rounding can then lose the word. Such pictures are
// decoded again after encoding and read, exactly as the verifier will (the
// plain read, then the search).
#pragma once

#include "quorvenda/mark/MarkPayload.h"

#include <cstdint>
#include <span>

namespace quorvenda::MarkReadBack {

/// Pictures of fewer pixels are read back; larger ones carry the mark with
/// ample redundancy, and reading every page would cost more than it finds.
inline constexpr std::int64_t checkedBelowPixels = 1'000'000;

/// Whether a picture of that size is read back.
inline bool needsCheck(int width, int height) { return std::int64_t(width) * height < checkedBelowPixels; }

/// Whether the payload reads from the encoded picture (JPEG or PNG bytes).
bool readsBack(std::span<const std::uint8_t> encoded, const MarkPayload& payload);

} // namespace quorvenda::MarkReadBack
