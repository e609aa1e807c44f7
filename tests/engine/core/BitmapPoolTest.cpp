// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/BitmapPool.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvenda {
namespace {

// Exercises a pool that recycles pixel buffers by byte size, observed through data pointers,
// reuses() and keptBytes(). Destroying a bitmap offers its buffer back, so the inner scopes decide
// when a release happens. What the pool keeps is capped by its constructor argument.
TEST(BitmapPool, ABufferReleasedIsHandedOutAgainForTheSameByteSize) {
  BitmapPool pool(64 << 20);
  const std::uint8_t* first = nullptr;
  {
    std::optional<Bitmap> page = pool.acquire(300, 200, AlphaKind::opaque);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->byteCount(), 300u * 200 * 4);
    first = page->data();
  }
  // Both shapes need 300 x 200 x 4 = 240,000 bytes, so only the byte count can match.
  std::optional<Bitmap> again = pool.acquire(200, 300, AlphaKind::premultiplied); // same bytes, other shape
  ASSERT_TRUE(again);
  EXPECT_EQ(again->data(), first);
  EXPECT_EQ(again->alphaKind(), AlphaKind::premultiplied);
  EXPECT_EQ(pool.reuses(), 1u);
  // A copy shares the buffer; writing to it detaches into memory of its own.
  Bitmap copy = *again;
  copy.mutableData()[0] = 7;
  EXPECT_NE(copy.data(), again->data());

  std::optional<Bitmap> other = pool.acquire(10, 10, AlphaKind::opaque);
  ASSERT_TRUE(other);
  EXPECT_EQ(pool.reuses(), 1u);
}

TEST(BitmapPool, KeepsNoMoreThanItsLimitAndItsBitmapsMayOutliveIt) {
  std::optional<Bitmap> survivor;
  {
    BitmapPool pool(100 * 100 * 4); // room for one buffer
    {
      std::optional<Bitmap> a = pool.acquire(100, 100, AlphaKind::opaque);
      std::optional<Bitmap> b = pool.acquire(100, 100, AlphaKind::opaque);
      ASSERT_TRUE(a && b);
    }
    // Two buffers came back but the limit holds one, so c reuses it and d needs new memory.
    std::optional<Bitmap> c = pool.acquire(100, 100, AlphaKind::opaque);
    std::optional<Bitmap> d = pool.acquire(100, 100, AlphaKind::opaque);
    EXPECT_EQ(pool.reuses(), 1u);
    survivor = pool.acquire(4, 4, AlphaKind::opaque);
    ASSERT_TRUE(survivor);
    // d is still held, so only c's 40,000 bytes count as kept.
    c.reset();
    EXPECT_EQ(pool.keptBytes(), 100u * 100 * 4);
    pool.trim(0);
    EXPECT_EQ(pool.keptBytes(), 0u);
  }
  survivor->mutableRow(3)[3] = 0xFF123456u; // the pool is gone; its buffer is not
  EXPECT_EQ(survivor->pixel(3, 3), 0xFF123456u);
}

TEST(BitmapPool, RefusesSizesThatAreNoBitmap) {
  BitmapPool pool(1 << 20);
  EXPECT_FALSE(pool.acquire(0, 10, AlphaKind::opaque));
  EXPECT_FALSE(pool.acquire(10, -1, AlphaKind::opaque));
  // At four bytes a pixel this is 2^62 bytes, far beyond 32-bit arithmetic.
  EXPECT_FALSE(pool.acquire(1 << 30, 1 << 30, AlphaKind::opaque));
}

} // namespace
} // namespace quorvenda
