// SPDX-License-Identifier: AGPL-3.0-or-later
// InvisibleMark: calendar, text and checksum helpers of the mark payload, and
// the embedding and reading of the mark in pixels.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/mark/MarkPayload.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvenda::InvisibleMark {

/// Days since 2024-01-01 (day 0) of a "year-month-day" text on the proleptic
/// Gregorian calendar; pieces between hyphens that are no integer are dropped
/// and exactly three must remain. Out-of-range months and days carry over.
/// Nothing before 2024 or for absurd values.
std::optional<std::int64_t> dayNumber(std::string_view text);

/// "%04d-%02d-%02d" of a day number (negative days count back from 2024-01-01).
std::string isoDate(std::int64_t day);

/// "%04d-%02d-%02d" of the calendar date of an instant in a time zone (an
/// IANA name; empty means the machine's current zone).
std::string isoDate(std::chrono::system_clock::time_point instant, std::string_view timeZone);

/// Day number of the instant's date in the current local time zone; 0 before 2024.
std::int64_t today(std::chrono::system_clock::time_point instant);

/// NFC, then runs of blanks become one space and blanks at both ends go.
std::string normalize(std::string_view text);

/// hashString(normalize(text)) >> 4.
std::uint32_t textHash28(std::string_view text);

/// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final xor.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

/// Side of a mark cell in pixels.
inline constexpr int cell = 4;
/// Brightness shift of a cell, in 8-bit levels per channel.
inline constexpr int amplitude = 3;
/// Secret mixed into every cell's generator seed; fixed at build time.
extern const std::uint32_t key;

/// A new opaque bitmap of the same size carrying the payload's word; a
/// transparent image is laid on white first. Throws EngineFailure.
Bitmap embed(const Bitmap& image, const MarkPayload& payload);
/// The same, but marks the image's own buffer in place when no other copy
/// shares it, so that no new bitmap is allocated.
Bitmap embed(Bitmap&& image, const MarkPayload& payload);

/// The payload in the image, or nothing (no mark, wrong key, damaged word, or
/// a day later than today + 1).
std::optional<MarkPayload> read(const Bitmap& image, std::int64_t today);

} // namespace quorvenda::InvisibleMark
