// SPDX-License-Identifier: AGPL-3.0-or-later
#include "roads/MarkReadBack.h"

#include "core/ImageCodecs.h"
#include "quorvenda/core/EngineError.h"
#include "mark/MarkSearch.h"
#include "quorvenda/mark/InvisibleMark.h"

namespace quorvenda::MarkReadBack {

bool readsBack(std::span<const std::uint8_t> encoded, const MarkPayload& payload) {
  try {
    // Only the roads' own small outputs come here.
    constexpr ImageCodecs::PixelLimits limits{checkedBelowPixels, checkedBelowPixels, checkedBelowPixels};
    const ImageCodecs::Header header = ImageCodecs::readHeader(encoded, limits);
    const Bitmap stored = ImageCodecs::decodeStored(encoded, header, header.width, header.height);
    // The payload's own day as "today", so that the date check cannot refuse it.
    // Read as the verifier reads: plainly, then by searching the grid.
    if (InvisibleMark::read(stored, payload.day) == payload) return true;
    return MarkSearch::search(stored, payload.day).payload == payload;
  } catch (const EngineFailure&) {
    return false;
  }
}

} // namespace quorvenda::MarkReadBack
