// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/GlyphField.h"

#include "core/Cpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <span>
#include <unordered_map>

namespace quorvenda::GlyphFields {

namespace {

struct Segment {
  Point a, b;
};

// Curves become lines no farther than this (in texels) from the true curve,
// well below what a coverage level can show.
constexpr double flatness = 0.02;

class Flattener {
public:
  explicit Flattener(double tolerance) : tolerance_(tolerance) {}

  std::vector<Segment> run(const Path& path) {
    std::size_t k = 0;
    const std::span<const Point> points = path.points();
    for (Path::Verb verb : path.verbs()) {
      switch (verb) {
      case Path::Verb::move:
        closeContour();
        start_ = current_ = points[k++];
        open_ = true;
        break;
      case Path::Verb::line: lineTo(points[k++]); break;
      case Path::Verb::quad: {
        const Point p0 = current_, p1 = points[k], p2 = points[k + 1];
        k += 2;
        const double dd = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        const int n = pieces(dd / 4);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, s = 1 - t;
          lineTo({s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
        }
        break;
      }
      case Path::Verb::cubic: {
        const Point p0 = current_, p1 = points[k], p2 = points[k + 1], p3 = points[k + 2];
        k += 3;
        const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                   std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const int n = pieces(dd * 0.75);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, s = 1 - t;
          const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
          lineTo({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        break;
      }
      case Path::Verb::close: closeContour(); break;
      }
    }
    closeContour();
    return std::move(segments_);
  }

private:
  // Pieces for a curve whose second difference is dd: the error of n chords is about dd / n^2.
  int pieces(double dd) const {
    const double n = std::ceil(std::sqrt(dd / tolerance_));
    return static_cast<int>(std::clamp(n, 1.0, 256.0));
  }
  void lineTo(Point p) {
    if (p != current_) segments_.push_back({current_, p});
    current_ = p;
  }
  // Filling closes every contour, whether or not the outline says so.
  void closeContour() {
    if (open_ && current_ != start_) segments_.push_back({current_, start_});
    current_ = start_;
    open_ = false;
  }

  double tolerance_;
  std::vector<Segment> segments_;
  Point start_, current_;
  bool open_ = false;
};

/// The outline's segments listed by bands of its height: a ray at height y
/// can only cross the segments of y's band.
class SegmentBands {
public:
  SegmentBands(const std::vector<Segment>& segments, double bandHeight) : segments_(segments), height_(bandHeight) {
    if (segments.empty()) return;
    low_ = high_ = segments[0].a.y;
    for (const Segment& s : segments) low_ = std::min({low_, s.a.y, s.b.y}), high_ = std::max({high_, s.a.y, s.b.y});
    bands_.resize(static_cast<std::size_t>(bandOf(high_)) + 1);
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const Segment& s = segments[k];
      for (int b = bandOf(std::min(s.a.y, s.b.y)); b <= bandOf(std::max(s.a.y, s.b.y)); ++b)
        bands_[static_cast<std::size_t>(b)].push_back(static_cast<int>(k));
    }
  }

  /// The segments that may span height y: none outside [low_, high_), as a
  /// segment is crossed only where low <= y < high of its own.
  std::span<const int> at(double y) const {
    if (!(y >= low_ && y < high_)) return {};
    return bands_[static_cast<std::size_t>(bandOf(y))];
  }

  /// Nonzero winding numbers of the outline around p and q (rays towards
  /// +x), in one pass over the segments when both lie in one band.
  std::pair<int, int> windings(Point p, Point q) const {
    const std::span<const int> nearP = at(p.y), nearQ = at(q.y);
    if (nearP.data() != nearQ.data()) return {winding(p, nearP), winding(q, nearQ)};
    int wp = 0, wq = 0;
    for (const int k : nearP) {
      const Segment& s = segments_[static_cast<std::size_t>(k)];
      wp += crossing(s, p);
      wq += crossing(s, q);
    }
    return {wp, wq};
  }

private:
  // What s adds to the winding number around p.
  static int crossing(const Segment& s, Point p) {
    const bool up = s.a.y <= p.y && p.y < s.b.y, down = s.b.y <= p.y && p.y < s.a.y;
    if (!up && !down) return 0;
    const double side = (s.b.x - s.a.x) * (p.y - s.a.y) - (p.x - s.a.x) * (s.b.y - s.a.y);
    return up && side > 0 ? 1 : down && side < 0 ? -1 : 0;
  }

  int winding(Point p, std::span<const int> near) const {
    int w = 0;
    for (const int k : near) w += crossing(segments_[static_cast<std::size_t>(k)], p);
    return w;
  }

  // Monotonic in y, so a segment spanning y is listed in y's band. At most
  // 4096 bands: a field is at most that many texels high.
  int bandOf(double y) const { return static_cast<int>(std::min((y - low_) / height_, 4096.0)); }

  const std::vector<Segment>& segments_;
  double height_, low_ = 0, high_ = 0;
  std::vector<std::vector<int>> bands_;
};

/// The parts of the segments that separate filled from empty: each segment is
/// tested in pieces of half a texel, just to either side of its middle.
std::vector<Segment> boundaryOf(const std::vector<Segment>& segments, const SegmentBands& bands, double texel) {
  std::vector<Segment> out;
  const double eps = texel * 1e-3;
  for (const Segment& s : segments) {
    const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    if (!(length > 0)) continue;
    const double nx = -(s.b.y - s.a.y) / length * eps, ny = (s.b.x - s.a.x) / length * eps;
    const int n = static_cast<int>(std::clamp(std::ceil(length / (texel * 0.5)), 1.0, 4096.0));
    int runStart = -1;
    const auto pointAt = [&](int i) {
      const double t = double(i) / n;
      return Point{s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t};
    };
    for (int i = 0; i <= n; ++i) {
      bool edge = false;
      if (i < n) {
        const double t = (i + 0.5) / n;
        const Point m{s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t};
        const auto [left, right] = bands.windings({m.x + nx, m.y + ny}, {m.x - nx, m.y - ny});
        edge = (left != 0) != (right != 0);
      }
      if (edge && runStart < 0) runStart = i;
      if (!edge && runStart >= 0) {
        out.push_back({pointAt(runStart), pointAt(i)});
        runStart = -1;
      }
    }
  }
  return out;
}

#if QUORVENDA_X86
/// The one-texel loop of build over columns [ia, ib] of a row, four at a
/// time: the same operations in the same order on each texel (no FMA;
/// minpd(a, b) is a < b ? a : b, which is std::min(b, a) for numbers), so
/// the same bits. Returns the first column it left for that loop.
__attribute__((target("avx2"))) int nearerFour(const Segment& s, double ex, double ey, double length2, double py,
                                              const double* columnX, double* row, int ia, int ib) {
  const __m256d ax = _mm256_set1_pd(s.a.x), exV = _mm256_set1_pd(ex), lengthV = _mm256_set1_pd(length2);
  const __m256d rise = _mm256_set1_pd((py - s.a.y) * ey), pyV = _mm256_set1_pd(py);
  const __m256d ay = _mm256_set1_pd(s.a.y), eyV = _mm256_set1_pd(ey);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  int i = ia;
  for (; i + 3 <= ib; i += 4) {
    const __m256d px = _mm256_loadu_pd(columnX + i);
    __m256d t = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(px, ax), exV), rise), lengthV);
    // std::clamp(t, 0, 1): t < 0 gives 0, t > 1 gives 1. Only -0 can come
    // out as +0 here, and it moves no point.
    t = _mm256_max_pd(_mm256_min_pd(t, one), zero);
    const __m256d dx = _mm256_sub_pd(px, _mm256_add_pd(ax, _mm256_mul_pd(exV, t)));
    const __m256d dy = _mm256_sub_pd(pyV, _mm256_add_pd(ay, _mm256_mul_pd(eyV, t)));
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    _mm256_storeu_pd(row + i, _mm256_min_pd(d2, _mm256_loadu_pd(row + i)));
  }
  return i;
}

/// to[i] = float(sqrt(from[i])) four at a time, as the one-texel loop
/// rounds them; returns the first index it left.
__attribute__((target("avx2"))) int rootsFour(const double* from, float* to, int count) {
  int i = 0;
  for (; i + 3 < count; i += 4) _mm_storeu_ps(to + i, _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_loadu_pd(from + i))));
  return i;
}
#endif

} // namespace

GlyphField build(const Path& outline, double texel, double reach, bool allowWide) {
  GlyphField field;
  field.texel = texel;
  field.reach = static_cast<float>(reach);
  const std::vector<Segment> segments = Flattener(flatness * texel).run(outline);
  if (segments.empty()) return field;
  double minX = segments[0].a.x, maxX = minX, minY = segments[0].a.y, maxY = minY;
  for (const Segment& s : segments) {
    minX = std::min({minX, s.a.x, s.b.x});
    maxX = std::max({maxX, s.a.x, s.b.x});
    minY = std::min({minY, s.a.y, s.b.y});
    maxY = std::max({maxY, s.a.y, s.b.y});
  }
  if (!std::isfinite(minX + maxX + minY + maxY) || !(maxX > minX) || !(maxY > minY)) return field;
  const double margin = reach + 2 * texel;
  field.originX = minX - margin;
  field.originY = minY - margin;
  const double w = std::ceil((maxX - minX + 2 * margin) / texel), h = std::ceil((maxY - minY + 2 * margin) / texel);
  // A glyph larger than any page could show is left out rather than allocated.
  if (!(w * h <= 16.0 * 1024 * 1024)) return field;
  field.width = static_cast<int>(w);
  field.height = static_cast<int>(h);
  const std::size_t count = static_cast<std::size_t>(field.width) * static_cast<std::size_t>(field.height);

  // Squared distance to the nearest boundary, only near the boundary.
  std::vector<double> squared(count, reach * reach);
  std::vector<double> columnX(static_cast<std::size_t>(field.width));
  for (int i = 0; i < field.width; ++i) columnX[static_cast<std::size_t>(i)] = field.originX + (i + 0.5) * texel;
  [[maybe_unused]] const bool wide = allowWide && Cpu::hasAvx2();
  const double perTexel = 1 / texel;
  const SegmentBands bands(segments, texel);
  for (const Segment& s : boundaryOf(segments, bands, texel)) {
    const double ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
    const double length2 = ex * ex + ey * ey;
    const double lowX = std::min(s.a.x, s.b.x), highX = std::max(s.a.x, s.b.x);
    const double lowY = std::min(s.a.y, s.b.y), highY = std::max(s.a.y, s.b.y);
    const int i0 = std::max(0, static_cast<int>(std::floor((lowX - reach - field.originX) / texel)));
    const int i1 = std::min(field.width - 1, static_cast<int>(std::ceil((highX + reach - field.originX) / texel)));
    const int j0 = std::max(0, static_cast<int>(std::floor((lowY - reach - field.originY) / texel)));
    const int j1 = std::min(field.height - 1, static_cast<int>(std::ceil((highY + reach - field.originY) / texel)));
    // A long slanting segment is near only part of its box on each row: the
    // texels whose nearest point lies less than reach above or below the
    // row, on the part of the segment in that band of heights, and less
    // than reach beside it. The band is a texel wider than that, far more
    // than the bounds' rounding, so no texel left out could have come out
    // nearer than reach. A short segment's box is all near enough.
    const double band = reach + texel;
    const bool slanting = std::fabs(ex) > band && std::fabs(ey) > band;
    const double perY = slanting ? ex / ey : 0;
    for (int j = j0; j <= j1; ++j) {
      const double py = field.originY + (j + 0.5) * texel;
      int ia = i0, ib = i1;
      if (slanting) {
        const double y0 = std::clamp(py - band, lowY, highY), y1 = std::clamp(py + band, lowY, highY);
        const double xa = s.a.x + (y0 - s.a.y) * perY, xb = s.a.x + (y1 - s.a.y) * perY;
        ia = std::max(i0, static_cast<int>(std::floor((std::min(xa, xb) - band - field.originX) * perTexel)));
        ib = std::min(i1, static_cast<int>(std::ceil((std::max(xa, xb) + band - field.originX) * perTexel)));
      }
      double* row = squared.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(field.width);
      int i = ia;
#if QUORVENDA_X86
      if (wide && length2 > 0) i = nearerFour(s, ex, ey, length2, py, columnX.data(), row, ia, ib);
#endif
      for (; i <= ib; ++i) {
        const double px = columnX[static_cast<std::size_t>(i)];
        double t = length2 > 0 ? ((px - s.a.x) * ex + (py - s.a.y) * ey) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = px - (s.a.x + ex * t), dy = py - (s.a.y + ey * t);
        row[i] = std::min(row[i], dx * dx + dy * dy);
      }
    }
  }

  // Inside or outside by the nonzero rule, one scanline per texel row.
  field.distance.resize(count);
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (int j = 0; j < field.height; ++j) {
    const double py = field.originY + (j + 0.5) * texel;
    crossings.clear();
    for (const int k : bands.at(py)) {
      const Segment& s = segments[static_cast<std::size_t>(k)];
      const bool up = s.a.y <= py && py < s.b.y, down = s.b.y <= py && py < s.a.y;
      if (!up && !down) continue;
      const double t = (py - s.a.y) / (s.b.y - s.a.y);
      crossings.push_back({s.a.x + (s.b.x - s.a.x) * t, up ? 1 : -1});
    }
    // Equal crossings may come in any order: only their sum is taken.
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    const double* from = squared.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(field.width);
    float* to = field.distance.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(field.width);
    int i = 0;
#if QUORVENDA_X86
    if (wide) i = rootsFour(from, to, field.width);
#endif
    for (; i < field.width; ++i) to[i] = static_cast<float>(std::sqrt(from[i]));
    std::size_t next = 0;
    int winding = 0;
    for (i = 0; i < field.width; ++i) {
      while (next < crossings.size() && crossings[next].x < columnX[static_cast<std::size_t>(i)])
        winding += crossings[next++].direction;
      if (winding != 0) to[i] = -to[i];
    }
  }

  // Where a sample can lie close enough to show anything, row pair by row pair.
  const auto limit = static_cast<float>(reach - texel);
  std::vector<int> rowFirst(static_cast<std::size_t>(field.height)), rowLast(static_cast<std::size_t>(field.height));
  for (int j = 0; j < field.height; ++j) {
    const float* row = field.distance.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(field.width);
    int a = field.width, b = -1;
    for (int i = 0; i < field.width; ++i)
      if (row[i] < limit) {
        a = std::min(a, i);
        b = i;
      }
    rowFirst[static_cast<std::size_t>(j)] = a;
    rowLast[static_cast<std::size_t>(j)] = b;
  }
  // Eight more rows than the field, all empty, so that eight neighbouring
  // rows can be read from any row of the field at once.
  field.first.assign(static_cast<std::size_t>(field.height) + 8, field.width);
  field.last.assign(static_cast<std::size_t>(field.height) + 8, -1);
  for (int j = 0; j + 1 < field.height; ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    // The sample's left corner is one column left of the first near texel.
    field.first[k] = std::min(rowFirst[k], rowFirst[k + 1]) - 1;
    field.last[k] = std::max(rowLast[k], rowLast[k + 1]);
  }
  return field;
}

namespace {

class Cache {
  using Field = std::shared_future<std::shared_ptr<const GlyphField>>;

public:
  static Cache& shared() {
    // Never destroyed: pages may still be painting while the process exits.
    static Cache* const instance = new Cache;
    return *instance;
  }

  /// The field of key, made by the first caller. The pages of a document
  /// start on several threads at once and want the same letters: the others
  /// wait for that field rather than each making it again.
  template <typename Make> std::shared_ptr<const GlyphField> get(const std::string& key, Make make) {
    std::promise<std::shared_ptr<const GlyphField>> made;
    Field another; // made, or being made, by another caller
    {
      std::lock_guard lock(mutex_);
      const auto it = fields_.find(key);
      if (it != fields_.end())
        another = it->second;
      else
        fields_.emplace(key, made.get_future().share());
    }
    if (another.valid()) return another.get(); // that caller's failure reaches here too
    std::shared_ptr<const GlyphField> field;
    try {
      field = std::make_shared<const GlyphField>(make());
    } catch (...) {
      made.set_exception(std::current_exception());
      std::lock_guard lock(mutex_);
      fields_.erase(key); // the next caller tries again
      throw;
    }
    made.set_value(field);
    std::lock_guard lock(mutex_);
    // Fields in use stay alive through their owners; the cache only forgets them.
    if (bytes_ + field->byteCount() > budget) {
      for (auto it = fields_.begin(); it != fields_.end();)
        it = it->first == key ? std::next(it) : fields_.erase(it);
      bytes_ = 0;
    }
    if (fields_.contains(key)) bytes_ += field->byteCount();
    return field;
  }

private:
  static constexpr std::size_t budget = 64u << 20;
  std::mutex mutex_;
  std::unordered_map<std::string, Field> fields_;
  std::size_t bytes_ = 0;
};

void appendBits(std::string& key, double value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof bytes);
}

} // namespace

std::shared_ptr<const GlyphField> cached(const std::string& character, double baseFontPx, double fontPx,
                                         double texel, double reach, const std::function<Path()>& outline) {
  std::string key = character;
  key.push_back('\0');
  for (double v : {baseFontPx, fontPx, texel, reach}) appendBits(key, v);
  return Cache::shared().get(key, [&] { return build(outline(), texel, reach); });
}

} // namespace quorvenda::GlyphFields
