// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Interrupt.h"

#include <pthread.h>

#include <ctime>

namespace quorvenda::cli {

namespace {
sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
} // namespace

InterruptWatch::InterruptWatch() {
  const sigset_t set = interruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
  watcher_ = std::jthread([this, set](std::stop_token own) {
    // A short timeout lets the watcher see its own end without a signal of ours.
    const timespec tick{0, 100'000'000};
    while (!own.stop_requested()) {
      const int received = sigtimedwait(&set, nullptr, &tick);
      if (received <= 0) continue;
      int none = 0;
      if (signal_.compare_exchange_strong(none, received)) {
        stop_.request_stop();
        continue;
      }
      // Asked twice: the default action, now.
      ::signal(received, SIG_DFL);
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      ::raise(received);
    }
  });
}

InterruptWatch::~InterruptWatch() {
  watcher_.request_stop();
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace quorvenda::cli
