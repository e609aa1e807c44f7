// SPDX-License-Identifier: AGPL-3.0-or-later
// WebP and AVIF, which messengers and screenshot tools write, verify like the
// other images; damaged ones fail cleanly; the roads still refuse WebP.
#include "quorvenda/mark/DocumentVerifier.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "support/Documents.h"
#include "support/Images.h"

#include <gtest/gtest.h>

namespace quorvenda {
namespace {

using testing::Bytes;

constexpr std::int64_t kToday = 1000;
const MarkPayload kPayload(ProtectionMode::invisible, 300, 0x7654321);

Bitmap markedPhoto() { return InvisibleMark::embed(testing::photoBitmap(480, 360, 21), kPayload); }

VerificationResult verifyImage(const Bytes& data) {
  return DocumentVerifier::verify(data, DocumentKind::png, kToday);
}

TEST(VerifyFormats, WebPIsRead) {
  const Bitmap photo = markedPhoto();
  for (const int quality : {90, 75}) {
    SCOPED_TRACE(quality);
    EXPECT_EQ(verifyImage(testing::makeWebP(photo, quality)), VerificationResult::found(kPayload, {0}, 1));
  }
  // Resized on its way, as a messenger does.
  const Bitmap shrunk = ImagePipeline::decode(testing::makeJpeg(photo, std::nullopt, 95), 400);
  EXPECT_EQ(verifyImage(testing::makeWebP(shrunk, 80)), VerificationResult::found(kPayload, {0}, 1));
  EXPECT_EQ(verifyImage(testing::makeWebP(testing::photoBitmap(300, 200, 22), 75)), VerificationResult::notFound(1));
  // An animation is read by its first frame, as players show it.
  const Bitmap plain = testing::photoBitmap(480, 360, 25);
  EXPECT_EQ(verifyImage(testing::makeAnimatedWebP({photo, plain})), VerificationResult::found(kPayload, {0}, 1));
  EXPECT_EQ(verifyImage(testing::makeAnimatedWebP({plain, photo})), VerificationResult::notFound(1));
}

TEST(VerifyFormats, AvifIsReadWhereLibheifDecodesIt) {
  if (!testing::canCodeAvif()) GTEST_SKIP() << "no AV1 codec in libheif here";
  const auto avif = testing::makeAvif(markedPhoto());
  ASSERT_TRUE(avif);
  EXPECT_EQ(verifyImage(*avif), VerificationResult::found(kPayload, {0}, 1));
}

// Damage is unreadable; a canvas past the limit says its size, as JPEG and PNG do.
TEST(VerifyFormats, DamagedWebPFailsAsUnreadableAndAHugeOneAsTooLarge) {
  const Bytes good = testing::makeWebP(testing::photoBitmap(64, 48, 23), 75);
  Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  Bytes headerOnly(good.begin(), good.begin() + 12);
  Bytes hugeCanvas = good; // VP8 frame size bytes after the start code 9D 01 2A: 16383 x 16383
  for (std::size_t i = 0; i + 7 <= hugeCanvas.size(); ++i)
    if (hugeCanvas[i] == 0x9D && hugeCanvas[i + 1] == 0x01 && hugeCanvas[i + 2] == 0x2A) {
      hugeCanvas[i + 3] = hugeCanvas[i + 5] = 0xFF;
      hugeCanvas[i + 4] = hugeCanvas[i + 6] = 0x3F;
      break;
    }
  const struct {
    const char* name;
    const Bytes* bytes;
    EngineError error;
    std::optional<LimitDetail> detail;
  } cases[] = {
      {"truncated", &truncated, EngineError::unreadable, std::nullopt},
      {"header only", &headerOnly, EngineError::unreadable, std::nullopt},
      {"canvas of 268 megapixels", &hugeCanvas, EngineError::tooLarge, LimitDetail{16383, 16383, 0, 100'000'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      verifyImage(*c.bytes);
      ADD_FAILURE() << "no failure";
    } catch (const EngineFailure& failure) {
      EXPECT_EQ(failure.error(), c.error);
      EXPECT_EQ(failure.detail(), c.detail);
    }
  }
}

TEST(VerifyFormats, TheRoadsStillRefuseWebP) {
  const Bytes webp = testing::makeWebP(testing::photoBitmap(64, 48, 24), 75);
  try {
    ImagePipeline::decode(webp, 100);
    ADD_FAILURE() << "decoded";
  } catch (const EngineFailure& failure) {
    EXPECT_EQ(failure.error(), EngineError::unreadable);
  }
}

} // namespace
} // namespace quorvenda
