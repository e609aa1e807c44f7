// SPDX-License-Identifier: AGPL-3.0-or-later
// MarkPayload: the 64 bits of the invisible mark.
//
//   bits 63-60  version (1)
//   bits 59-58  mode code (0 reinforced, 1 legible, 2 invisible; 3 is invalid)
//   bits 57-44  day of issue, days since 2024-01-01
//   bits 43-16  textHash28
//   bits 15-0   CRC-16/CCITT-FALSE of the upper 48 bits as 6 big-endian bytes
//
// Construction keeps every field in range, so a packed word is always well formed.
#pragma once

#include "quorvenda/watermark/ProtectionMode.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvenda {

struct MarkPayload {
  static constexpr int version = 1;
  static constexpr int maxDay = 16383;

  ProtectionMode mode = ProtectionMode::reinforced;
  int day = 0;                  ///< always 0...16383
  std::uint32_t textHash28 = 0; ///< always below 2^28

  MarkPayload() = default;
  /// Clamps day into 0...16383 and keeps the low 28 bits of the hash.
  MarkPayload(ProtectionMode mode, std::int64_t day, std::uint32_t textHash28);

  /// From issue data: the day of issuedOn, else today's local day, else 0.
  static MarkPayload fromIssue(ProtectionMode mode, std::string_view issuedOn, std::string_view text);
  /// The payload the roads embed for a run: its mode, the day of issuedOn, the hash of its text.
  static MarkPayload fromOptions(const WatermarkOptions& options) {
    return fromIssue(options.mode, options.issuedOn, options.text);
  }
  /// Unpacks a word: nothing unless the CRC, version and mode are valid and
  /// the day is at most today + 1.
  static std::optional<MarkPayload> fromBits(std::uint64_t bits, std::int64_t today);

  std::uint64_t bits() const;
  /// "%04d-%02d-%02d" of day.
  std::string issuedOn() const;

  bool operator==(const MarkPayload&) const = default;
};

} // namespace quorvenda

template <> struct std::hash<quorvenda::MarkPayload> {
  std::size_t operator()(const quorvenda::MarkPayload& p) const noexcept {
    return std::hash<std::uint64_t>{}(p.bits());
  }
};
