// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/Issuing.h"

#include "core/OutputFiles.h"
#include "core/Unicode.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/DocumentEngine.h"
#include "quorvenda/watermark/WatermarkText.h"

#include <algorithm>

namespace quorvenda::Issuing {

namespace {

// One pass of the cut; a character cut short may join the next one when the
// text is segmented again, so cutText repeats it until nothing changes.
std::string cutOnce(std::string_view text) {
  std::string kept;
  std::size_t begin = 0, codePoints = 0;
  for (const std::size_t end : Unicode::characterEnds(text, maxCharacters)) {
    std::string_view character = text.substr(begin, end - begin);
    // Moved on before the character is shortened below, so the next one starts after the whole
    // original character and not after its kept prefix.
    begin = end;
    std::size_t count = Unicode::codePointCount(character);
    if (count > maxCodePointsPerCharacter) {
      character = character.substr(0, Unicode::codePointPrefix(character, maxCodePointsPerCharacter));
      count = maxCodePointsPerCharacter;
    }
    // Stops at the first character that no longer fits: none is split to use up the room left, and
    // no shorter one further on is taken instead.
    if (codePoints + count > maxCodePoints) break;
    codePoints += count;
    kept += character;
  }
  return kept;
}

} // namespace

std::string cutText(std::string_view text) {
  std::string cut = cutOnce(text);
  if (cut == text) return cut;
  // Every pass that changes the text shortens it, so this ends.
  for (std::string next = cutOnce(cut); next != cut; next = cutOnce(cut)) cut = std::move(next);
  return cut;
}

// Replaces %1 with the date and %2 with the text, also written %L1 and %L2. One pass over the
// phrase copies the values straight to the output, so a percent sign inside the text is never
// taken for a placeholder. With text "Copy" and date "May", "%2, %1" gives "Copy, May".
std::string fillDatePhrase(std::string_view phrase, std::string_view text, std::string_view date) {
  // The values in the order of their names: date, then text.
  const std::string_view values[] = {date, text};
  std::string out;
  out.reserve(phrase.size() + text.size() + date.size());
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    if (phrase[i] == '%') {
      std::size_t j = i + 1;
      if (j < phrase.size() && phrase[j] == 'L') ++j;
      int number = 0, digits = 0;
      // At most two digits belong to a placeholder: "%12" is number 12, which has no value and
      // stays as written, while "%123" is read as 12 as well. "%01" counts as 1.
      while (j < phrase.size() && digits < 2 && phrase[j] >= '0' && phrase[j] <= '9') {
        number = number * 10 + (phrase[j] - '0');
        ++j;
        ++digits;
      }
      if (digits > 0 && number >= 1 && number <= 2) {
        out += values[number - 1];
        // The loop's own ++i then lands on the first character after the placeholder.
        i = j - 1;
        continue;
      }
    }
    // An unmatched percent sign is copied alone; what follows it is scanned afresh, so "%%1"
    // becomes a percent sign and the date.
    out += phrase[i];
  }
  return out;
}

// The text is cut before the date phrase is filled in, so the words of the phrase do not count
// towards that cut.
std::string watermarkText(const IssueSettings& settings, std::chrono::system_clock::time_point now) {
  return WatermarkText::build(cutText(settings.text), settings.addDate, now, settings.dateLocale,
                              [&](const std::string& text, const std::string& date) {
                                return fillDatePhrase(settings.datePhrase, text, date);
                              });
}

// Maps percent to a fraction from 0.1 to 0.8: 5 gives 0.1, 55 gives 0.55, 95 gives 0.8. The
// negated comparison also sends NaN to 0.1.
double opacity(double percent) { return !(percent >= 10) ? 0.1 : std::min(percent, 80.0) / 100; }

WatermarkOptions options(const IssueSettings& settings, std::chrono::system_clock::time_point now) {
  WatermarkOptions o;
  o.text = watermarkText(settings, now);
  o.seed = settings.seed;
  o.colorHex = settings.colorHex;
  o.opacity = opacity(settings.opacityPercent);
  o.fontScale = WatermarkSizes::fontScale(settings.size);
  o.angle = -30.0;
  o.spacing = WatermarkDensities::spacing(settings.density);
  o.mode = settings.mode;
  o.invisibleMark = settings.invisibleMark;
  // Taken from the same instant as the visible text, so the two cannot come from different moments
  // around midnight.
  o.issuedOn = InvisibleMark::isoDate(now, "");
  return o;
}

OutputNaming::NameParts outputName(std::string_view documentName, DocumentKind kind, std::string_view suffix) {
  return OutputNaming::outputNameParts(documentName, kind, suffix);
}

std::vector<std::uint8_t> watermark(const IssueDocument& document, const WatermarkOptions& options,
                                    const Progress& progress, std::stop_token stop) {
  return DocumentEngine::process(document.data, document.kind, document.name, options, progress, std::move(stop));
}

// Turns a road's failure into a value, so one document's error need not end a caller's loop; the
// output name is set even then. Cancellation still leaves as an exception.
Issued issue(const IssueDocument& document, const WatermarkOptions& options, std::string_view suffix,
             const Progress& progress, std::stop_token stop, const Road& road) {
  Issued result;
  result.outputName = outputName(document.name, document.kind, suffix);
  try {
    result.data = road(document, options, progress, std::move(stop));
  } catch (const EngineFailure& failure) {
    result.error = failure.error();
  } catch (const Cancelled&) {
    // Has to stand before the catch-all, which would otherwise report a cancelled run as an
    // unreadable document.
    throw;
  } catch (...) {
    result.error = EngineError::unreadable;
  }
  return result;
}

std::optional<RegistryEntry> historyEntry(const WatermarkOptions& options, std::vector<std::string> files) {
  // No entry without an invisible mark or without at least one file.
  if (!options.addsInvisibleMark() || files.empty()) return std::nullopt;
  return RegistryEntry(options, std::move(files));
}

std::filesystem::path writeOutput(const std::filesystem::path& folder, const OutputNaming::NameParts& name,
                                  std::span<const std::uint8_t> bytes) {
  return OutputFiles::writeNew(folder, name, bytes);
}

void saveOutput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  OutputFiles::replace(file, bytes);
}

} // namespace quorvenda::Issuing
