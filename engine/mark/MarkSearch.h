// SPDX-License-Identifier: AGPL-3.0-or-later
// MarkSearch: the synchronising reader. It finds the invisible mark in an
// image whose cell grid no longer starts at (0, 0) at the issued size: a
// rescaled copy, a crop, a viewer's render of an output PDF, a messenger's
// resized re-compression. Internal to the library; the verifier calls it
// only when the plain read found nothing, so marks that read plainly never
// pay for it.
//
// The road: the cell edges of the +-3 pattern make the summed absolute
// differences between neighbouring columns (and rows) periodic with the cell
// period, whatever the content; the strongest spectral peaks of those two
// profiles give the scale and their phases the grid origin. For each few
// best grid hypotheses the image is area-resampled onto the hypothesised
// issued cells, and the keyed code is correlated with the cell residuals
// for every cut of whole cells (left, top) and original column count the
// crop allows. A hypothesis is decoded only when its keyed score (the sum
// over the 64 bits of each bit's squared z-value) clears a threshold far
// above what unmarked images give; the CRC then decides.
//
// When nothing is found upright, a turn of up to 2 degrees either way (about
// the centre) is estimated from how sharply the cell edges line up along
// each direction, and the image, turned back, is searched once more.
//
// The work is a fixed set of hypotheses, so the result depends on the
// pixels only (never on time or thread count), and it is bounded.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/mark/MarkPayload.h"

#include <cstdint>
#include <optional>
#include <stop_token>

namespace quorvenda::MarkSearch {

/// Keyed score above which a hypothesis is decoded. A hypothesis without the
/// mark scores about 64 (the number of bits, each a squared z-value); the
/// best of all the hypotheses tried on an unmarked image stays below half of
/// this (at most 132 over 500 varied unmarked images), while a rescaled,
/// cropped or re-compressed mark scores in the thousands and JPEG at quality
/// 10 a little above it.
inline constexpr double decodeThreshold = 300.0;

struct Outcome {
  std::optional<MarkPayload> payload;
  double bestScore = 0.0; ///< highest keyed score of any hypothesis scored in full
  int grids = 0;          ///< grid hypotheses (scale and origin) tried
  int decoded = 0;        ///< hypotheses that cleared the threshold and were decoded
  double scale = 0.0;     ///< horizontal scale of the best hypothesis (attacked / issued)
  double rotation = 0.0;  ///< degrees the image was turned back by before the second pass, if any
};

/// Searches the image for the mark; for crops of more than a few pixels a
/// side only when wideCrops holds. Throws Cancelled when the token asks to
/// stop (checked between hypotheses); never fails otherwise.
Outcome search(const Bitmap& image, std::int64_t today, std::stop_token stopToken = {},
               std::uint32_t markKey = InvisibleMark::key, bool wideCrops = true);

} // namespace quorvenda::MarkSearch
