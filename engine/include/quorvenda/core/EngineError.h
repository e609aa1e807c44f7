// SPDX-License-Identifier: AGPL-3.0-or-later
// The one failure vocabulary of the engine. Operations that fail throw
// EngineFailure carrying an EngineError; cancellation throws Cancelled.
// The case names are stable identifiers: the application maps them to messages.
#pragma once

#include <array>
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
  tooLarge,
};

namespace EngineErrors {
/// Every case, in declaration order.
inline constexpr std::array<EngineError, 6> allCases = {
    EngineError::unreadable, EngineError::passwordProtected, EngineError::unsupported,
    EngineError::outputFailed, EngineError::empty, EngineError::tooLarge};
} // namespace EngineErrors

/// The case name, spelled exactly as declared ("passwordProtected").
std::string_view code(EngineError error);
/// Same as code(); kept so that both spellings of the vocabulary exist.
inline std::string_view rawValue(EngineError error) { return code(error); }
/// Exact, case-sensitive match of a case name; anything else gives nothing.
std::optional<EngineError> engineErrorFromRaw(std::string_view raw);

/// Thrown by engine operations that fail.
class EngineFailure : public std::exception {
public:
  explicit EngineFailure(EngineError error) : error_(error) {}
  EngineError error() const noexcept { return error_; }
  const char* what() const noexcept override;

private:
  EngineError error_;
};

/// Thrown when a std::stop_token asked an operation to stop; no partial output exists.
class Cancelled : public std::exception {
public:
  const char* what() const noexcept override { return "cancelled"; }
};

} // namespace quorvenda
