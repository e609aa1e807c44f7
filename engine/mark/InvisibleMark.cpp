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

#include "core/EngineError.h"
#include "watermark/WatermarkLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace quorvenda::InvisibleMark {

const std::uint32_t key = QUORVENDA_MARK_KEY;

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
  return {static_cast<int>(u1 * wordBits), u2 < 0.5 ? -1 : 1};
}

// Composited values run from 0 to 510 when a premultiplied colour exceeds its
// alpha (malformed input); everything above 255 counts as 255.
constexpr int compositeRange = 511;

// Levelled and shifted values: deltaTables[k][v] = clamp(T[min(v, 255)] + (k - 1) * 3).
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
                                      std::size_t bytesPerRow, std::uint32_t markKey) {
  constexpr Offsets o = offsetsOf(Order);
  const LumaTables& luma = lumaTables();
  const std::size_t cols = static_cast<std::size_t>(width / cell);
  const std::size_t rows = static_cast<std::size_t>(height / cell);

  std::vector<double> means;
  try {
    means.assign(rows * cols, 0.0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }

  // Pass over the pixels: luma sums per cell, in row-major pixel order.
  for (std::size_t y = 0; y < rows * cell; ++y) {
    const std::uint8_t* p = pixels + y * bytesPerRow;
    double* sums = means.data() + (y / cell) * cols;
    for (std::size_t c = 0; c < cols; ++c) {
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
      const double residual = std::clamp(means[i] - neighbours / n, -residualLimit, residualLimit);
      const CellCode code = cellCode(i, markKey);
      accumulators[static_cast<std::size_t>(code.slot)] += code.chip * residual;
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
  dispatch(format, bytesPerPixel, [&]<ChannelOrder Order, bool Premultiplied, int Bpp>() {
    embedLoop<Order, Premultiplied, Bpp>(source, target, width, height, bytesPerRow, word, markKey);
  });
}

std::optional<MarkPayload> readPixels(const std::uint8_t* pixels, int width, int height,
                                      std::size_t bytesPerRow, int bytesPerPixel, std::int64_t today,
                                      PixelFormat format, std::uint32_t markKey) {
  if (width < cell || height < cell) return std::nullopt;
  if (!pixels || !validLayout(width, height, bytesPerRow, bytesPerPixel, format)) return std::nullopt;
  const std::optional<std::uint64_t> word =
      dispatch(format, bytesPerPixel, [&]<ChannelOrder Order, bool Premultiplied, int Bpp>() {
        return readLoop<Order, Premultiplied, Bpp>(pixels, width, height, bytesPerRow, markKey);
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

std::optional<MarkPayload> read(const Bitmap& image, std::int64_t today) {
  if (image.isEmpty()) return std::nullopt;
  return readPixels(image.data(), image.width(), image.height(), static_cast<std::size_t>(image.stride()), 4,
                    today, bitmapFormat(image));
}

} // namespace quorvenda::InvisibleMark
