// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/ImagePipeline.h"

#include "core/LibHeif.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "support/Documents.h"
#include "support/Images.h"

#include "support/StreamedJpeg.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <stop_token>

using namespace quorvenda;
using namespace quorvenda::testing;
using ImagePipeline::Size;

namespace {

struct Corners {
  Tone topLeft, topRight, bottomLeft, bottomRight;
};

Corners cornersOf(const Bitmap& b) {
  // Sample well inside each quadrant so that filtering at the edges cannot matter.
  const int x0 = b.width() / 8, x1 = b.width() - 1 - b.width() / 8;
  const int y0 = b.height() / 8, y1 = b.height() - 1 - b.height() / 8;
  return {toneOf(b.pixel(x0, y0)), toneOf(b.pixel(x1, y0)), toneOf(b.pixel(x0, y1)), toneOf(b.pixel(x1, y1))};
}

std::string describe(const Corners& c) {
  return std::string(toneName(c.topLeft)) + " " + toneName(c.topRight) + " / " + toneName(c.bottomLeft) + " " +
         toneName(c.bottomRight);
}

// Stored quadrants are red, green / blue, white; each tag shows them turned
// or mirrored as EXIF defines.
struct OrientationCase {
  int tag;
  Corners upright;
} const kOrientations[] = {
    {1, {Tone::red, Tone::green, Tone::blue, Tone::white}},
    {2, {Tone::green, Tone::red, Tone::white, Tone::blue}},
    {3, {Tone::white, Tone::blue, Tone::green, Tone::red}},
    {4, {Tone::blue, Tone::white, Tone::red, Tone::green}},
    {5, {Tone::red, Tone::blue, Tone::green, Tone::white}},
    {6, {Tone::blue, Tone::red, Tone::white, Tone::green}},
    {7, {Tone::white, Tone::green, Tone::blue, Tone::red}},
    {8, {Tone::green, Tone::white, Tone::red, Tone::blue}},
};

int pngColourType(const Bytes& png) { return png.at(25); }

} // namespace

TEST(ImagePipelineOrientation, EveryTagTurnsSizeAndPixelsUpright) {
  const Bitmap stored = quadrants(64, 32);
  for (const OrientationCase& c : kOrientations) {
    SCOPED_TRACE("orientation " + std::to_string(c.tag));
    const bool quarter = c.tag >= 5;
    const Size expected = quarter ? Size{32, 64} : Size{64, 32};
    for (const Bytes& file : {makeJpeg(stored, c.tag), makePng(stored, c.tag)}) {
      EXPECT_EQ(ImagePipeline::orientedSize(file), expected);
      // 4000: only the orientation changes; 16: the filtered downscale path.
      for (int maxSide : {4000, 16}) {
        const Bitmap upright = ImagePipeline::decode(file, maxSide);
        const Size size{upright.width(), upright.height()};
        EXPECT_EQ(size, maxSide == 4000 ? expected : (quarter ? Size{8, 16} : Size{16, 8}));
        const Corners corners = cornersOf(upright);
        EXPECT_EQ(describe(corners), describe(c.upright)) << "maxSide " << maxSide;
      }
    }
  }
}

TEST(ImagePipelineOrientation, TagSixOnAPhotoSizedJpeg) {
  const Bytes jpeg = makeJpeg(quadrants(3000, 2000), 6);
  EXPECT_EQ(ImagePipeline::orientedSize(jpeg), (Size{2000, 3000}));
  const Bitmap upright = ImagePipeline::decode(jpeg, ImagePipeline::maxSide);
  EXPECT_EQ((Size{upright.width(), upright.height()}), (Size{2000, 3000}));
  EXPECT_EQ(describe(cornersOf(upright)), describe(kOrientations[5].upright));
}

TEST(ImagePipelineDecode, LongestSideIsCappedKeepingTheAspectRatio) {
  struct Case {
    int width, height, maxSide;
    Size expected;
  } const cases[] = {
      {6000, 4000, 4000, {4000, 2667}}, // DCT scale 3/4 then filtered to the exact size
      {4000, 6000, 4000, {2667, 4000}},
      {1200, 800, 4000, {1200, 800}},   // small images keep their size
      {6000, 4000, 1600, {1600, 1067}}, // preview size, DCT scale 3/8
      {4000, 4000, 4000, {4000, 4000}},
      {3, 3000, 1600, {2, 1600}},       // the short side is rounded, never below 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " max " + std::to_string(c.maxSide));
    const Bitmap source = gradient(c.width, c.height);
    const Bitmap decoded = ImagePipeline::decode(makeJpeg(source), c.maxSide);
    ASSERT_EQ((Size{decoded.width(), decoded.height()}), c.expected);
    EXPECT_EQ(decoded.alphaKind(), AlphaKind::opaque);
    // The picture is scaled, not cropped or shifted: compare colours at the same relative spots.
    for (auto [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.5}, {0.5, 0.9}}) {
      const std::uint32_t got = decoded.pixel(int(fx * (decoded.width() - 1)), int(fy * (decoded.height() - 1)));
      const std::uint32_t want = source.pixel(int(fx * (c.width - 1)), int(fy * (c.height - 1)));
      if (c.width < 16) continue; // the checker pattern is finer than a 3-pixel column
      EXPECT_NEAR(Pixels::red(got), Pixels::red(want), 8) << fx << "," << fy;
      EXPECT_NEAR(Pixels::green(got), Pixels::green(want), 8) << fx << "," << fy;
    }
    EXPECT_EQ(Pixels::alpha(decoded.pixel(decoded.width() - 1, decoded.height() - 1)), 0xFF);
  }
}

TEST(ImagePipelineDecode, PngKeepsAlphaPremultiplied) {
  // Straight colours in the file: opaque red, half-transparent white, fully transparent green.
  const Bytes png = makePngRgba(3, 1, {0xFFFF0000u, 0x80FFFFFFu, 0x0000FF00u});
  const Bitmap decoded = ImagePipeline::decode(png, 4000);
  ASSERT_EQ(decoded.alphaKind(), AlphaKind::premultiplied);
  EXPECT_EQ(decoded.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(decoded.pixel(1, 0), 0x80808080u);
  EXPECT_EQ(decoded.pixel(2, 0), 0x00000000u);

  const Bitmap opaque = ImagePipeline::decode(makePng(quadrants(8, 8)), 4000);
  EXPECT_EQ(opaque.alphaKind(), AlphaKind::opaque);
  EXPECT_EQ(opaque.pixel(0, 0), 0xFFFF0000u);
}

// A 16-bit PNG that says nothing of its encoding holds sRGB values, as
// every viewer shows it, not linear light.
TEST(ImagePipelineDecode, SixteenBitPngValuesAreShownAsTheyAre) {
  const struct {
    const char* name;
    int colourType;
    std::vector<std::uint16_t> samples; // one pixel
    std::uint32_t want;                 // 0xAARRGGBB, premultiplied
  } cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, {0x7F7F}, 0xFF7F7F7Fu},
      {"colour", PNG_COLOR_TYPE_RGB, {0x7F7F, 0x4040, 0xC0C0}, 0xFF7F40C0u},
      {"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, {0xFFFF, 0x7F7F, 0x0000, 0xFFFF}, 0xFFFF7F00u},
  };
  for (const auto& c : cases) {
    for (const bool srgbChunk : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (srgbChunk ? ", sRGB chunk" : ", no chunk"));
      const Bitmap decoded = ImagePipeline::decode(makePng16(1, 1, c.colourType, c.samples, srgbChunk), 4000);
      EXPECT_EQ(decoded.pixel(0, 0), c.want);
    }
  }
}

TEST(ImagePipelineDecode, HeicDecodesUpright) {
  if (!canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder in libheif";
  const Bytes heic = *makeHeic(quadrants(128, 64));
  EXPECT_EQ(ImagePipeline::orientedSize(heic), (Size{128, 64}));
  const Bitmap decoded = ImagePipeline::decode(heic, 4000);
  EXPECT_EQ((Size{decoded.width(), decoded.height()}), (Size{128, 64}));
  EXPECT_EQ(decoded.alphaKind(), AlphaKind::opaque);
  EXPECT_EQ(describe(cornersOf(decoded)), describe(kOrientations[0].upright));
  const Bitmap small = ImagePipeline::decode(heic, 32);
  EXPECT_EQ((Size{small.width(), small.height()}), (Size{32, 16}));
}

// A camera or scanner set to a wide-gamut space stores its colours there and
// says so in a profile: they are read, and so watermarked, as the sRGB
// colours they stand for.
TEST(ImagePipelineDecode, ColoursOfAProfiledSpaceComeOutInSrgb) {
  // Red, green, blue and yellow, one a quadrant, each well inside sRGB.
  const std::uint32_t colours[] = {0xFFDC1414u, 0xFF14B414u, 0xFF1414DCu, 0xFFF0DC14u};
  Bitmap srgb = *Bitmap::create(64, 64, AlphaKind::opaque);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) srgb.mutableRow(y)[x] = colours[(y >= 32) * 2 + (x >= 32)];
  const Bitmap wide = inWideGamut(srgb);
  const Bytes icc = wideGamutProfile();
  const auto near = [](std::uint32_t a, std::uint32_t b, int within) {
    return std::abs(Pixels::red(a) - Pixels::red(b)) <= within && std::abs(Pixels::green(a) - Pixels::green(b)) <= within &&
           std::abs(Pixels::blue(a) - Pixels::blue(b)) <= within;
  };
  ASSERT_FALSE(near(wide.pixel(16, 16), srgb.pixel(16, 16), 10)) << "the fixture's colours must differ from sRGB's";
  const struct {
    const char* name;
    Bytes bytes;
    const Bitmap* shows;
  } cases[] = {
      {"JPEG", withJpegProfile(makeJpeg(wide, std::nullopt, 100), icc), &srgb},
      {"JPEG, its profile in parts", withJpegProfile(makeJpeg(wide, std::nullopt, 100), icc, 100), &srgb},
      {"PNG", withPngProfile(makePng(wide), icc), &srgb},
      // Without a profile, or with one that cannot be read, the values are sRGB as they are.
      {"PNG without a profile", makePng(wide), &wide},
      {"PNG with a damaged profile", withPngProfile(makePng(wide), Bytes(200, 7)), &wide},
      {"JPEG with a part missing", withJpegProfile(makeJpeg(wide, std::nullopt, 100), Bytes(icc.begin(), icc.begin() + 100), 60), &wide},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap decoded = ImagePipeline::decode(c.bytes, 4000);
    for (const auto& [x, y] : {std::pair{16, 16}, std::pair{48, 16}, std::pair{16, 48}, std::pair{48, 48}})
      EXPECT_TRUE(near(decoded.pixel(x, y), c.shows->pixel(x, y), 3))
          << std::hex << decoded.pixel(x, y) << " for " << c.shows->pixel(x, y);
  }
}

// The declared size drives the limits and the output's size: a file whose
// size box lies would come out stretched.
TEST(ImagePipelineDecode, AHeicWhoseDeclaredSizeLiesIsUnreadable) {
  if (!canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder in libheif";
  Bytes heic = *makeHeic(quadrants(128, 64));
  const std::string_view box = "ispe";
  const auto at = std::search(heic.begin(), heic.end(), box.begin(), box.end());
  ASSERT_NE(at, heic.end());
  // Version and flags, then width and height, big-endian: 640 x 640.
  const auto size = at + 4 + 4;
  const std::uint8_t side[] = {0, 0, 0x02, 0x80};
  std::copy(std::begin(side), std::end(side), size);
  std::copy(std::begin(side), std::end(side), size + 4);
  EXPECT_EQ(ImagePipeline::orientedSize(heic), (Size{640, 640}));
  try {
    ImagePipeline::decode(heic, 4000);
    ADD_FAILURE() << "decoded";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error(), EngineError::unreadable);
  }
}

// libheif and the codec libraries behind it cost every process a few
// milliseconds to load: it is opened for a HEIF file, not before. In a child
// process, so that no earlier test has opened it.
TEST(ImagePipelineDecode, OnlyAHeifFileOpensLibheif) {
  if (!canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder in libheif";
  const Bytes heic = *makeHeic(quadrants(64, 32));
  const Bytes others[] = {makePng(quadrants(8, 8)), makeJpeg(quadrants(8, 8)), makePdf({textPage()}),
                          {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}};
  EXPECT_EXIT(
      {
        for (const Bytes& bytes : others) {
          try {
            ImagePipeline::decode(bytes, 4000);
          } catch (const EngineFailure&) {
          }
        }
        const bool before = LibHeif::loaded();
        const bool decoded = ImagePipeline::decode(heic, 4000).width() == 64;
        std::exit(!before && decoded && LibHeif::loaded() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ImagePipelineDecode, BytesThatAreNoImageAreUnreadable) {
  const Bytes png = makePng(quadrants(8, 8));
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
      {"pdf", makePdf({textPage()})},
      {"png signature only", Bytes(png.begin(), png.begin() + 8)},
      {"jpeg start only", {0xFF, 0xD8, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engineErrorOf([&] { ImagePipeline::orientedSize(c.bytes); }), EngineError::unreadable);
    EXPECT_EQ(engineErrorOf([&] { ImagePipeline::decode(c.bytes, 4000); }), EngineError::unreadable);
  }
}

/// The detail of the EngineFailure that call throws; nothing when it succeeds.
template <class Call> std::optional<std::pair<EngineError, std::optional<LimitDetail>>> failureOf(Call&& call) {
  try {
    call();
  } catch (const EngineFailure& failure) {
    return std::pair{failure.error(), failure.detail()};
  }
  return std::nullopt;
}

// A small file can declare an enormous picture; it is refused from its header,
// saying its size and the limit, before anything is decoded.
TEST(ImagePipelineLimits, DeclaredPixelCountsAboveTheFormatLimitAreRefusedWithTheirSize) {
  const Bytes jpeg = makeJpeg(gradient(64, 64));
  const Bytes progressiveColour = makeStreamedJpeg(64, 64, true, true);
  const Bytes progressiveGrey = makeStreamedJpeg(64, 64, false, true);
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<LimitDetail> refused;
  } cases[] = {
      {"png at the limit", makePngHeaderOnly(10000, 10000), std::nullopt},
      {"png one row over", makePngHeaderOnly(10000, 10001), LimitDetail{10000, 10001, 0, 100'000'000}},
      {"png 50000 x 50000", makePngHeaderOnly(50000, 50000), LimitDetail{50000, 50000, 0, 100'000'000}},
      // Sides past libpng's own limit of a million, up to the format's 2^31 - 1.
      {"png 1000001 x 1000001", makePngHeaderOnly(1000001, 1000001), LimitDetail{1000001, 1000001, 0, 100'000'000}},
      {"png 2147483647 x 1", makePngHeaderOnly(2147483647, 1), LimitDetail{2147483647, 1, 0, 100'000'000}},
      {"jpeg of 108 megapixels", withJpegFrameSize(jpeg, 12032, 9024), std::nullopt},
      {"jpeg at the limit", withJpegFrameSize(jpeg, 20000, 12500), std::nullopt},
      {"jpeg one row over", withJpegFrameSize(jpeg, 20000, 12501), LimitDetail{20000, 12501, 0, 250'000'000}},
      {"jpeg 65535 x 65535", withJpegFrameSize(jpeg, 65535, 65535), LimitDetail{65535, 65535, 0, 250'000'000}},
      // A progressive picture is held whole as coefficients, 3 bytes a pixel in colour at 4:2:0.
      {"progressive grey of 192 megapixels", withJpegFrameSize(progressiveGrey, 16000, 12000), std::nullopt},
      {"progressive colour of 192 megapixels", withJpegFrameSize(progressiveColour, 16000, 12000),
       LimitDetail{16000, 12000, 0, 178'956'970}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = c.refused ? std::optional(std::pair{EngineError::tooLarge, c.refused}) : std::nullopt;
    EXPECT_EQ(failureOf([&] { ImagePipeline::orientedSize(c.bytes); }), expected);
    if (c.refused) {
      EXPECT_EQ(failureOf([&] { ImagePipeline::decode(c.bytes, 4000); }), expected);
    }
  }
}

// Phones take 108- and 200-megapixel photos: they are decoded at a reduced DCT
// scale, never at full size.
TEST(ImagePipelineLimits, A108MegapixelPhotoIsWatermarkedAtMaxSide) {
  const Bytes photo = makeStreamedJpeg(12032, 9024, false, false);
  EXPECT_EQ(ImagePipeline::orientedSize(photo), (Size{12032, 9024}));
  const Bytes out = ImagePipeline::watermark(photo, DocumentKind::jpeg, "phone.jpg", sampleOptions());
  EXPECT_EQ(ImagePipeline::orientedSize(out), (Size{4000, 3000}));
}

TEST(ImagePipelineEncode, JpegHonoursQuality) {
  const Bitmap image = gradient(320, 200);
  const Bytes low = ImagePipeline::encode(image, OutputType::jpeg, 0.3);
  const Bytes high = ImagePipeline::encode(image, OutputType::jpeg, 0.95);
  EXPECT_LT(low.size(), high.size());
  const Bitmap back = ImagePipeline::decode(high, 4000);
  ASSERT_EQ((Size{back.width(), back.height()}), (Size{320, 200}));
  EXPECT_NEAR(Pixels::red(back.pixel(160, 100)), Pixels::red(image.pixel(160, 100)), 6);
  EXPECT_NEAR(Pixels::green(back.pixel(40, 180)), Pixels::green(image.pixel(40, 180)), 6);
}

TEST(ImagePipelineEncode, JpegLaysTransparencyOnWhite) {
  Bitmap image = *Bitmap::create(16, 16, AlphaKind::premultiplied); // all transparent
  const Bitmap back = ImagePipeline::decode(ImagePipeline::encode(image, OutputType::jpeg, 0.9), 4000);
  EXPECT_EQ(toneOf(back.pixel(8, 8)), Tone::white);
}

TEST(ImagePipelineEncode, PngRoundTripsExactlyAndKeepsAlphaOnlyWhenPresent) {
  Bitmap withAlpha = *Bitmap::create(4, 1, AlphaKind::premultiplied);
  withAlpha.mutableRow(0)[0] = 0xFF102030u;
  withAlpha.mutableRow(0)[1] = 0x80402010u; // premultiplied: channels at most alpha
  withAlpha.mutableRow(0)[2] = 0x01010000u;
  withAlpha.mutableRow(0)[3] = 0x00000000u;
  const Bytes png = ImagePipeline::encode(withAlpha, OutputType::png, 0.5);
  EXPECT_EQ(pngColourType(png), 6); // RGBA
  const Bitmap back = ImagePipeline::decode(png, 4000);
  EXPECT_TRUE(back.samePixels(withAlpha));

  const Bitmap opaque = quadrants(10, 6);
  const Bytes rgb = ImagePipeline::encode(opaque, OutputType::png, 0.5);
  EXPECT_EQ(pngColourType(rgb), 2); // RGB, no alpha channel
  EXPECT_TRUE(ImagePipeline::decode(rgb, 4000).samePixels(opaque));
}

// The encoder drives libjpeg itself (so that rows can be finished as it goes)
// and must write exactly what libturbojpeg's own call writes: every quality
// band (the accurate transform from 96 on), sides that cut the 16 x 16 blocks,
// transparency laid on white.
TEST(ImagePipelineEncode, JpegIsByteForByteWhatLibturbojpegWrites) {
  const struct { int width, height; } sizes[] = {{1, 1}, {15, 17}, {16, 16}, {33, 47}, {320, 200}};
  for (const auto& size : sizes)
    for (const int quality : {1, 50, 85, 95, 96, 100})
      for (const AlphaKind alpha : {AlphaKind::opaque, AlphaKind::premultiplied}) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", quality " << quality
                                          << (alpha == AlphaKind::opaque ? ", opaque" : ", transparent"));
        Bitmap image = gradient(size.width, size.height);
        if (alpha == AlphaKind::premultiplied) {
          image.setAlphaKind(alpha);
          for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
              const std::uint32_t p = image.pixel(x, y),
                                  a = static_cast<std::uint32_t>((x * 37 + y * 11) % 256);
              const auto times = [&](std::uint32_t c) {
                return static_cast<std::uint8_t>((c * a + 127) / 255);
              };
              image.mutableRow(y)[x] = Pixels::argb(static_cast<std::uint8_t>(a), times(Pixels::red(p)),
                                                    times(Pixels::green(p)), times(Pixels::blue(p)));
            }
        }
        EXPECT_EQ(ImagePipeline::encode(image, OutputType::jpeg, quality / 100.0), encodeJPEG(image, quality));
      }
}

// libturbojpeg's own call takes optimised, progressive or restart-marked
// coding from TJ_* variables of the environment; the outputs must not depend
// on what the user's shell happens to hold.
TEST(ImagePipelineEncode, JpegBytesDoNotDependOnTheEnvironment) {
  const Bitmap image = gradient(96, 64);
  const Bytes plain = ImagePipeline::encode(image, OutputType::jpeg, 0.85);
  for (const char* name : {"TJ_OPTIMIZE", "TJ_PROGRESSIVE", "TJ_ARITHMETIC", "TJ_RESTART"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(setenv(name, "1", 1), 0);
    const Bytes withVariable = ImagePipeline::encode(image, OutputType::jpeg, 0.85);
    unsetenv(name);
    EXPECT_EQ(withVariable, plain);
  }
}

// Marking on the way gives the bytes of marking first: for both formats, pages
// whose height cuts the encoder's bands and the mark's cells, opaque and
// transparent; the bitmap is the marked one afterwards, and a copy that shared
// its buffer is left alone.
TEST(ImagePipelineEncode, MarkedOnTheWayIsMarkedThenEncoded) {
  const MarkPayload payload = MarkPayload::fromOptions(sampleOptions(ProtectionMode::invisible));
  for (const OutputType type : {OutputType::jpeg, OutputType::png})
    for (const auto& [width, height] : {std::pair{37, 53}, {64, 48}, {301, 211}})
      for (const AlphaKind alpha : {AlphaKind::opaque, AlphaKind::premultiplied}) {
        SCOPED_TRACE(::testing::Message()
                     << (type == OutputType::jpeg ? "JPEG " : "PNG ") << width << " x " << height
                     << (alpha == AlphaKind::opaque ? ", opaque" : ", transparent"));
        Bitmap image = gradient(width, height);
        if (alpha == AlphaKind::premultiplied) {
          image.setAlphaKind(alpha);
          image.mutableRow(height / 2)[width / 2] = 0x80402010u;
        }
        Bitmap before = image;
        before.mutableData(); // a copy of its own
        const Bitmap marked = InvisibleMark::embed(image, payload);
        const Bytes expected = ImagePipeline::encode(marked, type, 0.85);
        Bitmap own = image; // shares its buffer with image
        EXPECT_EQ(ImagePipeline::encodeMarked(own, payload, type, 0.85), expected);
        EXPECT_TRUE(own.samePixels(marked));
        EXPECT_EQ(own.alphaKind(), AlphaKind::opaque);
        EXPECT_FALSE(own.sharesBufferWith(image));
        EXPECT_TRUE(image.samePixels(before));
      }
  Bitmap empty;
  EXPECT_EQ(engineErrorOf([&] { ImagePipeline::encodeMarked(empty, payload, OutputType::jpeg, 0.85); }),
            EngineError::unreadable);
}

// libjpeg's own refusals come back as an error, not as an exit of the process.
TEST(ImagePipelineEncode, WhatLibjpegRefusesFailsTheOutput) {
  const Bitmap tooWide = *Bitmap::create(65501, 1, AlphaKind::opaque);
  EXPECT_EQ(engineErrorOf([&] { ImagePipeline::encode(tooWide, OutputType::jpeg, 0.85); }),
            EngineError::outputFailed);
  Bitmap tooWideToMark = tooWide;
  EXPECT_EQ(engineErrorOf([&] {
              ImagePipeline::encodeMarked(tooWideToMark, MarkPayload::fromOptions(sampleOptions()),
                                          OutputType::jpeg, 0.85);
            }),
            EngineError::outputFailed);
}

TEST(ImagePipelineEncode, PdfIsNoImageFormat) {
  EXPECT_EQ(engineErrorOf([&] { ImagePipeline::encode(quadrants(4, 4), OutputType::pdf, 0.9); }),
            EngineError::outputFailed);
  EXPECT_EQ(engineErrorOf([&] { ImagePipeline::encode(Bitmap(), OutputType::jpeg, 0.9); }), EngineError::outputFailed);
}

// ---------------------------------------------------------------- watermark

TEST(ImagePipelineWatermark, OutputFormatFollowsTheKind) {
  const Bitmap picture = quadrants(1200, 800);
  struct Case {
    const char* name;
    DocumentKind kind;
    std::optional<Bytes> input;
    bool png;
  } cases[] = {
      {"jpeg", DocumentKind::jpeg, makeJpeg(picture), false},
      {"png", DocumentKind::png, makePng(picture), true},
      {"heic", DocumentKind::heic, makeHeic(picture), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.input) continue; // no HEVC encoder here
    const Bytes out = ImagePipeline::watermark(*c.input, c.kind, "photo.x", sampleOptions());
    ASSERT_GT(out.size(), 8u);
    EXPECT_EQ(out[0] == 0x89 && out[1] == 'P', c.png);
    EXPECT_EQ(out[0] == 0xFF && out[1] == 0xD8, !c.png);
    EXPECT_EQ(ImagePipeline::orientedSize(out), (Size{1200, 800}));
  }
}

TEST(ImagePipelineWatermark, LargePhotoIsProcessedAtMostMaxSideWide) {
  const Bytes out =
      ImagePipeline::watermark(makeJpeg(gradient(6000, 4000)), DocumentKind::jpeg, "big.jpg", sampleOptions());
  EXPECT_EQ(ImagePipeline::orientedSize(out), (Size{4000, 2667}));
}

TEST(ImagePipelineWatermark, PngTransparencySurvivesOnlyInVisibleModesWithoutMark) {
  // Left half transparent, right half opaque blue.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) pixels.push_back(x < 150 ? 0x00000000u : 0xFF0000FFu);
  const Bytes png = makePngRgba(300, 200, pixels);
  const struct {
    ProtectionMode mode;
    bool mark;
    bool keepsAlpha;
  } cases[] = {
      {ProtectionMode::reinforced, false, true},  {ProtectionMode::legible, false, true},
      {ProtectionMode::reinforced, true, false},  {ProtectionMode::legible, true, false},
      {ProtectionMode::invisible, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ProtectionModes::rawValue(c.mode)) + (c.mark ? " with mark" : ""));
    const Bytes out = ImagePipeline::watermark(png, DocumentKind::png, "clip.png", sampleOptions(c.mode, c.mark));
    EXPECT_EQ(pngColourType(out), c.keepsAlpha ? 6 : 2);
    const Bitmap back = ImagePipeline::decode(out, 4000);
    if (c.keepsAlpha) {
      EXPECT_EQ(back.alphaKind(), AlphaKind::premultiplied);
    } else {
      // Flattened: the transparent half is now (nearly, under the mark) white.
      EXPECT_EQ(back.alphaKind(), AlphaKind::opaque);
      if (c.mode == ProtectionMode::invisible) {
        EXPECT_EQ(toneOf(back.pixel(20, 20)), Tone::white);
      }
    }
  }
}

TEST(ImagePipelineWatermark, CancellationIsNoticedAfterDecoding) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(ImagePipeline::watermark(makeJpeg(gradient(64, 64)), DocumentKind::jpeg, "a.jpg", sampleOptions(),
                                        stop.get_token()),
               Cancelled);
  // Unreadable input fails before the check.
  EXPECT_EQ(engineErrorOf([&] {
              ImagePipeline::watermark(Bytes{1, 2, 3}, DocumentKind::jpeg, "a.jpg", sampleOptions(), stop.get_token());
            }),
            EngineError::unreadable);
}

TEST(ImagePipelineWatermark, PdfKindIsAProgrammingError) {
  EXPECT_THROW(ImagePipeline::watermark(makePdf({textPage()}), DocumentKind::pdf, "a.pdf", sampleOptions()),
               std::invalid_argument);
}

TEST(ImagePipelineWatermark, TheMarkSurvivesEncodingOfEveryOutputFormat) {
  const Bitmap picture = gradient(800, 600);
  const WatermarkOptions options = sampleOptions(ProtectionMode::invisible);
  for (const auto& [kind, input] : {std::pair{DocumentKind::jpeg, makeJpeg(picture)}, {DocumentKind::png, makePng(picture)}}) {
    SCOPED_TRACE(std::string(DocumentKinds::rawValue(kind)));
    const Bytes out = ImagePipeline::watermark(input, kind, "photo", options);
    EXPECT_EQ(InvisibleMark::read(ImagePipeline::decode(out, 4000), MarkPayload::maxDay), MarkPayload::fromOptions(options));
  }
}
