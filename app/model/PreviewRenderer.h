// SPDX-License-Identifier: AGPL-3.0-or-later
// PreviewRenderer: the preview's page cache and its one serial worker.
//
// Requests run one after the other on a private single-thread pool, so the cache
// needs no lock and two renders never run at once. The cache holds unwatermarked
// page bitmaps keyed by (document, page) only: a change of settings recomposes the
// watermark over a cached page. Least recently used pages go first.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "model/Documents.h"
#include "model/EngineServices.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <variant>
#include <vector>

namespace quorvenda {

class PreviewRenderer {
public:
  struct CacheKey {
    QUuid documentID;
    int pageIndex = 0;
    bool operator==(const CacheKey&) const = default;
    bool operator<(const CacheKey& other) const {
      if (documentID != other.documentID)
        return documentID < other.documentID;
      return pageIndex < other.pageIndex;
    }
  };

  /// The composed bitmap, or the failure (EngineFailure, Cancelled or anything else).
  using Outcome = std::variant<Bitmap, std::exception_ptr>;
  using Completion = std::function<void(Outcome)>;

  explicit PreviewRenderer(EngineServices engine, int capacity = 16);
  ~PreviewRenderer(); // waits for the request being served

  /// Queues a render; completion runs on the main thread unless the receiver is gone.
  /// The stop token is checked once, after the base page is available and before composing.
  void render(const DocumentItem& document, int pageIndex, const WatermarkOptions& options, std::stop_token stop,
              const QPointer<QObject>& receiver, Completion completion);
  /// Forgets every cached page of a document (queued behind earlier requests).
  void evict(const QUuid& documentID);
  /// Forgets every cached page (queued behind earlier requests).
  void clear();

  /// The cached keys, least recently used first, once the queued requests are served (for tests).
  std::vector<CacheKey> cachedKeys();

private:
  EngineServices engine_;
  int capacity_;
  std::map<CacheKey, Bitmap> cache_; // worker thread only
  std::vector<CacheKey> order_;      // worker thread only
  QThreadPool worker_;               // last member: destroyed (and drained) first
};

} // namespace quorvenda
