// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/Path.h"

#include <cairo.h>

#include <cmath>

namespace quorvenda {

// Stores an outline as two lists, verbs and the points they use, and replays it into a Cairo
// context. The builders append to both lists; appendTo walks the verbs with one index into the
// points, so it must take exactly as many points per verb as the builder pushed. Transforms map
// only the points, which is why a mapped copy keeps the verbs unchanged.
AffineTransform AffineTransform::rotation(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::then(const AffineTransform& n) const {
  // The receiver's translation also passes through n's linear part: translation(1, 0) then
  // scale(2, 2) gives tx = 2, while the reverse order gives tx = 1.
  return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
          c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

void Path::moveTo(Point p) {
  verbs_.push_back(Verb::move);
  points_.push_back(p);
  open_ = true;
}

void Path::lineTo(Point p) {
  verbs_.push_back(Verb::line);
  points_.push_back(p);
  open_ = true;
}

void Path::quadTo(Point control, Point end) {
  verbs_.push_back(Verb::quad);
  points_.push_back(control);
  points_.push_back(end);
  open_ = true;
}

void Path::cubicTo(Point control1, Point control2, Point end) {
  verbs_.push_back(Verb::cubic);
  points_.push_back(control1);
  points_.push_back(control2);
  points_.push_back(end);
  open_ = true;
}

void Path::close() {
  // A repeated close, or one on an empty path, adds no verb.
  if (!open_) return;
  verbs_.push_back(Verb::close);
  open_ = false;
}

void Path::addPath(const Path& other, const AffineTransform& transform) {
  verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
  points_.reserve(points_.size() + other.points_.size());
  for (const Point& p : other.points_) points_.push_back(transform.apply(p));
  open_ = other.open_;
}

Path Path::transformed(const AffineTransform& transform) const {
  Path out;
  out.addPath(*this, transform);
  return out;
}

std::size_t Path::contourCount() const {
  std::size_t n = 0;
  for (Verb v : verbs_) n += v == Verb::move;
  return n;
}

void Path::appendTo(cairo_t* context) const {
  std::size_t k = 0;
  Point current, start;
  for (Verb v : verbs_) {
    switch (v) {
    case Verb::move:
      current = start = points_[k++];
      cairo_move_to(context, current.x, current.y);
      break;
    case Verb::line:
      current = points_[k++];
      cairo_line_to(context, current.x, current.y);
      break;
    case Verb::quad: {
      const Point q = points_[k], e = points_[k + 1];
      k += 2;
      // The cubic with control points 2/3 of the way to the quadratic's control point.
      const Point c1{current.x + (q.x - current.x) * (2.0 / 3.0),
                     current.y + (q.y - current.y) * (2.0 / 3.0)};
      // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are (2, 2) and (4,
      // 2).
      const Point c2{e.x + (q.x - e.x) * (2.0 / 3.0), e.y + (q.y - e.y) * (2.0 / 3.0)};
      cairo_curve_to(context, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
      current = e;
      break;
    }
    case Verb::cubic: {
      const Point c1 = points_[k], c2 = points_[k + 1], e = points_[k + 2];
      k += 3;
      cairo_curve_to(context, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
      current = e;
      break;
    }
    case Verb::close:
      cairo_close_path(context);
      // Cairo's current point returns to the contour's start here, and a following quad derives
      // its first control point from current, so the two must agree.
      current = start;
      break;
    }
  }
}

} // namespace quorvenda
