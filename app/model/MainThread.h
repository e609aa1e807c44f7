// SPDX-License-Identifier: AGPL-3.0-or-later
// Handing work results back to the main thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace quorvenda {

/// Runs f later on the main thread, unless the guarded object is gone by then.
/// Safe to call from any thread: the guard is made on the main thread and only read there.
template <class Guard, class F> void postToMain(const QPointer<Guard>& guard, F f) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard, f = std::move(f)]() mutable {
        if (guard)
          f();
      },
      Qt::QueuedConnection);
}

} // namespace quorvenda
