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
#include "core/Cpu.h"
#include "mark/MarkPixels.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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
// Sixteen bytes at a time: one pixel of each of four neighbouring cells (reading).
// They compute exactly what the scalar code beside them computes.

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

#endif
#endif

// The reference embedding: level tables and the generator as documented, one
// pixel at a time. Machines without SSE2 use it, and tests compare the fast
// paths below against it.
template <ChannelOrder Order, bool Premultiplied, int Bpp>
void embedLoopPortable(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                       std::size_t bytesPerRow, std::uint64_t word, std::uint32_t markKey, int first, int end) {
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

  for (int y = first; y < end; ++y) {
    const std::uint8_t* s = source + static_cast<std::size_t>(y) * bytesPerRow;
    std::uint8_t* t = target + static_cast<std::size_t>(y) * bytesPerRow;
    const std::size_t cellRow = static_cast<std::size_t>(y / cell);
    std::size_t x = 0;
    if (cellRow < rows) {
      if (y % cell == 0 || y == first) {
        for (std::size_t c = 0; c < cols; ++c) {
          const CellCode code = cellCode(cellRow * cols + c, markKey);
          const int b = ((word >> (wordBits - 1 - code.slot)) & 1u) ? 1 : -1;
          shiftOfCell[c] = static_cast<std::uint8_t>(1 + code.chip * b);
        }
      }
      for (std::size_t c = 0; c < cols; ++c) {
        const std::uint8_t* table = tables[shiftOfCell[c]].data();
        for (int k = 0; k < cell; ++k, ++x) levelPixel(s + x * Bpp, t + x * Bpp, table);
      }
    }
    const std::uint8_t* plain = tables[1].data();
    for (; x < static_cast<std::size_t>(width); ++x) levelPixel(s + x * Bpp, t + x * Bpp, plain);
  }
}

#if QUORVENDA_MARK_SSE2
// The fast embedding works on bytes. For every byte v,
//   level(v) = v - ((v >> 4) + 1) / 2 + 4,
// because round(v * 8 / 255) steps up exactly at v = 16, 48, ..., 240; and
// ((v >> 4) + 1) / 2 is the rounding average of v >> 4 and 0. v minus that is
// at most 247 and the offset 4 + shift is 1...7, so no byte wraps. A premultiplied
// channel laid on white, min(c + 255 - a, 255), is 255 - max(a - c, 0), a
// saturating subtraction. Each pixel row goes through with a row of per-byte
// offsets, refilled once per cell row; the offset of an alpha byte is 0xFF, so
// the saturating addition of the offsets makes it 0xFF.
constexpr std::uint8_t plainOffset = 4;
constexpr std::uint8_t raisedOffset = plainOffset + amplitude;
constexpr std::uint8_t loweredOffset = plainOffset - amplitude;
static_assert(amplitude <= plainOffset && raisedOffset <= 255 - 247, "a shifted level must stay within a byte");
constexpr std::uint32_t mulberryStep = 0x6D2B79F5u;

// The offsets of `pixels` pixels: `offset` in the colour bytes and 0xFF in the
// alpha byte, which the saturating addition then turns into 0xFF.
template <ChannelOrder Order, int Bpp>
inline void fillOffsets(std::uint8_t* out, std::size_t pixels, std::uint8_t offset) {
  for (std::size_t p = 0; p < pixels; ++p, out += Bpp) {
    std::memset(out, offset, Bpp);
    if constexpr (Bpp == 4) out[offsetsOf(Order).a] = 0xFF;
  }
}

// The cell codes in integers. Mulberry32's outputs are its 32-bit words times
// 2^-32, so u1 * 64 truncates to the top six bits of the first word and u2 < 0.5
// means the second word's top bit is clear: a cell is raised exactly where the
// word's bit 63 - slot equals that top bit. Four cells per register here (SSE2
// has no 32-bit multiplication, so two 64-bit ones), eight below with AVX2.
inline __m128i mulloSSE2(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// One output of Mulberry32 after its state became `a`, as 32 bits.
inline __m128i mulberryBitsSSE2(__m128i a) {
  const __m128i t = mulloSSE2(_mm_xor_si128(a, _mm_srli_epi32(a, 15)), _mm_or_si128(a, _mm_set1_epi32(1)));
  const __m128i u = _mm_xor_si128(t, _mm_add_epi32(t, mulloSSE2(_mm_xor_si128(t, _mm_srli_epi32(t, 7)),
                                                                _mm_or_si128(t, _mm_set1_epi32(61)))));
  return _mm_xor_si128(u, _mm_srli_epi32(u, 14));
}

// The offsets of the `cols` cells of a cell row whose first cell is `first`. The
// last group may run past `cols`: `offsets` has room for it, and the caller then
// restores the columns past the last whole cell.
template <ChannelOrder Order, int Bpp>
void fillCellOffsetsSSE2(std::size_t first, std::size_t cols, std::uint64_t word, std::uint32_t markKey,
                         std::uint8_t* offsets) {
  // Lowered, then raised; picked by index, as a branch would be mispredicted every other cell.
  constexpr std::size_t bytesOfCell = cell * Bpp;
  std::array<std::uint8_t, 2 * bytesOfCell> patterns;
  fillOffsets<Order, Bpp>(patterns.data(), cell, loweredOffset);
  fillOffsets<Order, Bpp>(patterns.data() + bytesOfCell, cell, raisedOffset);
  __m128i index = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(first)), _mm_setr_epi32(0, 1, 2, 3));
  for (std::size_t c = 0; c < cols; c += 4, index = _mm_add_epi32(index, _mm_set1_epi32(4))) {
    const __m128i seed = _mm_xor_si128(mulloSSE2(index, _mm_set1_epi32(static_cast<int>(golden))),
                                       _mm_set1_epi32(static_cast<int>(markKey)));
    alignas(16) std::uint32_t slot[4], chipUp[4];
    _mm_store_si128(
        reinterpret_cast<__m128i*>(slot),
        _mm_srli_epi32(mulberryBitsSSE2(_mm_add_epi32(seed, _mm_set1_epi32(static_cast<int>(mulberryStep)))),
                       26));
    _mm_store_si128(
        reinterpret_cast<__m128i*>(chipUp),
        _mm_srli_epi32(
            mulberryBitsSSE2(_mm_add_epi32(seed, _mm_set1_epi32(static_cast<int>(2 * mulberryStep)))), 31));
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t bit =
          static_cast<std::uint32_t>(word >> (wordBits - 1 - static_cast<int>(slot[k]))) & 1u;
      const std::size_t raised = bit == chipUp[k];
      std::memcpy(offsets + (c + k) * bytesOfCell, patterns.data() + raised * bytesOfCell, bytesOfCell);
    }
  }
}

inline std::uint8_t levelByte(int v, int offset) {
  return static_cast<std::uint8_t>(v - (((v >> 4) + 1) >> 1) + offset);
}

// The pixels (Bpp 4) or bytes (Bpp 3) from byte `from` of the row one by one.
template <ChannelOrder Order, bool Premultiplied, int Bpp>
inline void levelRowTail(const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* offsets, std::size_t from,
                         std::size_t bytes) {
  if constexpr (Bpp == 3) {
    for (std::size_t i = from; i < bytes; ++i) t[i] = levelByte(s[i], offsets[i]);
  } else {
    constexpr Offsets o = offsetsOf(Order);
    for (std::size_t i = from; i < bytes; i += 4) {
      const int a = Premultiplied ? s[i + o.a] : 255;
      const auto onWhite = [&](int c) { return 255 - std::max(a - s[i + static_cast<std::size_t>(c)], 0); };
      const int offset = offsets[i + o.r];
      const std::uint8_t r = levelByte(onWhite(o.r), offset);
      const std::uint8_t g = levelByte(onWhite(o.g), offset);
      const std::uint8_t b = levelByte(onWhite(o.b), offset);
      t[i + o.r] = r;
      t[i + o.g] = g;
      t[i + o.b] = b;
      t[i + o.a] = 0xFF;
    }
  }
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
inline __m128i levelBytesSSE2(__m128i v, __m128i offset) {
  constexpr int a = offsetsOf(Order).a;
  if constexpr (Premultiplied) {
    // Each pixel's alpha into all four of its bytes.
    __m128i alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFFu << (8 * a))));
    if constexpr (a == 3) {
      alpha = _mm_or_si128(alpha, _mm_srli_epi32(alpha, 8));
      alpha = _mm_or_si128(alpha, _mm_srli_epi32(alpha, 16));
    } else {
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    }
    v = _mm_xor_si128(_mm_subs_epu8(alpha, v), _mm_set1_epi8(-1));
  }
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
  return _mm_adds_epu8(_mm_sub_epi8(v, _mm_avg_epu8(high, _mm_setzero_si128())), offset);
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
inline void levelBlockSSE2(const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* offsets) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i offset = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), levelBytesSSE2<Order, Premultiplied, Bpp>(v, offset));
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
void levelRowSSE2(const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* offsets, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    levelBlockSSE2<Order, Premultiplied, Bpp>(s + i, t + i, offsets + i);
    levelBlockSSE2<Order, Premultiplied, Bpp>(s + i + 16, t + i + 16, offsets + i + 16);
  }
  if (i + 16 <= bytes) {
    levelBlockSSE2<Order, Premultiplied, Bpp>(s + i, t + i, offsets + i);
    i += 16;
  }
  levelRowTail<Order, Premultiplied, Bpp>(s, t, offsets, i, bytes);
}

#if QUORVENDA_MARK_AVX2
// The same on 32 bytes: two cells of 4-byte pixels, one per 128-bit half.
template <ChannelOrder Order, bool Premultiplied, int Bpp>
__attribute__((target("avx2"))) inline __m256i levelBytesAVX2(__m256i v, __m256i offset) {
  constexpr int a = offsetsOf(Order).a;
  if constexpr (Premultiplied) {
    const __m256i spread = a == 3 ? _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
                                                     3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15)
                                  : _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0,
                                                     0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    v = _mm256_xor_si256(_mm256_subs_epu8(_mm256_shuffle_epi8(v, spread), v), _mm256_set1_epi8(-1));
  }
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  return _mm256_adds_epu8(_mm256_sub_epi8(v, _mm256_avg_epu8(high, _mm256_setzero_si256())), offset);
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
__attribute__((target("avx2"))) inline void levelBlockAVX2(const std::uint8_t* s, std::uint8_t* t,
                                                           const std::uint8_t* offsets) {
  // lddqu, not loadu: with loadu GCC loads the same bytes twice.
  const __m256i v = _mm256_lddqu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), levelBytesAVX2<Order, Premultiplied, Bpp>(v, offset));
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
__attribute__((target("avx2"))) void levelRowAVX2(const std::uint8_t* s, std::uint8_t* t,
                                                  const std::uint8_t* offsets, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    levelBlockAVX2<Order, Premultiplied, Bpp>(s + i, t + i, offsets + i);
    levelBlockAVX2<Order, Premultiplied, Bpp>(s + i + 32, t + i + 32, offsets + i + 32);
  }
  if (i + 32 <= bytes) {
    levelBlockAVX2<Order, Premultiplied, Bpp>(s + i, t + i, offsets + i);
    i += 32;
  }
  if (i + 16 <= bytes) {
    levelBlockSSE2<Order, Premultiplied, Bpp>(s + i, t + i, offsets + i);
    i += 16;
  }
  levelRowTail<Order, Premultiplied, Bpp>(s, t, offsets, i, bytes);
}

__attribute__((target("avx2"))) inline __m256i mulberryBitsAVX2(__m256i a) {
  const __m256i t = _mm256_mullo_epi32(_mm256_xor_si256(a, _mm256_srli_epi32(a, 15)),
                                       _mm256_or_si256(a, _mm256_set1_epi32(1)));
  const __m256i u =
      _mm256_xor_si256(t, _mm256_add_epi32(t, _mm256_mullo_epi32(_mm256_xor_si256(t, _mm256_srli_epi32(t, 7)),
                                                                 _mm256_or_si256(t, _mm256_set1_epi32(61)))));
  return _mm256_xor_si256(u, _mm256_srli_epi32(u, 14));
}

// Stores the 32-bit words of `words` picked by `pattern`.
__attribute__((target("avx2"))) inline void putWords(std::uint8_t* out, __m256i words, __m256i pattern) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(words, pattern));
}

// The same for eight cells at a time.
template <ChannelOrder Order, int Bpp>
__attribute__((target("avx2"))) void fillCellOffsetsAVX2(std::size_t first, std::size_t cols,
                                                         std::uint64_t word, std::uint32_t markKey,
                                                         std::uint8_t* offsets) {
  // The 32-bit words of a lowered and a raised cell (x86 is little-endian).
  const std::uint32_t alpha = Bpp == 4 ? 0xFFu << (8 * offsetsOf(Order).a) : 0u;
  const __m256i lowered = _mm256_set1_epi32(static_cast<int>(loweredOffset * 0x01010101u | alpha));
  const __m256i raised = _mm256_set1_epi32(static_cast<int>(raisedOffset * 0x01010101u | alpha));
  __m256i index =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(word >> 32));
  const __m256i low = _mm256_set1_epi32(static_cast<int>(word & 0xFFFFFFFFu));
  const __m256i one = _mm256_set1_epi32(1);
  std::size_t c = 0;
  for (; c < cols; c += 8, index = _mm256_add_epi32(index, _mm256_set1_epi32(8))) {
    const __m256i seed =
        _mm256_xor_si256(_mm256_mullo_epi32(index, _mm256_set1_epi32(static_cast<int>(golden))),
                         _mm256_set1_epi32(static_cast<int>(markKey)));
    const __m256i slot = _mm256_srli_epi32(
        mulberryBitsAVX2(_mm256_add_epi32(seed, _mm256_set1_epi32(static_cast<int>(mulberryStep)))), 26);
    const __m256i chipUp = _mm256_srli_epi32(
        mulberryBitsAVX2(_mm256_add_epi32(seed, _mm256_set1_epi32(static_cast<int>(2 * mulberryStep)))), 31);
    // Bit 63 - slot of the word: shift counts past 31 give 0, so exactly one half contributes.
    const __m256i bit =
        _mm256_and_si256(_mm256_or_si256(_mm256_srlv_epi32(high, _mm256_sub_epi32(_mm256_set1_epi32(31), slot)),
                                         _mm256_srlv_epi32(low, _mm256_sub_epi32(_mm256_set1_epi32(63), slot))),
                         one);
    const __m256i spread = _mm256_blendv_epi8(lowered, raised, _mm256_cmpeq_epi32(bit, chipUp));
    std::uint8_t* out = offsets + c * cell * Bpp;
    if constexpr (Bpp == 4) { // four 32-bit words per cell
      putWords(out, spread, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
      putWords(out + 32, spread, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
      putWords(out + 64, spread, _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5));
      putWords(out + 96, spread, _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7));
    } else { // three
      putWords(out, spread, _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2));
      putWords(out + 32, spread, _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5));
      putWords(out + 64, spread, _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7));
    }
  }
}
#endif

template <ChannelOrder Order, bool Premultiplied, int Bpp>
void embedLoopBytes(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                    std::size_t bytesPerRow, std::uint64_t word, std::uint32_t markKey,
                    [[maybe_unused]] bool avx2, int first, int end, RowOffsets& kept) {
  const std::size_t cols = static_cast<std::size_t>(width / cell);
  const std::size_t rows = static_cast<std::size_t>(height / cell);
  const std::size_t bytes = static_cast<std::size_t>(width) * Bpp;
  const std::size_t cellBytes = cols * cell * Bpp;
  const std::size_t strayPixels = static_cast<std::size_t>(width) - cols * cell;
  // Columns past the last whole cell keep the plain offset; room for a group of
  // eight cells past the end. Rows past the last whole cell row take the plain
  // offsets throughout, which is how the row starts (cell row `rows`).
  std::vector<std::uint8_t>& offsets = kept.bytes;
  if (offsets.size() != bytes + 8 * cell * Bpp) {
    offsets.assign(bytes + 8 * cell * Bpp, 0);
    fillOffsets<Order, Bpp>(offsets.data(), static_cast<std::size_t>(width), plainOffset);
    kept.cellRow = rows;
  }
  for (int y = first; y < end; ++y) {
    const std::size_t cellRow = std::min(static_cast<std::size_t>(y / cell), rows);
    if (cellRow != kept.cellRow) {
      kept.cellRow = cellRow;
      if (cellRow < rows) {
#if QUORVENDA_MARK_AVX2
        if (avx2)
          fillCellOffsetsAVX2<Order, Bpp>(cellRow * cols, cols, word, markKey, offsets.data());
        else
#endif
          fillCellOffsetsSSE2<Order, Bpp>(cellRow * cols, cols, word, markKey, offsets.data());
        fillOffsets<Order, Bpp>(offsets.data() + cellBytes, strayPixels, plainOffset);
      } else {
        fillOffsets<Order, Bpp>(offsets.data(), cols * cell, plainOffset);
      }
    }
    const std::uint8_t* s = source + static_cast<std::size_t>(y) * bytesPerRow;
    std::uint8_t* t = target + static_cast<std::size_t>(y) * bytesPerRow;
#if QUORVENDA_MARK_AVX2
    if (avx2)
      levelRowAVX2<Order, Premultiplied, Bpp>(s, t, offsets.data(), bytes);
    else
#endif
      levelRowSSE2<Order, Premultiplied, Bpp>(s, t, offsets.data(), bytes);
  }
}
#endif

template <ChannelOrder Order, bool Premultiplied, int Bpp>
void embedLoop(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::size_t bytesPerRow,
               std::uint64_t word, std::uint32_t markKey, Kernel kernel, int first, int end,
               [[maybe_unused]] RowOffsets& kept) {
#if QUORVENDA_MARK_SSE2
  if (kernel != Kernel::portable) {
#if QUORVENDA_MARK_AVX2
    const bool avx2 = kernel == Kernel::best && Cpu::hasAvx2();
#else
    const bool avx2 = false;
#endif
    embedLoopBytes<Order, Premultiplied, Bpp>(source, target, width, height, bytesPerRow, word, markKey, avx2,
                                              first, end, kept);
    return;
  }
#else
  static_cast<void>(kernel);
#endif
  embedLoopPortable<Order, Premultiplied, Bpp>(source, target, width, height, bytesPerRow, word, markKey, first,
                                               end);
}

template <ChannelOrder Order, bool Premultiplied, int Bpp>
std::optional<std::uint64_t> readLoop(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, std::uint32_t markKey, Kernel kernel) {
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
  [[maybe_unused]] const bool vectors = Bpp == 4 && kernel != Kernel::portable;
#if QUORVENDA_MARK_AVX2
  const bool avx2 = vectors && kernel == Kernel::best && Cpu::hasAvx2();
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
        sum += luma.r[static_cast<std::size_t>(p[o.r] + add)] + luma.g[static_cast<std::size_t>(p[o.g] + add)] +
               luma.b[static_cast<std::size_t>(p[o.b] + add)];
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
      const auto [neighbours, n] = neighboursOf(means.data(), rows, cols, r, c);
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
                 std::uint32_t markKey, Kernel kernel) {
  RowOffsets offsets;
  embedRows(source, target, width, height, bytesPerRow, bytesPerPixel, format, word, {0, height}, offsets,
            markKey, kernel);
}

void embedRows(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::size_t bytesPerRow,
               int bytesPerPixel, PixelFormat format, std::uint64_t word, RowSpan rows, RowOffsets& kept,
               std::uint32_t markKey, Kernel kernel) {
  if (!source || !target || !validLayout(width, height, bytesPerRow, bytesPerPixel, format))
    throw EngineFailure(EngineError::unreadable);
  const int first = std::max(rows.first, 0), end = std::min(rows.end, height);
  if (first >= end) return;
  try {
    dispatch(format, bytesPerPixel, [&]<ChannelOrder Order, bool Premultiplied, int Bpp>() {
      embedLoop<Order, Premultiplied, Bpp>(source, target, width, height, bytesPerRow, word, markKey, kernel,
                                           first, end, kept);
    });
  } catch (const std::bad_alloc&) { // the row of cell shifts
    throw EngineFailure(EngineError::unreadable);
  }
}

std::optional<MarkPayload> readPixels(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, int bytesPerPixel, std::int64_t today,
                                      PixelFormat format, std::uint32_t markKey, Kernel kernel) {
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

BandMarker::BandMarker(Bitmap& image, const MarkPayload& payload)
    : image_(image), format_(bitmapFormat(image)), word_(payload.bits()) {
  if (image.isEmpty()) throw EngineFailure(EngineError::unreadable);
  try {
    pixels_ = image.mutableData(); // copies only when the buffer is shared
  } catch (const std::bad_alloc&) {
    throw EngineFailure(EngineError::unreadable);
  }
}

void BandMarker::markRows(int first, int end) {
  embedRows(pixels_, pixels_, image_.width(), image_.height(), static_cast<std::size_t>(image_.stride()), 4, format_,
            word_, {first, end}, offsets_);
}

Bitmap embed(Bitmap&& image, const MarkPayload& payload) {
  BandMarker marker(image, payload);
  marker.markRows(0, image.height());
  marker.finish();
  return std::move(image);
}

std::optional<MarkPayload> read(const Bitmap& image, std::int64_t today) {
  if (image.isEmpty()) return std::nullopt;
  return readPixels(image.data(), image.width(), image.height(), static_cast<std::size_t>(image.stride()), 4,
                    today, bitmapFormat(image));
}

} // namespace quorvenda::InvisibleMark
