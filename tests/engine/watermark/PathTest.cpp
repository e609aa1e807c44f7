// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/Path.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace quorvenda {
namespace {

// Checks the geometry that glyph outlines pass through on their way to cairo: combining
// transforms, copying one path into another through a transform, closing contours and handing
// segments to a cairo context.
TEST(AffineTransform, ThenAppliesTheReceiverFirst) {
  // The origin moves to (1, 2) and is then scaled to (10, 200). In the reverse order scaling
  // leaves it in place and only the move counts.
  const AffineTransform moveThenScale =
      AffineTransform::translation(1, 2).then(AffineTransform::scale(10, 100));
  EXPECT_EQ(moveThenScale.apply({0, 0}), (Point{10, 200}));
  const AffineTransform scaleThenMove =
      AffineTransform::scale(10, 100).then(AffineTransform::translation(1, 2));
  EXPECT_EQ(scaleThenMove.apply({0, 0}), (Point{1, 2}));
  EXPECT_EQ(scaleThenMove.apply({1, 1}), (Point{11, 102}));
}

TEST(AffineTransform, PositiveRotationTurnsXTowardsY) {
  const Point p = AffineTransform::rotation(std::numbers::pi / 2).apply({1, 0});
  // The cosine of a rounded pi / 2 is not exactly zero, hence the tolerance.
  EXPECT_NEAR(p.x, 0, 1e-15);
  EXPECT_NEAR(p.y, 1, 1e-15);
}

TEST(Path, AddPathMapsEveryPointAndKeepsTheVerbs) {
  Path glyph;
  glyph.moveTo({0, 0});
  glyph.lineTo({1, 0});
  glyph.quadTo({1, 1}, {0, 1});
  glyph.close();
  glyph.moveTo({5, 5});
  glyph.cubicTo({6, 5}, {6, 6}, {5, 6});
  glyph.close();

  Path placed;
  placed.addPath(glyph, AffineTransform::translation(10, 20));
  ASSERT_EQ(placed.verbs().size(), glyph.verbs().size());
  EXPECT_EQ(placed.contourCount(), 2u);
  // Move and line store one point, quad two, cubic three and close none: 1 + 1 + 2 + 1 + 3 = 8.
  ASSERT_EQ(placed.points().size(), 8u);
  for (std::size_t k = 0; k < placed.points().size(); ++k)
    EXPECT_EQ(placed.points()[k], (Point{glyph.points()[k].x + 10, glyph.points()[k].y + 20}));
}

TEST(Path, CloseWithoutAnOpenContourAddsNothing) {
  Path p;
  p.close();
  EXPECT_TRUE(p.isEmpty());
  p.moveTo({0, 0});
  p.lineTo({1, 1});
  p.close();
  p.close();
  // Move, line and one close; the second close finds no open contour.
  EXPECT_EQ(p.verbs().size(), 3u);
}

// Cairo has no quadratic segment: the cubic handed to it must trace the same curve.
TEST(Path, QuadraticReachesCairoAsTheEquivalentCubic) {
  Path p;
  p.moveTo({0, 0});
  p.quadTo({3, 6}, {6, 0});

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  p.appendTo(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  ASSERT_EQ(path->status, CAIRO_STATUS_SUCCESS);
  std::vector<double> curve;
  // The header length counts the header itself plus its points, so a curve's three points follow
  // at i + 1 to i + 3.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    if (path->data[i].header.type == CAIRO_PATH_CURVE_TO)
      for (int k = 1; k <= 3; ++k)
        curve.insert(curve.end(), {path->data[i + k].point.x, path->data[i + k].point.y});
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  // Each control point lies two thirds of the way from its end point to (3, 6): (2, 4) from the
  // start and (4, 4) from the end.
  const std::vector<double> expected = {2, 4, 4, 4, 6, 0};
  ASSERT_EQ(curve.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(curve[k], expected[k], 1e-12) << k;
}

} // namespace
} // namespace quorvenda
