// SPDX-License-Identifier: AGPL-3.0-or-later
// Path: a vector outline made of move, line, quadratic and cubic segments,
// and the affine transform that places it.
//
// Coordinates are doubles in whatever space the owner chooses; a path knows
// nothing of y direction. Transforms follow the usual 2-D convention
// (x', y') = (a·x + c·y + tx, b·x + d·y + ty), and composing with then()
// applies the receiver first, so chains read in the order points travel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

typedef struct _cairo cairo_t;

namespace quorvenda {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  /// Positive angles turn +x towards +y (clockwise on a y-down page).
  static AffineTransform rotation(double radians);

  /// This transform followed by next.
  AffineTransform then(const AffineTransform& next) const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

  bool operator==(const AffineTransform&) const = default;
};

class Path {
public:
  enum class Verb : std::uint8_t { move, line, quad, cubic, close };

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void cubicTo(Point control1, Point control2, Point end);
  /// Closes the open contour, if any.
  void close();

  /// Appends every contour of other, mapped through transform.
  void addPath(const Path& other, const AffineTransform& transform = {});
  Path transformed(const AffineTransform& transform) const;

  bool isEmpty() const { return verbs_.empty(); }
  std::span<const Verb> verbs() const { return verbs_; }
  /// One point per move and line, two per quad, three per cubic, none per close.
  std::span<const Point> points() const { return points_; }
  std::size_t contourCount() const;

  /// Appends this path to the context's current path (quadratics become the
  /// equivalent cubics: Cairo has no quadratic segment).
  void appendTo(cairo_t* context) const;

  bool operator==(const Path&) const = default;

private:
  std::vector<Verb> verbs_;
  std::vector<Point> points_;
  bool open_ = false;
};

} // namespace quorvenda
