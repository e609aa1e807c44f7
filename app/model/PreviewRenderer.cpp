// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/PreviewRenderer.h"

#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/core/EngineError.h"
#include "model/MainThread.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <future>

namespace quorvenda {

// Renders previews on a one-thread pool and keeps recent base pages in a cache. Each public call
// queues a task, so the tasks see the cache in the order of the calls, and render's result travels
// back through postToMain. cache_ holds the bitmaps and order_ the same keys by age of use; both
// must change together.
PreviewRenderer::PreviewRenderer(EngineServices engine, int capacity)
    : engine_(std::move(engine)), capacity_(capacity) {
  worker_.setMaxThreadCount(1);
  // A negative timeout keeps the thread alive between requests.
  worker_.setExpiryTimeout(-1);
}

// Queued tasks use this, so they must end before the members go.
PreviewRenderer::~PreviewRenderer() { worker_.waitForDone(); }

void PreviewRenderer::render(const DocumentItem& document, int pageIndex, const WatermarkOptions& options,
                             std::stop_token stop, const QPointer<QObject>& receiver, Completion completion) {
  (void)QtConcurrent::run(&worker_, [this, document, pageIndex, options, stop, receiver,
                                     completion = std::move(completion)]() mutable {
    Outcome outcome;
    try {
      const CacheKey key{document.id, pageIndex};
      Bitmap base;
      if (auto found = cache_.find(key); found != cache_.end()) {
        // Moves the key to the recent end: with A, B, C in order_, a hit on A gives B, C, A.
        std::erase(order_, key);
        order_.push_back(key);
        base = found->second;
      } else {
        base = engine_.renderPreviewBase(document.bytes(), document.kind, pageIndex, DocumentEngine::previewMaxSide);
        cache_[key] = base;
        order_.push_back(key);
        // With a capacity of 16, a seventeenth page drops the one at the front.
        while (static_cast<int>(order_.size()) > capacity_) {
          cache_.erase(order_.front());
          order_.erase(order_.begin());
        }
      }
      // The base page is cached by now, so even a cancelled request spares the next one for that
      // page the rendering.
      if (stop.stop_requested())
        throw Cancelled();
      outcome = engine_.composePreview(base, options, document.name.toStdString(), document.data.size(), pageIndex);
    } catch (...) {
      // An exception is handed to completion as an outcome, so the receiver hears of failures and
      // cancellations too.
      outcome = std::current_exception();
    }
    postToMain(receiver, [completion = std::move(completion), outcome = std::move(outcome)]() mutable {
      completion(std::move(outcome));
    });
  });
}

void PreviewRenderer::evict(const QUuid& documentID) {
  (void)QtConcurrent::run(&worker_, [this, documentID] {
    std::erase_if(order_, [&](const CacheKey& k) { return k.documentID == documentID; });
    std::erase_if(cache_, [&](const auto& entry) { return entry.first.documentID == documentID; });
  });
}

void PreviewRenderer::clear() {
  (void)QtConcurrent::run(&worker_, [this] {
    cache_.clear();
    order_.clear();
  });
}

std::vector<PreviewRenderer::CacheKey> PreviewRenderer::cachedKeys() {
  // Not QFuture::result(): it may run a queued task on the calling thread, out of turn.
  auto keys = std::make_shared<std::promise<std::vector<CacheKey>>>();
  auto answer = keys->get_future();
  (void)QtConcurrent::run(&worker_, [this, keys] { keys->set_value(order_); });
  return answer.get();
}

} // namespace quorvenda
