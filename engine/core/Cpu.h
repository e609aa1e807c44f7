// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: what the processor offers the engine: its wide loops, each
// compiled for AVX2 on its own and chosen at run time, so that the same build
// runs on machines without it; and how many cores the engine's threads share.
#pragma once

#include <optional>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVENDA_X86 1
#else
#define QUORVENDA_X86 0
#endif

namespace quorvenda::Cpu {

/// Whether this processor runs AVX2 code.
inline bool hasAvx2() {
#if QUORVENDA_X86
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

/// The cores this process may use: those of its affinity mask (taskset, a
/// container's cpuset), fewer when its control groups grant less CPU time
/// than that (a container's CPU limit); at least 1. Worked out once.
int cores();

/// The cores a control group's cpu.max grants ("max 100000" or
/// "QUOTA PERIOD" in microseconds, rounded up), or nothing for no limit or
/// text that is not that.
std::optional<int> coresOfQuota(std::string_view cpuMax);

} // namespace quorvenda::Cpu
