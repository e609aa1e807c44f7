// SPDX-License-Identifier: AGPL-3.0-or-later
// Peak memory of one piece of work, measured in a forked child so that earlier
// work in the benchmark process leaves no high-water mark behind.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace quorvenda::bench {

struct PeakMemory {
  long growthKiB = 0;  ///< how far the child's resident set grew
  long outputBytes = 0; ///< what the work returned as its size
};

inline long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// Runs work() (returning a byte count) in a child; nothing when it failed.
template <class Work> std::optional<PeakMemory> peakMemoryInChild(Work&& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    long result[2] = {-1, 0};
    const long before = maxResidentKiB();
    try {
      result[1] = long(work());
      result[0] = maxResidentKiB() - before;
    } catch (...) {
    }
    [[maybe_unused]] const ssize_t written = write(pipe[1], result, sizeof result);
    _exit(0);
  }
  close(pipe[1]);
  long result[2] = {-1, 0};
  const ssize_t got = read(pipe[0], result, sizeof result);
  close(pipe[0]);
  waitpid(child, nullptr, 0);
  if (got != sizeof result || result[0] < 0) return std::nullopt;
  return PeakMemory{result[0], result[1]};
}

} // namespace quorvenda::bench
