// SPDX-License-Identifier: AGPL-3.0-or-later
// DocumentVerifier: finds the invisible mark in a PDF or an image.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/Progress.h"
#include "quorvenda/mark/MarkPayload.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvenda {

enum class NotFoundReason { noMark };

namespace NotFoundReasons {
std::string_view rawValue(NotFoundReason reason);
std::optional<NotFoundReason> fromRaw(std::string_view raw);
} // namespace NotFoundReasons

struct VerificationResult {
  struct Found {
    MarkPayload payload;
    std::vector<int> pages; ///< 0-based, ascending: the pages carrying exactly this payload
    int pageCount = 0;
    bool operator==(const Found&) const = default;
  };
  struct NotFound {
    int pageCount = 0;
    NotFoundReason reason = NotFoundReason::noMark;
    bool operator==(const NotFound&) const = default;
  };

  std::variant<Found, NotFound> value;

  static VerificationResult found(MarkPayload payload, std::vector<int> pages, int pageCount) {
    return {Found{payload, std::move(pages), pageCount}};
  }
  static VerificationResult notFound(int pageCount, NotFoundReason reason = NotFoundReason::noMark) {
    return {NotFound{pageCount, reason}};
  }
  bool isFound() const { return std::holds_alternative<Found>(value); }
  const Found* foundValue() const { return std::get_if<Found>(&value); }
  const NotFound* notFoundValue() const { return std::get_if<NotFound>(&value); }
  int pageCount() const { return isFound() ? std::get<Found>(value).pageCount : std::get<NotFound>(value).pageCount; }

  bool operator==(const VerificationResult&) const = default;
};

namespace DocumentVerifier {

inline constexpr std::int64_t maxFileSize = 200 * 1024 * 1024;
inline constexpr NotFoundReason notFoundReason = NotFoundReason::noMark;
/// Pages of one PDF that may be searched after the plain read finds nothing:
/// a search costs up to about half a second a page, and a long document of
/// unmarked pages must not take minutes. A copy that was rescaled or cropped
/// as a whole shows its mark on the first page searched.
inline constexpr int maxSearchedPages = 8;
/// Of those, the first pages searched for a wide crop too: that part costs a
/// tenth of a second or more on pages whose JPEG blocks look like the mark's
/// cells, and a PDF of cropped copies shows one on its first pages.
inline constexpr int maxWidelySearchedPages = 2;

/// What verify is doing, for a caller that shows it: reading marks where
/// the road put them, or searching a page or image whose mark has been
/// moved or rescaled (slower; only after the plain read found nothing).
enum class Stage { reading, searching };
/// Told each change of stage, on the verifying thread; verify starts reading.
using StageReport = std::function<void(Stage)>;

/// Reads the mark of every page (embedded page JPEG first, the rendered page
/// otherwise) and reports the payload of the lowest marked page with the pages
/// that carry exactly it. A page or image that reads as unmarked is then
/// searched for a mark whose grid was moved or rescaled. Throws EngineFailure
/// or Cancelled.
VerificationResult verify(std::span<const std::uint8_t> data, DocumentKind kind, std::int64_t today,
                          const Progress& progress = {}, std::stop_token stopToken = {},
                          const StageReport& stage = {});

} // namespace DocumentVerifier

} // namespace quorvenda
