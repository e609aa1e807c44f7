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
#include <functional>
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
  /// the letter (they can show neither fill nor halo). Followed by eight
  /// rows without any near texel.
  std::vector<int> first, last;

  std::size_t byteCount() const { return distance.size() * sizeof(float) + (first.size() + last.size()) * sizeof(int); }
};

/// The distance between the texels (iu, iv) and (iu + 1, iv + 1), at fractions
/// fu and fv of the way: bilinear, in the field's order of operations.
inline float bilinear(const GlyphField& f, int iu, int iv, float fu, float fv) {
  const float* p = f.distance.data() + static_cast<std::size_t>(iv) * static_cast<std::size_t>(f.width) + iu;
  const float top = p[0] + (p[1] - p[0]) * fu;
  const float bottom = p[f.width] + (p[f.width + 1] - p[f.width]) * fu;
  return top + (bottom - top) * fv;
}

/// The distance at texel coordinates (u, v), texel centres being whole
/// numbers; the field's edge value beyond it. Needs a field of 2 x 2 texels or more.
inline float distanceAt(const GlyphField& f, double u, double v) {
  u = u < 0 ? 0 : u > f.width - 1 ? f.width - 1 : u;
  v = v < 0 ? 0 : v > f.height - 1 ? f.height - 1 : v;
  const int iu = static_cast<int>(u) < f.width - 2 ? static_cast<int>(u) : f.width - 2;
  const int iv = static_cast<int>(v) < f.height - 2 ? static_cast<int>(v) : f.height - 2;
  return bilinear(f, iu, iv, static_cast<float>(u - iu), static_cast<float>(v - iv));
}

/// The field of a path with the given texel size, exact within reach of its
/// boundary. allowWide false keeps to the one-texel loops, which give the
/// same bits.
GlyphField build(const Path& outline, double texel, double reach, bool allowWide = true);

/// The field of one character of the watermark face at a final size, built
/// once per process and shared: key is the character, the size its outline
/// was taken at, the final size, the texel and the reach. outline gives the
/// one GlyphPaths gives, at its final size with y down; it is asked for only
/// when the field is to be built.
std::shared_ptr<const GlyphField> cached(const std::string& character, double baseFontPx, double fontPx,
                                         double texel, double reach, const std::function<Path()>& outline);

} // namespace quorvenda::GlyphFields
