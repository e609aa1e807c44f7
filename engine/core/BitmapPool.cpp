// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/BitmapPool.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace quorvenda {

namespace {

// A page buffer is walked row by row by the drawing, the watermark, the mark
// and the encoder: on 4 KiB pages that is a fault for every 4 KiB on first use
// and about one TLB entry per row. Large buffers are aligned so that the kernel
// can back them with 2 MiB pages where it offers them (the tail keeps small ones).
constexpr std::size_t largePage = std::size_t{2} << 20;
constexpr std::size_t largeFrom = 2 * largePage;

std::uint8_t* allocateBuffer(std::size_t bytes) {
  if (bytes < largeFrom) return static_cast<std::uint8_t*>(std::malloc(bytes));
  void* p = nullptr;
  if (posix_memalign(&p, largePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(p, bytes / largePage * largePage, MADV_HUGEPAGE); // only advice: no large pages is fine
#endif
  return static_cast<std::uint8_t*>(p);
}

void freeBuffer(std::uint8_t* data) { std::free(data); }

} // namespace

struct BitmapPool::Shared {
  std::mutex mutex;
  std::size_t keepBytes = 0;
  std::size_t keptBytes = 0;
  std::size_t reuses = 0;
  bool open = true;
  struct Buffer {
    std::size_t bytes;
    std::uint8_t* data;
  };
  std::vector<Buffer> free;

  void release(std::uint8_t* data, std::size_t bytes) {
    {
      std::lock_guard lock(mutex);
      if (open && keptBytes + bytes <= keepBytes) {
        free.push_back({bytes, data});
        keptBytes += bytes;
        return;
      }
    }
    freeBuffer(data);
  }
};

BitmapPool::BitmapPool(std::size_t keepBytes) : shared_(std::make_shared<Shared>()) {
  shared_->keepBytes = keepBytes;
}

BitmapPool::~BitmapPool() {
  std::vector<Shared::Buffer> kept;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->open = false;
    kept.swap(shared_->free);
    shared_->keptBytes = 0;
  }
  for (const Shared::Buffer& b : kept) freeBuffer(b.data);
}

std::size_t BitmapPool::keptBytes() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->keptBytes;
}

void BitmapPool::trim(std::size_t keep) {
  std::vector<Shared::Buffer> freed;
  {
    std::lock_guard lock(shared_->mutex);
    while (shared_->keptBytes > keep && !shared_->free.empty()) {
      freed.push_back(shared_->free.back());
      shared_->keptBytes -= shared_->free.back().bytes;
      shared_->free.pop_back();
    }
  }
  for (const Shared::Buffer& b : freed) freeBuffer(b.data);
}

std::size_t BitmapPool::reuses() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->reuses;
}

std::optional<Bitmap> BitmapPool::acquire(int width, int height, AlphaKind alpha) {
  if (width < 1 || height < 1 || width > std::numeric_limits<int>::max() / 4) return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  if (bytes / 4 / static_cast<std::size_t>(height) != static_cast<std::size_t>(width)) return std::nullopt;
  std::uint8_t* data = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    for (std::size_t k = 0; k < shared_->free.size(); ++k)
      if (shared_->free[k].bytes == bytes) {
        data = shared_->free[k].data;
        shared_->free.erase(shared_->free.begin() + static_cast<std::ptrdiff_t>(k));
        shared_->keptBytes -= bytes;
        ++shared_->reuses;
        break;
      }
  }
  if (!data) data = allocateBuffer(bytes);
  if (!data) return std::nullopt;
  std::shared_ptr<Shared> owner = shared_;
  std::shared_ptr<std::uint8_t[]> pixels;
  try {
    pixels = std::shared_ptr<std::uint8_t[]>(data, [owner, bytes](std::uint8_t* p) { owner->release(p, bytes); });
  } catch (const std::bad_alloc&) {
    freeBuffer(data);
    return std::nullopt;
  }
  return Bitmap::adopt(width, height, alpha, std::move(pixels));
}

} // namespace quorvenda
