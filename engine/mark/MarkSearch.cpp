// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mark/MarkSearch.h"

#include "core/Cpu.h"
#include "mark/MarkPixels.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace quorvenda::MarkSearch {

namespace {

constexpr int wordBits = 64;
constexpr std::uint32_t golden = 0x9E3779B1u;
constexpr double residualLimit = 12.0;

// Scales searched: a 72 dpi render of a 150 dpi page is 0.48, a 12-megapixel
// photo shrunk to 1600 pixels 0.4, and shown to fit a laptop's screen 0.3;
// beyond 2.2 cells are wide enough for the profiles to show them, but nobody
// enlarges a document that much. Below blockScale, a scale is not read off
// JPEG's block peaks (which every re-compressed picture shows, at 2/7 and 1/3
// there), and the issued picture it implies holds at most smallScalePixels (a
// 12-megapixel photo and the window around it, for a screenshot of up to two
// megapixels): both keep the grids of many cells, which are slow to score, off
// larger pictures such as a page at 150 dpi.
constexpr double minScale = 0.25;
constexpr double blockScale = 0.35;
constexpr double maxScale = 2.2;
constexpr double smallScalePixels = 16e6;
// Issued pictures larger than this are not looked for (the photo road takes 89 megapixels at most).
constexpr double mostIssuedPixels = 100e6;
// Differences above this are content edges, not cell edges; clipping keeps
// text strokes from drowning the cell pattern in the profiles.
constexpr float differenceClip = 10.0f;
// Crops of up to this many whole cells (16 issued pixels) on any side are searched.
constexpr int cropReach = 4;

// Spectral peaks kept per axis, scales and grid hypotheses tried in all.
constexpr int peaksPerAxis = 6;
constexpr int scalesTried = 5;
// Offsets (cut cells and column counts) are ranked on a sample of cell rows
// first: a quick look at about quickCells cells, then the best few on about
// middleCells, then the best of those on every cell.
constexpr std::size_t quickCells = 8192;
constexpr std::size_t middleCells = 65536;
constexpr int offsetsAfterQuick = 8;
constexpr int offsetsPerGrid = 2;
// Pixels looked at, at most: a band of whole rows from the top, which keeps
// the cell numbering (cells are numbered row by row over the full width).
// 16 megapixels hold a 12-megapixel photo whole and bound time and memory
// for anything larger.
constexpr std::int64_t searchedPixels = 16'000'000;
// Rotations looked for, in degrees: up to maxRotation either way, first in
// coarse steps over a central window, then finely around the best; taken
// only when the best angle (at least minRotation) sharpens the cell edges
// by rotationGain over the median of the coarse steps.
constexpr double maxRotation = 2.0;
constexpr double coarseRotationStep = 0.1;
constexpr double fineRotationStep = 0.01;
constexpr double minRotation = 0.05;
constexpr double rotationGain = 1.3;
// Turns tried at most (the best few directions, at least turnsApart degrees apart).
constexpr int turnsTried = 2;
constexpr double turnsApart = 0.3;
constexpr int rotationWindow = 1536;
// Turned images are looked for at the issued scale, give or take this much.
constexpr double rotationScaleTolerance = 0.06;
// Decoded hypotheses at most, best score first.
constexpr int decodeLimit = 8;
// A decoded word that fails its checks is tried again with the least
// certain bits flipped: every subset of the weakest flipBits bits, the
// cheapest (smallest sum of |z| flipped) first, on the best hypotheses only.
// Each extra word is one more chance for a damaged word to pass the CRC by
// accident (about 1 in 2^16 x 16 x 4/3), so the count is kept small and only
// hypotheses far above anything unmarked get them.
constexpr int flipBits = 10;
constexpr int flippedHypotheses = 2;
// Crops past cropReach (a page cut to a paragraph, a photo to the card in
// it) are searched up to an issued image wideReach times the crop's width
// and height, on the wideGrids issued-scale grids of most energy among those
// whose energy stands out of their neighbours' by wideGate (a second grid
// found nothing more on the robustness bench, at twice the time). A clean
// render of an unmarked text page lifts one origin by 1 to 2 %, the marked
// crops tried lift their own by 8 to 50 %, and JPEG at a low quality lifts
// the corner's by as much (such pictures pay for the stage). Issued widths
// share transforms, one for every cellsPerWidth cells of the crop (at least
// 2, at most 32 widths): a larger crop holds the right offset higher above
// the others. Each transform keeps its peaksPerTransform best offsets. The
// transforms' points over the whole search stay within wideBudget, and each
// transform's length within longestTransform (memory: two such buffers per
// thread); both hold the widths a large photo's crop is tried at to what
// they allow.
constexpr double wideReach = 2.5;
constexpr int wideGrids = 1;
constexpr std::size_t longestTransform = std::size_t{1} << 22;
constexpr double wideGate = 1.03;
constexpr std::size_t cellsPerWidth = 8192;
constexpr std::size_t mostWidthsPerTransform = 32;
constexpr int peaksPerTransform = 8;
constexpr int wideCandidates = 8;
constexpr std::int64_t wideBudget = std::int64_t{1} << 27;

// ---------------------------------------------------------------- luma

struct Plane {
  int width = 0, height = 0;
  std::vector<float> v;
  const float* row(int y) const { return v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

// Luma of every pixel laid on white, the same weights as the plain reader,
// over at most searchedPixels of the top rows.
Plane lumaPlane(const Bitmap& image) {
  Plane p;
  p.width = image.width();
  p.height = static_cast<int>(std::min<std::int64_t>(image.height(), searchedPixels / image.width()));
  p.v.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  const bool premultiplied = image.alphaKind() == AlphaKind::premultiplied;
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* src = image.row(y);
    float* dst = p.v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t px = src[x];
      const int add = premultiplied ? 255 - Pixels::alpha(px) : 0;
      const int r = std::min(255, Pixels::red(px) + add);
      const int g = std::min(255, Pixels::green(px) + add);
      const int b = std::min(255, Pixels::blue(px) + add);
      dst[x] = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
    }
  }
  return p;
}

// ---------------------------------------------------------------- spectrum

// Sums of clipped absolute differences between neighbouring columns
// (columns[x] between x and x + 1) and rows.
void edgeProfiles(const Plane& p, std::vector<double>& columns, std::vector<double>& rows) {
  columns.assign(static_cast<std::size_t>(std::max(p.width - 1, 0)), 0.0);
  rows.assign(static_cast<std::size_t>(std::max(p.height - 1, 0)), 0.0);
  std::vector<float> acc(columns.size(), 0.0f);
  for (int y = 0; y < p.height; ++y) {
    const float* a = p.row(y);
    for (int x = 0; x + 1 < p.width; ++x)
      acc[static_cast<std::size_t>(x)] += std::min(std::abs(a[x + 1] - a[x]), differenceClip);
    if (y + 1 < p.height) {
      const float* b = p.row(y + 1);
      float sum = 0.0f;
      for (int x = 0; x < p.width; ++x) sum += std::min(std::abs(b[x] - a[x]), differenceClip);
      rows[static_cast<std::size_t>(y)] = sum;
    }
    // Float sums stay exact enough over a few hundred rows; fold them into doubles.
    if ((y & 255) == 255 || y + 1 == p.height) {
      for (std::size_t x = 0; x < acc.size(); ++x) columns[x] += acc[x];
      std::fill(acc.begin(), acc.end(), 0.0f);
    }
  }
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

struct Peak {
  double frequency = 0.0; // cycles per attacked pixel, 0...0.5
  double strength = 0.0;  // magnitude over the median magnitude of the band
  bool blocks = false;    // at a multiple of 1/8, where JPEG's blocks make peaks of their own
};

// The spectrum of a profile less its mean, under a Hann window, zero-padded
// to `pad` times the next power of two of its length.
std::vector<std::complex<double>> windowedSpectrum(const std::vector<double>& profile, std::size_t pad) {
  const std::size_t n = profile.size();
  double mean = 0.0;
  for (double v : profile) mean += v;
  mean /= static_cast<double>(n);
  std::size_t m = 1;
  while (m < n) m <<= 1;
  m *= pad;
  std::vector<std::complex<double>> a(m);
  for (std::size_t i = 0; i < n; ++i) {
    const double hann =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    a[i] = (profile[i] - mean) * hann;
  }
  fft(a);
  return a;
}

// The strongest local maxima of the windowed, zero-padded spectrum of a
// profile in the band where cell periods can lie.
std::vector<Peak> spectralPeaks(const std::vector<double>& profile) {
  const std::size_t n = profile.size();
  if (n < 16) return {};
  std::vector<std::complex<double>> a = windowedSpectrum(profile, 8);
  const std::size_t m = a.size();
  const std::size_t lo = static_cast<std::size_t>(std::floor(static_cast<double>(m) / (4.0 * maxScale)));
  const std::size_t hi = m / 2;
  std::vector<double> mag(hi + 1);
  for (std::size_t k = 0; k <= hi; ++k) mag[k] = std::abs(a[k]);
  std::vector<double> band(mag.begin() + static_cast<std::ptrdiff_t>(lo), mag.end());
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  const double median = std::max(band[band.size() / 2], 1e-9);

  std::vector<Peak> peaks;
  for (std::size_t k = std::max<std::size_t>(lo, 1); k <= hi; ++k) {
    const double left = mag[k - 1], right = k < hi ? mag[k + 1] : mag[k - 1];
    if (mag[k] < left || mag[k] < right) continue;
    // Parabolic interpolation of the peak between bins.
    const double denom = left - 2.0 * mag[k] + right;
    const double shift = denom < 0.0 ? std::clamp(0.5 * (left - right) / denom, -0.5, 0.5) : 0.0;
    peaks.push_back({(static_cast<double>(k) + shift) / static_cast<double>(m), mag[k] / median});
  }
  std::sort(peaks.begin(), peaks.end(), [](const Peak& lhs, const Peak& rhs) { return lhs.strength > rhs.strength; });
  // Drop the side lobes of stronger peaks: closer than two bins of the unpadded spectrum.
  std::vector<Peak> kept;
  const double apart = 2.0 / static_cast<double>(n);
  for (const Peak& p : peaks) {
    if (std::any_of(kept.begin(), kept.end(),
                    [&](const Peak& k) { return std::abs(k.frequency - p.frequency) < apart; }))
      continue;
    kept.push_back(p);
    kept.back().blocks = std::abs(p.frequency * 8.0 - std::round(p.frequency * 8.0)) < 8.0 * apart;
    if (static_cast<int>(kept.size()) == peaksPerAxis) break;
  }
  return kept;
}

// The strongest magnitude of a profile's spectrum between two frequencies,
// over the median magnitude of the whole band where cell periods can lie.
double bandStrength(const std::vector<double>& profile, double lo, double hi) {
  const std::size_t n = profile.size();
  if (n < 16) return 0.0;
  std::vector<std::complex<double>> a = windowedSpectrum(profile, 4);
  const std::size_t m = a.size();
  const std::size_t first = static_cast<std::size_t>(std::floor(static_cast<double>(m) / (4.0 * maxScale)));
  std::vector<double> band;
  double peak = 0.0;
  for (std::size_t k = first; k <= m / 2; ++k) {
    const double magnitude = std::abs(a[k]), f = static_cast<double>(k) / static_cast<double>(m);
    band.push_back(magnitude);
    if (f >= lo && f <= hi) peak = std::max(peak, magnitude);
  }
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  return peak / std::max(band[band.size() / 2], 1e-9);
}

// Where the cell grid of period `period` starts (0...period) along a profile:
// the phase of the profile at the cell frequency. Profile entry x measures the
// edge between pixels x and x + 1, i.e. at coordinate x + 1.
double gridOrigin(const std::vector<double>& profile, double period) {
  const double f = 1.0 / period;
  double mean = 0.0;
  for (double v : profile) mean += v;
  mean /= static_cast<double>(std::max<std::size_t>(profile.size(), 1));
  double re = 0.0, im = 0.0;
  for (std::size_t x = 0; x < profile.size(); ++x) {
    const double angle = 2.0 * std::numbers::pi * f * static_cast<double>(x);
    re += (profile[x] - mean) * std::cos(angle);
    im -= (profile[x] - mean) * std::sin(angle);
  }
  const double phase = std::atan2(im, re);
  double origin = -phase / (2.0 * std::numbers::pi * f) + 1.0;
  origin = std::fmod(origin, period);
  if (origin < 0.0) origin += period;
  return origin;
}

// ---------------------------------------------------------------- grids

// The hypothesised issued cell grid in attacked pixels: cell (r, c) of the
// grid covers x in [originX + c * periodX, + periodX) and likewise in y.
struct Grid {
  double periodX = 4.0, periodY = 4.0;
  double originX = 0.0, originY = 0.0;
  bool operator==(const Grid&) const = default;
};

// Area-resampled cell means of the grid over the whole cells inside the image.
struct CellResiduals {
  int cols = 0, rows = 0;
  std::vector<float> r;
};

CellResiduals residualsOf(const Plane& p, const Grid& g) {
  CellResiduals out;
  out.cols = static_cast<int>(std::floor((p.width - g.originX) / g.periodX + 1e-9));
  out.rows = static_cast<int>(std::floor((p.height - g.originY) / g.periodY + 1e-9));
  if (out.cols < 2 || out.rows < 2) {
    out.cols = out.rows = 0;
    return out;
  }
  const std::size_t cols = static_cast<std::size_t>(out.cols);
  std::vector<float> means(cols * static_cast<std::size_t>(out.rows), 0.0f);
  // Cell column edges as (whole pixel, fraction) pairs.
  std::vector<int> edgeIndex(cols + 1);
  std::vector<double> edgeFraction(cols + 1);
  for (std::size_t c = 0; c <= cols; ++c) {
    const double x = std::min(g.originX + static_cast<double>(c) * g.periodX, static_cast<double>(p.width));
    edgeIndex[c] = std::min(static_cast<int>(std::floor(x)), p.width);
    edgeFraction[c] = x - edgeIndex[c];
  }
  std::vector<double> prefix(static_cast<std::size_t>(p.width) + 1);
  std::vector<double> rowSums(cols);
  const double top = g.originY, bottom = g.originY + out.rows * g.periodY;
  const int yBegin = std::max(0, static_cast<int>(std::floor(top)));
  const int yEnd = std::min(p.height, static_cast<int>(std::ceil(bottom)));
  for (int y = yBegin; y < yEnd; ++y) {
    const float* row = p.row(y);
    double sum = 0.0;
    prefix[0] = 0.0;
    for (int x = 0; x < p.width; ++x) prefix[static_cast<std::size_t>(x) + 1] = sum += row[x];
    const auto at = [&](std::size_t c) {
      const int i = edgeIndex[c];
      const double base = prefix[static_cast<std::size_t>(i)];
      return i < p.width ? base + edgeFraction[c] * row[i] : base;
    };
    double previous = at(0);
    for (std::size_t c = 0; c < cols; ++c) {
      const double next = at(c + 1);
      rowSums[c] = next - previous;
      previous = next;
    }
    // Rows of cells this pixel row overlaps, with the overlap as weight.
    const double y0 = std::max<double>(y, top), y1 = std::min<double>(y + 1, bottom);
    int r = static_cast<int>(std::floor((y0 - top) / g.periodY));
    for (; r < out.rows; ++r) {
      const double cellTop = top + r * g.periodY, cellBottom = cellTop + g.periodY;
      const double w = std::min(y1, cellBottom) - std::max(y0, cellTop);
      if (w <= 0.0) {
        if (cellTop >= y1) break;
        continue;
      }
      float* m = means.data() + static_cast<std::size_t>(r) * cols;
      for (std::size_t c = 0; c < cols; ++c) m[c] += static_cast<float>(w * rowSums[c]);
      if (cellBottom >= y1) break;
    }
  }
  const float norm = static_cast<float>(1.0 / (g.periodX * g.periodY));
  for (float& m : means) m *= norm;

  out.r.resize(means.size());
  const std::size_t rows = static_cast<std::size_t>(out.rows);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t i = r * cols + c;
      const auto [neighbours, n] = InvisibleMark::neighboursOf(means.data(), rows, cols, r, c);
      out.r[i] = static_cast<float>(std::clamp(means[i] - neighbours / n, -residualLimit, residualLimit));
    }
  return out;
}

// ---------------------------------------------------------------- keyed code

// Slot in the low six bits, 0x40 when the chip is -1, of cells 0...count-1.
std::vector<std::uint8_t> codeTable(std::size_t count, std::uint32_t markKey) {
  std::vector<std::uint8_t> table(count);
  for (std::size_t i = 0; i < table.size(); ++i) {
    WatermarkLayout::Mulberry32 rng((static_cast<std::uint32_t>(i) * golden) ^ markKey);
    const double u1 = rng.next();
    const double u2 = rng.next();
    table[i] = static_cast<std::uint8_t>(static_cast<int>(u1 * wordBits) | (u2 < 0.5 ? 0x40 : 0));
  }
  return table;
}

// Where the attacked grid sits in the issued one: whole cells cut on the
// left and top, and the issued column count.
struct Offset {
  int cutCols = 0, cutRows = 0, issuedCols = 0;
  bool operator==(const Offset&) const = default;
};

struct Correlation {
  std::array<double, wordBits> sums{};
  std::array<double, wordBits> energy{};
  double score() const {
    double s = 0.0;
    for (int k = 0; k < wordBits; ++k)
      if (energy[static_cast<std::size_t>(k)] > 0.0)
        s +=
            sums[static_cast<std::size_t>(k)] * sums[static_cast<std::size_t>(k)] / energy[static_cast<std::size_t>(k)];
    return s;
  }
  /// Per bit (slot order): the correlation over its noise, a z-value under no mark.
  std::array<double, wordBits> confidence() const {
    std::array<double, wordBits> z{};
    for (std::size_t k = 0; k < wordBits; ++k) z[k] = energy[k] > 0.0 ? sums[k] / std::sqrt(energy[k]) : 0.0;
    return z;
  }
  std::uint64_t word() const {
    std::uint64_t w = 0;
    for (int s = 0; s < wordBits; ++s)
      if (sums[static_cast<std::size_t>(s)] > 0) w |= std::uint64_t{1} << (wordBits - 1 - s);
    return w;
  }
};

Correlation correlate(const CellResiduals& res, const std::vector<std::uint8_t>& table, const Offset& o, int rowStep) {
  Correlation c;
  const std::size_t cols = static_cast<std::size_t>(res.cols);
  for (int r = 0; r < res.rows; r += rowStep) {
    const float* row = res.r.data() + static_cast<std::size_t>(r) * cols;
    const std::uint8_t* code = table.data() +
                               static_cast<std::size_t>(r + o.cutRows) * static_cast<std::size_t>(o.issuedCols) +
                               static_cast<std::size_t>(o.cutCols);
    for (std::size_t x = 0; x < cols; ++x) {
      const std::size_t slot = code[x] & 0x3F;
      const float v = row[x];
      // The chip as a sign flip: it is random, so a branch would be mispredicted every other cell.
      const float signed_ =
          std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ (std::uint32_t{code[x] & 0x40u} << 25));
      c.sums[slot] += signed_;
      c.energy[slot] += v * v;
    }
  }
  return c;
}

struct Candidate {
  Grid grid;
  Offset offset;
  double score = 0.0;
  std::uint64_t word = 0;
  std::array<double, wordBits> confidence{};
  int source = 0; ///< of the grid's cells: 0 all of them, 1 the part that carries the pattern
};

// The word with its weakest bits flipped, cheapest subsets first; the first
// that unpacks wins.
std::optional<MarkPayload> decodeWithFlips(const Candidate& c, std::int64_t today) {
  std::array<int, wordBits> order{};
  for (int k = 0; k < wordBits; ++k) order[static_cast<std::size_t>(k)] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::abs(c.confidence[static_cast<std::size_t>(a)]) < std::abs(c.confidence[static_cast<std::size_t>(b)]);
  });
  std::vector<std::pair<double, unsigned>> subsets;
  for (unsigned mask = 1; mask < (1u << flipBits); ++mask) {
    double cost = 0.0;
    for (int k = 0; k < flipBits; ++k)
      if (mask & (1u << k))
        cost += std::abs(c.confidence[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
    subsets.push_back({cost, mask});
  }
  std::stable_sort(subsets.begin(), subsets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [cost, mask] : subsets) {
    std::uint64_t word = c.word;
    for (int k = 0; k < flipBits; ++k)
      if (mask & (1u << k)) word ^= std::uint64_t{1} << (wordBits - 1 - order[static_cast<std::size_t>(k)]);
    if (auto payload = MarkPayload::fromBits(word, today)) return payload;
  }
  return std::nullopt;
}

// The largest cell index any offset of the grid reads.
std::size_t indexBound(const Plane& plane, const Grid& grid) {
  const double cols = std::floor((plane.width - grid.originX) / grid.periodX + 1e-9);
  const double rows = std::floor((plane.height - grid.originY) / grid.periodY + 1e-9);
  const int rx = cropReach, ry = cropReach;
  if (cols < 2 || rows < 2) return 0;
  return static_cast<std::size_t>((rows + ry) * (cols + 2 * rx + 1));
}

// The part of the cells that carries the cell pattern, when the picture
// holds more than the issued image: a border or a viewer's window around it
// (a screenshot), or the corners a turn filled in. On marked pixels the
// residuals take the chips' random signs at about the mark's amplitude,
// even where the page is blank; on a plain border they are about zero, and
// along its edge with the page they all lean one way. So a line of cells
// counts as marked when its residuals spread (their median distance from
// their median) as the mark's do. The part is cut one cell inside what
// looks marked, so that the search reads it as a crop.
std::optional<CellResiduals> markedPart(const CellResiduals& res) {
  constexpr float markedSpread = 0.75f;
  constexpr int run = 3;   // marked lines in a row that start or end the part
  constexpr int least = 16; // cells on each axis, at least
  constexpr std::size_t sampled = 256; // cells of a line looked at, about
  const auto cols = static_cast<std::size_t>(res.cols), rows = static_cast<std::size_t>(res.rows);
  std::vector<float> line;
  // Whether the share-th of the line's distances from its median (in
  // sorted order) reaches the spread: at most that many fall below it.
  const auto spreads = [&line](double share) {
    const auto centre = line.begin() + static_cast<std::ptrdiff_t>(line.size() / 2);
    std::nth_element(line.begin(), centre, line.end());
    const float median = *centre;
    std::size_t below = 0;
    for (const float v : line) below += std::abs(v - median) < markedSpread;
    return std::pair{below <= line.size() / 2,
                     below <= std::min(line.size() - 1, static_cast<std::size_t>(double(line.size()) * share))};
  };
  // Whether each column (or row) looks marked, read over [from, to] of the
  // other axis: a few hundred of its cells tell its spread well enough. Where
  // a line holds the pattern over only part of its length (a picture smaller
  // than half the screenshot it is in), the median of its distances is the
  // plain part's; a higher share of them (in partly) still tells it.
  const auto markedLines = [&](bool columns, int from, int to, std::vector<char>* partly) {
    const std::size_t n = columns ? cols : rows;
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(to - from + 1) / sampled);
    std::vector<char> marked(n);
    if (partly) partly->assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      line.clear();
      for (auto j = static_cast<std::size_t>(from); j <= static_cast<std::size_t>(to); j += step)
        line.push_back(columns ? res.r[j * cols + i] : res.r[i * cols + j]);
      const auto [half, higher] = spreads(0.75);
      marked[i] = half;
      if (partly) (*partly)[i] = higher;
    }
    return marked;
  };
  const auto extent = [](const std::vector<char>& marked) -> std::pair<int, int> {
    const int n = static_cast<int>(marked.size());
    const auto runAt = [&](int i, int step) {
      for (int k = 0; k < run; ++k)
        if (i + k * step < 0 || i + k * step >= n || !marked[static_cast<std::size_t>(i + k * step)]) return false;
      return true;
    };
    int first = 0, last = n - 1;
    while (first < n && !runAt(first, 1)) ++first;
    while (last >= 0 && !runAt(last, -1)) --last;
    return {first, last};
  };
  // Each line read whole; where a part shows only in the higher share of
  // distances, each axis again, read only across the other's extent, where
  // the pattern fills the line; twice, so that lines the first look took in
  // wrongly (a toolbar's labels) drop out.
  std::vector<char> colsPartly, rowsPartly;
  auto [c0, c1] = extent(markedLines(true, 0, res.rows - 1, &colsPartly));
  auto [r0, r1] = extent(markedLines(false, 0, res.cols - 1, &rowsPartly));
  const auto wholeOf = [&](std::pair<int, int> c, std::pair<int, int> r) {
    return c.first == 0 && r.first == 0 && c.second >= res.cols - 1 && r.second >= res.rows - 1;
  };
  if (const auto roughCols = extent(colsPartly), roughRows = extent(rowsPartly); !wholeOf(roughCols, roughRows)) {
    std::tie(c0, c1) = roughCols;
    std::tie(r0, r1) = roughRows;
    for (int pass = 0; pass < 2; ++pass) {
      const bool colsFound = c0 <= c1, rowsFound = r0 <= r1;
      const auto columns = extent(markedLines(true, rowsFound ? r0 : 0, rowsFound ? r1 : res.rows - 1, nullptr));
      const auto lines = extent(markedLines(false, colsFound ? c0 : 0, colsFound ? c1 : res.cols - 1, nullptr));
      std::tie(c0, c1) = columns;
      std::tie(r0, r1) = lines;
    }
  }
  // Nothing before the pattern, nor a column after it (which would shift the
  // numbering of every row), nor rows enough after it to matter: the search
  // over crops covers the picture as it is.
  if (c0 == 0 && r0 == 0 && c1 >= res.cols - 1 && r1 >= res.rows - 2) return std::nullopt;
  c0 += c0 > 0, r0 += r0 > 0;
  c1 -= c1 < res.cols - 1, r1 -= r1 < res.rows - 1;
  if (c1 - c0 + 1 < least || r1 - r0 + 1 < least) return std::nullopt;
  CellResiduals part;
  part.cols = c1 - c0 + 1;
  part.rows = r1 - r0 + 1;
  part.r.reserve(static_cast<std::size_t>(part.cols) * static_cast<std::size_t>(part.rows));
  for (int r = r0; r <= r1; ++r) {
    const auto from = res.r.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * cols) + c0;
    part.r.insert(part.r.end(), from, from + part.cols);
  }
  return part;
}

// The mean square of the residuals that are not clipped: largest on the
// grid that lies on the issued cells, whose shifts all show whole in them.
double residualEnergy(const CellResiduals& res) {
  double sum = 0.0;
  std::size_t count = 0;
  for (const float v : res.r)
    if (std::abs(v) < residualLimit) sum += static_cast<double>(v) * v, ++count;
  return count ? sum / static_cast<double>(count) : 0.0;
}

// The list cut to its `count` highest scores, highest first.
template <typename T> void keepBest(std::vector<T>& list, std::size_t count) {
  const std::size_t keep = std::min(count, list.size());
  std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep), list.end(),
                    [](const T& a, const T& b) { return a.score > b.score; });
  list.resize(keep);
}

// Scores every offset the crop reach allows on one grid, over all its cells
// and over the part that carries the pattern (when that is less); returns
// its best few, scored on all cells of theirs. Both are ranked together from
// the quick look on, so that the part costs only its quick look. The code of
// cell i is table[i], whatever the issued column count.
std::vector<Candidate> scoreGrid(const Plane& plane, const Grid& grid, const std::vector<std::uint8_t>& table,
                                 double& energy) {
  const CellResiduals whole = residualsOf(plane, grid);
  if (whole.cols < 2) return {};
  energy = residualEnergy(whole);
  const std::optional<CellResiduals> part = markedPart(whole);
  const CellResiduals* const sources[] = {&whole, part ? &*part : nullptr};
  const int reachX = cropReach, reachY = cropReach;
  const auto stepFor = [&](const CellResiduals& res, std::size_t budget) {
    const std::size_t cells = static_cast<std::size_t>(res.cols) * static_cast<std::size_t>(res.rows);
    return static_cast<int>(std::max<std::size_t>(1, cells / budget));
  };
  std::vector<Candidate> list;
  for (int source = 0; source < 2; ++source) {
    if (!sources[source]) continue;
    const CellResiduals& res = *sources[source];
    const int quickStep = stepFor(res, quickCells);
    for (int cutCols = 0; cutCols <= reachX; ++cutCols)
      for (int cutRight = 0; cutRight <= reachX; ++cutRight)
        for (int cutRows = 0; cutRows <= reachY; ++cutRows) {
          const Offset o{cutCols, cutRows, res.cols + cutCols + cutRight};
          list.push_back({grid, o, correlate(res, table, o, quickStep).score(), 0, {}, source});
        }
  }
  keepBest(list, offsetsAfterQuick);
  bool sampled = false;
  for (Candidate& c : list) {
    const CellResiduals& res = *sources[c.source];
    const int middleStep = stepFor(res, middleCells);
    if (middleStep == 1) continue;
    c.score = correlate(res, table, c.offset, middleStep).score();
    sampled = true;
  }
  if (sampled) keepBest(list, offsetsPerGrid);
  for (Candidate& c : list) {
    const Correlation full = correlate(*sources[c.source], table, c.offset, 1);
    c.score = full.score();
    c.word = full.word();
    c.confidence = full.confidence();
  }
  keepBest(list, offsetsPerGrid);
  return list;
}

// ---------------------------------------------------------------- hypotheses

struct ScaleGuess {
  double scaleX, scaleY;
  double strength;
};

// Cell scales suggested by the profiles: each peak as the cell frequency, or
// (above the sampling limit) as its alias; a scale both axes agree on first.
std::vector<ScaleGuess> scaleGuesses(const std::vector<Peak>& xs, const std::vector<Peak>& ys, double lowest) {
  const auto readings = [lowest](const std::vector<Peak>& peaks) {
    std::vector<std::pair<double, double>> out; // scale, strength
    for (const Peak& p : peaks) {
      for (const double f : {p.frequency, 1.0 - p.frequency}) {
        const double s = 1.0 / (4.0 * f);
        if (s >= std::max(lowest, p.blocks ? blockScale : 0.0) && s <= maxScale) out.push_back({s, p.strength});
      }
    }
    return out;
  };
  const auto rx = readings(xs), ry = readings(ys);
  std::vector<ScaleGuess> guesses;
  for (const auto& [sx, wx] : rx)
    for (const auto& [sy, wy] : ry)
      if (std::abs(sx / sy - 1.0) < 0.01) guesses.push_back({sx, sy, wx + wy});
  // An axis alone (a page too short in one direction, or a peak hidden by content).
  for (const auto& [s, w] : rx) guesses.push_back({s, s, w * 0.5});
  for (const auto& [s, w] : ry) guesses.push_back({s, s, w * 0.5});
  std::stable_sort(guesses.begin(), guesses.end(),
                   [](const ScaleGuess& a, const ScaleGuess& b) { return a.strength > b.strength; });
  std::vector<ScaleGuess> distinct;
  for (const ScaleGuess& g : guesses) {
    if (std::any_of(distinct.begin(), distinct.end(),
                    [&](const ScaleGuess& d) { return std::abs(d.scaleX / g.scaleX - 1.0) < 0.003; }))
      continue;
    distinct.push_back(g);
    if (static_cast<int>(distinct.size()) == scalesTried) break;
  }
  return distinct;
}

std::vector<Grid> gridHypotheses(const std::vector<double>& columns, const std::vector<double>& rows) {
  std::vector<Grid> grids;
  const auto add = [&](const Grid& g) {
    if (std::find(grids.begin(), grids.end(), g) == grids.end()) grids.push_back(g);
  };
  // The issued scale: a crop moves the grid by whole pixels. The profile's
  // phase there is pulled towards 0 by JPEG's 8 x 8 blocks, so every origin
  // is tried.
  for (int oy = 0; oy < 4; ++oy)
    for (int ox = 0; ox < 4; ++ox) add({4.0, 4.0, static_cast<double>(ox), static_cast<double>(oy)});
  const double pixels = double(columns.size() + 1) * double(rows.size() + 1);
  const double lowest = std::clamp(std::sqrt(pixels / smallScalePixels), minScale, blockScale);
  for (const ScaleGuess& s : scaleGuesses(spectralPeaks(columns), spectralPeaks(rows), lowest)) {
    if (std::abs(s.scaleX - 1.0) < 0.002 && std::abs(s.scaleY - 1.0) < 0.002) continue;
    const double px = 4.0 * s.scaleX, py = 4.0 * s.scaleY;
    add({px, py, gridOrigin(columns, px), gridOrigin(rows, py)});
  }
  return grids;
}

// ---------------------------------------------------------------- rotation

// The turns (degrees) that line the cell edges up best, best first: column
// edge differences of a central window projected along each direction, the
// magnitude at the cell frequency as sharpness. Nothing when no turn stands
// out of the others.
std::vector<double> estimateRotation(const Plane& p) {
  const int side = std::min({p.width, p.height, rotationWindow});
  if (side < 64) return {};
  const int x0 = (p.width - side) / 2, y0 = (p.height - side) / 2;
  std::vector<float> dx(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    const float* row = p.row(y0 + y) + x0;
    for (int x = 0; x + 1 < side; ++x)
      dx[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
          std::min(std::abs(row[x + 1] - row[x]), differenceClip);
  }
  const double half = side / 2.0;
  const int bins = static_cast<int>(std::ceil(side * 1.5)) + 2;
  std::vector<double> profile(static_cast<std::size_t>(bins));
  const auto sharpness = [&](double degrees) {
    const double t = degrees * std::numbers::pi / 180.0, c = std::cos(t), sn = std::sin(t);
    std::fill(profile.begin(), profile.end(), 0.0);
    for (int y = 0; y < side; y += 2) { // every other row is plenty for a direction
      const double base = (y - half) * sn + bins / 2.0;
      const float* row = dx.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side);
      for (int x = 0; x + 1 < side; ++x) {
        const int bin = static_cast<int>(base + (x - half) * c);
        profile[static_cast<std::size_t>(bin)] += row[x];
      }
    }
    // Only the stretch the window covers at every angle.
    const std::vector<double> core(profile.begin() + bins / 2 - side / 3, profile.begin() + bins / 2 + side / 3);
    // At the cell frequency of an image turned but not rescaled; content
    // (text lines, tiled watermarks) makes other peaks that also sharpen
    // when turned, often stronger ones.
    return bandStrength(core, 0.25 * (1 - rotationScaleTolerance), 0.25 * (1 + rotationScaleTolerance));
  };
  // Upright is left out: JPEG's 8 x 8 blocks, laid down after the turn, line
  // up there whatever the mark does. The best turn must stand out of the
  // sharpness of all the turns tried.
  // The cell edges sharpen over a few tenths of a degree around the right
  // turn; content makes narrow spikes. A sum over neighbouring angles keeps
  // the first and flattens the second.
  const auto smoothedCurve = [&](double from, double to, double step, int radius) {
    std::vector<std::pair<double, double>> curve; // angle, sharpness
    for (double a = from; a <= to + 1e-9; a += step)
      if (std::abs(a) >= minRotation) curve.push_back({a, sharpness(a)});
    std::vector<std::pair<double, double>> smooth(curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
      double sum = 0.0;
      int n = 0;
      for (int d = -radius; d <= radius; ++d) {
        const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + d;
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(curve.size())) sum += curve[static_cast<std::size_t>(j)].second, ++n;
      }
      smooth[i] = {curve[i].first, sum / n};
    }
    return smooth;
  };
  const auto byStrength = [](const auto& a, const auto& b) { return a.second > b.second; };
  // A little past the largest turn, so that a turn of exactly that much has neighbours too.
  const double reach = maxRotation + 3 * coarseRotationStep;
  std::vector<std::pair<double, double>> coarse = smoothedCurve(-reach, reach, coarseRotationStep, 1);
  if (coarse.empty()) return {};
  std::vector<std::pair<double, double>> sorted = coarse;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  const double median = sorted[sorted.size() / 2].second;
  std::stable_sort(coarse.begin(), coarse.end(), byStrength);
  std::vector<double> turns;
  for (const auto& entry : coarse) {
    const double angle = entry.first, strength = entry.second; // (clang 14 lambdas cannot capture bindings)
    if (static_cast<int>(turns.size()) == turnsTried || strength <= 0.0 || strength < median * rotationGain) break;
    if (std::any_of(turns.begin(), turns.end(), [&](double t) { return std::abs(t - angle) < turnsApart; })) continue;
    const auto fine = smoothedCurve(angle - coarseRotationStep, angle + coarseRotationStep, fineRotationStep, 5);
    turns.push_back(std::max_element(fine.begin(), fine.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                    })->first);
  }
  return turns;
}

// The plane turned back by `degrees` about its centre (bilinear; outside is white).
Plane unrotated(const Plane& p, double degrees) {
  Plane out;
  out.width = p.width;
  out.height = p.height;
  out.v.assign(p.v.size(), 255.0f);
  const double t = degrees * std::numbers::pi / 180.0, c = std::cos(t), sn = std::sin(t);
  const double cx = p.width / 2.0, cy = p.height / 2.0;
  for (int y = 0; y < p.height; ++y) {
    float* dst = out.v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
    const double oy = y + 0.5 - cy;
    for (int x = 0; x < p.width; ++x) {
      const double ox = x + 0.5 - cx;
      const double ax = cx + c * ox - sn * oy - 0.5, ay = cy + sn * ox + c * oy - 0.5;
      const int ix = static_cast<int>(std::floor(ax)), iy = static_cast<int>(std::floor(ay));
      if (ix < 0 || iy < 0 || ix + 1 >= p.width || iy + 1 >= p.height) continue;
      const float fx = static_cast<float>(ax - ix), fy = static_cast<float>(ay - iy);
      const float* a = p.row(iy) + ix;
      const float* b = p.row(iy + 1) + ix;
      dst[x] = (a[0] * (1 - fx) + a[1] * fx) * (1 - fy) + (b[0] * (1 - fx) + b[1] * fx) * fy;
    }
  }
  return out;
}

// ---------------------------------------------------------------- one plane

// Runs `work` on the calling thread and up to three more, which take
// independent parts from a shared counter; then passes on a stop or a
// failure to allocate that `work` recorded.
template <typename Work> void runShared(const Work& work, std::stop_token stopToken, const std::atomic<bool>& failed) {
  const unsigned threads = static_cast<unsigned>(std::clamp(Cpu::cores(), 1, 4));
  {
    std::vector<std::jthread> pool;
    try {
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // fewer threads: the calling thread does the rest
    }
    work();
  }
  if (stopToken.stop_requested()) throw Cancelled();
  if (failed) throw std::bad_alloc();
}

// Runs body(i) once for every i below count, on runShared's threads; a
// failure to allocate stops the others and is passed on.
template <typename Body> void forEachShared(std::size_t count, std::stop_token stopToken, const Body& body) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      if (stopToken.stop_requested() || failed) return;
      try {
        body(i);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
  };
  runShared(work, stopToken, failed);
}

struct PlaneScores {
  std::vector<Candidate> candidates; ///< best first
  std::vector<Grid> grids;
  std::vector<double> energy; ///< of each grid's residuals
};

// Every grid hypothesis of the plane scored.
PlaneScores scorePlane(const Plane& plane, std::uint32_t markKey, std::stop_token stopToken, int& gridCount) {
  std::vector<double> columns, rows;
  edgeProfiles(plane, columns, rows);
  const std::vector<Grid> grids = gridHypotheses(columns, rows);
  gridCount += static_cast<int>(grids.size());
  std::size_t bound = 0;
  for (const Grid& g : grids) bound = std::max(bound, indexBound(plane, g));
  const std::vector<std::uint8_t> table = codeTable(bound, markKey);

  // Grids are independent: score them on a few threads, each result in its own slot.
  std::vector<std::vector<Candidate>> results(grids.size());
  std::vector<double> energy(grids.size());
  forEachShared(grids.size(), stopToken,
                [&](std::size_t i) { results[i] = scoreGrid(plane, grids[i], table, energy[i]); });

  std::vector<Candidate> all;
  for (auto& r : results) all.insert(all.end(), r.begin(), r.end());
  std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return {std::move(all), grids, std::move(energy)};
}

// ---------------------------------------------------------------- resized whole pictures

// Sums of the plane over [0, x) x [0, y) within its top-left width x height
// pixels, for fractional x and y (bilinear between whole pixels, which is
// exact for pixels of constant value).
struct Integral {
  int width = 0, height = 0;
  std::vector<double> sums; // (width + 1) x (height + 1), row-major

  Integral(const Plane& p, int w, int h)
      : width(w), height(h), sums((std::size_t(w) + 1) * (std::size_t(h) + 1)) {
    const std::size_t stride = std::size_t(w) + 1;
    for (int y = 0; y < h; ++y) {
      const float* row = p.row(y);
      double across = 0.0;
      for (int x = 0; x < w; ++x) {
        across += row[x];
        sums[(std::size_t(y) + 1) * stride + std::size_t(x) + 1] =
            sums[std::size_t(y) * stride + std::size_t(x) + 1] + across;
      }
    }
  }
  struct Edge {
    int at;
    double fraction;
  };
  Edge edgeX(double x) const { return edge(x, width); }
  Edge edgeY(double y) const { return edge(y, height); }
  double at(const Edge& x, const Edge& y) const {
    const std::size_t stride = std::size_t(width) + 1;
    const double* a = sums.data() + std::size_t(y.at) * stride + std::size_t(x.at);
    const double top = a[0] + x.fraction * (a[1] - a[0]);
    if (y.fraction == 0.0) return top;
    const double bottom = a[stride] + x.fraction * (a[stride + 1] - a[stride]);
    return top + y.fraction * (bottom - top);
  }

private:
  static Edge edge(double v, int size) {
    const int i = std::clamp(static_cast<int>(std::floor(v)), 0, size - 1);
    return {i, std::clamp(v - i, 0.0, 1.0)};
  }
};

// The keyed score of cells [r0, r1) x [c0, c1) of a grid that starts at
// (0, 0), with cells periodX x periodY numbered over `cols` columns; their
// neighbours lie inside the integral.
double blockScore(const Integral& in, double periodX, double periodY, std::size_t cols, int r0, int r1, int c0,
                  int c1, const std::vector<std::uint8_t>& table) {
  if (std::size_t(r1 - 1) * cols + std::size_t(c1 - 1) >= table.size()) return 0.0; // cells past the code
  const int mr = r1 - r0 + 2, mc = c1 - c0 + 2;
  std::vector<Integral::Edge> xs(std::size_t(mc) + 1), ys(std::size_t(mr) + 1);
  for (int k = 0; k <= mc; ++k) xs[std::size_t(k)] = in.edgeX((c0 - 1 + k) * periodX);
  for (int k = 0; k <= mr; ++k) ys[std::size_t(k)] = in.edgeY((r0 - 1 + k) * periodY);
  std::vector<double> corner(std::size_t(mc) + 1), previous(std::size_t(mc) + 1);
  std::vector<float> means(std::size_t(mr) * std::size_t(mc));
  for (int k = 0; k <= mc; ++k) previous[std::size_t(k)] = in.at(xs[std::size_t(k)], ys[0]);
  const float norm = static_cast<float>(1.0 / (periodX * periodY));
  for (int r = 0; r < mr; ++r) {
    for (int k = 0; k <= mc; ++k) corner[std::size_t(k)] = in.at(xs[std::size_t(k)], ys[std::size_t(r) + 1]);
    float* m = means.data() + std::size_t(r) * std::size_t(mc);
    for (int k = 0; k < mc; ++k)
      m[k] = static_cast<float>(corner[std::size_t(k) + 1] - corner[std::size_t(k)] -
                                previous[std::size_t(k) + 1] + previous[std::size_t(k)]) *
             norm;
    std::swap(corner, previous);
  }
  // Float sums per row, folded into the doubles of a correlation.
  Correlation c;
  std::array<float, wordBits> sums{}, energy{};
  for (int r = 1; r + 1 < mr; ++r) {
    const float* m = means.data() + std::size_t(r) * std::size_t(mc);
    const std::uint8_t* code = table.data() + std::size_t(r0 + r - 1) * cols + std::size_t(c0 - 1);
    for (int k = 1; k + 1 < mc; ++k) {
      const float neighbours = (m[k - 1] + m[k + 1] + m[k - mc] + m[k + mc]) * 0.25f;
      const float v =
          std::clamp(m[k] - neighbours, static_cast<float>(-residualLimit), static_cast<float>(residualLimit));
      const std::size_t slot = code[k] & 0x3F;
      // The chip as a sign flip, as in correlate().
      sums[slot] += std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ (std::uint32_t{code[k] & 0x40u} << 25));
      energy[slot] += v * v;
    }
    for (std::size_t k = 0; k < wordBits; ++k) c.sums[k] += sums[k], c.energy[k] += energy[k];
    sums.fill(0.0f);
    energy.fill(0.0f);
  }
  return c.score();
}

// A messenger or a mail program shrinks the whole picture to a set long
// side: a 12-megapixel photo sent at 1280 pixels keeps a third of its
// width, and a cell of 1.3 pixels. Under JPEG, the profiles' peak at the
// cell frequency then drowns among the blocks' and the content's. Yet the
// grid is known but for its size: it starts at (0, 0) and spans the picture.
// Every issued column count from minResize to maxResize (it fixes the cell
// numbering) is tried on a strip of cells at the top left, where a scale
// that is only about right still lies on the cells. The best few
// (resizesKept) are fitted to whole issued pixels over the top cells of
// every column; the best of those (resizesFitted) must stand out over a
// taller band (resizeGate: unmarked pictures stay near 64 there), and are
// fitted over the height and searched as grids.
constexpr double minResize = 0.2, maxResize = 0.75;
constexpr int stripRows = 64, stripCols = 256, bandCells = 32, tallBandCells = 128;
constexpr int resizesKept = 16, resizesFitted = 4;
constexpr double resizeGate = 150.0;

std::vector<Grid> resizedWholeGrids(const Plane& plane, std::uint32_t markKey, std::stop_token stopToken) {
  const int w = plane.width, h = plane.height;
  const double lowest = std::max(minResize, std::sqrt(double(w) * double(h) / mostIssuedPixels));
  const int fewest = static_cast<int>(std::ceil(w / (4.0 * maxResize))),
            most = static_cast<int>(std::floor(w / (4.0 * lowest)));
  const int rowsMost = static_cast<int>(std::floor(h / (4.0 * lowest)));
  if (fewest < stripRows + 2 || most < fewest || rowsMost < stripRows + 2) return {};
  // The code of the top rows of cells; of all rows only for a width that stands out.
  const std::vector<std::uint8_t> table = codeTable(
      static_cast<std::size_t>(std::max(stripRows, tallBandCells) + 2) * static_cast<std::size_t>(most + 1),
      markKey);

  // The strip: its cells and their neighbours at the largest scale tried.
  const int edge = static_cast<int>(std::ceil((stripCols + 2) * 4.0 * maxResize)) + 2;
  const Integral corner(plane, std::min(w, edge),
                        std::min(h, static_cast<int>(std::ceil((stripRows + 2) * 4.0 * maxResize)) + 2));
  struct Fit {
    int issuedWidth = 0, issuedHeight = 0;
    double score = 0.0;
  };
  // Column counts are independent: a few threads, each result in its own slot.
  std::vector<Fit> strip(static_cast<std::size_t>(most - fewest + 1));
  forEachShared(strip.size(), stopToken, [&](std::size_t i) {
    const int cols = fewest + static_cast<int>(i);
    const double period = 4.0 * w / (4.0 * cols + 2.0); // the middle of the widths with this many columns
    const int c1 = std::min(stripCols + 1, static_cast<int>(std::floor(corner.width / period)) - 1);
    const int r1 = std::min(stripRows + 1, static_cast<int>(std::floor(corner.height / period)) - 1);
    if (c1 >= 2 && r1 >= 2)
      strip[i] = {4 * cols + 2, 0, blockScore(corner, period, period, std::size_t(cols), 1, r1, 1, c1, table)};
  });
  keepBest(strip, resizesKept);

  // The width in whole pixels over the top cells of every column; the best
  // few widths over a taller band, where they must stand out; then the
  // height over the left cells of every row.
  const int tallPixels = static_cast<int>(std::ceil((tallBandCells + 2) * 4.0 * maxResize)) + 2;
  const int bandPixels = static_cast<int>(std::ceil((bandCells + 2) * 4.0 * maxResize)) + 2;
  const Integral top(plane, w, std::min(h, tallPixels)), left(plane, std::min(w, bandPixels), h);
  const auto topScore = [&](int issued, int rows) {
    const double period = 4.0 * w / issued;
    const int cols = issued / 4;
    const int r1 = std::min(rows + 1, static_cast<int>(std::floor(top.height / period)) - 1);
    return cols < 4 || r1 < 2 ? 0.0 : blockScore(top, period, period, std::size_t(cols), 1, r1, 1, cols - 1, table);
  };
  std::vector<Fit> widths(strip.size());
  forEachShared(strip.size(), stopToken, [&](std::size_t k) {
    if (strip[k].issuedWidth == 0) return; // a column count too narrow for the strip
    for (int issued = strip[k].issuedWidth - 2; issued <= strip[k].issuedWidth + 1; ++issued)
      if (const double score = topScore(issued, bandCells); score > widths[k].score) widths[k] = {issued, 0, score};
  });
  keepBest(widths, resizesFitted);
  std::vector<Grid> grids;
  for (Fit& best : widths) {
    if (best.issuedWidth == 0 || topScore(best.issuedWidth, tallBandCells) < resizeGate) continue;
    const double scale = double(w) / best.issuedWidth;
    const int shortest = static_cast<int>(std::floor((h - 1) / scale)),
              tallest = static_cast<int>(std::ceil((h + 1) / scale));
    const std::size_t cols = std::size_t(best.issuedWidth / 4);
    const std::vector<std::uint8_t> all = codeTable(std::size_t(tallest / 4) * cols, markKey);
    double bestHeight = 0.0;
    for (int issued = shortest; issued <= tallest; ++issued) {
      const double periodY = 4.0 * h / issued, periodX = 4.0 * scale;
      const int rows = issued / 4;
      const int c1 = std::min(bandCells + 1, static_cast<int>(std::floor(left.width / periodX)) - 1);
      if (rows < 4 || c1 < 2) continue;
      const double score = blockScore(left, periodX, periodY, cols, 1, rows - 1, 1, c1, all);
      if (score > bestHeight) bestHeight = score, best.issuedHeight = issued;
    }
    if (best.issuedHeight == 0) continue;
    const Grid g{4.0 * w / best.issuedWidth, 4.0 * h / best.issuedHeight, 0.0, 0.0};
    if (std::find(grids.begin(), grids.end(), g) == grids.end()) grids.push_back(g);
  }
  return grids;
}

// ---------------------------------------------------------------- wide crops

// Bits every mark read on `today` carries, by slot: the version, and the top
// bits of a day that lies no later than tomorrow, which are zero. +1 for a
// one, -1 for a zero, 0 where the bit is not known.
std::array<float, wordBits> sharedBits(std::int64_t today) {
  std::array<float, wordBits> sign{};
  constexpr int versionBits = 4, dayBits = 14, dayLow = 44;
  for (int s = 0; s < versionBits; ++s)
    sign[static_cast<std::size_t>(s)] = (MarkPayload::version >> (versionBits - 1 - s)) & 1 ? 1.0f : -1.0f;
  const auto latest = static_cast<std::uint64_t>(std::clamp<std::int64_t>(today + 1, 0, MarkPayload::maxDay));
  for (int k = static_cast<int>(std::bit_width(latest)); k < dayBits; ++k)
    sign[static_cast<std::size_t>(wordBits - 1 - (dayLow + k))] = -1.0f;
  return sign;
}

// The smallest length of at least n whose factors are 2, 3 and 5 only, which
// the transform takes as fast as a power of two.
std::size_t transformLength(std::size_t n) {
  std::size_t best = std::bit_ceil(n);
  for (std::size_t a = 1; a < best; a *= 2)
    for (std::size_t b = a; b < best; b *= 3)
      for (std::size_t c = b; c < best; c *= 5)
        if (c >= n) best = c;
  return best;
}

// FFTW's planner is not reentrant; searches may run on several threads at once.
std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}

// Memory from FFTW's allocator, aligned as its transforms want it.
template <typename T> struct FftwBuffer {
  T* p = nullptr;
  explicit FftwBuffer(std::size_t n) : p(static_cast<T*>(fftwf_malloc(n * sizeof(T)))) {
    if (!p) throw std::bad_alloc();
  }
  ~FftwBuffer() { fftwf_free(p); }
  FftwBuffer(const FftwBuffer&) = delete;
  FftwBuffer& operator=(const FftwBuffer&) = delete;
};
using FloatBuffer = FftwBuffer<float>;
using ComplexBuffer = FftwBuffer<fftwf_complex>;

// A forward and an inverse real transform of one length, made on buffers of
// that length and run on others of the same alignment (FFTW's allocator).
struct Transforms {
  fftwf_plan forward = nullptr, inverse = nullptr;
  explicit Transforms(std::size_t length) {
    FloatBuffer real(length);
    ComplexBuffer spectrum(length / 2 + 1);
    {
      const std::lock_guard lock(plannerMutex());
      // Estimated, not measured: the same plan, so the same rounding, every run.
      forward = fftwf_plan_dft_r2c_1d(static_cast<int>(length), real.p, spectrum.p, FFTW_ESTIMATE);
      inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(length), spectrum.p, real.p, FFTW_ESTIMATE);
    }
    if (!forward || !inverse) {
      release();
      throw std::bad_alloc();
    }
  }
  ~Transforms() { release(); }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

private:
  void release() {
    const std::lock_guard lock(plannerMutex());
    if (forward) fftwf_destroy_plan(forward);
    if (inverse) fftwf_destroy_plan(inverse);
  }
};

// Hypotheses for a crop of any cut within wideReach on one grid. The cell at
// (r, c) of the crop is cell (r + cutRows) * W + c + cutCols of the issued
// image, W its column count; with every cut and W free there are far too
// many offsets to score. So they are ranked first by the bits every mark
// shares (sharedBits): for each W, the crop's residuals laid out W apart and
// correlated with the shared bits' signed code at every offset K = cutRows *
// W + cutCols at once, through the transform. Those bits are a tenth of the
// cells, which still leaves the right offset far above the others on a crop
// of a few hundred cells each way; each transform's best offsets are then
// scored on all 64 bits like any other hypothesis.
std::vector<Candidate> wideCropCandidates(const Plane& plane, const Grid& grid, std::int64_t today,
                                          std::uint32_t markKey, std::stop_token stopToken,
                                          std::int64_t& budget) {
  const CellResiduals res = residualsOf(plane, grid);
  const std::size_t cols = static_cast<std::size_t>(res.cols), rows = static_cast<std::size_t>(res.rows);
  if (cols < 16 || rows < 16) return {};
  const std::size_t rowsCut = static_cast<std::size_t>(static_cast<double>(rows) * (wideReach - 1.0));
  // From the crop's own width: the first pass cut at most cropReach rows off the top.
  const std::size_t narrowest = cols;
  std::size_t widest = static_cast<std::size_t>(static_cast<double>(cols) * wideReach);
  const std::size_t widthsPerTransform =
      std::clamp<std::size_t>(cols * rows / cellsPerWidth, 2, mostWidthsPerTransform);
  const auto lengthFor = [&](std::size_t w) { return transformLength((rows + rowsCut + 1) * w); };
  const auto transformsFor = [&](std::size_t widths) {
    return (widths + widthsPerTransform - 1) / widthsPerTransform;
  };
  const auto points = [&](std::size_t w) {
    return static_cast<std::int64_t>(transformsFor(w - narrowest + 1) * lengthFor(w));
  };
  const auto fits = [&](std::size_t w) { return points(w) <= budget && lengthFor(w) <= longestTransform; };
  while (widest > narrowest && !fits(widest)) widest = narrowest + (widest - narrowest) * 3 / 4;
  if (!fits(widest)) return {};
  budget -= points(widest);
  const std::size_t length = lengthFor(widest);
  const std::size_t transforms = transformsFor(widest - narrowest + 1);

  const std::vector<std::uint8_t> table = codeTable(length, markKey);
  const std::array<float, wordBits> shared = sharedBits(today);
  Transforms plans(length);
  ComplexBuffer code(length / 2 + 1);
  {
    FloatBuffer signs(length);
    for (std::size_t i = 0; i < length; ++i)
      signs.p[i] = (table[i] & 0x40 ? -1.0f : 1.0f) * shared[table[i] & 0x3F];
    fftwf_execute_dft_r2c(plans.forward, signs.p, code.p);
  }

  const int quickStep = static_cast<int>(std::max<std::size_t>(1, cols * rows / quickCells));
  std::vector<std::vector<Candidate>> results(transforms);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    try {
      FloatBuffer laid(length);
      ComplexBuffer spectrum(length / 2 + 1);
      for (std::size_t t; (t = next.fetch_add(1)) < transforms;) {
        if (stopToken.stop_requested() || failed) return;
        const std::size_t first = narrowest + t * widthsPerTransform;
        const std::size_t last = std::min(widest, first + widthsPerTransform - 1);
        std::fill_n(laid.p, length, 0.0f);
        for (std::size_t w = first; w <= last; ++w)
          for (std::size_t r = 0; r < rows; ++r) {
            float* to = laid.p + r * w;
            const float* from = res.r.data() + r * cols;
            for (std::size_t c = 0; c < cols; ++c) to[c] += from[c];
          }
        fftwf_execute_dft_r2c(plans.forward, laid.p, spectrum.p);
        for (std::size_t k = 0; k <= length / 2; ++k) { // conj(laid) x code: correlation
          const float a = spectrum.p[k][0], b = spectrum.p[k][1], c = code.p[k][0], d = code.p[k][1];
          spectrum.p[k][0] = a * c + b * d;
          spectrum.p[k][1] = a * d - b * c;
        }
        fftwf_execute_dft_c2r(plans.inverse, spectrum.p, laid.p);
        // The best offsets of the transform, whichever of its widths they
        // suit; an offset no width can have is one more competitor only.
        std::array<std::pair<float, std::size_t>, peaksPerTransform> top{};
        top.fill({-std::numeric_limits<float>::infinity(), 0});
        const std::size_t offsets = length - rows * first + 1;
        for (std::size_t k = 0; k < offsets; ++k) {
          if (laid.p[k] <= top.back().first) continue;
          top.back() = {laid.p[k], k};
          std::sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        }
        std::vector<Candidate>& out = results[t];
        for (const auto& [value, k] : top)
          for (std::size_t w = first; w <= last && value > -std::numeric_limits<float>::infinity(); ++w) {
            const Offset o{static_cast<int>(k % w), static_cast<int>(k / w), static_cast<int>(w)};
            if (k % w + cols > w || k / w > rowsCut || (k / w + rows) * w > length) continue;
            out.push_back({grid, o, correlate(res, table, o, quickStep).score(), 0, {}, 0});
          }
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  };
  runShared(work, stopToken, failed);

  std::vector<Candidate> list;
  for (auto& r : results) list.insert(list.end(), r.begin(), r.end());
  std::stable_sort(list.begin(), list.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  if (list.size() > wideCandidates) list.resize(wideCandidates);
  for (Candidate& c : list) {
    const Correlation full = correlate(res, table, c.offset, 1);
    c.score = full.score();
    c.word = full.word();
    c.confidence = full.confidence();
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return list;
}

// The issued-scale grids a wide crop is searched on, most energy first: those
// whose residual energy stands above each neighbouring origin's (a pixel
// over or down, around the cell) by wideGate. On the issued cells the mark's
// shifts show whole, and a pixel off a quarter of each is lost; content's
// edges show alike on every grid, and a JPEG's blocks, laid down after the
// crop, lift the grid of the picture's own corner.
std::vector<Grid> wideCropGrids(const PlaneScores& scores) {
  constexpr int origins = 4;
  std::array<std::array<double, origins>, origins> energy{};
  std::array<std::array<const Grid*, origins>, origins> grid{};
  for (std::size_t i = 0; i < scores.grids.size(); ++i) {
    const Grid& g = scores.grids[i];
    if (g.periodX != 4.0 || g.periodY != 4.0) continue;
    const auto x = static_cast<std::size_t>(g.originX), y = static_cast<std::size_t>(g.originY);
    energy[y][x] = scores.energy[i];
    grid[y][x] = &g;
  }
  std::vector<std::pair<double, const Grid*>> peaks;
  for (std::size_t y = 0; y < origins; ++y)
    for (std::size_t x = 0; x < origins; ++x) {
      if (!grid[y][x]) continue;
      const double around = std::max({energy[y][(x + 1) % origins], energy[y][(x + origins - 1) % origins],
                                      energy[(y + 1) % origins][x], energy[(y + origins - 1) % origins][x]});
      if (energy[y][x] > around * wideGate) peaks.push_back({energy[y][x], grid[y][x]});
    }
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Grid> out;
  for (const auto& peak : peaks)
    if (static_cast<int>(out.size()) < wideGrids) out.push_back(*peak.second);
  return out;
}

// Of the rescaled grids, the one whose residual energy stands highest above
// that of the grids a quarter of a cell over or down, by wideGate at least:
// a crop of a rescaled copy (a viewer's window on part of a page, zoomed).
// Read on a central window of the plane, which tells the energies apart as
// well as the whole of a large photo does, in a fraction of the time.
std::optional<Grid> rescaledWideCropGrid(const Plane& plane, const PlaneScores& scores) {
  constexpr int windowSide = 1024;
  Plane window;
  window.width = std::min(plane.width, windowSide);
  window.height = std::min(plane.height, windowSide);
  const int x0 = (plane.width - window.width) / 2, y0 = (plane.height - window.height) / 2;
  window.v.resize(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
  for (int y = 0; y < window.height; ++y)
    std::copy_n(plane.row(y0 + y) + x0, window.width,
                window.v.begin() + static_cast<std::ptrdiff_t>(y) * window.width);
  const auto energyAt = [&](const Grid& g, double dx, double dy) {
    Grid moved = g;
    const double ox = g.originX - x0 + dx * g.periodX, oy = g.originY - y0 + dy * g.periodY;
    moved.originX = ox - std::floor(ox / g.periodX) * g.periodX;
    moved.originY = oy - std::floor(oy / g.periodY) * g.periodY;
    const CellResiduals res = residualsOf(window, moved);
    return res.cols < 2 ? 0.0 : residualEnergy(res);
  };
  std::optional<Grid> best;
  double bestRatio = wideGate;
  for (const Grid& g : scores.grids) {
    if (g.periodX == 4.0 && g.periodY == 4.0) continue;
    const double centre = energyAt(g, 0.0, 0.0);
    double ratio = 1e300;
    for (const auto& [dx, dy] : {std::pair{0.25, 0.0}, {-0.25, 0.0}, {0.0, 0.25}, {0.0, -0.25}}) {
      const double around = energyAt(g, dx, dy);
      ratio = std::min(ratio, around > 0.0 ? centre / around : 0.0);
      if (ratio <= bestRatio) break;
    }
    if (ratio > bestRatio) best = g, bestRatio = ratio;
  }
  return best;
}

// Decodes the best hypotheses that clear the threshold; records the best score.
bool decodeBest(const std::vector<Candidate>& all, std::int64_t today, Outcome& outcome) {
  if (!all.empty() && all.front().score > outcome.bestScore) {
    outcome.bestScore = all.front().score;
    outcome.scale = all.front().grid.periodX / 4.0;
  }
  int decoded = 0;
  for (const Candidate& c : all) {
    if (c.score < decodeThreshold || decoded == decodeLimit) break;
    auto payload = MarkPayload::fromBits(c.word, today);
    if (!payload && decoded < flippedHypotheses) payload = decodeWithFlips(c, today);
    ++decoded;
    ++outcome.decoded;
    if (payload) {
      outcome.payload = payload;
      outcome.scale = c.grid.periodX / 4.0;
      return true;
    }
  }
  return false;
}

} // namespace

Outcome search(const Bitmap& image, std::int64_t today, std::stop_token stopToken, std::uint32_t markKey,
               bool wideCrops) {
  Outcome outcome;
  if (image.isEmpty() || image.width() < 8 || image.height() < 8 || image.width() > searchedPixels / 8) return outcome;
  if (stopToken.stop_requested()) throw Cancelled();
  try {
    const Plane plane = lumaPlane(image);
    const PlaneScores upright = scorePlane(plane, markKey, stopToken, outcome.grids);
    if (decodeBest(upright.candidates, today, outcome)) return outcome;
    // The whole picture shrunk to a third, a quarter, a fifth (a messenger's copy of a photo).
    if (plane.height == image.height())
      for (const Grid& grid : resizedWholeGrids(plane, markKey, stopToken)) {
        ++outcome.grids;
        double energy = 0.0;
        if (decodeBest(scoreGrid(plane, grid, codeTable(indexBound(plane, grid), markKey), energy), today,
                       outcome))
          return outcome;
      }
    // A picture turned by a degree or two (a scan, a photo straightened by hand) about its centre.
    for (const double degrees : estimateRotation(plane)) {
      if (stopToken.stop_requested()) throw Cancelled();
      outcome.rotation = degrees;
      if (decodeBest(scorePlane(unrotated(plane, degrees), markKey, stopToken, outcome.grids).candidates, today,
                     outcome))
        return outcome;
    }
    if (!wideCrops) return outcome;
    // A wide crop, at the issued scale or rescaled.
    std::int64_t budget = wideBudget;
    std::vector<Grid> wide = wideCropGrids(upright);
    if (const std::optional<Grid> rescaled = rescaledWideCropGrid(plane, upright)) wide.push_back(*rescaled);
    for (const Grid& grid : wide) {
      ++outcome.grids;
      if (decodeBest(wideCropCandidates(plane, grid, today, markKey, stopToken, budget), today, outcome)) {
        outcome.rotation = 0.0; // found upright
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // what was found so far stands
  } catch (const std::length_error&) {
  }
  return outcome;
}

} // namespace quorvenda::MarkSearch
