// SPDX-License-Identifier: AGPL-3.0-or-later
// The three protection modes. Raw values are stored in the history file and
// mark codes in the invisible mark: both are stable.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorvenda {

enum class ProtectionMode { reinforced, legible, invisible };

namespace ProtectionModes {
inline constexpr std::array<ProtectionMode, 3> allCases = {
    ProtectionMode::reinforced, ProtectionMode::legible, ProtectionMode::invisible};

/// "reinforced", "legible", "invisible"; also the mode's id.
std::string_view rawValue(ProtectionMode mode);
std::optional<ProtectionMode> fromRaw(std::string_view raw);
/// 0, 1, 2 in the order of allCases.
int markCode(ProtectionMode mode);
/// Nothing for any code other than 0, 1, 2.
std::optional<ProtectionMode> fromMarkCode(long long code);
} // namespace ProtectionModes

} // namespace quorvenda
