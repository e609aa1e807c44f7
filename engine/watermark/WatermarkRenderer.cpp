// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/WatermarkRenderer.h"

#include "core/Cpu.h"
#include "quorvenda/core/EngineError.h"
#include "watermark/GlyphField.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORVENDA_SSE2 1
#else
#define QUORVENDA_SSE2 0
#endif

namespace quorvenda::WatermarkRenderer {

namespace {

using GlyphFields::GlyphField;
using WatermarkLayout::Mulberry32;

bool finite(double v) { return std::isfinite(v); }

std::atomic<bool> wideLoopsAllowed{true};

#if QUORVENDA_X86
bool wideLoops() { return Cpu::hasAvx2() && wideLoopsAllowed.load(std::memory_order_relaxed); }
#endif

bool fitsSurface(int width, int height) {
  return width >= 1 && height >= 1 && width <= maxSurfaceSide && height <= maxSurfaceSide;
}

// Written so that the compiler emits min/max instructions rather than branches
// (std::min and std::max on floats must keep their NaN order, and branch).
inline float maxOf(float a, float b) { return a > b ? a : b; }
inline float minOf(float a, float b) { return a < b ? a : b; }
inline float clamp01(float v) { return minOf(maxOf(v, 0.f), 1.f); }

/// x rounded half away from zero, for 0 <= x < 2^52 (std::round is a library call).
double roundPositive(double x) {
  const auto t = static_cast<double>(static_cast<std::int64_t>(x));
  return x - t >= 0.5 ? t + 1 : t;
}

/// The n-th number (from 0) a generator in state a would draw, without the draws before it.
double drawAt(std::uint32_t a, std::uint64_t n) {
  Mulberry32 g(a + static_cast<std::uint32_t>(n) * 0x6D2B79F5u);
  return g.next();
}

GrainCell grainCellAt(std::uint32_t state, std::uint64_t columns, std::uint64_t column, std::uint64_t row,
                      double dark, double light) {
  const std::uint64_t cell = row * columns + column;
  const double r1 = drawAt(state, 2 * cell);
  const double r2 = drawAt(state, 2 * cell + 1);
  const double level = r1 < 0.5 ? dark : light;
  return {static_cast<std::uint8_t>(roundPositive((r2 * level) * 255)), r1 < 0.5};
}

double grainLevel(ProtectionMode mode, bool dark) {
  if (mode == ProtectionMode::reinforced) return dark ? 0.5 : 0.3;
  return dark ? 0.25 : 0.15;
}

// --- The page's painting plan ----------------------------------------------------------

// A texel is at most one page pixel on the largest tile; small letters get
// two texels a pixel so that their thin strokes keep their shape.
double texelFor(double fontPx) { return (fontPx < 32 ? 0.5 : 1.0) / WatermarkLayout::maxScale; }

// How far from a letter's edge its field must be exact, in outline units: the
// widest halo's half, one pixel of edge, one texel of interpolation.
double reachFor(double fontPx, double texel) {
  const double pixel = 1 / WatermarkLayout::minScale; // outline units per pixel on the smallest tile
  return std::max(0.06 * fontPx, 0.5 * pixel) + 0.5 * pixel + texel;
}

struct PlanLetter {
  const GlyphField* field = nullptr;
  // Texel coordinates of the centre of pixel (x, y): u = ux * x + uy * y + u0.
  double ux = 0, uy = 0, u0 = 0, vx = 0, vy = 0, v0 = 0;
  int tile = 0;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1; // the page pixels it may touch
};

struct PlanTile {
  float fillAlpha = 0, strokeAlpha = 0, halfStroke = 0, scale = 1;
};

struct Plan {
  std::vector<std::shared_ptr<const GlyphField>> fields; // alive while the page is painted
  std::vector<PlanTile> tiles;
  std::vector<PlanLetter> letters; // in tile order, then letter order
  double fontPx = 0;
};

AffineTransform inverse(const AffineTransform& t) {
  const double det = t.a * t.d - t.b * t.c;
  const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
  return {a, b, c, d, -(a * t.tx + c * t.ty), -(b * t.tx + d * t.ty)};
}

std::optional<Plan> planFor(const WatermarkOptions& options, std::uint32_t pageSeed, int width, int height) {
  const std::vector<std::string> lines = WatermarkLayout::parseLines(options.text);
  if (lines.empty() || width < 1 || height < 1) return std::nullopt;
  const double w = width, h = height;
  GlyphPaths::TextBlock block = GlyphPaths::textBlock(lines, w, h, options.fontScale);
  // The layout's arithmetic is defined for finite sizes only.
  if (!finite(block.fontPx) || !finite(block.textWidth) || !finite(block.textHeight) || !finite(options.angle) ||
      !finite(options.spacing) || !(block.fontPx > 0))
    return std::nullopt;
  const WatermarkLayout::Layout layout = WatermarkLayout::compute(
      {w, h, block.textWidth, block.textHeight, block.fontPx, options.angle, options.spacing, pageSeed});
  const double opacity = options.opacity > 0 ? std::min(options.opacity, 1.0) : 0.0; // NaN becomes 0 too

  Plan plan;
  plan.fontPx = block.fontPx;
  const double texel = texelFor(block.fontPx);
  const double reach = reachFor(block.fontPx, texel);
  // One field per item, shared by repeated characters through the cache.
  std::vector<const GlyphField*> itemFields(block.items.size(), nullptr);
  std::unordered_map<std::string, std::shared_ptr<const GlyphField>> byCharacter;
  for (std::size_t k = 0; k < block.items.size(); ++k) {
    const GlyphPaths::GlyphItem& item = block.items[k];
    if (item.path.isEmpty()) continue;
    const double s = block.fontPx / block.baseFontPx;
    // The field is keyed by what determines it, so it is built from the
    // outline itself and not from this item's placed copy.
    const auto outline = [&] {
      return GlyphPaths::characterOutline(item.character, GlyphPaths::Font{block.baseFontPx})
          .path.transformed({s, 0, 0, -s, 0, 0});
    };
    std::shared_ptr<const GlyphField>& field = byCharacter[item.character];
    if (!field) {
      field = GlyphFields::cached(item.character, block.baseFontPx, block.fontPx, texel, reach, outline);
      plan.fields.push_back(field);
    }
    if (field->width >= 2 && field->height >= 2) itemFields[k] = field.get();
  }

  plan.tiles.reserve(layout.tiles.size());
  for (const WatermarkLayout::Tile& tile : layout.tiles) {
    const int tileIndex = static_cast<int>(plan.tiles.size());
    const double alpha =
        std::min(std::max(tile.opacityFactor * opacity, WatermarkLayout::minAlpha), WatermarkLayout::maxAlpha);
    const double strokeWidth = std::max(tile.scale * (0.12 * block.fontPx), 1.0);
    plan.tiles.push_back({static_cast<float>(alpha), static_cast<float>(alpha * 0.45),
                          static_cast<float>(strokeWidth * 0.5), static_cast<float>(tile.scale)});
    for (const LetterPlacement& placement : letterPlacements(block.items, tile, layout.angleRad, block.fontPx)) {
      const GlyphField* field = itemFields[placement.item];
      if (!field) continue;
      const Point origin = block.items[placement.item].origin;
      const AffineTransform toPage = AffineTransform::translation(origin.x, origin.y).then(placement.transform);
      const AffineTransform toOutline = inverse(toPage);
      PlanLetter letter;
      letter.field = field;
      letter.tile = tileIndex;
      const double t = field->texel;
      letter.ux = toOutline.a / t;
      letter.uy = toOutline.c / t;
      letter.u0 = (toOutline.a * 0.5 + toOutline.c * 0.5 + toOutline.tx - field->originX) / t - 0.5;
      letter.vx = toOutline.b / t;
      letter.vy = toOutline.d / t;
      letter.v0 = (toOutline.b * 0.5 + toOutline.d * 0.5 + toOutline.ty - field->originY) / t - 0.5;
      double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
      for (const Point corner : {Point{field->originX, field->originY},
                                 Point{field->originX + field->width * t, field->originY},
                                 Point{field->originX, field->originY + field->height * t},
                                 Point{field->originX + field->width * t, field->originY + field->height * t}}) {
        const Point p = toPage.apply(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
      if (!(minX < w && maxX > 0 && minY < h && maxY > 0)) continue;
      letter.x0 = static_cast<int>(std::max(std::floor(minX), 0.0));
      letter.x1 = static_cast<int>(std::min(std::ceil(maxX), w - 1));
      letter.y0 = static_cast<int>(std::max(std::floor(minY), 0.0));
      letter.y1 = static_cast<int>(std::min(std::ceil(maxY), h - 1));
      plan.letters.push_back(letter);
    }
  }
  return plan;
}

// --- Painting in bands -----------------------------------------------------------------

struct Paint {
  bool shift = false;  ///< the shifted copy under the letters
  bool specks = false; ///< the speckles inside the letters
  float fill[3] = {};  ///< red, green, blue, 0...255
  float halo = 0;      ///< grey, 0...255
  double grainDark = 0, grainLight = 0;
  double cell = 1;
  std::uint64_t columns = 1;
  std::uint32_t grainState = 0; ///< the effects generator before the grain
  float speckGrey = 0;          ///< 0...255
  double speckRadius = 0;
  // The shifted copy: source pixel (x + ox, y + oy) and its right and lower
  // neighbours, weighted by fx and fy.
  int ox = 0, oy = 0;
  std::uint32_t w00 = 256, w10 = 0, w01 = 0, w11 = 0;
  double dx = 0, dy = 0;
  bool opaque = true;
};

/// Original rows around the row being painted, for the shifted copy, which
/// reads rows already painted in place. Rows beyond the chunk come from copies
/// made before any chunk started.
class Ring {
public:
  Ring(int reach, int width) : reach_(reach), width_(width), slots_(2 * reach + 1) {
    data_.resize(static_cast<std::size_t>(slots_) * static_cast<std::size_t>(width));
  }
  void put(int row, const std::uint32_t* from) {
    const int slot = row % slots_;
    std::memcpy(data_.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(width_), from, static_cast<std::size_t>(width_) * 4);
  }
  const std::uint32_t* row(int r) const { return data_.data() + static_cast<std::size_t>(r % slots_) * static_cast<std::size_t>(width_); }
  int reach() const { return reach_; }

private:
  int reach_, width_, slots_;
  std::vector<std::uint32_t> data_;
};

struct Chunk {
  int y0 = 0, y1 = 0; // rows [y0, y1)
  // Original rows [aboveStart, y0) and [y1, belowEnd), copied before painting began.
  int aboveStart = 0, belowEnd = 0;
  std::vector<std::uint32_t> above, below;
};

struct ComposeColours {
  float halo, strokeAlpha, fillAlpha, red, green, blue;
};
struct ComposeRows {
  float *fills, *strokes, *red, *green, *blue, *alpha, *mask;
};

/// One tile's halo, then its fill, over [xa, xb] of the overlay rows. Without
/// branches, so that the compiler runs it several pixels at a time (element-wise:
/// each pixel gets the same operations in the same order as alone); where neither
/// coverage is set, every line leaves its value exactly as it was.
__attribute__((always_inline)) inline void composeSpan(const ComposeColours& c, const ComposeRows& r, int xa, int xb) {
  const float halo = c.halo, strokeAlpha = c.strokeAlpha, fillAlpha = c.fillAlpha;
  const float fillRed = c.red, fillGreen = c.green, fillBlue = c.blue;
  float* __restrict const fills = r.fills;
  float* __restrict const strokes = r.strokes;
  float* __restrict const red = r.red;
  float* __restrict const green = r.green;
  float* __restrict const blue = r.blue;
  float* __restrict const alpha = r.alpha;
  float* __restrict const mask = r.mask;
  for (int x = xa; x <= xb; ++x) {
    const float fill = fills[x], stroke = strokes[x];
    fills[x] = strokes[x] = 0;
    const float sa = strokeAlpha * stroke, fa = fillAlpha * fill;
    const float underRed = halo * sa + red[x] * (1 - sa);
    red[x] = fillRed * fa + underRed * (1 - fa);
    const float underGreen = halo * sa + green[x] * (1 - sa);
    green[x] = fillGreen * fa + underGreen * (1 - fa);
    const float underBlue = halo * sa + blue[x] * (1 - sa);
    blue[x] = fillBlue * fa + underBlue * (1 - fa);
    const float under = sa + alpha[x] * (1 - sa);
    alpha[x] = fa + under * (1 - fa);
    mask[x] = maxOf(mask[x], fill);
  }
}

#if QUORVENDA_X86
/// The same loop, eight pixels per register: the same operations in the same
/// order on each pixel (no FMA; maxps(a, b) is a > b ? a : b), so the same bits.
/// Without Mask the mask row is left alone: only the shifted copy and the
/// speckles read it.
template <bool Mask>
__attribute__((target("avx2"), noinline)) void composeSpanWide(const ComposeColours& c, const ComposeRows& r, int xa,
                                                              int xb) {
  const __m256 halo = _mm256_set1_ps(c.halo), strokeAlpha = _mm256_set1_ps(c.strokeAlpha),
               fillAlpha = _mm256_set1_ps(c.fillAlpha), one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256 fillColour[3] = {_mm256_set1_ps(c.red), _mm256_set1_ps(c.green), _mm256_set1_ps(c.blue)};
  // Locals, which the stores to the rows cannot alias, so kept in registers.
  float* const fills = r.fills;
  float* const strokes = r.strokes;
  float* const alpha = r.alpha;
  float* const mask = r.mask;
  float* const channels[3] = {r.red, r.green, r.blue};
  // The last group may pass xb: no letter of the tile reaches there, so its
  // coverage is zero and every line leaves those values as they are (the
  // rows have eight spare floats past the page).
  for (int x = xa; x <= xb; x += 8) {
    const __m256 fill = _mm256_loadu_ps(fills + x), stroke = _mm256_loadu_ps(strokes + x);
    _mm256_storeu_ps(fills + x, zero);
    _mm256_storeu_ps(strokes + x, zero);
    const __m256 sa = _mm256_mul_ps(strokeAlpha, stroke), fa = _mm256_mul_ps(fillAlpha, fill);
    const __m256 keepUnder = _mm256_sub_ps(one, sa), keepOver = _mm256_sub_ps(one, fa);
    const __m256 haloPart = _mm256_mul_ps(halo, sa);
    #pragma GCC unroll 4
    for (int k = 0; k < 3; ++k) {
      const __m256 under = _mm256_add_ps(haloPart, _mm256_mul_ps(_mm256_loadu_ps(channels[k] + x), keepUnder));
      _mm256_storeu_ps(channels[k] + x, _mm256_add_ps(_mm256_mul_ps(fillColour[k], fa), _mm256_mul_ps(under, keepOver)));
    }
    const __m256 under = _mm256_add_ps(sa, _mm256_mul_ps(_mm256_loadu_ps(alpha + x), keepUnder));
    _mm256_storeu_ps(alpha + x, _mm256_add_ps(fa, _mm256_mul_ps(under, keepOver)));
    if constexpr (Mask) _mm256_storeu_ps(mask + x, _mm256_max_ps(_mm256_loadu_ps(mask + x), fill));
  }
}
#endif

#if QUORVENDA_X86
/// The pair of texels at distance + i, in the low half.
__attribute__((target("avx2"), always_inline)) inline __m128i texelPair(const float* distance, int i) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(distance + i));
}

/// The texels at and after the eight indices plus shift: both of a pair come
/// in one 64-bit load.
__attribute__((target("avx2"), always_inline)) inline void texelPairs(const float* distance, const int* index,
                                                                      int shift, __m256& here, __m256& next) {
  // [h0 n0 h1 n1 | h2 n2 h3 n3] and [h4 n4 h5 n5 | h6 n6 h7 n7].
  const __m256 low = _mm256_castsi256_ps(
      _mm256_set_m128i(_mm_unpacklo_epi64(texelPair(distance, index[2] + shift), texelPair(distance, index[3] + shift)),
                       _mm_unpacklo_epi64(texelPair(distance, index[0] + shift), texelPair(distance, index[1] + shift))));
  const __m256 high = _mm256_castsi256_ps(
      _mm256_set_m128i(_mm_unpacklo_epi64(texelPair(distance, index[6] + shift), texelPair(distance, index[7] + shift)),
                       _mm_unpacklo_epi64(texelPair(distance, index[4] + shift), texelPair(distance, index[5] + shift))));
  // -> [h0 .. h7] and [n0 .. n7].
  here = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(low, high, 0x88)), 0xD8));
  next = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(low, high, 0xDD)), 0xD8));
}
#endif

/// One letter's samples along a row: pixels [xa, xb], pixel xa + k at texel
/// coordinates (u + k * du, v + k * dv). Sampling sets [from, to] to the
/// first and last pixel sampled (from > to when none).
struct SampleJob {
  const GlyphField* field;
  int xa, xb;
  float u, v, du, dv;
  int from = INT_MAX, to = INT_MIN;
};

#if QUORVENDA_X86
/// Samples letters eight pixels at a time, as the scalar loop does (the
/// same operations in the same order on each pixel, so the same bits); the
/// last group's lanes past xb keep their values (the rows have eight spare
/// floats). One call for the letters of a tile on a row, so that the
/// constants are set up once.
__attribute__((target("avx2"))) void sampleEight(SampleJob* jobs, std::size_t count, float scale, float edge,
                                                float* fills, float* strokes) {
  const __m256i zeroI = _mm256_setzero_si256();
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), half = _mm256_set1_ps(0.5f);
  const __m256 scaleV = _mm256_set1_ps(scale), edgeV = _mm256_set1_ps(edge);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)), eight = _mm256_set1_ps(8.f);
  for (SampleJob* job = jobs; job != jobs + count; ++job) {
    const GlyphField& f = *job->field;
    const int xa = job->xa, xb = job->xb;
    const __m256i lastU = _mm256_set1_epi32(f.width - 2), lastV = _mm256_set1_epi32(f.height - 2);
    const __m256i width = _mm256_set1_epi32(f.width);
    const __m256 uStart = _mm256_set1_ps(job->u), vStart = _mm256_set1_ps(job->v), duV = _mm256_set1_ps(job->du),
                 dvV = _mm256_set1_ps(job->dv);
    const float* distance = f.distance.data();
    const int* first = f.first.data();
    const int* last = f.last.data();
    // Whole numbers, exact in a float: k steps by 8 as x does.
    const __m256 lastK = _mm256_set1_ps(static_cast<float>(xb - xa));
    __m256 k = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    // The first and the last group that sampled a pixel, and which of theirs.
    int firstGroup = INT_MIN, lastGroup = INT_MIN;
    unsigned firstLanes = 0, lastLanes = 0;
    int x = xa;
    for (; x <= xb; x += 8, k = _mm256_add_ps(k, eight)) {
      // Pixel xa + k samples at u + k * du: no step waits for the one before.
      const __m256 uv = _mm256_add_ps(uStart, _mm256_mul_ps(k, duV));
      const __m256 vv = _mm256_add_ps(vStart, _mm256_mul_ps(k, dvV));
      const __m256i iu = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(uv), zeroI), lastU);
      const __m256i iv = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(vv), zeroI), lastV);
      // The rows' extents: iv only grows or only shrinks along the row, so
      // when its eight lanes lie within eight rows a permutation of those rows
      // replaces two gathers.
      const int ivA = _mm256_cvtsi256_si32(iv), ivB = _mm256_extract_epi32(iv, 7);
      const int ivLow = std::min(ivA, ivB);
      __m256i lo, hi;
      if (std::max(ivA, ivB) - ivLow < 8) {
        const __m256i rows = _mm256_sub_epi32(iv, _mm256_set1_epi32(ivLow));
        lo = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + ivLow)), rows);
        hi = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + ivLow)), rows);
      } else {
        lo = _mm256_i32gather_epi32(first, iv, 4);
        hi = _mm256_i32gather_epi32(last, iv, 4);
      }
      // Lanes outside [first, last] of their texel row keep what they had.
      const __m256i past = _mm256_castps_si256(_mm256_cmp_ps(k, lastK, _CMP_GT_OQ));
      const __m256i skip =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(lo, iu), _mm256_cmpgt_epi32(iu, hi)), past);
      const int sampled = ~_mm256_movemask_ps(_mm256_castsi256_ps(skip)) & 0xFF;
      if (sampled == 0) continue;
      if (firstGroup == INT_MIN) {
        firstGroup = x;
        firstLanes = static_cast<unsigned>(sampled);
      }
      lastGroup = x;
      lastLanes = static_cast<unsigned>(sampled);
      const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iv, width), iu);
      // Sixteen plain loads fetch the four texels of each lane faster than
      // four gathers do on the processors measured.
      alignas(32) int index[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(index), at);
      __m256 p00, p10, p01, p11;
      texelPairs(distance, index, 0, p00, p10);
      texelPairs(distance, index, f.width, p01, p11);
      const __m256 fu = _mm256_sub_ps(uv, _mm256_cvtepi32_ps(iu));
      const __m256 fv = _mm256_sub_ps(vv, _mm256_cvtepi32_ps(iv));
      const __m256 top = _mm256_add_ps(p00, _mm256_mul_ps(_mm256_sub_ps(p10, p00), fu));
      const __m256 bottom = _mm256_add_ps(p01, _mm256_mul_ps(_mm256_sub_ps(p11, p01), fu));
      const __m256 d = _mm256_mul_ps(_mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), fv)), scaleV);
      // max(a, b) and min(a, b) as maxOf and minOf: a > b ? a : b, a < b ? a : b.
      const __m256 fill = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(half, d), zero), one);
      const __m256 stroke = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(edgeV, _mm256_and_ps(d, magnitude)), zero), one);
      const __m256 oldFill = _mm256_loadu_ps(fills + x), oldStroke = _mm256_loadu_ps(strokes + x);
      const __m256 keep = _mm256_castsi256_ps(skip);
      _mm256_storeu_ps(fills + x, _mm256_blendv_ps(_mm256_max_ps(oldFill, fill), oldFill, keep));
      _mm256_storeu_ps(strokes + x, _mm256_blendv_ps(_mm256_max_ps(oldStroke, stroke), oldStroke, keep));
    }
    if (firstGroup != INT_MIN) {
      job->from = firstGroup + __builtin_ctz(firstLanes);
      job->to = lastGroup + 31 - __builtin_clz(lastLanes);
    }
  }
}
#endif

/// The page's specks by columns of 64 pixels: a speck is listed in every
/// column it reaches, each column's specks by top row.
struct SpeckBins {
  static constexpr int shift = 6;
  std::vector<std::uint32_t> start; ///< column b's specks: [start[b], start[b + 1])
  std::vector<GlyphPaths::Speck> specks;
  int height = 0; ///< the largest y1 - y0

  /// From the specks in draw order; drawn and byTop are scratch, kept with
  /// this object's storage for the next page.
  void fill(int width, int pageHeight, std::vector<GlyphPaths::Speck>& drawn, std::vector<GlyphPaths::Speck>& byTop,
            std::vector<std::uint32_t>& rows) {
    // By top row, in one counting pass (overlapping specks keep the larger
    // coverage, so their order within a row does not matter).
    rows.assign(static_cast<std::size_t>(pageHeight) + 1, 0);
    for (const GlyphPaths::Speck& sp : drawn) ++rows[static_cast<std::size_t>(sp.y0) + 1];
    for (std::size_t k = 1; k < rows.size(); ++k) rows[k] += rows[k - 1];
    byTop.resize(drawn.size());
    for (const GlyphPaths::Speck& sp : drawn) byTop[rows[static_cast<std::size_t>(sp.y0)]++] = sp;
    // Then by column, keeping that order.
    const std::size_t columns = (static_cast<std::size_t>(width) >> shift) + 1;
    start.assign(columns + 1, 0);
    height = 0;
    for (const GlyphPaths::Speck& sp : byTop) {
      height = std::max(height, sp.y1 - sp.y0);
      for (int b = sp.x0 >> shift; b <= sp.x1 >> shift; ++b) ++start[static_cast<std::size_t>(b) + 1];
    }
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    specks.resize(start.back());
    rows.assign(start.begin(), start.end() - 1); // the next free place of each column
    for (const GlyphPaths::Speck& sp : byTop)
      for (int b = sp.x0 >> shift; b <= sp.x1 >> shift; ++b) specks[rows[static_cast<std::size_t>(b)]++] = sp;
  }
  std::size_t columns() const { return start.empty() ? 0 : start.size() - 1; }
};

/// The 16-pixel cells of the page that some letter's bounds reach. A speck
/// shows only under a letter, so one that reaches none of these cells is
/// never painted and need not be listed.
class LetterCells {
public:
  static constexpr int shift = 4;

  LetterCells(const Plan& plan, int width, int height)
      : columns_(((width - 1) >> shift) + 1), rows_(((height - 1) >> shift) + 1),
        sums_(static_cast<std::size_t>(columns_ + 1) * static_cast<std::size_t>(rows_ + 1), 0) {
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
    for (const PlanLetter& l : plan.letters)
      for (int r = l.y0 >> shift; r <= l.y1 >> shift; ++r)
        std::fill_n(marked.begin() + static_cast<std::ptrdiff_t>(r) * columns_ + (l.x0 >> shift),
                    (l.x1 >> shift) - (l.x0 >> shift) + 1, std::uint8_t{1});
    // Marked cells above and left of each corner, so that a speck's few
    // cells are looked up at once, without a loop whose length varies.
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < columns_; ++c)
        sums_[at(r + 1, c + 1)] = sums_[at(r, c + 1)] + sums_[at(r + 1, c)] - sums_[at(r, c)] +
                                  marked[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) +
                                         static_cast<std::size_t>(c)];
  }

  bool reached(const GlyphPaths::Speck& s) const {
    const int r0 = s.y0 >> shift, r1 = (s.y1 >> shift) + 1, c0 = s.x0 >> shift, c1 = (s.x1 >> shift) + 1;
    return sums_[at(r1, c1)] - sums_[at(r0, c1)] - sums_[at(r1, c0)] + sums_[at(r0, c0)] > 0;
  }

#if QUORVENDA_X86
  /// reached() for the bounds of four specks, each within the page: bit k
  /// is set when speck k reaches a marked cell.
  __attribute__((target("avx2"))) int reachedFour(__m128i x0, __m128i x1, __m128i y0, __m128i y1) const {
    const __m128i stride = _mm_set1_epi32(columns_ + 1), one = _mm_set1_epi32(1);
    const __m128i r0 = _mm_mullo_epi32(_mm_srai_epi32(y0, shift), stride);
    const __m128i r1 = _mm_mullo_epi32(_mm_add_epi32(_mm_srai_epi32(y1, shift), one), stride);
    const __m128i c0 = _mm_srai_epi32(x0, shift), c1 = _mm_add_epi32(_mm_srai_epi32(x1, shift), one);
    const int* sums = sums_.data();
    const __m128i s11 = _mm_i32gather_epi32(sums, _mm_add_epi32(r1, c1), 4);
    const __m128i s01 = _mm_i32gather_epi32(sums, _mm_add_epi32(r0, c1), 4);
    const __m128i s10 = _mm_i32gather_epi32(sums, _mm_add_epi32(r1, c0), 4);
    const __m128i s00 = _mm_i32gather_epi32(sums, _mm_add_epi32(r0, c0), 4);
    const __m128i count = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(s11, s01), s10), s00);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(count, _mm_setzero_si128())));
  }
#endif

private:
  std::size_t at(int r, int c) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_ + 1) + static_cast<std::size_t>(c);
  }

  int columns_, rows_;
  std::vector<std::int32_t> sums_; // (rows + 1) x (columns + 1)
};

#if QUORVENDA_X86
/// What the final blend of one row needs, for eight pixels at a time.
struct BlendRow {
  std::uint32_t* row;
  const std::uint32_t *source0, *source1; // the moved page's rows; null without the shifted copy
  int ox;
  std::uint32_t w00, w10, w01, w11;
  double clipY;
  float *red, *green, *blue, *alpha, *mask;
  bool masked;         // the mask row is in use (else it stays zero)
  std::uint8_t* speck; // null without speckles
  float speckGrey;
  bool opaque;
  // The grain cell column of each pixel, and each column's grain alpha and
  // colour on this row (worked out beforehand for the columns blended).
  const std::uint32_t* columnOf;
  const float *grainAlpha, *grainColour;
};

/// Sum of the four pixels' channels at shift and shift + 16, each times its
/// weight, plus one half, as 16-bit halves of 32-bit lanes; divided by 256.
__attribute__((target("avx2"), always_inline)) inline __m256i weighHalves(__m256i q00, __m256i q10, __m256i q01,
                                                                         __m256i q11, __m256i w00, __m256i w10,
                                                                         __m256i w01, __m256i w11, int shift) {
  const __m256i halves = _mm256_set1_epi32(0x00FF00FF);
  const __m256i p00 = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(q00, shift), halves), w00);
  const __m256i p10 = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(q10, shift), halves), w10);
  const __m256i p01 = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(q01, shift), halves), w01);
  const __m256i p11 = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(q11, shift), halves), w11);
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(p00, p10), p01), p11),
                                       _mm256_set1_epi32(0x00800080));
  return _mm256_srli_epi16(sum, 8);
}

/// The shifted copy's four weights in every 16-bit half.
struct BlendWeights {
  __m256i w00, w10, w01, w11;
};

/// An overlay's alpha, colour and letter mask for eight pixels.
struct Overlay {
  __m256 alpha, blue, green, red, mask;
};

/// The final blend of pixels x to x + 7, channels in separate registers: each
/// lane does what the one-pixel code does to its pixel and channel, in the
/// same order (no FMA; maxps/minps as the one-pixel code's), where a stage
/// does not apply the lane keeps its value, so the bytes are the same. The
/// caller guarantees that the moved page covers the eight pixels whole and
/// that the copy's source pixels need no clamping; ga and gc are the grain's
/// alpha and colour at each pixel. On an opaque page (Opaque, r.opaque) the
/// alpha channel is not worked out: every pixel written is opaque. Without
/// Masked (r.masked) the mask row is all zero and stays so. With given, the
/// overlay's alpha, colour and mask come from there and not from the rows,
/// which are left as they are.
template <bool Opaque, bool Masked>
__attribute__((target("avx2"), always_inline)) inline void blendEight(const BlendRow& r, const BlendWeights& w,
                                                                      int x, int last, const Overlay* given = nullptr) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), full = _mm256_set1_ps(255.f);
  const __m256 a = given ? given->alpha : _mm256_loadu_ps(r.alpha + x);
  const __m256 m = !Masked ? zero : given ? given->mask : _mm256_loadu_ps(r.mask + x);
  const bool whole = x + 7 <= last;
  // Lanes past last belong to the rest of the row: they stay as they are.
  __m256 past = zero;
  if (!whole)
    past = _mm256_castsi256_ps(
        _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(last - x)));
  const __m256 untouched = _mm256_or_ps(
      _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_EQ_OQ), _mm256_cmp_ps(m, zero, _CMP_EQ_OQ)), past);
  if (_mm256_movemask_ps(untouched) == 0xFF) return;
  const __m256i original = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.row + x));
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  // Byte k of each pixel: blue, green, red, alpha.
  __m256 p[4];
  p[0] = _mm256_cvtepi32_ps(_mm256_and_si256(original, byteMask));
  p[1] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(original, 8), byteMask));
  p[2] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(original, 16), byteMask));
  p[3] = _mm256_cvtepi32_ps(_mm256_srli_epi32(original, 24));
  // Only the shifted copy and the speckles use the mask: without it, neither is there.
  if (Masked && r.source0) {
    // The share the moved page covers: m * 1 * clipY in double, then float,
    // which is m itself on every row but the page's edge rows.
    __m256 mm = m;
    if (r.clipY != 1.0) {
      const __m256d clipY = _mm256_set1_pd(r.clipY);
      const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(m)), clipY));
      const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(m, 1)), clipY));
      mm = _mm256_set_m128(high, low);
    }
    if (_mm256_movemask_ps(_mm256_cmp_ps(mm, zero, _CMP_GT_OQ)) != 0) {
      // Bilinear in fixed point, two channels per 32-bit lane as 16-bit
      // halves: each half's sum stays below 65536, as in the one-pixel code.
      const std::uint32_t* s0 = r.source0 + x + r.ox;
      const std::uint32_t* s1 = r.source1 + x + r.ox;
      const __m256i q00 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0));
      const __m256i q10 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 1));
      const __m256i q01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1));
      const __m256i q11 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 1));
      const __m256i rb = weighHalves(q00, q10, q01, q11, w.w00, w.w10, w.w01, w.w11, 0);
      const __m256i ag = weighHalves(q00, q10, q01, q11, w.w00, w.w10, w.w01, w.w11, 8);
      const __m256 moved[4] = {_mm256_cvtepi32_ps(_mm256_and_si256(rb, byteMask)),
                               _mm256_cvtepi32_ps(_mm256_and_si256(ag, byteMask)),
                               _mm256_cvtepi32_ps(_mm256_srli_epi32(rb, 16)),
                               _mm256_cvtepi32_ps(_mm256_srli_epi32(ag, 16))};
      // Where mm is 0 this is moved * 0 + p * 1, p exactly: no lane needs to be held back.
      const __m256 keep = _mm256_sub_ps(one, mm);
      #pragma GCC unroll 4
      for (int k = 0; k < (Opaque ? 3 : 4); ++k)
        p[k] = _mm256_add_ps(_mm256_mul_ps(moved[k], mm), _mm256_mul_ps(p[k], keep));
    }
  }
  if (_mm256_movemask_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ)) != 0) {
    // Grain on the letters and halo only (source-atop over the tiles); the
    // alpha lane's 255 * a + 0 * (1 - grain alpha) is 255 * a exactly. Where
    // a is 0 the overlay's colour is 0 too, and every line gives p exactly.
    // Eight pixels lie in at most eight neighbouring grain columns (a cell is
    // a pixel or wider): their values by permutation of eight loaded at once.
    const std::uint32_t firstColumn = r.columnOf[x];
    const __m256i columns = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columnOf + x)),
                                             _mm256_set1_epi32(static_cast<int>(firstColumn)));
    const __m256 colour = _mm256_permutevar8x32_ps(_mm256_loadu_ps(r.grainColour + firstColumn), columns);
    const __m256 keepOverlay =
        _mm256_sub_ps(one, _mm256_permutevar8x32_ps(_mm256_loadu_ps(r.grainAlpha + firstColumn), columns));
    const __m256 keepPage = _mm256_sub_ps(one, a);
    const __m256 overlay[3] = {given ? given->blue : _mm256_loadu_ps(r.blue + x),
                               given ? given->green : _mm256_loadu_ps(r.green + x),
                               given ? given->red : _mm256_loadu_ps(r.red + x)};
    #pragma GCC unroll 4
    for (int k = 0; k < 3; ++k) {
      const __m256 top = _mm256_add_ps(_mm256_mul_ps(colour, a), _mm256_mul_ps(overlay[k], keepOverlay));
      p[k] = _mm256_add_ps(top, _mm256_mul_ps(p[k], keepPage));
    }
    if (!Opaque) p[3] = _mm256_add_ps(_mm256_mul_ps(full, a), _mm256_mul_ps(p[3], keepPage));
  }
  if (Masked && r.speck) {
    const __m256 value =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.speck + x))));
    if (_mm256_movemask_ps(_mm256_cmp_ps(value, zero, _CMP_GT_OQ)) != 0) {
      // Unspecked lanes have sa = 0 and keep p exactly.
      const __m256 sa = _mm256_mul_ps(_mm256_div_ps(value, full), m), keep = _mm256_sub_ps(one, sa);
      const __m256 grey = _mm256_set1_ps(r.speckGrey);
      #pragma GCC unroll 4
      for (int k = 0; k < 3; ++k) p[k] = _mm256_add_ps(_mm256_mul_ps(grey, sa), _mm256_mul_ps(p[k], keep));
      if (!Opaque) p[3] = _mm256_add_ps(_mm256_mul_ps(full, sa), _mm256_mul_ps(p[3], keep));
      if (whole)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r.speck + x), _mm_setzero_si128());
      else
        std::fill(r.speck + x, r.speck + last + 1, std::uint8_t{0});
    }
  }
  // toByte on every lane: truncation of the value plus one half. Every stage
  // mixes values within [0, 255] with weights within [0, 1], so that value
  // lies within [0.5, 255.5) and toByte's clamps never act; nor, on an opaque
  // page, does the limit to an alpha of 255 (lanes past last may hold
  // anything, but keep their pixel).
  __m256i c[4];
  #pragma GCC unroll 4
  for (int k = 0; k < (Opaque ? 3 : 4); ++k) c[k] = _mm256_cvttps_epi32(_mm256_add_ps(p[k], _mm256_set1_ps(0.5f)));
  __m256i packed;
  if constexpr (Opaque) {
    packed = _mm256_or_si256(_mm256_or_si256(c[0], _mm256_slli_epi32(c[1], 8)),
                             _mm256_or_si256(_mm256_slli_epi32(c[2], 16), _mm256_set1_epi32(-16777216)));
  } else {
    // Premultiplied colour never exceeds its alpha.
    const __m256i alpha = c[3];
    packed = _mm256_or_si256(
        _mm256_or_si256(_mm256_min_epi32(c[0], alpha), _mm256_slli_epi32(_mm256_min_epi32(c[1], alpha), 8)),
        _mm256_or_si256(_mm256_slli_epi32(_mm256_min_epi32(c[2], alpha), 16), _mm256_slli_epi32(alpha, 24)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.row + x),
                      _mm256_blendv_epi8(packed, original, _mm256_castps_si256(untouched)));
  if (given) return;
  float* const rows[5] = {r.red, r.green, r.blue, r.alpha, r.mask};
#pragma GCC unroll 5
  for (int k = 0; k < (Masked ? 5 : 4); ++k)
    _mm256_storeu_ps(rows[k] + x, whole ? zero : _mm256_blendv_ps(zero, _mm256_loadu_ps(rows[k] + x), past));
}

template <bool Opaque, bool Masked>
__attribute__((target("avx2"), always_inline)) inline int blendRun(const BlendRow& r, const BlendWeights& w, int x,
                                                                  int last, int limit) {
  // A copy of its own, which the stores to the rows cannot alias: its
  // pointers stay in registers instead of being loaded again for every group.
  const BlendRow own = r;
  for (; x <= last && x + 7 <= limit; x += 8) blendEight<Opaque, Masked>(own, w, x, last);
  return x;
}

/// blendEight from x on, eight pixels at a time, while a group starts at most
/// at last and ends at most at limit; returns where the groups stopped. One
/// call a span, so that its constants are set up once.
__attribute__((target("avx2"), noinline)) int blendGroups(const BlendRow& r, int x, int last, int limit) {
  const BlendWeights w{
      _mm256_set1_epi16(static_cast<short>(r.w00)), _mm256_set1_epi16(static_cast<short>(r.w10)),
      _mm256_set1_epi16(static_cast<short>(r.w01)), _mm256_set1_epi16(static_cast<short>(r.w11))};
  if (r.opaque) return r.masked ? blendRun<true, true>(r, w, x, last, limit) : blendRun<true, false>(r, w, x, last, limit);
  return r.masked ? blendRun<false, true>(r, w, x, last, limit) : blendRun<false, false>(r, w, x, last, limit);
}
#endif

#if QUORVENDA_X86
/// A tile that no other tile reaches on the row, composed and blended in one
/// pass, eight pixels at a time from x while a group starts at most at last
/// (every group where blendEight may go). Its overlay is what composeSpanWide
/// leaves in rows of zeros, to the bit (a zero's terms dropped: halo * sa + 0
/// * (1 - sa) is halo * sa, neither being below 0, and the mask max(0, fill)
/// is fill), blended as blendEight blends the rows; lanes past last have no
/// coverage and keep their pixel. Clears the coverage rows; the overlay and
/// mask rows are not used (the speckles are worked out beforehand from the
/// coverage, which is the mask here).
template <bool Opaque, bool Masked>
__attribute__((target("avx2"), noinline)) void composeBlendGroups(const ComposeColours& c, float* fills,
                                                                 float* strokes, const BlendRow& row, int x, int last) {
  const BlendRow r = row;
  const BlendWeights w{
      _mm256_set1_epi16(static_cast<short>(r.w00)), _mm256_set1_epi16(static_cast<short>(r.w10)),
      _mm256_set1_epi16(static_cast<short>(r.w01)), _mm256_set1_epi16(static_cast<short>(r.w11))};
  const __m256 halo = _mm256_set1_ps(c.halo), strokeAlpha = _mm256_set1_ps(c.strokeAlpha),
               fillAlpha = _mm256_set1_ps(c.fillAlpha), one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256 fillBlue = _mm256_set1_ps(c.blue), fillGreen = _mm256_set1_ps(c.green), fillRed = _mm256_set1_ps(c.red);
  for (; x <= last; x += 8) {
    const __m256 fill = _mm256_loadu_ps(fills + x), stroke = _mm256_loadu_ps(strokes + x);
    _mm256_storeu_ps(fills + x, zero);
    _mm256_storeu_ps(strokes + x, zero);
    const __m256 sa = _mm256_mul_ps(strokeAlpha, stroke), fa = _mm256_mul_ps(fillAlpha, fill);
    const __m256 keepOver = _mm256_sub_ps(one, fa), haloPart = _mm256_mul_ps(halo, sa);
    const Overlay o{_mm256_add_ps(fa, _mm256_mul_ps(sa, keepOver)),
                    _mm256_add_ps(_mm256_mul_ps(fillBlue, fa), _mm256_mul_ps(haloPart, keepOver)),
                    _mm256_add_ps(_mm256_mul_ps(fillGreen, fa), _mm256_mul_ps(haloPart, keepOver)),
                    _mm256_add_ps(_mm256_mul_ps(fillRed, fa), _mm256_mul_ps(haloPart, keepOver)), fill};
    blendEight<Opaque, Masked>(r, w, x, last, &o);
  }
}
#endif

#if QUORVENDA_X86
__attribute__((target("avx2"), always_inline)) inline __m256i mulberryMix(__m256i t) {
  t = _mm256_mullo_epi32(_mm256_xor_si256(t, _mm256_srli_epi32(t, 15)), _mm256_or_si256(t, _mm256_set1_epi32(1)));
  t = _mm256_xor_si256(
      t, _mm256_add_epi32(t, _mm256_mullo_epi32(_mm256_xor_si256(t, _mm256_srli_epi32(t, 7)),
                                                _mm256_or_si256(t, _mm256_set1_epi32(61)))));
  return _mm256_xor_si256(t, _mm256_srli_epi32(t, 14));
}

// Four of eight 32-bit draws (the low or high half) as the generator's doubles.
__attribute__((target("avx2"), always_inline)) inline __m256d drawsAsDoubles(__m128i t) {
  const __m256d asSigned = _mm256_cvtepi32_pd(_mm_xor_si128(t, _mm_set1_epi32(INT_MIN)));
  return _mm256_mul_pd(_mm256_add_pd(asSigned, _mm256_set1_pd(2147483648.0)), _mm256_set1_pd(1.0 / 4294967296.0));
}

// The grain of four cells from their two draws, as grainCellAt and the
// painter work it out: alpha v / 255 and colour (0 for black, else v).
__attribute__((target("avx2"), always_inline)) inline void grainFour(__m256d r1, __m256d r2, double dark, double light,
                                                                    float* alpha, float* colour) {
  const __m256d isDark = _mm256_cmp_pd(r1, _mm256_set1_pd(0.5), _CMP_LT_OQ);
  const __m256d level = _mm256_blendv_pd(_mm256_set1_pd(light), _mm256_set1_pd(dark), isDark);
  const __m256d x = _mm256_mul_pd(_mm256_mul_pd(r2, level), _mm256_set1_pd(255));
  const __m256d t = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); // 0 <= x < 2^31
  const __m256d up = _mm256_cmp_pd(_mm256_sub_pd(x, t), _mm256_set1_pd(0.5), _CMP_GE_OQ);
  const __m256d v = _mm256_blendv_pd(t, _mm256_add_pd(t, _mm256_set1_pd(1)), up);
  _mm_storeu_ps(alpha, _mm256_cvtpd_ps(_mm256_div_pd(v, _mm256_set1_pd(255.0))));
  _mm_storeu_ps(colour, _mm256_cvtpd_ps(_mm256_blendv_pd(v, _mm256_setzero_pd(), isDark)));
}

/// The grain of eight neighbouring cells, the first of which takes draws
/// firstDraw and firstDraw + 1 (mod 2^32) of the generator in state: the
/// same integer and double operations as one cell at a time.
__attribute__((target("avx2"), noinline)) void grainEight(std::uint32_t state, std::uint32_t firstDraw, double dark,
                                                         double light, float* alpha, float* colour) {
  const __m256i step = _mm256_set1_epi32(0x6D2B79F5);
  const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(firstDraw)),
                                     _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14));
  // drawAt(state, n) is the generator in state + n * step, stepped once.
  const __m256i a1 = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(state)), _mm256_mullo_epi32(n, step)), step);
  const __m256i a2 = _mm256_add_epi32(a1, step);
  const __m256i t1 = mulberryMix(a1), t2 = mulberryMix(a2);
  grainFour(drawsAsDoubles(_mm256_castsi256_si128(t1)), drawsAsDoubles(_mm256_castsi256_si128(t2)), dark, light, alpha,
            colour);
  grainFour(drawsAsDoubles(_mm256_extracti128_si256(t1, 1)), drawsAsDoubles(_mm256_extracti128_si256(t2, 1)), dark,
            light, alpha + 4, colour + 4);
}
#endif

#if QUORVENDA_X86
/// GlyphPaths::specks, keeping only the specks that reach the cells, four
/// specks at a time: the same draws and the same double operations on each.
__attribute__((target("avx2"))) void specksReaching(const LetterCells& cells, int width, int height,
                                                   std::uint32_t state, double fontPx,
                                                   std::vector<GlyphPaths::Speck>& out) {
  out.clear();
  const long long count = GlyphPaths::speckleCount(width, height, fontPx);
  if (count < 1) return;
  const double r = GlyphPaths::speckRadius(fontPx);
  const double w = width, h = height;
  const __m256d wV = _mm256_set1_pd(w), hV = _mm256_set1_pd(h), rV = _mm256_set1_pd(r), one = _mm256_set1_pd(1);
  const __m256i step = _mm256_set1_epi32(0x6D2B79F5);
  const __m128i zero = _mm_setzero_si128(), lastX = _mm_set1_epi32(width - 1), lastY = _mm_set1_epi32(height - 1);
  const auto keep = [&](const GlyphPaths::Speck& sp) {
    if (sp.x1 < sp.x0 || sp.y1 < sp.y0 || !cells.reached(sp)) return;
    out.push_back(sp);
  };
  long long k = 0;
  for (; k + 4 <= count; k += 4) {
    // Draws 2k to 2k + 7, the generator stepped once past each.
    const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(2 * k))),
                                       _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8));
    const __m256i t = mulberryMix(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(state)), _mm256_mullo_epi32(n, step)));
    // Even draws are the specks' x, odd ones their y.
    const __m256i split = _mm256_permutevar8x32_epi32(t, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    const __m256d cx = _mm256_mul_pd(drawsAsDoubles(_mm256_castsi256_si128(split)), wV);
    const __m256d cy = _mm256_mul_pd(drawsAsDoubles(_mm256_extracti128_si256(split, 1)), hV);
    // floor((c - r) - 1) and ceil((r + c) + 1), whole numbers well within int.
    const __m128i lowX = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_sub_pd(_mm256_sub_pd(cx, rV), one)));
    const __m128i highX = _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_add_pd(_mm256_add_pd(rV, cx), one)));
    const __m128i lowY = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_sub_pd(_mm256_sub_pd(cy, rV), one)));
    const __m128i highY = _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_add_pd(_mm256_add_pd(rV, cy), one)));
    const __m128i bx0 = _mm_max_epi32(lowX, zero), bx1 = _mm_min_epi32(highX, lastX);
    const __m128i by0 = _mm_max_epi32(lowY, zero), by1 = _mm_min_epi32(highY, lastY);
    // Bounds that miss the page are dropped; the cells are looked up with
    // bounds clamped onto it.
    const __m128i missing = _mm_or_si128(_mm_cmpgt_epi32(bx0, bx1), _mm_cmpgt_epi32(by0, by1));
    int kept = cells.reachedFour(_mm_min_epi32(bx0, lastX), _mm_max_epi32(bx1, zero), _mm_min_epi32(by0, lastY),
                                 _mm_max_epi32(by1, zero)) &
               ~_mm_movemask_ps(_mm_castsi128_ps(missing));
    if (kept == 0) continue;
    alignas(16) int x0[4], x1[4], y0[4], y1[4];
    alignas(32) double xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x0), bx0);
    _mm_store_si128(reinterpret_cast<__m128i*>(x1), bx1);
    _mm_store_si128(reinterpret_cast<__m128i*>(y0), by0);
    _mm_store_si128(reinterpret_cast<__m128i*>(y1), by1);
    _mm256_store_pd(xs, cx);
    _mm256_store_pd(ys, cy);
    for (; kept != 0; kept &= kept - 1) {
      const int j = __builtin_ctz(static_cast<unsigned>(kept));
      out.push_back({xs[j], ys[j], x0[j], x1[j], y0[j], y1[j]});
    }
  }
  WatermarkLayout::Mulberry32 fx(state + static_cast<std::uint32_t>(2 * k) * 0x6D2B79F5u);
  for (; k < count; ++k) {
    const double cx = fx.next() * w;
    keep(GlyphPaths::speckAt(cx, fx.next() * h, r, width, height));
  }
}
#endif

#if QUORVENDA_X86
/// For every speck of [from, to) that reaches row y: speck[x] = max(speck[x],
/// speckValue(s, radius, x, y)) for x in its columns within [left, right]
/// where mask[x] > 0, four pixels at a time: speckValue's double operations
/// on each lane (no FMA; minpd(1, c) is std::min(c, 1.0)). Reads and writes
/// up to three pixels past right, whose values stay.
__attribute__((target("avx2"), noinline)) void speckWindow(const GlyphPaths::Speck* from, const GlyphPaths::Speck* to,
                                                          double radius, int y, int left, int right, const float* mask,
                                                          std::uint8_t* speck) {
  const double outer = radius + 0.5;
  const __m256d outerV = _mm256_set1_pd(outer), outerSquared = _mm256_set1_pd(outer * outer);
  const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0), full = _mm256_set1_pd(255.0);
  const __m256d zero = _mm256_setzero_pd();
  for (const GlyphPaths::Speck* s = from; s != to; ++s) {
    const int xa = std::max(s->x0, left), xb = std::min(s->x1, right);
    // Many specks of the column's window lie above the row or beside the span.
    if (y > s->y1 || xa > xb) continue;
    const double dy = (y + 0.5) - s->cy;
    const __m256d dySquared = _mm256_set1_pd(dy * dy), cx = _mm256_set1_pd(s->cx);
    const __m128i end = _mm_set1_epi32(xb + 1);
    for (int x = xa; x <= xb; x += 4) {
      const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
      // Lanes inside [xa, xb] under the letters take the larger value. About
      // two groups in five have none, but which ones is too irregular for a
      // branch to pay: skipping them cost more in mispredictions than the
      // square roots it saved.
      const __m128i inside = _mm_cmpgt_epi32(end, lanes);
      const __m128i lettered = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(mask + x), _mm_setzero_ps()));
      const __m128i takes = _mm_and_si128(inside, lettered);
      const __m256d dx = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(lanes), half), cx);
      const __m256d squared = _mm256_add_pd(_mm256_mul_pd(dx, dx), dySquared);
      const __m256d c = _mm256_sub_pd(outerV, _mm256_sqrt_pd(squared));
      const __m256d none =
          _mm256_or_pd(_mm256_cmp_pd(squared, outerSquared, _CMP_GE_OQ), _mm256_cmp_pd(c, zero, _CMP_LT_OQ));
      const __m128i value =
          _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_mul_pd(_mm256_min_pd(one, c), full), zero, none));
      std::int32_t word;
      std::memcpy(&word, speck + x, 4);
      const __m128i current = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
      const __m128i next = _mm_blendv_epi8(current, _mm_max_epi32(current, value), takes);
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(next, next), next);
      word = _mm_cvtsi128_si32(bytes);
      std::memcpy(speck + x, &word, 4);
    }
  }
}
#endif

/// Where a letter samples on one row: pixels [xa, xb] (none when xa > xb),
/// the first of them at texel coordinates (u, v).
struct LetterRow {
  int xa = 1, xb = 0;
  float u = 0, v = 0;
};

/// Narrows [lo, hi] to the x where base + slope * x lies in [0, limit].
inline void within(double base, double slope, double limit, double& lo, double& hi) {
  if (slope == 0) {
    if (!(base >= 0 && base <= limit)) hi = lo - 1;
    return;
  }
  double a = (0 - base) / slope, b = (limit - base) / slope;
  if (a > b) std::swap(a, b);
  lo = std::max(lo, a);
  hi = std::min(hi, b);
}

/// Letter l on row y: the pixels whose samples fall within its field, and
/// where the first of them samples. The sample positions follow from the
/// letter's geometry alone, so every band and thread samples at the same places.
inline LetterRow letterRowAt(const PlanLetter& l, int y) {
  if (y < l.y0 || y > l.y1) return {};
  double lo = l.x0, hi = l.x1;
  within(l.uy * y + l.u0, l.ux, l.field->width - 1, lo, hi);
  within(l.vy * y + l.v0, l.vx, l.field->height - 1, lo, hi);
  if (!(lo <= hi)) return {};
  // Here 0 <= x0 <= lo <= hi <= x1: ceil and floor by truncation, which
  // without SSE4.1 is a few instructions instead of a call.
  const int below = static_cast<int>(lo);
  const int xa = std::max(below + (below < lo ? 1 : 0), l.x0);
  const int xb = std::min(static_cast<int>(hi), l.x1);
  if (xa > xb) return {};
  return {xa, xb, static_cast<float>(l.ux * xa + (l.uy * y + l.u0)), static_cast<float>(l.vx * xa + (l.vy * y + l.v0))};
}

#if QUORVENDA_X86
/// within() for four rows at once: the same double operations on each lane.
__attribute__((target("avx2"), always_inline)) inline void withinFour(__m256d base, double slope, double limit,
                                                                      __m256d& lo, __m256d& hi) {
  const __m256d limitV = _mm256_set1_pd(limit);
  if (slope == 0) {
    const __m256d inside =
        _mm256_and_pd(_mm256_cmp_pd(base, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(base, limitV, _CMP_LE_OQ));
    hi = _mm256_blendv_pd(_mm256_sub_pd(lo, _mm256_set1_pd(1)), hi, inside);
    return;
  }
  const __m256d slopeV = _mm256_set1_pd(slope);
  __m256d a = _mm256_div_pd(_mm256_sub_pd(_mm256_setzero_pd(), base), slopeV);
  __m256d b = _mm256_div_pd(_mm256_sub_pd(limitV, base), slopeV);
  const __m256d swap = _mm256_cmp_pd(a, b, _CMP_GT_OQ);
  const __m256d low = _mm256_blendv_pd(a, b, swap), high = _mm256_blendv_pd(b, a, swap);
  lo = _mm256_blendv_pd(lo, low, _mm256_cmp_pd(lo, low, _CMP_LT_OQ));    // std::max(lo, low)
  hi = _mm256_blendv_pd(hi, high, _mm256_cmp_pd(high, hi, _CMP_LT_OQ)); // std::min(hi, high)
}

/// letterRowAt for rows firstRow to firstRow + 7, four rows per register:
/// the same operations on each lane, so the same rows.
__attribute__((target("avx2"))) void letterRowsEight(const PlanLetter& l, int firstRow, LetterRow* out) {
  const __m256d ux = _mm256_set1_pd(l.ux), uy = _mm256_set1_pd(l.uy), u0 = _mm256_set1_pd(l.u0);
  const __m256d vx = _mm256_set1_pd(l.vx), vy = _mm256_set1_pd(l.vy), v0 = _mm256_set1_pd(l.v0);
  const __m256d x0 = _mm256_set1_pd(l.x0), x1 = _mm256_set1_pd(l.x1), one = _mm256_set1_pd(1);
  for (int half = 0; half < 8; half += 4) {
    const __m128i rows = _mm_add_epi32(_mm_set1_epi32(firstRow + half), _mm_setr_epi32(0, 1, 2, 3));
    const __m256d y = _mm256_cvtepi32_pd(rows);
    const __m256d baseU = _mm256_add_pd(_mm256_mul_pd(uy, y), u0), baseV = _mm256_add_pd(_mm256_mul_pd(vy, y), v0);
    __m256d lo = x0, hi = x1;
    withinFour(baseU, l.ux, l.field->width - 1, lo, hi);
    withinFour(baseV, l.vx, l.field->height - 1, lo, hi);
    // Lanes outside the letter's rows or with an empty range are dropped
    // before their values (which may not be finite) are used.
    const __m128i outside =
        _mm_or_si128(_mm_cmplt_epi32(rows, _mm_set1_epi32(l.y0)), _mm_cmpgt_epi32(rows, _mm_set1_epi32(l.y1)));
    __m256d none = _mm256_or_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(outside)),
                                _mm256_cmp_pd(lo, hi, _CMP_NLE_UQ)); // !(lo <= hi)
    lo = _mm256_blendv_pd(lo, x0, none);
    hi = _mm256_blendv_pd(hi, x0, none);
    const __m256d below = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(lo));
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(below, lo, _CMP_LT_OQ), one);
    const __m256d xa = _mm256_max_pd(_mm256_add_pd(below, up), x0); // whole numbers: as std::max
    const __m256d xb = _mm256_min_pd(_mm256_cvtepi32_pd(_mm256_cvttpd_epi32(hi)), x1);
    none = _mm256_or_pd(none, _mm256_cmp_pd(xa, xb, _CMP_GT_OQ));
    const __m128 u = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(ux, xa), baseU));
    const __m128 v = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(vx, xa), baseV));
    const __m128i noneI = _mm256_cvtpd_epi32(_mm256_and_pd(none, _mm256_set1_pd(-1))); // -1 where dropped
    const __m128i xaI = _mm_blendv_epi8(_mm256_cvttpd_epi32(xa), _mm_set1_epi32(1), noneI);
    const __m128i xbI = _mm_blendv_epi8(_mm256_cvttpd_epi32(xb), _mm_setzero_si128(), noneI);
    __m128 c0 = _mm_castsi128_ps(xaI), c1 = _mm_castsi128_ps(xbI), c2 = u, c3 = v;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(reinterpret_cast<float*>(out + half), c0);
    _mm_storeu_ps(reinterpret_cast<float*>(out + half + 1), c1);
    _mm_storeu_ps(reinterpret_cast<float*>(out + half + 2), c2);
    _mm_storeu_ps(reinterpret_cast<float*>(out + half + 3), c3);
  }
}
#endif

class Painter {
public:
  Painter(Bitmap& page, const Plan& plan, const Paint& paint, const SpeckBins& specks, int bandRows)
      : page_(page), pixels_(reinterpret_cast<std::uint32_t*>(page.mutableData())), plan_(plan), paint_(paint),
        specks_(specks), width_(page.width()), height_(page.height()), bandRows_(bandRows) {
    bands_ = (height_ + bandRows_ - 1) / bandRows_;
    // Counted, then filled in plan order, so that each list keeps the tiles' order.
    const auto groups = static_cast<std::size_t>((height_ + rowsPerList - 1) / rowsPerList);
    listStart_.assign(groups + 1, 0);
    for (const PlanLetter& l : plan_.letters)
      for (int g = l.y0 / rowsPerList; g <= l.y1 / rowsPerList; ++g) ++listStart_[static_cast<std::size_t>(g) + 1];
    for (std::size_t g = 1; g <= groups; ++g) listStart_[g] += listStart_[g - 1];
    listed_.resize(listStart_.back());
    std::vector<std::uint32_t> next(listStart_.begin(), listStart_.end() - 1);
    for (std::size_t k = 0; k < plan_.letters.size(); ++k) {
      const PlanLetter& l = plan_.letters[k];
      for (int g = l.y0 / rowsPerList; g <= l.y1 / rowsPerList; ++g)
        listed_[next[static_cast<std::size_t>(g)]++] = static_cast<int>(k);
    }
    reach_ = std::max(std::abs(paint_.oy), std::abs(paint_.oy + 1)) + 1;
    // The grain column of every pixel centre, and the pixels wholly inside the moved page.
    columnOf_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x)
      columnOf_[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(std::floor((x + 0.5) / paint_.cell));
    // Eight more for the blend's loads of eight neighbouring columns, and
    // for the last group of eight columns worked out at once.
    grainRowOf_.assign(static_cast<std::size_t>(paint_.columns) + 8, UINT32_MAX);
    grainAlpha_.assign(static_cast<std::size_t>(paint_.columns) + 8, 0.f);
    grainColour_.assign(static_cast<std::size_t>(paint_.columns) + 8, 0.f);
    fullX0_ = static_cast<int>(std::ceil(paint_.dx));
    fullX1_ = static_cast<int>(std::floor(paint_.dx + width_)) - 1;
  }

  int bands() const { return bands_; }

  Chunk chunk(int firstBand, int endBand) const {
    Chunk c;
    c.y0 = firstBand * bandRows_;
    c.y1 = std::min(endBand * bandRows_, height_);
    c.aboveStart = std::max(c.y0 - reach_, 0);
    c.belowEnd = std::min(c.y1 + reach_ + 1, height_);
    return c;
  }

  /// Copies the rows next to the chunk that other chunks paint.
  void keepNeighbours(Chunk& c) const {
    if (!paint_.shift || !hasLetters(c)) return;
    const auto copyRows = [&](int from, int to, std::vector<std::uint32_t>& into) {
      into.resize(static_cast<std::size_t>(std::max(to - from, 0)) * static_cast<std::size_t>(width_));
      for (int r = from; r < to; ++r)
        std::memcpy(into.data() + static_cast<std::size_t>(r - from) * static_cast<std::size_t>(width_), page_.row(r),
                    static_cast<std::size_t>(width_) * 4);
    };
    copyRows(c.aboveStart, c.y0, c.above);
    copyRows(c.y1, c.belowEnd, c.below);
  }

  void run(const Chunk& c) {
    if (!hasLetters(c)) return;
    const std::size_t w = static_cast<std::size_t>(width_);
    // Eight spare values past the row for the vector loops' last groups.
    fillT_.assign(w + 8, 0.f);
    strokeT_.assign(w + 8, 0.f);
    oc_[0].assign(w + 8, 0.f);
    oc_[1].assign(w + 8, 0.f);
    oc_[2].assign(w + 8, 0.f);
    oa_.assign(w + 8, 0.f);
    mask_.assign(w + 8, 0.f);
    speck_.assign(w + 8, 0);
    // The shifted copy reads rows y + oy and y + oy + 1 as they were before
    // painting. Rows not painted yet still are: when both lie below y the
    // rows are painted downwards, when both lie above it upwards, and only
    // otherwise does a ring keep the original rows. The bytes do not depend
    // on the order: every pixel is worked out from the original page alone.
    const int oy = paint_.oy;
    upward_ = paint_.shift && oy <= -2;
    ringed_ = paint_.shift && (oy == -1 || oy == 0);
    // Each column's window of specks that may reach the row: specks on row y
    // start at most specks_.height rows above it.
    const auto byTop = [](const GlyphPaths::Speck& s, int row) { return s.y0 < row; };
    speckFrom_.resize(specks_.columns());
    for (std::size_t b = 0; b < specks_.columns(); ++b)
      speckFrom_[b] = static_cast<std::uint32_t>(
          std::lower_bound(specks_.specks.begin() + specks_.start[b], specks_.specks.begin() + specks_.start[b + 1],
                           upward_ ? c.y1 : c.y0 - specks_.height, byTop) -
          specks_.specks.begin());
    speckTo_ = speckFrom_;
    if (!paint_.shift) {
      for (int y = c.y0; y < c.y1; ++y) paintRow(y, nullptr, nullptr);
      return;
    }
    const auto source = [&](int y, int r) -> const std::uint32_t* {
      r = std::clamp(r, 0, height_ - 1);
      if (r != y) return original(c, r);
      // Clamped onto the row being painted (an edge row): a copy of it.
      selfRow_.assign(page_.row(y), page_.row(y) + width_);
      return selfRow_.data();
    };
    if (ringed_) {
      Ring ring(reach_, width_);
      for (int r = std::max(c.y0 - reach_, 0); r <= std::min(c.y0 + reach_, height_ - 1); ++r)
        ring.put(r, original(c, r));
      for (int y = c.y0; y < c.y1; ++y) {
        if (y > c.y0 && y + reach_ < height_) ring.put(y + reach_, original(c, y + reach_));
        paintRow(y, ring.row(std::clamp(y + oy, 0, height_ - 1)), ring.row(std::clamp(y + oy + 1, 0, height_ - 1)));
      }
    } else if (upward_) {
      for (int y = c.y1 - 1; y >= c.y0; --y) paintRow(y, source(y, y + oy), source(y, y + oy + 1));
    } else {
      for (int y = c.y0; y < c.y1; ++y) paintRow(y, source(y, y + oy), source(y, y + oy + 1));
    }
  }

private:
  bool hasLetters(const Chunk& c) const {
    if (c.y0 >= c.y1) return false;
    return listStart_[static_cast<std::size_t>((c.y1 - 1) / rowsPerList) + 1] >
           listStart_[static_cast<std::size_t>(c.y0 / rowsPerList)];
  }

  // Row r as it was before painting: still in the page inside the chunk (the
  // ring takes it before it is painted), else in the copies.
  const std::uint32_t* original(const Chunk& c, int r) const {
    if (r >= c.y0 && r < c.y1) return page_.row(r);
    if (r < c.y0) return c.above.data() + static_cast<std::size_t>(r - c.aboveStart) * static_cast<std::size_t>(width_);
    return c.below.data() + static_cast<std::size_t>(r - c.y1) * static_cast<std::size_t>(width_);
  }

  /// Samples a tile's letters of the row (jobs_), then composes the tile
  /// over the pixels they sampled (the letters leave the others as they were).
  void sampleTile(const PlanTile& t) {
    const float scale = t.scale, edge = t.halfStroke + 0.5f;
#if QUORVENDA_X86
    if (wide_)
      sampleEight(jobs_.data(), jobs_.size(), scale, edge, fillT_.data(), strokeT_.data());
    else
#endif
      for (SampleJob& job : jobs_) sampleLetter(job, scale, edge);
    int from = INT_MAX, to = INT_MIN;
    for (const SampleJob& job : jobs_) {
      from = std::min(from, job.from);
      to = std::max(to, job.to);
    }
    const bool lone = tileSlot_ < loneTiles_.size() && loneTiles_[tileSlot_++];
    if (from <= to) {
#if QUORVENDA_X86
      // Every group of eight where the blend's groups may go.
      if (lone && from >= wideFrom_ && to + 7 <= groupLimit_) {
        composeAndBlend(t, from, to);
        jobs_.clear();
        return;
      }
#endif
      for (const SampleJob& job : jobs_)
        if (job.from <= job.to) spans_.push_back({job.from, job.to});
      composeTile(t, from, to);
    }
    jobs_.clear();
  }

#if QUORVENDA_X86
  // A tile alone on the row: its overlay needs no rows, so it is composed
  // and blended in one pass over the pixels its letters sampled.
  void composeAndBlend(const PlanTile& t, int from, int to) {
    // Its mask is its coverage alone, which the speckles read meanwhile.
    if (paint_.specks) speckSpan(rowY_, from, to, fillT_.data());
    grainColumns(columnOf_[static_cast<std::size_t>(from)], columnOf_[static_cast<std::size_t>(to)], rowGrain_);
    const ComposeColours c{paint_.halo, t.strokeAlpha, t.fillAlpha, paint_.fill[0], paint_.fill[1], paint_.fill[2]};
    float* const fills = fillT_.data();
    float* const strokes = strokeT_.data();
    if (paint_.opaque)
      masked_ ? composeBlendGroups<true, true>(c, fills, strokes, blend_, from, to)
              : composeBlendGroups<true, false>(c, fills, strokes, blend_, from, to);
    else
      masked_ ? composeBlendGroups<false, true>(c, fills, strokes, blend_, from, to)
              : composeBlendGroups<false, false>(c, fills, strokes, blend_, from, to);
    prefetchAround(rowY_, from, to);
  }

  // Which of the row's tiles no other tile reaches on it, by the pixels their
  // letters may sample.
  void findLoneTiles(std::size_t group, const LetterRow* rows) {
    tileSlot_ = 0;
    tileReach_.clear();
    int tile = -1;
    const LetterRow* row = rows;
    for (std::uint32_t n = listStart_[group]; n < listStart_[group + 1]; ++n, row += rowsPerList) {
      if (row->xa > row->xb) continue;
      const int t = plan_.letters[static_cast<std::size_t>(listed_[n])].tile;
      if (t != tile) {
        tileReach_.push_back({row->xa, row->xb});
        tile = t;
      } else {
        tileReach_.back().first = std::min(tileReach_.back().first, row->xa);
        tileReach_.back().second = std::max(tileReach_.back().second, row->xb);
      }
    }
    // By start: a tile is alone when all that start before it end before it
    // starts, and the next one starts after it ends.
    const std::size_t count = tileReach_.size();
    loneTiles_.assign(count, 0);
    byStart_.resize(count);
    for (std::size_t k = 0; k < count; ++k) byStart_[k] = k;
    std::sort(byStart_.begin(), byStart_.end(),
              [&](std::size_t a, std::size_t b) { return tileReach_[a].first < tileReach_[b].first; });
    int reachedTo = INT_MIN;
    for (std::size_t k = 0; k < count; ++k) {
      const auto [start, end] = tileReach_[byStart_[k]];
      const bool beforeNext = k + 1 == count || tileReach_[byStart_[k + 1]].first > end;
      loneTiles_[byStart_[k]] = reachedTo < start && beforeNext;
      reachedTo = std::max(reachedTo, end);
    }
  }
#endif

  void sampleLetter(SampleJob& job, float scale, float edge) {
    const GlyphField& f = *job.field;
    const int lastU = f.width - 2, lastV = f.height - 2;
    const int* first = f.first.data();
    const int* last = f.last.data();
    // The span keeps the sample within the field up to rounding, which the
    // index clamps absorb.
    const int xa = job.xa, xb = job.xb;
    const float u = job.u, v = job.v, du = job.du, dv = job.dv;
    int lo = INT_MAX, hi = INT_MIN;
    for (int x = xa; x <= xb; ++x) {
      const float k = static_cast<float>(x - xa);
      const float su = u + k * du, sv = v + k * dv;
      int iu = static_cast<int>(su), iv = static_cast<int>(sv);
      iu = iu < 0 ? 0 : iu > lastU ? lastU : iu;
      iv = iv < 0 ? 0 : iv > lastV ? lastV : iv;
      if (iu < first[iv] || iu > last[iv]) continue;
      lo = std::min(lo, x);
      hi = x;
      const float distance = GlyphFields::bilinear(f, iu, iv, su - float(iu), sv - float(iv)) * scale;
      const float fill = clamp01(0.5f - distance);
      const float stroke = clamp01(edge - std::fabs(distance));
      fillT_[static_cast<std::size_t>(x)] = maxOf(fillT_[static_cast<std::size_t>(x)], fill);
      strokeT_[static_cast<std::size_t>(x)] = maxOf(strokeT_[static_cast<std::size_t>(x)], stroke);
    }
    job.from = lo;
    job.to = hi;
  }

  // Every listed letter of row group g on each of its rows: letter
  // listStart_[g] + k on row g * rowsPerList + r is letterRows_[k * rowsPerList + r].
  void letterRowsOf(std::size_t g) {
    const std::uint32_t from = listStart_[g], to = listStart_[g + 1];
    letterRows_.resize(static_cast<std::size_t>(to - from) * rowsPerList);
    const int firstRow = static_cast<int>(g) * rowsPerList;
    LetterRow* out = letterRows_.data();
    for (std::uint32_t n = from; n < to; ++n, out += rowsPerList) {
      const PlanLetter& l = plan_.letters[static_cast<std::size_t>(listed_[n])];
#if QUORVENDA_X86
      if (wide_) {
        letterRowsEight(l, firstRow, out);
        continue;
      }
#endif
      for (int r = 0; r < rowsPerList; ++r) out[r] = letterRowAt(l, firstRow + r);
    }
    rowsGroup_ = g;
  }

  // The tile's halo, then its fill, over what the tiles before it painted.
  void composeTile(const PlanTile& t, int xa, int xb) {
    const ComposeColours c{paint_.halo, t.strokeAlpha, t.fillAlpha, paint_.fill[0], paint_.fill[1], paint_.fill[2]};
    const ComposeRows r{fillT_.data(), strokeT_.data(), oc_[0].data(), oc_[1].data(), oc_[2].data(), oa_.data(),
                        mask_.data()};
#if QUORVENDA_X86
    if (wide_) {
      masked_ ? composeSpanWide<true>(c, r, xa, xb) : composeSpanWide<false>(c, r, xa, xb);
      return;
    }
#endif
    composeSpan(c, r, xa, xb);
  }

  void paintRow(int y, const std::uint32_t* source0, const std::uint32_t* source1) {
    const auto group = static_cast<std::size_t>(y / rowsPerList);
    spans_.clear();
    // The letters in plan order, so tile by tile: each tile is composed once
    // its letters are sampled. Outside the pixels a letter sampled its
    // coverage is zero, so only those are composed, speckled and blended.
    int tile = -1;
    if (group != rowsGroup_) letterRowsOf(group);
    const LetterRow* const rows = letterRows_.data() + (y - static_cast<int>(group) * rowsPerList);
    // Inside the rectangle the moved page covers: (dx, dy, width, height).
    const double clipY =
        std::clamp(std::min(y + 1.0, paint_.dy + height_) - std::max(double(y), paint_.dy), 0.0, 1.0);
    const auto grainRow =
        static_cast<std::uint32_t>(std::floor((y + 0.5) / paint_.cell)); // the grid hangs from the top edge
#if QUORVENDA_X86
    if (wide_) {
      blend_ = BlendRow{pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                        source0, source1, paint_.ox, paint_.w00, paint_.w10, paint_.w01, paint_.w11, clipY,
                        oc_[0].data(), oc_[1].data(), oc_[2].data(), oa_.data(), mask_.data(), masked_,
                        paint_.specks ? speck_.data() : nullptr, paint_.speckGrey, paint_.opaque, columnOf_.data(),
                        grainAlpha_.data(), grainColour_.data()};
      // Where groups of eight may go on this row: within the page, and with
      // the shifted copy inside the moved page and its source pixels.
      wideFrom_ = 0;
      groupLimit_ = width_ - 1;
      if (source0) {
        wideFrom_ = std::max(fullX0_, -paint_.ox);
        groupLimit_ = std::min({fullX1_, width_ - 2 - paint_.ox, width_ - 1});
      }
      rowY_ = y;
      rowGrain_ = grainRow;
      findLoneTiles(group, rows);
    }
#endif
    const LetterRow* row = rows;
    for (std::uint32_t n = listStart_[group]; n < listStart_[group + 1]; ++n, row += rowsPerList) {
      if (row->xa > row->xb) continue;
      const PlanLetter& l = plan_.letters[static_cast<std::size_t>(listed_[n])];
      if (l.tile != tile) {
        if (!jobs_.empty()) sampleTile(plan_.tiles[static_cast<std::size_t>(tile)]);
        tile = l.tile;
      }
      jobs_.push_back({l.field, row->xa, row->xb, row->u, row->v, static_cast<float>(l.ux), static_cast<float>(l.vx)});
    }
    if (!jobs_.empty()) sampleTile(plan_.tiles[static_cast<std::size_t>(tile)]);
    if (spans_.empty()) return;

    // The row's letter spans, merged: the mask is zero outside them.
    std::sort(spans_.begin(), spans_.end());
    merged_.clear();
    merged_.push_back(spans_[0]);
    for (std::size_t k = 1; k < spans_.size(); ++k) {
      if (spans_[k].first <= merged_.back().second + 1)
        merged_.back().second = std::max(merged_.back().second, spans_[k].second);
      else
        merged_.push_back(spans_[k]);
    }

    prefetchAhead(y);
    if (paint_.specks) speckRow(y);

    // Spans a few pixels apart are blended as one: the pixels between them
    // are untouched and stay as they are, and a span's setting up costs more
    // than a group of eight that only finds that out.
    std::size_t k = 0;
    while (k < merged_.size()) {
      const int start = merged_[k].first;
      int end = merged_[k].second;
      for (++k; k < merged_.size() && merged_[k].first - end <= blendGap; ++k) end = merged_[k].second;
      finishSpan(y, start, end, source0, source1, clipY, grainRow);
    }
  }

  // The page's pixels a few rows on, under this row's spans, which the
  // letters there overlap: a page fresh from drawing has left the cache by
  // the time it is painted, and each row's spans are too short for the
  // hardware to fetch them ahead.
  void prefetchAhead(int y) const {
    for (const auto& [start, end] : merged_) prefetchAround(y, start, end);
  }

  void prefetchAround(int y, int start, int end) const {
    const int ahead = upward_ ? y - rowsAhead : y + rowsAhead;
    prefetchSpan(ahead, 0, start, end);
    // The shifted copy's rows, unless a ring holds them.
    if (paint_.shift && !ringed_) {
      prefetchSpan(ahead + paint_.oy, paint_.ox, start, end);
      prefetchSpan(ahead + paint_.oy + 1, paint_.ox, start, end);
    }
  }

  void prefetchSpan(int row, int shift, int start, int end) const {
    if (row < 0 || row >= height_) return;
    const std::uint32_t* pixels = pixels_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
    constexpr int line = 16; // pixels in a cache line
    for (int x = std::max(start + shift - line, 0); x <= std::min(end + shift + line, width_ - 1); x += line)
      __builtin_prefetch(pixels + x);
  }

  void speckRow(int y) {
    // Only the columns the row's letter spans reach, and in them only the
    // pixels of the spans: the mask is zero elsewhere. Rows come in order, so
    // every window only moves one way.
    for (const auto& [start, end] : merged_) speckSpan(y, start, end, mask_.data());
  }

  // The specks of row y over [start, end], where mask is above 0.
  void speckSpan(int y, int start, int end, const float* mask) {
    const GlyphPaths::Speck* all = specks_.specks.data();
    for (int b = start >> SpeckBins::shift; b <= end >> SpeckBins::shift; ++b) {
      const auto column = static_cast<std::size_t>(b);
      std::uint32_t from = speckFrom_[column], to = speckTo_[column];
      if (upward_) {
        const std::uint32_t begin = specks_.start[column];
        while (to > begin && all[to - 1].y0 > y) --to;
        from = std::min(from, to);
        while (from > begin && all[from - 1].y0 >= y - specks_.height) --from;
      } else {
        const std::uint32_t stop = specks_.start[column + 1];
        while (from < stop && all[from].y0 < y - specks_.height) ++from;
        to = std::max(to, from);
        while (to < stop && all[to].y0 < y + 1) ++to;
      }
      speckFrom_[column] = from;
      speckTo_[column] = to;
      const int left = std::max(start, b << SpeckBins::shift);
      const int right = std::min(end, (b << SpeckBins::shift) + (1 << SpeckBins::shift) - 1);
#if QUORVENDA_X86
      if (wide_) {
        speckWindow(all + from, all + to, paint_.speckRadius, y, left, right, mask, speck_.data());
        continue;
      }
#endif
      for (std::uint32_t k = from; k < to; ++k) {
        const GlyphPaths::Speck& s = all[k];
        if (y > s.y1) continue;
        const int xa = std::max(s.x0, left), xb = std::min(s.x1, right);
        for (int x = xa; x <= xb; ++x)
          if (mask[x] > 0)
            speck_[static_cast<std::size_t>(x)] =
                std::max(speck_[static_cast<std::size_t>(x)], GlyphPaths::speckValue(s, paint_.speckRadius, x, y));
      }
    }
  }

#if QUORVENDA_X86
  // Columns [first, last]'s grain on their row of cells, eight at a time
  // where any of them is not worked out yet (working one out again gives
  // the same values). The last group may pass the last column: what it
  // works out there is never read.
  __attribute__((target("avx2"))) void grainColumns(std::uint32_t first, std::uint32_t last, std::uint32_t grainRow) {
    std::uint32_t column = first;
    const auto rowDraws = static_cast<std::uint32_t>(2 * (std::uint64_t{grainRow} * paint_.columns));
    const __m256i row = _mm256_set1_epi32(static_cast<int>(grainRow));
    for (; column <= last; column += 8) {
      const __m256i rows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grainRowOf_.data() + column));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(rows, row)) == -1) continue; // all eight known
      grainEight(paint_.grainState, rowDraws + 2 * column, paint_.grainDark, paint_.grainLight,
                 grainAlpha_.data() + column, grainColour_.data() + column);
      std::fill(grainRowOf_.begin() + column, grainRowOf_.begin() + column + 8, grainRow);
    }
  }
#endif

  // Column's grain alpha and colour, worked out once per row of cells.
  void grainColumnCell(std::uint32_t column, std::uint32_t grainRow) {
    if (grainRowOf_[column] == grainRow) return;
    grainRowOf_[column] = grainRow;
    const GrainCell g =
        grainCellAt(paint_.grainState, paint_.columns, column, grainRow, paint_.grainDark, paint_.grainLight);
    grainAlpha_[column] = static_cast<float>(g.v / 255.0);
    grainColour_[column] = g.dark ? 0.f : static_cast<float>(g.v); // black, or white, at alpha v
  }

  static std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(minOf(maxOf(v + 0.5f, 0.f), 255.f)); }

  // source0 and source1: the original rows the shifted copy reads (none without it).
  // clipY: how much of row y the moved page covers; grainRow: the row's row of grain cells.
  void finishSpan(int y, int xa, int xb, const std::uint32_t* source0, const std::uint32_t* source1,
                  double clipY, std::uint32_t grainRow) {
    int x = xa;
#if QUORVENDA_X86
    if (wide_) {
      // Eight at a time where the moved page covers the pixels whole and its
      // source pixels need no clamping; one at a time elsewhere.
      // Groups start at most at wideTo and touch pixels up to groupLimit; a
      // last group's pixels past wideTo are left for the one-pixel code.
      const int wideFrom = std::max(xa, wideFrom_), groupLimit = groupLimit_;
      const int wideTo = std::min(xb, groupLimit);
      if (x < wideFrom) {
        const int to = std::min(wideFrom - 1, xb);
        blendPixels(y, x, to, source0, source1, clipY, grainRow);
        x = to + 1;
      }
      if (x <= wideTo) grainColumns(columnOf_[static_cast<std::size_t>(x)], columnOf_[static_cast<std::size_t>(wideTo)], grainRow);
      const int groupsFrom = x;
      x = blendGroups(blend_, x, wideTo, groupLimit);
      if (x > groupsFrom) x = std::min(x, wideTo + 1); // the first pixel the groups left
    }
#endif
    if (x <= xb) blendPixels(y, x, xb, source0, source1, clipY, grainRow);
  }

  // finishSpan one pixel at a time: out of line, so that the wide path does
  // not set up what only this needs.
  __attribute__((noinline)) void blendPixels(int y, int xa, int xb, const std::uint32_t* source0,
                                             const std::uint32_t* source1, double clipY, std::uint32_t grainRow) {
    std::uint32_t* row = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    // Locals, so that the stores to the page (which may alias an int) do not reload them.
    const int width = width_, ox = paint_.ox, fullX0 = fullX0_, fullX1 = fullX1_;
    const double dx = paint_.dx;
    const std::uint32_t w00 = paint_.w00, w10 = paint_.w10, w01 = paint_.w01, w11 = paint_.w11;
    const bool specks = paint_.specks, opaque = paint_.opaque;
    const float speckGrey = paint_.speckGrey;
    float* const red = oc_[0].data();
    float* const green = oc_[1].data();
    float* const blue = oc_[2].data();
    float* const overlayAlpha = oa_.data();
    float* const mask = mask_.data();
    std::uint8_t* const speck = speck_.data();
    const std::uint32_t* const columnOf = columnOf_.data();
    // The share of pixel x that the moved page covers, times the letter mask m.
    const auto movedShare = [&](int x, float m) {
      const double clipX = x >= fullX0 && x <= fullX1
                               ? 1.0
                               : std::clamp(std::min(x + 1.0, dx + width) - std::max(double(x), dx), 0.0, 1.0);
      return static_cast<float>(m * clipX * clipY);
    };
    // The moved page at x, packed as a pixel: bilinear in fixed point, two
    // channels per word (weights sum to 256).
    const auto movedPixel = [&](int x) {
      const int xs0 = std::clamp(x + ox, 0, width - 1), xs1 = std::clamp(x + ox + 1, 0, width - 1);
      const std::uint32_t q00 = source0[xs0], q10 = source0[xs1], q01 = source1[xs0], q11 = source1[xs1];
      const std::uint32_t rb = (q00 & 0xFF00FFu) * w00 + (q10 & 0xFF00FFu) * w10 + (q01 & 0xFF00FFu) * w01 +
                               (q11 & 0xFF00FFu) * w11 + 0x800080u;
      const std::uint32_t ag = ((q00 >> 8) & 0xFF00FFu) * w00 + ((q10 >> 8) & 0xFF00FFu) * w10 +
                               ((q01 >> 8) & 0xFF00FFu) * w01 + ((q11 >> 8) & 0xFF00FFu) * w11 + 0x800080u;
      return ((rb >> 8) & 0xFFu) | (((ag >> 8) & 0xFFu) << 8) | (((rb >> 24) & 0xFFu) << 16) |
             (((ag >> 24) & 0xFFu) << 24);
    };
    // The grain cell column of x, its alpha and colour worked out once per row of cells.
    const auto grainColumn = [&](int x) {
      const std::uint32_t column = columnOf[x];
      grainColumnCell(column, grainRow);
      return column;
    };
    const auto onePixel = [&](int x) {
      const float a = overlayAlpha[x], m = mask[x];
      if (a == 0 && m == 0) return;
#if QUORVENDA_SSE2
      // One pixel's four channels (blue, green, red, alpha) per register:
      // each lane does what the scalar code below does to its channel.
      const __m128i zeroI = _mm_setzero_si128();
      const auto widen = [&](std::uint32_t q) {
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(q)), zeroI), zeroI);
      };
      const __m128 oneV = _mm_set1_ps(1.f);
      __m128 pv = _mm_cvtepi32_ps(widen(row[x]));
      if (source0 && m > 0) {
        const float mm = movedShare(x, m);
        if (mm > 0) {
          const std::uint32_t moved = movedPixel(x);
          const __m128 mmV = _mm_set1_ps(mm);
          pv = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(widen(moved)), mmV), _mm_mul_ps(pv, _mm_sub_ps(oneV, mmV)));
        }
      }
      if (a > 0) {
        // Grain on the letters and halo only (source-atop over the tiles).
        const std::uint32_t column = grainColumn(x);
        const float grainAlpha = grainAlpha_[column], grainColour = grainColour_[column];
        // Alpha: 255 * a + 0 * (1 - grainAlpha), which is 255 * a exactly.
        const __m128 colourV = _mm_setr_ps(grainColour, grainColour, grainColour, 255.f);
        const __m128 rgbV = _mm_setr_ps(blue[x], green[x], red[x], 0.f);
        const __m128 aV = _mm_set1_ps(a);
        const __m128 top = _mm_add_ps(_mm_mul_ps(colourV, aV), _mm_mul_ps(rgbV, _mm_set1_ps(1 - grainAlpha)));
        pv = _mm_add_ps(top, _mm_mul_ps(pv, _mm_sub_ps(oneV, aV)));
      }
      if (specks && speck[x] > 0) {
        const float sa = (float(speck[x]) / 255) * m;
        const __m128 saV = _mm_set1_ps(sa);
        pv = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(speckGrey, speckGrey, speckGrey, 255.f), saV),
                        _mm_mul_ps(pv, _mm_sub_ps(oneV, saV)));
        speck[x] = 0;
      }
      // toByte on every lane: truncation of the clamped value plus one half.
      const __m128 clamped =
          _mm_min_ps(_mm_max_ps(_mm_add_ps(pv, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.f));
      const __m128i words = _mm_cvttps_epi32(clamped);
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, zeroI), zeroI);
      const auto packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
      const std::uint32_t alpha = opaque ? 255u : packed >> 24;
      // Premultiplied colour never exceeds its alpha.
      const auto limited = static_cast<std::uint32_t>(
          _mm_cvtsi128_si32(_mm_min_epu8(bytes, _mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(alpha))))));
      row[x] = (limited & 0xFFFFFFu) | (alpha << 24);
#else
      const std::uint32_t pixel = row[x];
      float p[4] = {float(Pixels::blue(pixel)), float(Pixels::green(pixel)), float(Pixels::red(pixel)),
                    float(Pixels::alpha(pixel))};
      if (source0 && m > 0) {
        const float mm = movedShare(x, m);
        if (mm > 0) {
          const std::uint32_t q = movedPixel(x);
          const float moved[4] = {float(Pixels::blue(q)), float(Pixels::green(q)), float(Pixels::red(q)),
                                  float(Pixels::alpha(q))};
          for (int k = 0; k < 4; ++k) p[k] = moved[k] * mm + p[k] * (1 - mm);
        }
      }
      if (a > 0) {
        // Grain on the letters and halo only (source-atop over the tiles).
        const std::uint32_t column = grainColumn(x);
        const float grainAlpha = grainAlpha_[column], grainColour = grainColour_[column];
        const float rgb[3] = {blue[x], green[x], red[x]};
        for (int k = 0; k < 3; ++k) {
          const float top = grainColour * a + rgb[k] * (1 - grainAlpha);
          p[k] = top + p[k] * (1 - a);
        }
        p[3] = 255 * a + p[3] * (1 - a);
      }
      if (specks && speck[x] > 0) {
        const float sa = (float(speck[x]) / 255) * m;
        for (int k = 0; k < 3; ++k) p[k] = speckGrey * sa + p[k] * (1 - sa);
        p[3] = 255 * sa + p[3] * (1 - sa);
        speck[x] = 0;
      }
      const std::uint8_t alpha = opaque ? 255 : toByte(p[3]);
      // Premultiplied colour never exceeds its alpha.
      const auto channel = [&](float v) { return std::min(toByte(v), alpha); };
      row[x] = Pixels::argb(alpha, channel(p[2]), channel(p[1]), channel(p[0]));
#endif
      red[x] = green[x] = blue[x] = overlayAlpha[x] = mask[x] = 0;
    };
    for (int x = xa; x <= xb; ++x) onePixel(x);
  }

  Bitmap& page_;
  std::uint32_t* const pixels_; // the page's own buffer, detached before painting
  const Plan& plan_;
  const Paint& paint_;
  const SpeckBins& specks_;
  int width_, height_, bandRows_, bands_ = 0, reach_ = 1;
  std::vector<std::uint32_t> columnOf_, grainRowOf_;
  std::vector<float> grainAlpha_, grainColour_;
  int fullX0_ = 0, fullX1_ = -1;
  // The letters that reach each group of rowsPerList rows, so that a row
  // looks only at letters near it: group g's are listed_[listStart_[g]] up to
  // listed_[listStart_[g + 1]], in plan order.
  static constexpr int rowsPerList = 8;
  static_assert(rowsPerList == 8, "letterRowsEight works out eight rows");
  static constexpr int blendGap = 8; // pixels between spans blended as one
  std::vector<std::uint32_t> listStart_;
  std::vector<int> listed_;
  std::vector<LetterRow> letterRows_;  // of row group rowsGroup_
  std::vector<SampleJob> jobs_;        // the letters of one tile on the row being painted
  // The tiles alone on the row, in the order they come.
  std::vector<std::pair<int, int>> tileReach_;
  std::vector<std::size_t> byStart_;
  std::vector<char> loneTiles_;
  std::size_t tileSlot_ = 0;
  // The row being painted, its row of grain cells, and where the wide blend's
  // groups may go on it (set with blend_).
  int rowY_ = 0;
  std::uint32_t rowGrain_ = 0;
  int wideFrom_ = 0, groupLimit_ = -1;
  static constexpr int rowsAhead = 3; // how far ahead the page's rows are fetched
  std::size_t rowsGroup_ = SIZE_MAX;

  // One row's work, zero outside the row's spans between rows.
  std::vector<float> fillT_, strokeT_, oc_[3], oa_, mask_;
  std::vector<std::uint8_t> speck_;
  std::vector<std::uint32_t> speckFrom_, speckTo_; // per column, the specks that may reach the row
  const bool masked_ = paint_.shift || paint_.specks; // the mask row is read (the wide loops keep it zero otherwise)
  bool upward_ = false;                             // rows painted from the bottom up
  bool ringed_ = false;                             // the shifted copy's rows come from a ring
#if QUORVENDA_X86
  const bool wide_ = wideLoops(); // the AVX2 loops
  BlendRow blend_{};              // what the wide blend needs of the row being painted
#endif
  std::vector<std::uint32_t> selfRow_;
  std::vector<std::pair<int, int>> spans_, merged_;
};

struct Flags {
  bool shift, specks;
};

struct SpeckScratch {
  SpeckBins bins;
  std::vector<GlyphPaths::Speck> drawn, byTop;
  std::vector<std::uint32_t> counts;
};

/// This thread's speck storage. Reached through a call, so that the loops
/// that fill it see a plain reference and not a thread-local variable, whose
/// address the library looks up again at every turn.
__attribute__((noinline)) SpeckScratch& speckScratch() {
  thread_local SpeckScratch scratch;
  return scratch;
}

/// Paints the watermark into the page's own buffer (which must be its only owner).
void paintPage(Bitmap& page, const WatermarkOptions& options, std::uint32_t pageSeed, Flags flags,
               const Bands& bands) {
  const std::optional<Plan> plan = planFor(options, pageSeed, page.width(), page.height());
  if (!plan) return;

  Paint paint;
  const WatermarkLayout::RGB fill =
      WatermarkLayout::rgbFromHex(options.colorHex).value_or(WatermarkLayout::RGB{0.12, 0.16, 0.22});
  paint.fill[0] = static_cast<float>(fill.r * 255);
  paint.fill[1] = static_cast<float>(fill.g * 255);
  paint.fill[2] = static_cast<float>(fill.b * 255);
  paint.halo = WatermarkLayout::isLightColor(options.colorHex) ? 0.f : 255.f;
  const bool reinforced = options.mode == ProtectionMode::reinforced;
  paint.grainDark = grainLevel(options.mode, true);
  paint.grainLight = grainLevel(options.mode, false);
  paint.opaque = page.alphaKind() == AlphaKind::opaque;

  const GrainGrid grid = grainGrid(page.width(), page.height(), plan->fontPx);
  paint.cell = grid.cell;
  paint.columns = grid.columns;
  paint.grainState = WatermarkLayout::fxGenerator(pageSeed).a;
  Mulberry32 fx = afterGrain(pageSeed, grid);

  paint.shift = reinforced && flags.shift;
  if (paint.shift) {
    const WatermarkLayout::Displacement d = WatermarkLayout::displacement(pageSeed, plan->fontPx);
    paint.dx = d.dx;
    paint.dy = d.dy;
    // Pixel x shows the page at x - dx, between pixels x + ox and x + ox + 1.
    const double sx = std::floor(-d.dx), sy = std::floor(-d.dy);
    paint.ox = static_cast<int>(sx);
    paint.oy = static_cast<int>(sy);
    const auto wx = static_cast<std::uint32_t>(std::lround((-d.dx - sx) * 256));
    const auto wy = static_cast<std::uint32_t>(std::lround((-d.dy - sy) * 256));
    paint.w11 = (wx * wy + 128) >> 8;
    paint.w10 = (wx * (256 - wy) + 128) >> 8;
    paint.w01 = ((256 - wx) * wy + 128) >> 8;
    paint.w00 = 256 - paint.w11 - paint.w10 - paint.w01;
  }
  // Kept by the thread for its next page: fresh megabytes for every page
  // would be mapped and faulted in again each time.
  SpeckScratch& scratch = speckScratch();
  SpeckBins& specks = scratch.bins;
  std::vector<GlyphPaths::Speck>& drawn = scratch.drawn;
  specks.start.clear();
  specks.specks.clear();
  paint.specks = reinforced && flags.specks;
  if (paint.specks) {
    // Most specks lie between the letters; every row would step over them.
    const LetterCells cells(*plan, page.width(), page.height());
#if QUORVENDA_X86
    if (wideLoops())
      specksReaching(cells, page.width(), page.height(), fx.a, plan->fontPx, drawn);
    else
#endif
    {
      GlyphPaths::specks(page.width(), page.height(), fx, plan->fontPx, drawn);
      std::erase_if(drawn, [&](const GlyphPaths::Speck& s) { return !cells.reached(s); });
    }
    specks.fill(page.width(), page.height(), drawn, scratch.byTop, scratch.counts);
    paint.speckGrey = static_cast<float>(GlyphPaths::speckGrey(options.colorHex) * 255);
    paint.speckRadius = GlyphPaths::speckRadius(plan->fontPx);
  }

  page.mutableData(); // detached once, before any thread writes
  const SpeckBins& pageSpecks = specks; // this thread's, also for the band threads
  Painter painter(page, *plan, paint, pageSpecks, std::max(bands.rows, 1));
  const int threads = std::clamp(bands.threads, 1, painter.bands());
  std::vector<Chunk> chunks;
  for (int k = 0; k < threads; ++k)
    chunks.push_back(painter.chunk(k * painter.bands() / threads, (k + 1) * painter.bands() / threads));
  for (Chunk& c : chunks) painter.keepNeighbours(c);
  if (threads == 1) {
    painter.run(chunks[0]);
    return;
  }
  // Each thread has its own painter state; the plan and page are shared, and
  // every row is written by exactly one thread.
  std::vector<std::exception_ptr> failures(chunks.size());
  std::vector<std::thread> workers;
  const auto work = [&](std::size_t k) {
    try {
      Painter own(page, *plan, paint, pageSpecks, std::max(bands.rows, 1));
      own.run(chunks[k]);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  for (std::size_t k = 1; k < chunks.size(); ++k) workers.emplace_back(work, k);
  work(0);
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

/// The page to paint on: the caller's pixels when they can stay as they are,
/// else flattened onto white (or a blank 1 x 1 page for an empty image).
Bitmap prepared(Bitmap&& image, bool keepAlpha) {
  if (image.isEmpty()) {
    std::optional<Bitmap> blank = Bitmap::create(1, 1, keepAlpha ? AlphaKind::premultiplied : AlphaKind::opaque);
    if (!blank) throw EngineFailure(EngineError::unreadable);
    if (!keepAlpha) blank->mutableRow(0)[0] = 0xFFFFFFFFu;
    return std::move(*blank);
  }
  if (keepAlpha) {
    // An opaque page is also a valid premultiplied one.
    image.setAlphaKind(AlphaKind::premultiplied);
    return std::move(image);
  }
  if (image.alphaKind() == AlphaKind::opaque) return std::move(image);
  std::optional<Bitmap> flat = Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  if (!flat) throw EngineFailure(EngineError::unreadable);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* from = image.row(y);
    std::uint32_t* to = flat->mutableRow(y);
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = from[x];
      const std::uint32_t white = 255 - Pixels::alpha(p); // premultiplied over white
      to[x] = Pixels::argb(255, static_cast<std::uint8_t>(std::min<std::uint32_t>(Pixels::red(p) + white, 255)),
                           static_cast<std::uint8_t>(std::min<std::uint32_t>(Pixels::green(p) + white, 255)),
                           static_cast<std::uint8_t>(std::min<std::uint32_t>(Pixels::blue(p) + white, 255)));
    }
  }
  return std::move(*flat);
}

} // namespace

GrainGrid grainGrid(int width, int height, double fontPx) {
  GrainGrid grid;
  grid.cell = std::max(0.05 * fontPx, 1.0);
  grid.columns = static_cast<std::uint64_t>(std::max(static_cast<int>(std::ceil(width / grid.cell)), 1));
  grid.rows = static_cast<std::uint64_t>(std::max(static_cast<int>(std::ceil(height / grid.cell)), 1));
  return grid;
}

GrainCell grainCell(std::uint32_t pageSeed, const GrainGrid& grid, std::uint64_t column, std::uint64_t row,
                    ProtectionMode mode) {
  return grainCellAt(WatermarkLayout::fxGenerator(pageSeed).a, grid.columns, column, row, grainLevel(mode, true),
                     grainLevel(mode, false));
}

Mulberry32 afterGrain(std::uint32_t pageSeed, const GrainGrid& grid) {
  Mulberry32 fx = WatermarkLayout::fxGenerator(pageSeed);
  fx.a += static_cast<std::uint32_t>(2 * grid.columns * grid.rows) * 0x6D2B79F5u;
  return fx;
}

std::future<void> prepareLettersMeanwhile(const WatermarkOptions& options, int width, int height) {
  if (options.mode == ProtectionMode::invisible || !fitsSurface(width, height)) return {};
  try {
    return std::async(std::launch::async, [options, width, height] {
      try {
        planFor(options, 0, width, height); // the seed moves the tiles, not the letters
      } catch (const std::exception&) {
        // The page's own painting meets the same failure and reports it.
      }
    });
  } catch (const std::system_error&) {
    return {}; // no thread to spare: the painting makes them
  }
}

void setWideLoops(bool allowed) { wideLoopsAllowed.store(allowed, std::memory_order_relaxed); }

int bandThreadsFor(int width, int height, int maxThreads) {
  const double pixels = double(width) * double(height);
  if (pixels < 4e6) return 1;
  return std::clamp(static_cast<int>(pixels / 2e6), 1, std::max(maxThreads, 1));
}

std::vector<LetterPlacement> letterPlacements(const std::vector<GlyphPaths::GlyphItem>& items,
                                              const WatermarkLayout::Tile& tile, double angleRad, double fontPx) {
  const AffineTransform place =
      AffineTransform::rotation(tile.dAngle + angleRad).then(AffineTransform::translation(tile.x, tile.y));
  const AffineTransform scale = AffineTransform::scale(tile.scale, tile.scale);
  Mulberry32 g = tile.rng;
  std::vector<LetterPlacement> out;
  out.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    const GlyphPaths::GlyphItem& item = items[k];
    // Drawn for every letter, with ink or not, so that a space keeps the
    // letters after it on the same draws.
    const double r1 = g.next();
    const double r2 = g.next();
    const double dy = ((2 * r1 - 1) * (WatermarkLayout::glyphDyRatio * fontPx)) * tile.scale;
    const double turn = (2 * r2 - 1) * 0.05235987755982988;
    if (item.path.isEmpty()) continue;
    out.push_back({k, AffineTransform::translation(-item.cx, -item.cy)
                          .then(AffineTransform::rotation(turn))
                          .then(AffineTransform::translation(item.cx, item.cy))
                          .then(scale)
                          .then(AffineTransform::translation(0, dy))
                          .then(place)});
  }
  return out;
}

Path tilePath(const std::vector<GlyphPaths::GlyphItem>& items, const WatermarkLayout::Tile& tile,
              double angleRad, double fontPx) {
  Path path;
  for (const LetterPlacement& letter : letterPlacements(items, tile, angleRad, fontPx))
    path.addPath(items[letter.item].path, letter.transform);
  return path;
}

std::optional<PageGeometry> pageGeometry(const WatermarkOptions& options, std::uint32_t pageSeed,
                                         double width, double height) {
  const std::vector<std::string> lines = WatermarkLayout::parseLines(options.text);
  if (lines.empty() || !(width > 0) || !(height > 0) || !finite(width) || !finite(height))
    return std::nullopt;

  GlyphPaths::TextBlock block = GlyphPaths::textBlock(lines, width, height, options.fontScale);
  // The layout's arithmetic is defined for finite sizes only.
  if (!finite(block.fontPx) || !finite(block.textWidth) || !finite(block.textHeight) ||
      !finite(options.angle) || !finite(options.spacing))
    return std::nullopt;

  const WatermarkLayout::Layout layout =
      WatermarkLayout::compute({width, height, block.textWidth, block.textHeight, block.fontPx, options.angle,
                                options.spacing, pageSeed});
  // NaN becomes 0 too.
  const double opacity = options.opacity > 0 ? std::min(options.opacity, 1.0) : 0.0;

  PageGeometry geometry;
  geometry.fontPx = block.fontPx;
  geometry.pageSeed = pageSeed;
  geometry.tiles.reserve(layout.tiles.size());
  for (const WatermarkLayout::Tile& tile : layout.tiles) {
    TilePath t;
    t.path = tilePath(block.items, tile, layout.angleRad, block.fontPx);
    geometry.mask.addPath(t.path);
    t.alpha = std::min(std::max(tile.opacityFactor * opacity, WatermarkLayout::minAlpha),
                       WatermarkLayout::maxAlpha);
    t.strokeWidth = std::max(tile.scale * (0.12 * block.fontPx), 1.0);
    geometry.tiles.push_back(std::move(t));
  }
  return geometry;
}

Bitmap composite(Bitmap&& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha,
                 const Bands& bands) {
  if (!image.isEmpty() && !fitsSurface(image.width(), image.height())) throw EngineFailure(EngineError::unreadable);
  Bitmap out = prepared(std::move(image), keepAlpha);
  if (options.mode == ProtectionMode::invisible) return out;
  try {
    paintPage(out, options, pageSeed, {true, true}, bands);
  } catch (const std::bad_alloc&) {
    throw EngineFailure(EngineError::unreadable);
  }
  return out;
}

Bitmap composite(const Bitmap& image, const WatermarkOptions& options, std::uint32_t pageSeed, bool keepAlpha,
                 const Bands& bands) {
  // A shared copy: painting detaches it, and a page with nothing to paint stays shared.
  return composite(Bitmap(image), options, pageSeed, keepAlpha, bands);
}

std::optional<Bitmap> renderOverlay(int width, int height, const WatermarkOptions& options,
                                    std::uint32_t pageSeed, bool includeSpeckles) {
  if (!fitsSurface(width, height)) return std::nullopt;
  if (WatermarkLayout::parseLines(options.text).empty()) return std::nullopt;
  std::optional<Bitmap> out = Bitmap::create(width, height, AlphaKind::premultiplied);
  if (!out) return std::nullopt;
  if (options.mode == ProtectionMode::invisible) return out;
  try {
    paintPage(*out, options, pageSeed, {false, includeSpeckles}, {});
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return out;
}

} // namespace quorvenda::WatermarkRenderer
