// SPDX-License-Identifier: AGPL-3.0-or-later
// Settings and what they must give, for every front end that issues documents.
//
// Each case is a user's settings at a fixed instant with the options record,
// the output names and the history entry that any caller of the issuing
// service (the engine's own test, the command line, the application) must
// produce from them. Expected values are written out, not computed, so that a
// change of any shared rule shows here first. No test framework is used, so
// gtest and QtTest programs can both walk the table.
//
// Dates assume the UTC zone: including this header sets TZ=UTC before the
// program's first date is formatted.
#pragma once

#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/registry/Registry.h"
#include "quorvenda/roads/Issuing.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quorvenda::testing {

inline const bool issuingCasesInUTC = [] {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return true;
}();

/// 2026-03-14 12:00:00 UTC.
inline const std::chrono::system_clock::time_point issuingInstant{std::chrono::seconds(1'773'489'600)};

/// The app's and the command line's date phrase in both of their languages.
inline constexpr const char* standardDatePhrase = "%2 \xE2\x80\x93 %1";

struct IssuedName {
  std::string documentName;
  DocumentKind kind;
  std::string suffix;
  std::string outputName; ///< what the service proposes
};

struct IssuingCase {
  const char* name;
  IssueSettings settings;
  WatermarkOptions options;           ///< at issuingInstant
  std::vector<IssuedName> documents;  ///< every one issued successfully, in run order
  std::optional<RegistryEntry> entry; ///< the history entry of those documents
};

namespace issuing {

inline IssueSettings settings(std::string text, std::uint32_t seed = 7) {
  IssueSettings s;
  s.text = std::move(text);
  s.seed = seed;
  s.dateLocale = "en_GB";
  s.datePhrase = standardDatePhrase;
  return s;
}

/// The options of default settings with this drawn text.
inline WatermarkOptions options(std::string text, std::uint32_t seed = 7) {
  WatermarkOptions o;
  o.text = std::move(text);
  o.seed = seed;
  o.colorHex = "#1f2937";
  o.opacity = 0.4;
  o.fontScale = 0.045;
  o.angle = -30.0;
  o.spacing = 1.0;
  o.mode = ProtectionMode::reinforced;
  o.invisibleMark = true;
  o.issuedOn = "2026-03-14";
  return o;
}

inline std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

inline RegistryEntry entry(std::uint32_t textHash28, const WatermarkOptions& o, std::vector<std::string> files) {
  return RegistryEntry(textHash28, o.text, o.issuedOn, o.mode, std::move(files));
}

} // namespace issuing

/// The shared table.
inline std::vector<IssuingCase> issuingCases() {
  using namespace issuing;
  const std::string dash = " \xE2\x80\x93 ";
  const std::string kannada = "\xE0\xB2\x95\xE0\xB3\xB3"; // KA + the combining anusvara of Unicode 15
  const std::string acute = "\xCC\x81";                     // U+0301
  const std::string kiss =                                  // woman, skin tone, heart, kiss, man, skin tone
      "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
      "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\x91\xA8\xF0\x9F\x8F\xBC";
  std::vector<IssuingCase> cases;

  {
    IssuingCase c{"defaults with the date", settings("Rental file"), options("Rental file" + dash + "14/03/2026"),
                  {{"Payslip March.PDF", DocumentKind::pdf, "filigrane", "Payslip March-filigrane.pdf"},
                   {"IMG_0042.heic", DocumentKind::heic, "filigrane", "IMG_0042-filigrane.jpg"},
                   {"   .pdf", DocumentKind::pdf, "filigrane", "document-filigrane.pdf"}},
                  {}};
    c.entry = entry(0x3444b07, c.options, {"Payslip March-filigrane.pdf", "IMG_0042-filigrane.jpg", "document-filigrane.pdf"});
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"french date, english suffix", settings("Dossier location", 4'294'967'295u),
                  options("Dossier location" + dash + "14/03/2026", 4'294'967'295u),
                  {{"scan.png", DocumentKind::png, "watermarked", "scan-watermarked.png"}}, {}};
    c.settings.dateLocale = "fr_FR";
    c.entry = entry(0x300c311, c.options, {"scan-watermarked.png"});
    cases.push_back(std::move(c));
  }
  {
    // The phrase decides where the date stands; %L forms are read like the app's tables write them.
    IssuingCase c{"american date first", settings("Bank"), options("03/14/2026 \xC2\xB7 Bank"),
                  {{"statement.jpeg", DocumentKind::jpeg, "filigrane", "statement-filigrane.jpg"}}, {}};
    c.settings.dateLocale = "en_US";
    c.settings.datePhrase = "%L1 \xC2\xB7 %2";
    c.entry = entry(0x358758e, c.options, {"statement-filigrane.jpg"});
    cases.push_back(std::move(c));
  }
  {
    // What the text brings in is not read as a placeholder again.
    IssuingCase c{"placeholder in the text", settings("A %1 B %2"), options("A %1 B %2" + dash + "14/03/2026"),
                  {}, std::nullopt};
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"whitespace joined, no date", settings("  Bank \n\t loan  "), options("Bank loan"),
                  {{"a.pdf", DocumentKind::pdf, "filigrane", "a-filigrane.pdf"}}, {}};
    c.settings.addDate = false;
    c.entry = entry(0xbe9dc90, c.options, {"a-filigrane.pdf"});
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"only whitespace gives no text and no date", settings(" \n "), options(""), {}, std::nullopt};
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"legible without the mark records nothing", settings("Employer"),
                  options("Employer" + dash + "14/03/2026"),
                  {{"contract.pdf", DocumentKind::pdf, "filigrane", "contract-filigrane.pdf"}}, std::nullopt};
    c.settings.mode = c.options.mode = ProtectionMode::legible;
    c.settings.invisibleMark = c.options.invisibleMark = false;
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"invisible always records", settings("Admin"), options("Admin" + dash + "14/03/2026"),
                  {{"id.jpg", DocumentKind::jpeg, "filigrane", "id-filigrane.jpg"}}, {}};
    c.settings.mode = c.options.mode = ProtectionMode::invisible;
    c.settings.invisibleMark = c.options.invisibleMark = false;
    c.entry = entry(0xde14101, c.options, {"id-filigrane.jpg"});
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"look settings", settings("Look"), options("Look" + dash + "14/03/2026"), {}, std::nullopt};
    c.settings.colorHex = c.options.colorHex = " #ABC ";
    c.settings.opacityPercent = 80;
    c.options.opacity = 0.8;
    c.settings.size = WatermarkSize::large;
    c.options.fontScale = 0.065;
    c.settings.density = WatermarkDensity::tight;
    c.options.spacing = 0.7;
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"small and loose at the lowest opacity", settings("Look"), options("Look" + dash + "14/03/2026"),
                  {}, std::nullopt};
    c.settings.opacityPercent = 10;
    c.options.opacity = 0.1;
    c.settings.size = WatermarkSize::small;
    c.options.fontScale = 0.03;
    c.settings.density = WatermarkDensity::loose;
    c.options.spacing = 1.5;
    cases.push_back(std::move(c));
  }
  // Opacities the app's slider cannot give but its model accepts: clamped; inside
  // the range the fraction is the percentage divided by 100, to the last bit.
  for (const auto& [percent, opacity] : {std::pair{5.0, 0.1}, std::pair{95.0, 0.8}, std::pair{std::nan(""), 0.1},
                                         std::pair{33.3, 0.33299999999999996}}) {
    IssuingCase c{"opacity clamped", settings("Clamp"), options("Clamp" + dash + "14/03/2026"), {}, std::nullopt};
    c.settings.opacityPercent = percent;
    c.options.opacity = opacity;
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"cut at 120 characters", settings(repeat("x", 121)), options(repeat("x", 120)), {}, std::nullopt};
    c.settings.addDate = false;
    cases.push_back(std::move(c));
  }
  {
    // 120 Kannada letters with a sign that Qt 6.4's segmenter (Unicode 14) does not
    // know as combining: it counts 240 characters there and would keep 60.
    IssuingCase c{"segmenters disagree: kept whole", settings(repeat(kannada, 120) + "z"),
                  options(repeat(kannada, 120)), {}, std::nullopt};
    c.settings.addDate = false;
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"a couple emoji of 10 code points is one character", settings(repeat(kiss, 121)),
                  options(repeat(kiss, 48)), {}, std::nullopt};
    c.settings.addDate = false;
    cases.push_back(std::move(c));
  }
  {
    // Thousands of marks on one letter: the letter keeps 15, the text goes on.
    IssuingCase c{"marks on one character bounded", settings("a" + repeat(acute, 20'000) + "b"),
                  options("a" + repeat(acute, 15) + "b"), {}, std::nullopt};
    c.settings.addDate = false;
    cases.push_back(std::move(c));
  }
  {
    // 120 characters of 5 code points each: 480 code points hold 96 of them.
    IssuingCase c{"code points of the whole text bounded", settings(repeat("e" + repeat(acute, 4), 120)),
                  options(repeat("e" + repeat(acute, 4), 96)), {}, std::nullopt};
    c.settings.addDate = false;
    cases.push_back(std::move(c));
  }
  {
    IssuingCase c{"invalid UTF-8 drawn as replacement characters", settings("caf\xE9 ok"),
                  options("caf\xEF\xBF\xBD ok"),
                  {{"caf\xE9.pdf", DocumentKind::pdf, "filigrane", "caf\xE9-filigrane.pdf"}}, {}};
    c.settings.addDate = false;
    c.entry = entry(0x6094944, c.options, {"caf\xE9-filigrane.pdf"});
    cases.push_back(std::move(c));
  }
  return cases;
}

} // namespace quorvenda::testing
