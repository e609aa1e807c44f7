// SPDX-License-Identifier: AGPL-3.0-or-later
// Internal: what the processor offers the engine's wide loops. Each such loop
// is compiled for AVX2 on its own and chosen at run time, so that the same
// build runs on machines without it.
#pragma once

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

} // namespace quorvenda::Cpu
