// SPDX-License-Identifier: AGPL-3.0-or-later
// WatermarkOutcome: what a road produced, and whether its invisible mark
// reads back from the bytes it wrote.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvenda {

struct WatermarkOutcome {
  std::vector<std::uint8_t> bytes;
  /// 0-based pages (0 for an image) whose invisible mark was checked after
  /// encoding and did not read back: the picture is too small for it. Such an
  /// output says "the invisible mark does not fit this image" and is not
  /// recorded in the history. Empty when no mark was asked for.
  std::vector<int> pagesWithoutMark;

  bool markFits() const { return pagesWithoutMark.empty(); }
  bool operator==(const WatermarkOutcome&) const = default;
};

} // namespace quorvenda
