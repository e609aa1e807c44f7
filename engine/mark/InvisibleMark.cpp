// SPDX-License-Identifier: AGPL-3.0-or-later
// The invisible mark: a keyed spread-spectrum code on 4 x 4 pixel cells.
//
// Cell i (row-major over the whole cells of the image) carries bit 63 - slot of
// the word with sign chip, both drawn from Mulberry32 seeded with
// (i * 0x9E3779B1) ^ key. Embedding levels every channel into 4...251 and
// shifts a cell by chip * 3 * (bit ? +1 : -1); reading correlates each cell's
// luma residual against its four neighbours with the same chips.
//
// The pixel loops are instantiated per byte order and alpha kind so that the
// engine's own bitmaps are read and written in place, with no format
// conversion and no extra copy.
#include "mark/MarkPixels.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORVENDA_MARK_SSE2 1
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVENDA_MARK_AVX2 1
#endif
#endif

namespace quorvenda::InvisibleMark {

// Braces make a build setting that does not fit 32 bits a compile error.
const std::uint32_t key{QUORVENDA_MARK_KEY};

namespace {

constexpr int wordBits = 64;
constexpr std::uint32_t golden = 0x9E3779B1u;
constexpr double residualLimit = 12.0;

// Offsets of red, green, blue and alpha inside a pixel.
struct Offsets {
  int r, g, b, a;
};

constexpr Offsets offsetsOf(ChannelOrder order) {
  switch (order) {
  case ChannelOrder::rgba: return {0, 1, 2, 3};
  case ChannelOrder::bgra: return {2, 1, 0, 3};
  case ChannelOrder::argb: return {1, 2, 3, 0};
  }
  return {0, 1, 2, 3};
}

// The slot and chip of one cell: two draws of its own generator.
struct CellCode {
  int slot;
  int chip;
};

inline CellCode cellCode(std::size_t index, std::uint32_t markKey) {
  WatermarkLayout::Mulberry32 rng((static_cast<std::uint32_t>(index) * golden) ^ markKey);
  const double u1 = rng.next();
  const double u2 = rng.next();
  return {static_cast<int>(u1 * wordBits), 1 - 2 * static_cast<int>(u2 < 0.5)};
}

// Into [-12, 12], without a branch where the instruction set allows.
inline double clampResidual(double r) {
#if QUORVENDA_MARK_SSE2
  const __m128d clamped = _mm_min_sd(_mm_max_sd(_mm_set_sd(r), _mm_set_sd(-residualLimit)), _mm_set_sd(residualLimit));
  return _mm_cvtsd_f64(clamped);
#else
  return std::clamp(r, -residualLimit, residualLimit);
#endif
}

// Composited values run from 0 to 510 when a premultiplied colour exceeds its
// alpha (malformed input); everything above 255 counts as 255.
constexpr int compositeRange = 511;

// Levelled and shifted values: shifted[k][v] = clamp(T[min(v, 255)] + (k - 1) * 3).
struct LevelTables {
  std::array<std::array<std::uint8_t, compositeRange>, 3> shifted{};
  LevelTables() {
    for (int k = 0; k < 3; ++k)
      for (int v = 0; v < compositeRange; ++v) {
        const int d = (k - 1) * amplitude;
        shifted[static_cast<std::size_t>(k)][static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::clamp(level(static_cast<std::uint8_t>(std::min(v, 255))) + d, 0, 255));
      }
  }
};

const LevelTables& levelTables() {
  static const LevelTables tables;
  return tables;
}

// Luma terms per channel value; the same products 0.299 * R etc. that a direct
// computation gives, so sums match it bit for bit.
struct LumaTables {
  std::array<double, compositeRange> r{}, g{}, b{};
  LumaTables() {
    for (int v = 0; v < compositeRange; ++v) {
      const double c = std::min(v, 255);
      r[static_cast<std::size_t>(v)] = 0.299 * c;
      g[static_cast<std::size_t>(v)] = 0.587 * c;
      b[static_cast<std::size_t>(v)] = 0.114 * c;
    }
  }
};

const LumaTables& lumaTables() {
  static const LumaTables tables;
  return tables;
}

// Bytes a pixel of this format needs; the layout must offer at least that many.
bool validLayout(int width, int height, std::size_t bytesPerRow, int bytesPerPixel, PixelFormat format) {
  if (width < 1 || height < 1) return false;
  if (bytesPerPixel == 4) {
    // fine for every order and alpha kind
  } else if (bytesPerPixel == 3) {
    if (format.alpha != AlphaKind::opaque || format.order == ChannelOrder::argb) return false;
  } else {
    return false;
  }
  return bytesPerRow / static_cast<std::size_t>(bytesPerPixel) >= static_cast<std::size_t>(width);
}

#if QUORVENDA_MARK_SSE2
// Sixteen bytes at a time: the four pixels of one cell in one pixel row (embedding)
// or one pixel of each of four neighbouring cells (reading). They compute exactly
// what the scalar code beside them computes.

// Broadcasts the alpha of each pixel to its four 16-bit lanes.
template <ChannelOrder Order> inline __m128i alphaLanes(__m128i v) {
  constexpr int lane = offsetsOf(Order).a;
  constexpr int imm = lane * 0x55; // _MM_SHUFFLE(lane, lane, lane, lane)
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, imm), imm);
}

// clamp(T[min(c + 255 - a, 255)] + shift) for the eight 16-bit channels of two pixels,
// where T[v] = (v * 247 + 127) / 255 + 4 and x / 255 = (x * 0x8081) >> 23 below 2^16.
template <ChannelOrder Order, bool Premultiplied>
inline __m128i levelLanes(__m128i v, __m128i offset) {
  const __m128i c255 = _mm_set1_epi16(255);
  if constexpr (Premultiplied)
    v = _mm_min_epi16(_mm_add_epi16(v, _mm_sub_epi16(c255, alphaLanes<Order>(v))), c255);
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(247)), _mm_set1_epi16(127));
  const __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
  return _mm_add_epi16(quotient, offset); // 1...254: packing never saturates
}

template <ChannelOrder Order, bool Premultiplied>
inline void levelCellRow(const std::uint8_t* s, std::uint8_t* t, __m128i offset) {
  constexpr int a = offsetsOf(Order).a;
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFFu << (8 * a)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i low = levelLanes<Order, Premultiplied>(_mm_unpacklo_epi8(v, zero), offset);
  const __m128i high = levelLanes<Order, Premultiplied>(_mm_unpackhi_epi8(v, zero), offset);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
}

// Channel at byte Offset of four 32-bit pixels, laid on white when premultiplied.
template <ChannelOrder Order, bool Premultiplied, int Offset> inline __m128i channel(__m128i pixels) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  __m128i c = _mm_and_si128(_mm_srli_epi32(pixels, 8 * Offset), mask);
  if constexpr (Premultiplied) {
    const __m128i alpha = _mm_and_si128(_mm_srli_epi32(pixels, 8 * offsetsOf(Order).a), mask);
    c = _mm_min_epi16(_mm_add_epi32(c, _mm_sub_epi32(mask, alpha)), mask);
  }
  return c;
}

// kth[k] = the k-th pixel of each of four neighbouring cells in one pixel row
// (a 4 x 4 transpose of 32-bit pixels), so that each lane follows one cell.
inline void transposeFourCells(const std::uint8_t* p, __m128i kth[4]) {
  const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  const __m128i a = _mm_unpacklo_epi32(c0, c1), b = _mm_unpacklo_epi32(c2, c3);
  const __m128i c = _mm_unpackhi_epi32(c0, c1), d = _mm_unpackhi_epi32(c2, c3);
  kth[0] = _mm_unpacklo_epi64(a, b);
  kth[1] = _mm_unpackhi_epi64(a, b);
  kth[2] = _mm_unpacklo_epi64(c, d);
  kth[3] = _mm_unpackhi_epi64(c, d);
}

// sums[c] += the luma of the four pixels of cell c in this pixel row, for the
// first 4 * groups cells, adding pixel by pixel from the left as the scalar code does.
template <ChannelOrder Order, bool Premultiplied>
void addLumaRowSSE2(const std::uint8_t* p, double* sums, std::size_t groups) {
  constexpr Offsets o = offsetsOf(Order);
  const __m128d wr = _mm_set1_pd(0.299), wg = _mm_set1_pd(0.587), wb = _mm_set1_pd(0.114);
  const auto luma = [&](__m128i r, __m128i g, __m128i b) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(wr, _mm_cvtepi32_pd(r)), _mm_mul_pd(wg, _mm_cvtepi32_pd(g))),
                      _mm_mul_pd(wb, _mm_cvtepi32_pd(b)));
  };
  for (std::size_t group = 0; group < groups; ++group, p += 64, sums += 4) {
    __m128i kth[4];
    transposeFourCells(p, kth);
    __m128d low = _mm_loadu_pd(sums), high = _mm_loadu_pd(sums + 2);
    for (const __m128i pixels : kth) {
      const __m128i r = channel<Order, Premultiplied, o.r>(pixels);
      const __m128i g = channel<Order, Premultiplied, o.g>(pixels);
      const __m128i b = channel<Order, Premultiplied, o.b>(pixels);
      low = _mm_add_pd(low, luma(r, g, b));
      high = _mm_add_pd(high, luma(_mm_srli_si128(r, 8), _mm_srli_si128(g, 8), _mm_srli_si128(b, 8)));
    }
    _mm_storeu_pd(sums, low);
    _mm_storeu_pd(sums + 2, high);
  }
}

#if QUORVENDA_MARK_AVX2
// The same with four doubles per operation. No FMA: products and sums are
// rounded one by one, exactly as in the other paths.
template <ChannelOrder Order, bool Premultiplied>
__attribute__((target("avx2"))) void addLumaRowAVX2(const std::uint8_t* p, double* sums, std::size_t groups) {
  constexpr Offsets o = offsetsOf(Order);
  const __m256d wr = _mm256_set1_pd(0.299), wg = _mm256_set1_pd(0.587), wb = _mm256_set1_pd(0.114);
  for (std::size_t group = 0; group < groups; ++group, p += 64, sums += 4) {
    __m128i kth[4];
    transposeFourCells(p, kth);
    __m256d sum = _mm256_loadu_pd(sums);
    for (const __m128i pixels : kth) {
      const __m256d r = _mm256_cvtepi32_pd(channel<Order, Premultiplied, o.r>(pixels));
      const __m256d g = _mm256_cvtepi32_pd(channel<Order, Premultiplied, o.g>(pixels));
      const __m256d b = _mm256_cvtepi32_pd(channel<Order, Premultiplied, o.b>(pixels));
      sum = _mm256_add_pd(
          sum, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wr, r), _mm256_mul_pd(wg, g)), _mm256_mul_pd(wb, b)));
    }
    _mm256_storeu_pd(sums, sum);
  }
}

bool hasAVX2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif
#endif

template <ChannelOrder Order, bool Premultiplied, int Bpp>
void embedLoop(const std::uint8_t* source, std::uint8_t* target, int width, int height,
               std::size_t bytesPerRow, std::uint64_t word, std::uint32_t markKey) {
  constexpr Offsets o = offsetsOf(Order);
  const auto& tables = levelTables().shifted;
  const std::size_t cols = static_cast<std::size_t>(width / cell);
  const std::size_t rows = static_cast<std::size_t>(height / cell);
  // Index into tables per cell of the current cell row: 0 = -3, 1 = 0, 2 = +3.
  std::vector<std::uint8_t> shiftOfCell(cols);

  const auto levelPixel = [&](const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* table) {
    const int add = Premultiplied ? 255 - s[o.a] : 0;
    const std::uint8_t r = table[s[o.r] + add];
    const std::uint8_t g = table[s[o.g] + add];
    const std::uint8_t b = table[s[o.b] + add];
    t[o.r] = r;
    t[o.g] = g;
    t[o.b] = b;
    if constexpr (Bpp == 4) t[o.a] = 0xFF;
  };

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = source + static_cast<std::size_t>(y) * bytesPerRow;
    std::uint8_t* t = target + static_cast<std::size_t>(y) * bytesPerRow;
    const std::size_t cellRow = static_cast<std::size_t>(y / cell);
    std::size_t x = 0;
    if (cellRow < rows) {
      if (y % cell == 0) {
        for (std::size_t c = 0; c < cols; ++c) {
          const CellCode code = cellCode(cellRow * cols + c, markKey);
          const int b = ((word >> (wordBits - 1 - code.slot)) & 1u) ? 1 : -1;
          shiftOfCell[c] = static_cast<std::uint8_t>(1 + code.chip * b);
        }
      }
#if QUORVENDA_MARK_SSE2
      if constexpr (Bpp == 4) {
        const __m128i offsets[3] = {_mm_set1_epi16(4 - amplitude), _mm_set1_epi16(4), _mm_set1_epi16(4 + amplitude)};
        for (std::size_t c = 0; c < cols; ++c, x += cell)
          levelCellRow<Order, Premultiplied>(s + x * Bpp, t + x * Bpp, offsets[shiftOfCell[c]]);
      } else
#endif
        for (std::size_t c = 0; c < cols; ++c) {
          const std::uint8_t* table = tables[shiftOfCell[c]].data();
          for (int k = 0; k < cell; ++k, ++x) levelPixel(s + x * Bpp, t + x * Bpp, table);
        }
    }
    const std::uint8_t* plain = tables[1].data();
    for (; x < static_cast<std::size_t>(width); ++x) levelPixel(s + x * Bpp, t + x * Bpp, plain);
  }
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
std::optional<std::uint64_t> readLoop(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, std::uint32_t markKey, ReadKernel kernel) {
  constexpr Offsets o = offsetsOf(Order);
  const LumaTables& luma = lumaTables();
  const std::size_t cols = static_cast<std::size_t>(width / cell);
  const std::size_t rows = static_cast<std::size_t>(height / cell);

  std::vector<double> means;
  try {
    means.assign(rows * cols, 0.0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }

  // Pass over the pixels: luma sums per cell, in row-major pixel order.
  // Four cells at a time where the instruction set allows, the rest one by one.
  [[maybe_unused]] const bool vectors = Bpp == 4 && kernel != ReadKernel::portable;
#if QUORVENDA_MARK_AVX2
  const bool avx2 = vectors && kernel == ReadKernel::best && hasAVX2();
#endif
  for (std::size_t y = 0; y < rows * cell; ++y) {
    const std::uint8_t* p = pixels + y * bytesPerRow;
    double* sums = means.data() + (y / cell) * cols;
    std::size_t c = 0;
#if QUORVENDA_MARK_SSE2
    if constexpr (Bpp == 4) {
      if (vectors) {
        const std::size_t groups = cols / 4;
#if QUORVENDA_MARK_AVX2
        if (avx2)
          addLumaRowAVX2<Order, Premultiplied>(p, sums, groups);
        else
#endif
          addLumaRowSSE2<Order, Premultiplied>(p, sums, groups);
        c = groups * 4;
        p += groups * 4 * cell * Bpp;
      }
    }
#endif
    for (; c < cols; ++c) {
      double sum = sums[c];
      for (int k = 0; k < cell; ++k, p += Bpp) {
        const int add = Premultiplied ? 255 - p[o.a] : 0;
        sum += luma.r[p[o.r] + add] + luma.g[p[o.g] + add] + luma.b[p[o.b] + add];
      }
      sums[c] = sum;
    }
  }
  for (double& m : means) m *= 0.0625;

  // Pass over the cells: correlate each residual with the cell's chip.
  std::array<double, wordBits> accumulators{};
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t i = r * cols + c;
      double neighbours = 0.0;
      int n = 0;
      if (c >= 1) neighbours += means[i - 1], ++n;
      if (c + 1 < cols) neighbours += means[i + 1], ++n;
      if (r >= 1) neighbours += means[i - cols], ++n;
      if (r + 1 < rows) neighbours += means[i + cols], ++n;
      if (n == 0) continue;
      // Inside the grid n is 4, and dividing by 4 is exactly multiplying by 0.25.
      const double average = n == 4 ? neighbours * 0.25 : neighbours / n;
      const double residual = clampResidual(means[i] - average);
      const CellCode code = cellCode(i, markKey);
      // chip * residual as a sign flip: the chip is random, so a branch would
      // be mispredicted every other cell.
      const std::uint64_t flip = static_cast<std::uint64_t>(code.chip < 0) << 63;
      accumulators[static_cast<std::size_t>(code.slot)] +=
          std::bit_cast<double>(std::bit_cast<std::uint64_t>(residual) ^ flip);
    }
  }

  std::uint64_t word = 0;
  for (int s = 0; s < wordBits; ++s)
    if (accumulators[static_cast<std::size_t>(s)] > 0) word |= std::uint64_t{1} << (wordBits - 1 - s);
  return word;
}

// Calls f.template operator()<Order, Premultiplied, Bpp>() for a layout that
// validLayout accepted.
template <typename F> decltype(auto) dispatch(PixelFormat format, int bytesPerPixel, F&& f) {
  const bool premultiplied = format.alpha == AlphaKind::premultiplied;
  if (bytesPerPixel == 3) {
    if (format.order == ChannelOrder::bgra) return f.template operator()<ChannelOrder::bgra, false, 3>();
    return f.template operator()<ChannelOrder::rgba, false, 3>();
  }
  switch (format.order) {
  case ChannelOrder::bgra:
    return premultiplied ? f.template operator()<ChannelOrder::bgra, true, 4>()
                         : f.template operator()<ChannelOrder::bgra, false, 4>();
  case ChannelOrder::argb:
    return premultiplied ? f.template operator()<ChannelOrder::argb, true, 4>()
                         : f.template operator()<ChannelOrder::argb, false, 4>();
  case ChannelOrder::rgba: break;
  }
  return premultiplied ? f.template operator()<ChannelOrder::rgba, true, 4>()
                       : f.template operator()<ChannelOrder::rgba, false, 4>();
}

} // namespace

std::uint8_t level(std::uint8_t v) {
  // v * 247 / 255 is never exactly halfway, so plain rounding is exact here.
  return static_cast<std::uint8_t>((v * 247 * 2 + 255) / 510 + 4);
}

void embedPixels(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                 std::size_t bytesPerRow, int bytesPerPixel, PixelFormat format, std::uint64_t word,
                 std::uint32_t markKey) {
  if (!source || !target || !validLayout(width, height, bytesPerRow, bytesPerPixel, format))
    throw EngineFailure(EngineError::unreadable);
  try {
    dispatch(format, bytesPerPixel, [&]<ChannelOrder Order, bool Premultiplied, int Bpp>() {
      embedLoop<Order, Premultiplied, Bpp>(source, target, width, height, bytesPerRow, word, markKey);
    });
  } catch (const std::bad_alloc&) { // the row of cell shifts
    throw EngineFailure(EngineError::unreadable);
  }
}

std::optional<MarkPayload> readPixels(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, int bytesPerPixel, std::int64_t today,
                                      PixelFormat format, std::uint32_t markKey, ReadKernel kernel) {
  if (width < cell || height < cell) return std::nullopt;
  if (!pixels || !validLayout(width, height, bytesPerRow, bytesPerPixel, format)) return std::nullopt;
  const std::optional<std::uint64_t> word =
      dispatch(format, bytesPerPixel, [&]<ChannelOrder Order, bool Premultiplied, int Bpp>() {
        return readLoop<Order, Premultiplied, Bpp>(pixels, width, height, bytesPerRow, markKey, kernel);
      });
  if (!word) return std::nullopt;
  return MarkPayload::fromBits(*word, today);
}

Bitmap embed(const Bitmap& image, const MarkPayload& payload) {
  if (image.isEmpty()) throw EngineFailure(EngineError::unreadable);
  std::optional<Bitmap> marked = Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  if (!marked) throw EngineFailure(EngineError::unreadable);
  embedPixels(image.data(), marked->mutableData(), image.width(), image.height(),
              static_cast<std::size_t>(image.stride()), 4, bitmapFormat(image), payload.bits());
  return *std::move(marked);
}

Bitmap embed(Bitmap&& image, const MarkPayload& payload) {
  if (image.isEmpty()) throw EngineFailure(EngineError::unreadable);
  const PixelFormat format = bitmapFormat(image);
  std::uint8_t* pixels = nullptr;
  try {
    pixels = image.mutableData(); // copies only when the buffer is shared
  } catch (const std::bad_alloc&) {
    throw EngineFailure(EngineError::unreadable);
  }
  embedPixels(pixels, image.width(), image.height(), static_cast<std::size_t>(image.stride()), 4, format,
              payload.bits());
  image.setAlphaKind(AlphaKind::opaque);
  return std::move(image);
}

std::optional<MarkPayload> read(const Bitmap& image, std::int64_t today) {
  if (image.isEmpty()) return std::nullopt;
  return readPixels(image.data(), image.width(), image.height(), static_cast<std::size_t>(image.stride()), 4,
                    today, bitmapFormat(image));
}

} // namespace quorvenda::InvisibleMark
