// SPDX-License-Identifier: AGPL-3.0-or-later
// The one failure vocabulary of the engine. Operations that fail throw
// EngineFailure carrying an EngineError; cancellation throws Cancelled.
// The case names are stable identifiers: the application maps them to messages.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

namespace quorvenda {

enum class EngineError {
  unreadable,
  passwordProtected,
  unsupported,
  outputFailed,
  empty,
  tooLarge,      ///< also raised for an image whose declared pixels pass the decoder's limit
  tooManyPages,  ///< a PDF with more pages than the roads and the verifier take
  tooComplex,    ///< a page whose drawing passed its time or work budget
};

namespace EngineErrors {
/// Every case, in declaration order.
inline constexpr std::array<EngineError, 8> allCases = {
    EngineError::unreadable, EngineError::passwordProtected, EngineError::unsupported,
    EngineError::outputFailed, EngineError::empty,      EngineError::tooLarge,
    EngineError::tooManyPages, EngineError::tooComplex};
} // namespace EngineErrors

/// The case name, spelled exactly as declared ("passwordProtected").
std::string_view code(EngineError error);
/// Same as code(); kept so that both spellings of the vocabulary exist.
inline std::string_view rawValue(EngineError error) { return code(error); }
/// Exact, case-sensitive match of a case name; anything else gives nothing.
std::optional<EngineError> engineErrorFromRaw(std::string_view raw);

/// What a refusal for size measured, so that its message can state it: the
/// declared pixel size of an image (tooLarge), the page count of a PDF
/// (tooManyPages), or the bytes a PDF road's output had reached when it would
/// no longer be verifiable (tooLarge, outputBytes set), with the limit that
/// was passed (pixels, pages or bytes).
struct LimitDetail {
  std::int64_t width = 0, height = 0;
  std::int64_t pages = 0;
  std::int64_t limit = 0;
  std::int64_t outputBytes = 0;
  bool operator==(const LimitDetail&) const = default;
};

/// Thrown by engine operations that fail.
class EngineFailure : public std::exception {
public:
  explicit EngineFailure(EngineError error) : error_(error) {}
  EngineFailure(EngineError error, LimitDetail detail) : error_(error), detail_(detail) {}
  EngineError error() const noexcept { return error_; }
  /// Set for tooLarge images and tooManyPages; nothing for every other failure.
  const std::optional<LimitDetail>& detail() const noexcept { return detail_; }
  const char* what() const noexcept override;

private:
  EngineError error_;
  std::optional<LimitDetail> detail_;
};

/// Thrown when a std::stop_token asked an operation to stop; no partial output exists.
class Cancelled : public std::exception {
public:
  const char* what() const noexcept override { return "cancelled"; }
};

} // namespace quorvenda
