// SPDX-License-Identifier: AGPL-3.0-or-later
// SIGINT and SIGTERM as a stop request: the run stops at the next page of the
// engine, writes nothing partial, and the command exits as interrupted.
#pragma once

#include <signal.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace quorvenda::cli {

class InterruptWatch {
public:
  /// Blocks both signals in the calling thread (threads started later inherit
  /// that) and takes them in a watcher thread. A second signal ends the
  /// process at once, as if nothing caught it.
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  std::stop_token stopToken() const { return stop_.get_token(); }
  /// The first signal received, 0 while none came.
  int signal() const { return signal_.load(); }

private:
  std::stop_source stop_;
  std::atomic<int> signal_{0};
  sigset_t previous_;
  std::jthread watcher_;
};

} // namespace quorvenda::cli
