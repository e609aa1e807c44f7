// SPDX-License-Identifier: AGPL-3.0-or-later
// Shared by the fuzz targets: the engine's clean refusal is EngineFailure;
// anything else that escapes (another exception, a crash, a sanitizer report)
// is a finding, so it is left to reach libFuzzer.
#pragma once

#include "quorvenda/core/EngineError.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvenda::fuzz {

template <class Call> void refusedCleanly(Call&& call) {
  try {
    call();
  } catch (const EngineFailure&) {
  }
}

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

} // namespace quorvenda::fuzz
