// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/GlyphField.h"

#include "watermark/GlyphPaths.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <numbers>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quorvenda {
namespace {

using GlyphFields::GlyphField;

Path rectangle(double x0, double y0, double x1, double y1, bool clockwise = true) {
  Path p;
  p.moveTo({x0, y0});
  if (clockwise) {
    p.lineTo({x1, y0});
    p.lineTo({x1, y1});
    p.lineTo({x0, y1});
  } else {
    p.lineTo({x0, y1});
    p.lineTo({x1, y1});
    p.lineTo({x1, y0});
  }
  p.close();
  return p;
}

Path circle(double cx, double cy, double r) {
  // Four cubic quarters.
  const double k = 0.5522847498 * r;
  Path p;
  p.moveTo({cx + r, cy});
  p.cubicTo({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r});
  p.cubicTo({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy});
  p.cubicTo({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r});
  p.cubicTo({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy});
  p.close();
  return p;
}

Path joined(std::initializer_list<Path> parts) {
  Path out;
  for (const Path& p : parts) out.addPath(p);
  return out;
}

/// Cairo's coverage of the path, filled (nonzero) or stroked with round joins.
std::vector<double> cairoCoverage(const Path& path, int size, double strokeWidth) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
  cairo_t* cr = cairo_create(surface);
  path.appendTo(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  if (strokeWidth > 0) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, strokeWidth);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<double> out(std::size_t(size) * std::size_t(size));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out[std::size_t(y) * std::size_t(size) + std::size_t(x)] = data[std::size_t(y) * std::size_t(cairo_image_surface_get_stride(surface)) + std::size_t(x)] / 255.0;
  cairo_surface_destroy(surface);
  return out;
}

/// The field's coverage at pixel centres, as the renderer takes it: fill
/// where d < 0.5, halo where |d| < w / 2 + 0.5, each a one-pixel ramp.
std::vector<double> fieldCoverage(const GlyphField& f, int size, double strokeWidth) {
  std::vector<double> out(std::size_t(size) * std::size_t(size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5 - f.originX) / f.texel - 0.5, v = (y + 0.5 - f.originY) / f.texel - 0.5;
      const double d = GlyphFields::distanceAt(f, u, v);
      const double c = strokeWidth > 0 ? strokeWidth / 2 + 0.5 - std::fabs(d) : 0.5 - d;
      out[std::size_t(y) * std::size_t(size) + std::size_t(x)] = std::clamp(c, 0.0, 1.0);
    }
  return out;
}

TEST(GlyphField, FillAndHaloFollowCairosCoverageOfTheSamePath) {
  struct Case {
    const char* name;
    Path path;
    double texel;
    bool compareHalo; // Cairo strokes the edges of overlaps too: no halo to compare there
  } const cases[] = {
      {"square", rectangle(10.3, 12.6, 50.2, 40.9), 0.9, true},
      {"circle", circle(32, 32, 20.4), 0.9, true},
      {"thin bar", rectangle(8, 20.25, 56, 21.75), 0.45, true},
      {"hole of the other winding", joined({rectangle(8, 8, 56, 56), rectangle(20, 20, 44, 44, false)}), 0.9,
       true},
      {"overlapping contours", joined({rectangle(8, 8, 40, 40), rectangle(24.5, 24.5, 56, 56), circle(24, 40, 12)}),
       0.9, false},
      {"contour inside a contour of the same winding", joined({rectangle(8, 8, 56, 56), rectangle(20, 20, 44, 44)}),
       0.9, false},
      {"a glyph", GlyphPaths::characterOutline("&", GlyphPaths::Font{48}).path.transformed({1, 0, 0, -1, 8, 50}),
       0.9, true},
  };
  const int size = 64;
  const double strokeWidth = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GlyphField field = GlyphFields::build(c.path, c.texel, strokeWidth / 2 + 1 + c.texel);
    ASSERT_GE(field.width, 2);
    for (double w : {0.0, strokeWidth}) {
      if (w > 0 && !c.compareHalo) continue;
      const std::vector<double> ours = fieldCoverage(field, size, w), cairo = cairoCoverage(c.path, size, w);
      double sum = 0, largest = 0;
      int covered = 0;
      for (std::size_t k = 0; k < ours.size(); ++k) {
        sum += std::fabs(ours[k] - cairo[k]);
        largest = std::max(largest, std::fabs(ours[k] - cairo[k]));
        covered += cairo[k] > 0.5;
      }
      EXPECT_GT(covered, 50) << (w > 0 ? "halo" : "fill");
      EXPECT_LT(sum / covered, 0.02) << (w > 0 ? "halo" : "fill");
      EXPECT_LT(largest, 0.3) << (w > 0 ? "halo" : "fill");
    }
  }
}

TEST(GlyphField, DistancesAreSignedClampedAndLeaveNoInkNearTheFieldsEdge) {
  const double reach = 5;
  const GlyphField field = GlyphFields::build(rectangle(0, 0, 30, 20), 1, reach);
  ASSERT_GT(field.width, 30 + 2 * int(reach));
  const auto at = [&](double x, double y) {
    return GlyphFields::distanceAt(field, (x - field.originX) / field.texel - 0.5, (y - field.originY) / field.texel - 0.5);
  };
  EXPECT_NEAR(at(15, 10), -reach, 1e-6); // deep inside: clamped
  EXPECT_NEAR(at(15, 2), -2, 0.01);       // two inside the top edge
  EXPECT_NEAR(at(33, 10), 3, 0.01);       // three right of the right edge
  EXPECT_NEAR(at(-20, -20), reach, 1e-6); // beyond the field: its edge value
  for (int i = 0; i < field.width; ++i) {
    EXPECT_GE(field.distance[std::size_t(i)], reach - 1e-6);
    EXPECT_GE(field.distance[std::size_t(field.height - 1) * std::size_t(field.width) + std::size_t(i)], reach - 1e-6);
  }
  // Rows far from the rectangle's edges show nothing, and say so.
  for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(field.height); ++j)
    for (int i = 0; i < field.width - 1; ++i) {
      if (i >= field.first[j] && i <= field.last[j]) continue;
      for (int dj : {0, 1})
        for (int di : {0, 1})
          ASSERT_GE(field.distance[(j + std::size_t(dj)) * std::size_t(field.width) + std::size_t(i + di)], reach - field.texel - 1e-6) << i << "," << j;
    }

  EXPECT_EQ(GlyphFields::build(Path{}, 1, reach).width, 0);
  Path line;
  line.moveTo({0, 0});
  line.lineTo({10, 0});
  EXPECT_EQ(GlyphFields::build(line, 1, reach).width, 0); // no area
}

Path polygon(std::initializer_list<Point> points) {
  Path p;
  for (const Point& q : points) p.isEmpty() ? p.moveTo(q) : p.lineTo(q);
  p.close();
  return p;
}

// Every texel holds its distance to the nearest edge, measured the one way
// the field measures it (the segment's nearest point, then the squares), so
// that a texel the build skipped as too far shows as a wrong value. The
// corners are eighths, which every step of the arithmetic keeps exact, and
// the polygons are simple, so every edge bounds the fill.
TEST(GlyphField, EveryTexelHoldsItsDistanceToTheNearestEdge) {
  struct Case {
    const char* name;
    Path outline;
    double texel, reach;
  };
  const Case cases[] = {
      {"rectangle", rectangle(0, 0, 30, 20), 1, 4},
      {"long slanting sliver", polygon({{0, 0}, {60, 37.5}, {60.5, 39}, {0.5, 1.5}}), 0.5, 9.125},
      {"sliver the other way", polygon({{0, 40}, {0.75, 41}, {50.75, 1.25}, {50, 0.125}}), 1, 6},
      {"narrow triangle", polygon({{0, 0}, {70, 10}, {0, 20}}), 0.375, 3.5},
      {"zigzag of short edges",
       polygon({{0, 0}, {3, 1.5}, {6, 0}, {9, 1.5}, {12, 0}, {15, 1.5}, {18, 0}, {18, 12}, {13.5, 10.5}, {9, 12},
                {4.5, 10.5}, {0, 12}}),
       0.25, 2.875},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<Point, Point>> edges;
    std::span<const Point> points = c.outline.points();
    for (std::size_t k = 0; k < points.size(); ++k) edges.push_back({points[k], points[(k + 1) % points.size()]});
    for (bool wide : {true, false}) {
      SCOPED_TRACE(wide ? "wide" : "one texel at a time");
      const GlyphField field = GlyphFields::build(c.outline, c.texel, c.reach, wide);
      ASSERT_GT(field.width, 0);
      int wrong = 0;
      for (int j = 0; j < field.height; ++j)
        for (int i = 0; i < field.width; ++i) {
          const double px = field.originX + (i + 0.5) * field.texel, py = field.originY + (j + 0.5) * field.texel;
          double nearest = c.reach * c.reach;
          for (const auto& [a, b] : edges) {
            const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
            const double t = std::clamp(((px - a.x) * ex + (py - a.y) * ey) / length2, 0.0, 1.0);
            const double dx = px - (a.x + ex * t), dy = py - (a.y + ey * t);
            nearest = std::min(nearest, dx * dx + dy * dy);
          }
          const float expected = static_cast<float>(std::sqrt(nearest));
          const float got = field.distance[std::size_t(j) * std::size_t(field.width) + std::size_t(i)];
          if (std::fabs(got) != expected && ++wrong <= 3)
            ADD_FAILURE() << "texel " << i << ", " << j << ": " << got << " against " << expected;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The pages of a document start on several threads at once and ask for the
// same letters: one field is made and every caller gets it.
TEST(GlyphField, CallersAtOnceShareTheOneFieldMade) {
  // The outline is asked for only by the caller that builds the field.
  std::atomic<int> outlines{0};
  const auto outline = [&] {
    ++outlines;
    return joined({circle(60, 60, 50), rectangle(20, 20, 100, 40)});
  };
  constexpr int callers = 8;
  std::latch ready(callers);
  std::vector<std::shared_ptr<const GlyphField>> got(callers);
  std::vector<std::thread> threads;
  for (int k = 0; k < callers; ++k)
    threads.emplace_back([&, k] {
      ready.arrive_and_wait();
      // A size no other test asks for, so that the field is made here.
      got[std::size_t(k)] = GlyphFields::cached("o", 100, 123.25, 0.25, 4, outline);
    });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(got[0], nullptr);
  EXPECT_GT(got[0]->width, 0);
  for (const auto& field : got) EXPECT_EQ(field.get(), got[0].get());
  // Asked again later, the cache still has it.
  EXPECT_EQ(GlyphFields::cached("o", 100, 123.25, 0.25, 4, outline).get(), got[0].get());
  EXPECT_EQ(outlines.load(), 1);
}

} // namespace
} // namespace quorvenda
