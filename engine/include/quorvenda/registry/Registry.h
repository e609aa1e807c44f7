// SPDX-License-Identifier: AGPL-3.0-or-later
// Registry: records of issued watermarks, and the pure operations on a history.
//
// A history is a list of records, most recent first, of at most maxEntries records.
// Within a history, textHash28 and issuedOn together identify a record: adding a
// record merges it with any record of the same pair.
//
// JSON form of a record: one object with exactly the keys "textHash28", "text",
// "issuedOn", "mode" and "files". Reading wants all five with the right types;
// unknown keys are ignored. Reading never recurses, so deeply nested input cannot
// exhaust the stack, and it keeps nothing of values it does not need.
#pragma once

#include "quorvenda/mark/MarkPayload.h"
#include "quorvenda/watermark/ProtectionMode.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvenda {

/// One issued watermark.
struct RegistryEntry {
  std::uint32_t textHash28 = 0;
  std::string text;     ///< as the user typed it, not normalised
  std::string issuedOn; ///< "%04d-%02d-%02d"
  ProtectionMode mode = ProtectionMode::reinforced;
  std::vector<std::string> files;

  RegistryEntry() = default;
  RegistryEntry(std::uint32_t textHash28, std::string text, std::string issuedOn, ProtectionMode mode,
                std::vector<std::string> files);
  /// The record of a run with these options: hash of the text, the text unchanged,
  /// its issue date and mode.
  RegistryEntry(const WatermarkOptions& options, std::vector<std::string> files);

  bool operator==(const RegistryEntry&) const = default;
};

/// The answer of a history look-up.
struct RegistryMatch {
  std::string text;
  std::vector<std::string> files; ///< empty unless sameDate
  bool sameDate = false;

  bool operator==(const RegistryMatch&) const = default;
};

namespace Registry {

inline constexpr std::size_t maxEntries = 500;

/// The entry first, its files after those of the first record of the same hash and
/// date (each name once, at its first place), then every record of another hash or
/// date in order; cut to maxEntries.
std::vector<RegistryEntry> adding(const RegistryEntry& entry, std::span<const RegistryEntry> entries);

/// The first record of the payload's hash issued on the payload's day, with its
/// files; else the text of the first record of that hash without files; else nothing.
std::optional<RegistryMatch> match(const MarkPayload& payload, std::span<const RegistryEntry> entries);

/// The entry with every text made valid UTF-8, each ill-formed sequence becoming
/// U+FFFD: the form in which it reads back from JSON. textHash28 of the text is unchanged.
RegistryEntry sanitized(RegistryEntry entry);

/// Compact JSON object of the record. Never fails: texts are written as sanitized().
std::string encodeEntry(const RegistryEntry& entry);
/// The record of one JSON object, or nothing if the text is not such an object.
/// "textHash28" may be any JSON number whose value is a whole number in
/// 0...4294967295 (so 7, 7.0 and 7e0 are all 7).
std::optional<RegistryEntry> decodeEntry(std::string_view json);

/// Compact JSON array of the records, in order.
std::string encodeHistory(std::span<const RegistryEntry> entries);
/// The readable records of a JSON array, in order, elements that are no record
/// skipped; empty when the text is not JSON or not an array. No cut to maxEntries.
std::vector<RegistryEntry> decodeHistory(std::string_view json);
/// As decodeHistory, but nothing when the text is not JSON or not an array, so
/// that a damaged file can be told apart from an empty history.
/// With unreadable, also how many elements of the array are no readable record.
std::optional<std::vector<RegistryEntry>> parseHistory(std::string_view json, std::size_t* unreadable = nullptr);

} // namespace Registry

} // namespace quorvenda
