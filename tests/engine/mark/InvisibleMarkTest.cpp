// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/mark/InvisibleMark.h"
#include "mark/MarkPixels.h"

#include "quorvenda/core/EngineError.h"
#include "support/Images.h"
#include "quorvenda/watermark/WatermarkLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quorvenda {
namespace {

using InvisibleMark::ChannelOrder;
using InvisibleMark::Kernel;
using InvisibleMark::PixelFormat;
using testing::greyBitmap;

constexpr Kernel allKernels[] = {Kernel::best, Kernel::sse2, Kernel::portable};

const MarkPayload payload{ProtectionMode::invisible, 74, 0x1234567};
constexpr std::int64_t laterDay = MarkPayload::maxDay + 1; // accepts every marked day

std::array<std::uint8_t, 3> rgb(const Bitmap& b, int x, int y) {
  const std::uint32_t p = b.pixel(x, y);
  return {Pixels::red(p), Pixels::green(p), Pixels::blue(p)};
}

// The pixels of an opaque bitmap laid out in another byte order and pixel size.
std::vector<std::uint8_t> repack(const Bitmap& b, ChannelOrder order, int bytesPerPixel) {
  const std::array<int, 3> at = order == ChannelOrder::rgba   ? std::array{0, 1, 2}
                                : order == ChannelOrder::bgra ? std::array{2, 1, 0}
                                                              : std::array{1, 2, 3};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(b.width() * b.height() * bytesPerPixel), 0xFF);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint8_t* p = out.data() + static_cast<std::size_t>((y * b.width() + x) * bytesPerPixel);
      const auto c = rgb(b, x, y);
      for (int k = 0; k < 3; ++k) p[at[static_cast<std::size_t>(k)]] = c[static_cast<std::size_t>(k)];
    }
  return out;
}

Bitmap withPixels(int width, int height, AlphaKind kind, const std::function<std::uint32_t(int, int)>& pixel) {
  Bitmap b = *Bitmap::create(width, height, kind);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.mutableRow(y)[x] = pixel(x, y);
  return b;
}

TEST(InvisibleMarkLevels, MapOntoFourTo251WithRounding) {
  struct Case {
    int v, expected;
  } const cases[] = {
      {0, 4}, {1, 5}, {2, 6}, {64, 66}, {127, 127}, {128, 128}, {200, 198}, {254, 250}, {255, 251},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvisibleMark::level(static_cast<std::uint8_t>(c.v)), c.expected) << "v = " << c.v;
}

// The layout of the shifts is what other readers of the same documents rely on:
// cell i is shifted by chip * 3 * (bit ? 1 : -1), with slot and chip the first two
// draws of Mulberry32 seeded (i * 0x9E3779B1) ^ key; pixels outside whole cells
// are only levelled. 258 x 257 leaves two stray columns and one stray row; noise
// sends every level through the table.
TEST(InvisibleMarkEmbed, ShiftsEveryWholeCellByItsKeyedBitAndLevelsTheRest) {
  const int width = 258, height = 257, cols = width / 4, rows = height / 4;
  const Bitmap image = testing::noiseBitmap(width, height, 9);
  const Bitmap marked = InvisibleMark::embed(image, payload);
  ASSERT_EQ(marked.width(), width);
  ASSERT_EQ(marked.height(), height);
  EXPECT_EQ(marked.alphaKind(), AlphaKind::opaque);

  const std::uint64_t word = payload.bits();
  int mismatches = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int shift = 0;
      if (x < cols * 4 && y < rows * 4) {
        const std::uint32_t i = static_cast<std::uint32_t>((y / 4) * cols + x / 4);
        WatermarkLayout::Mulberry32 rng((i * 2654435761u) ^ InvisibleMark::key);
        const int slot = static_cast<int>(rng.next() * 64);
        const int chip = rng.next() < 0.5 ? -1 : 1;
        shift = chip * 3 * (((word >> (63 - slot)) & 1) ? 1 : -1);
      }
      std::array<int, 4> expected{0, 0, 0, 0xFF};
      const auto before = rgb(image, x, y);
      for (std::size_t k = 0; k < 3; ++k) expected[k] = InvisibleMark::level(before[k]) + shift;
      const std::uint32_t p = marked.pixel(x, y);
      const std::array<int, 4> got = {Pixels::red(p), Pixels::green(p), Pixels::blue(p), Pixels::alpha(p)};
      if (got != expected && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got[0] << " " << got[1] << " " << got[2]
                      << " alpha " << got[3] << ", expected " << expected[0] << " " << expected[1] << " "
                      << expected[2] << " alpha 255";
    }
  EXPECT_EQ(mismatches, 0);
}

// The same pixels come out in every byte order and pixel size, in place or not.
TEST(InvisibleMarkEmbed, WritesTheSamePixelsInEveryByteOrder) {
  const int width = 67, height = 41;
  const Bitmap image = testing::noiseBitmap(width, height, 10);
  const Bitmap marked = InvisibleMark::embed(image, payload);
  const struct {
    ChannelOrder order;
    int bytesPerPixel;
  } cases[] = {{ChannelOrder::rgba, 4}, {ChannelOrder::bgra, 4}, {ChannelOrder::argb, 4},
               {ChannelOrder::rgba, 3}, {ChannelOrder::bgra, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "order " << static_cast<int>(c.order) << ", " << c.bytesPerPixel
                                      << " bytes per pixel");
    const std::vector<std::uint8_t> source = repack(image, c.order, c.bytesPerPixel);
    std::vector<std::uint8_t> buffer = source;
    InvisibleMark::embedPixels(buffer.data(), width, height, static_cast<std::size_t>(width * c.bytesPerPixel),
                               c.bytesPerPixel, PixelFormat{c.order, AlphaKind::opaque}, payload.bits());
    EXPECT_EQ(buffer, repack(marked, c.order, c.bytesPerPixel)) << "in place";
    std::vector<std::uint8_t> target(source.size());
    InvisibleMark::embedPixels(source.data(), target.data(), width, height,
                               static_cast<std::size_t>(width * c.bytesPerPixel), c.bytesPerPixel,
                               PixelFormat{c.order, AlphaKind::opaque}, payload.bits());
    EXPECT_EQ(target, buffer) << "into another buffer";
  }
}

// The vector kernels against the portable, table-driven one, byte for byte:
// every pixel format; widths around the vector blocks (16, 8 and 4 pixels) and
// the groups of eight cells, with stray columns; heights with stray rows;
// padded rows whose padding must stay as it was; in place and into another
// buffer; several words and keys. The 256 x 256 image puts every colour byte
// over every alpha byte.
TEST(InvisibleMarkEmbed, EveryKernelWritesTheBytesOfThePortableOne) {
  const struct {
    ChannelOrder order;
    AlphaKind alpha;
    int bytesPerPixel;
  } formats[] = {
      {ChannelOrder::rgba, AlphaKind::opaque, 4},        {ChannelOrder::bgra, AlphaKind::opaque, 4},
      {ChannelOrder::argb, AlphaKind::opaque, 4},        {ChannelOrder::rgba, AlphaKind::premultiplied, 4},
      {ChannelOrder::bgra, AlphaKind::premultiplied, 4}, {ChannelOrder::argb, AlphaKind::premultiplied, 4},
      {ChannelOrder::rgba, AlphaKind::opaque, 3},        {ChannelOrder::bgra, AlphaKind::opaque, 3},
  };
  const struct {
    int width, height;
  } sizes[] = {{1, 1},   {3, 5},  {4, 4},   {5, 7},   {15, 9},  {17, 4},
               {33, 13}, {35, 8}, {67, 41}, {100, 6}, {131, 9}, {256, 256}};
  const struct {
    std::uint64_t word;
    std::uint32_t key;
  } marks[] = {{payload.bits(), InvisibleMark::key},
               {0, 0x01234567},
               {~std::uint64_t{0}, 0xFFFFFFFF},
               {0x8000000000000001, 0}};
  std::mt19937 random(17);
  int run = 0;
  for (const auto& size : sizes)
    for (const auto& format : formats) {
      const auto& mark = marks[static_cast<std::size_t>(run++) % std::size(marks)];
      const std::size_t bpp = static_cast<std::size_t>(format.bytesPerPixel);
      const std::size_t bytesPerRow = static_cast<std::size_t>(size.width) * bpp + (run % 2 ? 7 : 0);
      SCOPED_TRACE(::testing::Message()
                   << size.width << " x " << size.height << ", order " << static_cast<int>(format.order)
                   << ", alpha " << static_cast<int>(format.alpha) << ", " << bpp << " bytes per pixel, "
                   << bytesPerRow << " per row, word 0x" << std::hex << mark.word);
      std::vector<std::uint8_t> source(bytesPerRow * static_cast<std::size_t>(size.height));
      for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>(random());
      if (size.width == 256 && size.height == 256 && bpp == 4) {
        const std::size_t a = format.order == ChannelOrder::argb ? 0 : 3;
        for (std::size_t y = 0; y < 256; ++y)
          for (std::size_t x = 0; x < 256; ++x) {
            std::uint8_t* p = source.data() + y * bytesPerRow + x * 4;
            for (std::size_t k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(x + 85 * k);
            p[a] = static_cast<std::uint8_t>(y);
          }
      }
      const PixelFormat pixelFormat{format.order, format.alpha};
      const auto embedWith = [&](Kernel kernel, bool inPlace) {
        std::vector<std::uint8_t> target(source.size(), 0x5A);
        if (inPlace) target = source;
        InvisibleMark::embedPixels(inPlace ? target.data() : source.data(), target.data(), size.width,
                                   size.height, bytesPerRow, format.bytesPerPixel, pixelFormat, mark.word,
                                   mark.key, kernel);
        return target;
      };
      for (const bool inPlace : {false, true}) {
        const std::vector<std::uint8_t> expected = embedWith(Kernel::portable, inPlace);
        for (const Kernel kernel : {Kernel::best, Kernel::sse2})
          EXPECT_EQ(embedWith(kernel, inPlace), expected)
              << "kernel " << static_cast<int>(kernel) << (inPlace ? ", in place" : ", into another buffer");
      }
    }
}

// Marking a band of rows at a time, as the JPEG encoder takes them, must
// write what marking the whole image writes: bands that start inside a cell
// row, one row at a time, bands past the end, in order and backwards, each
// band on its own and with the offsets kept from the band before; every
// kernel, with stray rows and columns and padded rows.
TEST(InvisibleMarkEmbed, BandsOfRowsWriteTheBytesOfTheWholeImage) {
  const struct {
    ChannelOrder order;
    AlphaKind alpha;
    int bytesPerPixel;
  } formats[] = {{ChannelOrder::bgra, AlphaKind::opaque, 4},
                 {ChannelOrder::bgra, AlphaKind::premultiplied, 4},
                 {ChannelOrder::rgba, AlphaKind::opaque, 3}};
  const struct { int width, height; } sizes[] = {{1, 1}, {5, 7}, {35, 18}, {67, 41}};
  std::mt19937 random(29);
  for (const auto& size : sizes)
    for (const auto& format : formats)
      for (const Kernel kernel : allKernels) {
        const std::size_t bytesPerRow =
            static_cast<std::size_t>(size.width) * static_cast<std::size_t>(format.bytesPerPixel) + 5;
        std::vector<std::uint8_t> source(bytesPerRow * static_cast<std::size_t>(size.height));
        for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>(random());
        const PixelFormat pixelFormat{format.order, format.alpha};
        std::vector<std::uint8_t> whole = source;
        InvisibleMark::embedPixels(whole.data(), size.width, size.height, bytesPerRow, format.bytesPerPixel,
                                   pixelFormat, payload.bits(), InvisibleMark::key, kernel);
        for (const int band : {1, 3, 4, 6, 16, 1000})
          for (const bool backwards : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << size.width << " x " << size.height << ", order " << static_cast<int>(format.order)
                         << ", alpha " << static_cast<int>(format.alpha) << ", kernel "
                         << static_cast<int>(kernel) << ", bands of " << band
                         << (backwards ? ", bottom up" : ""));
            std::vector<InvisibleMark::RowSpan> bands;
            for (int first = 0; first < size.height; first += band) bands.push_back({first, first + band});
            if (backwards) std::reverse(bands.begin(), bands.end());
            std::vector<std::uint8_t> banded = source, kept = source;
            InvisibleMark::RowOffsets offsets; // carried from band to band, as the encoder does
            for (const InvisibleMark::RowSpan rows : bands) {
              InvisibleMark::RowOffsets fresh;
              InvisibleMark::embedRows(banded.data(), banded.data(), size.width, size.height, bytesPerRow,
                                       format.bytesPerPixel, pixelFormat, payload.bits(), rows, fresh,
                                       InvisibleMark::key, kernel);
              InvisibleMark::embedRows(kept.data(), kept.data(), size.width, size.height, bytesPerRow,
                                       format.bytesPerPixel, pixelFormat, payload.bits(), rows, offsets,
                                       InvisibleMark::key, kernel);
            }
            EXPECT_EQ(banded, whole);
            EXPECT_EQ(kept, whole) << "with the offsets kept between bands";
          }
      }
}

TEST(InvisibleMarkEmbed, LeavesTheInputUnchanged) {
  const Bitmap page = testing::documentPage(320, 452, 1);
  const Bitmap before = page;
  const Bitmap marked = InvisibleMark::embed(page, payload);
  EXPECT_FALSE(marked.sharesBufferWith(page));
  EXPECT_TRUE(page.sharesBufferWith(before));
  EXPECT_TRUE(page.samePixels(testing::documentPage(320, 452, 1)));
}

TEST(InvisibleMarkEmbed, MarksAnOwnedBitmapInPlace) {
  for (const AlphaKind kind : {AlphaKind::opaque, AlphaKind::premultiplied}) {
    SCOPED_TRACE(kind == AlphaKind::opaque ? "opaque" : "premultiplied");
    const Bitmap image = testing::uniformBitmap(130, 97, 40, 90, 120, 200, kind);
    const Bitmap expected = InvisibleMark::embed(image, payload);

    Bitmap owned = image;
    const std::uint8_t* buffer = owned.mutableData(); // detaches from image
    const Bitmap marked = InvisibleMark::embed(std::move(owned), payload);
    EXPECT_EQ(marked.data(), buffer);
    EXPECT_TRUE(marked.samePixels(expected));

    Bitmap shared = image;
    const Bitmap markedCopy = InvisibleMark::embed(std::move(shared), payload);
    EXPECT_FALSE(markedCopy.sharesBufferWith(image));
    EXPECT_TRUE(markedCopy.samePixels(expected));
    EXPECT_EQ(Pixels::red(image.pixel(0, 0)), 40) << "the other copy is left alone";
  }
}

struct RoundTrip {
  std::string name;
  std::function<Bitmap()> image;
  std::function<Bitmap(const Bitmap&)> road; ///< what happens to the marked bitmap before reading
  MarkPayload payload;
};

Bitmap unchanged(const Bitmap& b) { return b; }
Bitmap jpeg85(const Bitmap& b) { return testing::jpegRoundTrip(b, 85); }

TEST(InvisibleMarkRoundTrip, ReadsBackThePayload) {
  const RoundTrip cases[] = {
      {"uniform grey 256 x 256", [] { return greyBitmap(256, 256, 128); }, unchanged, payload},
      {"black 256 x 256", [] { return greyBitmap(256, 256, 0); }, unchanged,
       MarkPayload{ProtectionMode::reinforced, 0, 0}},
      {"A4 page with text and photo, JPEG 85", [] { return testing::documentPage(1240, 1754, 7); }, jpeg85,
       MarkPayload{ProtectionMode::legible, 1000, 0x0ABCDEF}},
      {"photo 1600 x 1200, JPEG 85", [] { return testing::photoBitmap(1600, 1200, 3); }, jpeg85,
       MarkPayload{ProtectionMode::invisible, MarkPayload::maxDay, 0x0FFFFFFF}},
      {"photo 4:4:4, odd size, JPEG 85", [] { return testing::photoBitmap(1001, 763, 4); },
       [](const Bitmap& b) { return testing::jpegRoundTrip(b, 85, testing::ChromaSubsampling::none); },
       payload},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap marked = c.road(InvisibleMark::embed(c.image(), c.payload));
    EXPECT_EQ(InvisibleMark::read(marked, laterDay), c.payload);
  }
}

TEST(InvisibleMarkRoundTrip, AcceptsTodayFromOneDayBeforeTheMarkedDay) {
  const Bitmap marked = InvisibleMark::embed(greyBitmap(256, 256, 128), payload);
  struct Case {
    std::int64_t today;
    bool found;
  } const cases[] = {
      {payload.day + 3000, true}, {payload.day, true}, {payload.day - 1, true},
      {payload.day - 2, false},   {0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvisibleMark::read(marked, c.today), c.found ? std::optional(payload) : std::nullopt)
        << "today = " << c.today;
  }
}

TEST(InvisibleMarkRoundTrip, AnotherKeyReadsNothing) {
  const Bitmap image = testing::photoBitmap(640, 480, 11);
  const std::uint32_t ourKey = 0x01234567;
  Bitmap marked = *Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  InvisibleMark::embedPixels(image.data(), marked.mutableData(), image.width(), image.height(),
                             static_cast<std::size_t>(image.stride()), 4, InvisibleMark::bitmapFormat(image),
                             payload.bits(), ourKey);
  const auto readWith = [&](const Bitmap& b, std::uint32_t k) {
    return InvisibleMark::readPixels(b.data(), b.width(), b.height(), static_cast<std::size_t>(b.stride()), 4,
                                     laterDay, InvisibleMark::bitmapFormat(b), k);
  };
  EXPECT_EQ(readWith(marked, ourKey), payload);
  for (const std::uint32_t other : {InvisibleMark::key, ourKey ^ 1u, ~ourKey, 0u})
    EXPECT_EQ(readWith(marked, other), std::nullopt) << std::hex << "key 0x" << other;

  const Bitmap builtIn = InvisibleMark::embed(image, payload);
  EXPECT_EQ(readWith(builtIn, InvisibleMark::key), payload);
  EXPECT_EQ(readWith(builtIn, ourKey), std::nullopt);
}

// Too small for a cell, or a single cell without neighbours: the levels change,
// nothing can be read.
TEST(InvisibleMarkRoundTrip, ImagesWithoutTwoCellsCarryNothing) {
  struct Case {
    int width, height;
    bool shifted; ///< whether a whole cell exists and moves off the level table
  } const cases[] = {{3, 100, false}, {100, 3, false}, {1, 1, false}, {4, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Bitmap image = testing::noiseBitmap(c.width, c.height, 5);
    const Bitmap marked = InvisibleMark::embed(image, payload);
    if (!c.shifted) {
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          auto expected = rgb(image, x, y);
          for (auto& v : expected) v = InvisibleMark::level(v);
          ASSERT_EQ(rgb(marked, x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(InvisibleMark::read(marked, laterDay), std::nullopt);
  }
}

TEST(InvisibleMarkRead, UnmarkedImagesCarryNothing) {
  const struct {
    std::string name;
    std::function<Bitmap()> image;
  } cases[] = {
      {"blank white A4", [] { return greyBitmap(1240, 1754, 255); }},
      {"black", [] { return greyBitmap(300, 200, 0); }},
      {"noise", [] { return testing::noiseBitmap(800, 600, 21); }},
      {"photo", [] { return testing::photoBitmap(1600, 1200, 22); }},
      {"photo after JPEG 85", [] { return jpeg85(testing::photoBitmap(1200, 900, 23)); }},
      {"A4 page with text", [] { return testing::documentPage(1240, 1754, 24); }},
      {"transparent", [] { return testing::uniformBitmap(64, 64, 0, 0, 0, 0, AlphaKind::premultiplied); }},
  };
  for (const auto& c : cases) EXPECT_EQ(InvisibleMark::read(c.image(), laterDay), std::nullopt) << c.name;
}

// Red and blue enter luma with different weights: this image carries the word in
// R - B, so a reader that confuses the two channels sees its complement.
TEST(InvisibleMarkRead, WeighsTheRealRedGreenAndBlue) {
  const int width = 256, height = 256;
  const std::uint8_t grey = 128;
  const int base = InvisibleMark::level(grey);
  const Bitmap marked = InvisibleMark::embed(greyBitmap(width, height, grey), payload);
  const Bitmap split = withPixels(width, height, AlphaKind::opaque, [&](int x, int y) {
    const int m = Pixels::red(marked.pixel(x, y));
    return Pixels::argb(0xFF, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(base),
                        static_cast<std::uint8_t>(2 * base - m));
  });
  EXPECT_EQ(InvisibleMark::read(split, laterDay), payload);
  for (const Kernel kernel : allKernels) {
    SCOPED_TRACE(::testing::Message() << "kernel " << static_cast<int>(kernel));
    const auto readAs = [&](const std::vector<std::uint8_t>& buffer, int bpp, ChannelOrder order) {
      return InvisibleMark::readPixels(buffer.data(), width, height, static_cast<std::size_t>(width * bpp), bpp,
                                       laterDay, PixelFormat{order, AlphaKind::opaque}, InvisibleMark::key,
                                       kernel);
    };
    for (const int bpp : {4, 3}) {
      const auto rgbBuffer = repack(split, ChannelOrder::rgba, bpp);
      const auto bgrBuffer = repack(split, ChannelOrder::bgra, bpp);
      EXPECT_EQ(readAs(rgbBuffer, bpp, ChannelOrder::rgba), payload) << bpp;
      EXPECT_EQ(readAs(bgrBuffer, bpp, ChannelOrder::bgra), payload) << bpp;
      EXPECT_EQ(readAs(rgbBuffer, bpp, ChannelOrder::bgra), std::nullopt) << bpp;
      EXPECT_EQ(readAs(bgrBuffer, bpp, ChannelOrder::rgba), std::nullopt) << bpp;
    }
    EXPECT_EQ(readAs(repack(split, ChannelOrder::argb, 4), 4, ChannelOrder::argb), payload);
  }
}

// Colours over alpha are laid on white: the raw channels here carry another word
// (B), which only a reader that ignores alpha would find.
TEST(InvisibleMarkRead, ReadsTransparentPixelsAsOnWhite) {
  const int width = 256, height = 256;
  const MarkPayload other{ProtectionMode::reinforced, 20, 0x0777777};
  const Bitmap onWhite = InvisibleMark::embed(greyBitmap(width, height, 128), payload);
  const Bitmap raw = InvisibleMark::embed(greyBitmap(width, height, 110), other);
  const Bitmap transparent = withPixels(width, height, AlphaKind::premultiplied, [&](int x, int y) {
    const int top = Pixels::red(onWhite.pixel(x, y)), c = Pixels::red(raw.pixel(x, y));
    const int alpha = 255 - (top - c);
    return Pixels::argb(static_cast<std::uint8_t>(alpha), static_cast<std::uint8_t>(c),
                        static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
  });
  ASSERT_TRUE(testing::overWhite(transparent).samePixels(onWhite));
  EXPECT_EQ(InvisibleMark::read(transparent, laterDay), payload);
  for (const Kernel kernel : allKernels) {
    const auto readAs = [&](AlphaKind alpha) {
      return InvisibleMark::readPixels(transparent.data(), width, height,
                                       static_cast<std::size_t>(transparent.stride()), 4, laterDay,
                                       PixelFormat{InvisibleMark::bitmapOrder, alpha}, InvisibleMark::key, kernel);
    };
    EXPECT_EQ(readAs(AlphaKind::premultiplied), payload) << "kernel " << static_cast<int>(kernel);
    EXPECT_EQ(readAs(AlphaKind::opaque), other) << "kernel " << static_cast<int>(kernel);
  }
}

// A PNG-like image: fully transparent margins, a half-transparent gradient and
// opaque shapes. Embedding gives the same opaque pixels as embedding the image
// laid on white, in the cells and in the stray columns and row.
TEST(InvisibleMarkEmbed, LaysTransparentPixelsOnWhite) {
  Bitmap logo = *Bitmap::create(502, 401, AlphaKind::premultiplied);
  testing::paint(logo, [](cairo_t* cr) {
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 502, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0.8, 0.1, 0.1, 0.0);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0.1, 0.2, 0.9, 0.9);
    cairo_set_source(cr, fade);
    cairo_rectangle(cr, 40, 40, 462, 361);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
    cairo_set_source_rgba(cr, 0.1, 0.6, 0.2, 1.0);
    cairo_arc(cr, 250, 200, 90, 0, 6.283185307179586);
    cairo_fill(cr);
  });
  const Bitmap marked = InvisibleMark::embed(logo, payload);
  EXPECT_EQ(marked.alphaKind(), AlphaKind::opaque);
  EXPECT_TRUE(marked.samePixels(InvisibleMark::embed(testing::overWhite(logo), payload)));
  EXPECT_NEAR(rgb(marked, 0, 0)[0], InvisibleMark::level(255), InvisibleMark::amplitude)
      << "a transparent corner becomes white";
  EXPECT_EQ(InvisibleMark::read(marked, laterDay), payload);
}

TEST(InvisibleMarkErrors, EmptyBitmapFailsToEmbedAndReadsNothing) {
  try {
    InvisibleMark::embed(Bitmap(), payload);
    ADD_FAILURE() << "no failure";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error(), EngineError::unreadable);
  }
  EXPECT_EQ(InvisibleMark::read(Bitmap(), laterDay), std::nullopt);
}

// Colours above their alpha are no valid premultiplied pixels; laid on white
// they saturate to white instead of running past the level table.
TEST(InvisibleMarkErrors, MalformedPremultipliedPixelsCountAsWhite) {
  const Bitmap malformed = testing::uniformBitmap(66, 65, 250, 200, 120, 100, AlphaKind::premultiplied);
  const Bitmap white = greyBitmap(66, 65, 255);
  EXPECT_TRUE(InvisibleMark::embed(malformed, payload).samePixels(InvisibleMark::embed(white, payload)));
  for (const Kernel kernel : allKernels)
    EXPECT_EQ(InvisibleMark::readPixels(malformed.data(), 66, 65, static_cast<std::size_t>(malformed.stride()), 4,
                                        laterDay, InvisibleMark::bitmapFormat(malformed), InvisibleMark::key, kernel),
              std::nullopt);
}

TEST(InvisibleMarkErrors, BuffersThatCannotHoldThePixelsAreRefused) {
  std::vector<std::uint8_t> buffer(64 * 64 * 4, 0x80);
  struct Case {
    std::string name;
    std::uint8_t* pixels;
    std::size_t bytesPerRow;
    int bytesPerPixel;
    PixelFormat format;
  } const cases[] = {
      {"no buffer", nullptr, 256, 4, {}},
      {"rows shorter than the width", buffer.data(), 255, 4, {}},
      {"two bytes per pixel", buffer.data(), 256, 2, {}},
      {"five bytes per pixel", buffer.data(), 320, 5, {}},
      {"three bytes with alpha", buffer.data(), 192, 3, {ChannelOrder::rgba, AlphaKind::premultiplied}},
      {"three bytes, alpha first", buffer.data(), 192, 3, {ChannelOrder::argb, AlphaKind::opaque}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InvisibleMark::readPixels(c.pixels, 64, 64, c.bytesPerRow, c.bytesPerPixel, laterDay, c.format),
              std::nullopt);
    EXPECT_THROW(InvisibleMark::embedPixels(c.pixels, 64, 64, c.bytesPerRow, c.bytesPerPixel, c.format,
                                            payload.bits()),
                 EngineFailure);
  }
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t v) { return v == 0x80; }));
}

} // namespace
} // namespace quorvenda
