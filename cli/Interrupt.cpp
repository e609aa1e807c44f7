// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Interrupt.h"

#include <pthread.h>
#include <unistd.h>

namespace quorvenda::cli {

namespace {
constexpr int farewell = 0x51564e44;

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
  watcher_ = std::jthread([this, set] {
    for (;;) {
      siginfo_t info{};
      const int received = sigwaitinfo(&set, &info);
      if (received <= 0) continue;
      if (info.si_code == SI_QUEUE && info.si_pid == ::getpid() && info.si_value.sival_int == farewell) return;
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
  // Wakes the watcher at once with a signal it knows as ours, not the user's.
  sigval value{};
  value.sival_int = farewell;
  pthread_sigqueue(watcher_.native_handle(), SIGTERM, value);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace quorvenda::cli
