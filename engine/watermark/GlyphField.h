// SPDX-License-Identifier: AGPL-3.0-or-later
// GlyphField: one glyph outline as a signed distance field, the form in which
// the band renderer samples every letter of a page.
//
// Invariants:
//  - distances are in the outline's own units, negative inside (nonzero
//    winding), positive outside, measured to the boundary of the filled
//    region only: an edge of one contour that lies inside another contour is
//    no edge of the letter and neither stops the fill nor carries a halo;
//  - values are exact (to the flattening tolerance) within `reach` of the
//    boundary and clamped to +-reach beyond it;
//  - texel (i, j) holds the distance at the outline point
//    (originX + (i + 0.5) * texel, originY + (j + 0.5) * texel);
//  - every point of the outline lies at least `reach` inside the field's edge,
//    so a point outside the field is at least `reach` outside the letter.
#pragma once

#include "watermark/Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvenda::GlyphFields {

struct GlyphField {
  int width = 0, height = 0; ///< texels; both 0 for an outline without area
  double originX = 0, originY = 0;
  double texel = 1; ///< outline units per texel
  float reach = 0;  ///< outline units
  std::vector<float> distance; ///< width * height, rows first
  /// For a bilinear sample between texel rows j and j + 1: texel columns
  /// below first[j] or above last[j] are all at least reach - texel outside
  /// the letter (they can show neither fill nor halo).
  std::vector<int> first, last;

  std::size_t byteCount() const { return distance.size() * sizeof(float) + (first.size() + last.size()) * sizeof(int); }
};

/// The field of a path with the given texel size, exact within reach of its
/// boundary.
GlyphField build(const Path& outline, double texel, double reach);

/// The field of one character of the watermark face at a final size, built
/// once per process and shared: key is the character, the size its outline
/// was taken at, the final size, the texel and the reach. The outline is the
/// one GlyphPaths gives, at its final size with y down.
std::shared_ptr<const GlyphField> cached(const std::string& character, double baseFontPx, double fontPx,
                                         double texel, double reach, const Path& outline);

} // namespace quorvenda::GlyphFields
