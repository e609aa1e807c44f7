// SPDX-License-Identifier: AGPL-3.0-or-later
// BitmapPool: page buffers kept for reuse by one run over a document's pages.
//
// A page bitmap of a large page is above the allocator's mapping threshold, so
// a fresh one is mapped, faulted in page by page and unmapped again for every
// page. The pool keeps released buffers (up to a byte limit) and hands them out
// again for bitmaps of the same byte size, large ones aligned for the kernel's
// 2 MiB pages. Its bitmaps may outlive it; a buffer released after the pool is
// gone is simply freed. Thread-safe.
#pragma once

#include "quorvenda/core/Bitmap.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace quorvenda {

class BitmapPool {
public:
  explicit BitmapPool(std::size_t keepBytes);
  ~BitmapPool();
  BitmapPool(const BitmapPool&) = delete;
  BitmapPool& operator=(const BitmapPool&) = delete;

  /// A bitmap whose pixels are undefined (the caller fills every byte);
  /// nothing when a side is below 1, the size overflows or memory runs out.
  std::optional<Bitmap> acquire(int width, int height, AlphaKind alpha);

  /// Bytes of the buffers kept for reuse now.
  std::size_t keptBytes() const;
  /// Frees kept buffers until at most `keep` bytes are left.
  void trim(std::size_t keep);

  /// Buffers handed out again rather than allocated (for tests and benchmarks).
  std::size_t reuses() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared_;
};

} // namespace quorvenda
