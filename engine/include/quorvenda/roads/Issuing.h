// SPDX-License-Identifier: AGPL-3.0-or-later
// Issuing: from what the user chose to the files handed out and the history entry.
//
// Every rule that the application and the command line must share for a
// document issued by one to verify in the other lives here once: the cut of the
// typed text, the text with its date, the options record, the output names, the
// exclusive and whole-or-nothing writing of outputs, and the history entry.
// Callers bring only what is theirs: the settings as the user set them, their
// language's date phrase and locale, and the output suffix of their tables.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/core/OutputNaming.h"
#include "quorvenda/core/Progress.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorvenda {

/// The settings of a run as the user set them.
struct IssueSettings {
  std::string text; ///< the base text as typed; cut by Issuing::cutText when options are made
  bool addDate = true;
  ProtectionMode mode = ProtectionMode::reinforced;
  bool invisibleMark = true;
  std::string colorHex{WatermarkOptions::defaultColorHex};
  double opacityPercent = 40; ///< clamped into 10...80 by Issuing::opacity
  WatermarkSize size = WatermarkSize::medium;
  WatermarkDensity density = WatermarkDensity::normal;
  std::uint32_t seed = 0;
  /// ICU locale id of the date ("fr_FR", "en_GB").
  std::string dateLocale;
  /// The language's "watermark.withDate" message: %1 is the date, %2 the text.
  std::string datePhrase;

  bool operator==(const IssueSettings&) const = default;
};

/// One input document; the bytes are borrowed for the call.
struct IssueDocument {
  std::span<const std::uint8_t> data;
  DocumentKind kind = DocumentKind::pdf;
  std::string name; ///< file name as shown and as seeded (no folder)
};

/// The outcome of one document: its proposed output name and either the output or the failure.
struct Issued {
  OutputNaming::NameParts outputName;
  std::optional<std::vector<std::uint8_t>> data;
  std::optional<EngineError> error;

  bool operator==(const Issued&) const = default;
};

namespace Issuing {

/// Longest base text in user-perceived characters.
inline constexpr std::size_t maxCharacters = 120;
/// Code points kept of one user-perceived character: the longest emoji
/// sequences (a couple with two skin tones) take 10, so 16 leaves room while
/// stacks of thousands of marks on one letter cannot reach the renderer.
inline constexpr std::size_t maxCodePointsPerCharacter = 16;
/// Code points of the whole base text.
inline constexpr std::size_t maxCodePoints = 480;

/// The first maxCharacters characters of text, each with at most
/// maxCodePointsPerCharacter code points, stopping before the character that
/// would pass maxCodePoints. Keeps the bytes it keeps (invalid UTF-8 included);
/// cutting a cut text changes nothing.
std::string cutText(std::string_view text);

/// The phrase with %1 and %2 (also %L1, %01, ...) replaced by the date and the
/// text, in one pass: what the values bring in is never replaced again.
std::string fillDatePhrase(std::string_view phrase, std::string_view text, std::string_view date);

/// The drawn text: the cut base with its whitespace joined and, when asked, the
/// date of now in the machine's time zone joined through the date phrase.
std::string watermarkText(const IssueSettings& settings, std::chrono::system_clock::time_point now);

/// 0.1 below 10 % (or not a number), else min(percent, 80) / 100.
double opacity(double percent);

/// The options of a run started at now; everything a page needs comes from it.
WatermarkOptions options(const IssueSettings& settings, std::chrono::system_clock::time_point now);

/// The proposed output name of a document (OutputNaming::outputNameParts).
OutputNaming::NameParts outputName(std::string_view documentName, DocumentKind kind, std::string_view suffix);

/// The document through its road. Progress gets (done, pages): after each page
/// of a PDF, (0, 1) and (1, 1) around an image. Throws EngineFailure or Cancelled.
std::vector<std::uint8_t> watermark(const IssueDocument& document, const WatermarkOptions& options,
                                    const Progress& progress = {}, std::stop_token stop = {});

/// What turns a document into its output; watermark() unless a caller (a test's
/// stand-in engine) brings its own.
using Road = std::function<std::vector<std::uint8_t>(const IssueDocument&, const WatermarkOptions&,
                                                     const Progress&, std::stop_token)>;

/// The road's output with its failure kept in the result (any failure other than
/// the engine's counts as unreadable). Cancelled still throws: a cancelled run has no results.
Issued issue(const IssueDocument& document, const WatermarkOptions& options, std::string_view suffix,
             const Progress& progress = {}, std::stop_token stop = {}, const Road& road = watermark);

/// The record of a finished run whose outputs have these names (in run order;
/// the names as written when the caller wrote them); nothing when the run adds
/// no invisible mark or issued no file.
std::optional<RegistryEntry> historyEntry(const WatermarkOptions& options, std::vector<std::string> files);

/// Writes an output into folder under the first free form of its name (see
/// OutputFiles::writeNew): never replaces a file, whole or not at all.
/// Throws std::system_error with the path and the reason.
std::filesystem::path writeOutput(const std::filesystem::path& folder, const OutputNaming::NameParts& name,
                                  std::span<const std::uint8_t> bytes);

/// Writes an output at a location the user chose and confirmed, replacing what
/// is there in one step. Throws std::system_error.
void saveOutput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

} // namespace Issuing

} // namespace quorvenda
