// SPDX-License-Identifier: AGPL-3.0-or-later
// CandidateText: the texts a typed candidate may stand for when it is tested
// against the text hash of a mark.
//
// The hash rule itself never changes (issued marks must keep verifying); what
// widens is what is hashed. A user types a plain hyphen where the app wrote an en
// dash between text and date, or types only the text and not the date the app
// appended. So besides the text as typed, " - " is also read as " – " (every
// one, and the last one alone, as the text may have hyphens of its own), and each
// text is also tried with every date suffix the app would have appended on the
// mark's day of issue, in the form of each interface language.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvenda::CandidateText {

enum class Form {
  asTyped,        ///< the text as typed
  enDash,         ///< " - " read as " – " (every one, or the last one)
  withDate,       ///< the app's date suffix of the issue day appended
  enDashWithDate, ///< both
};

struct Candidate {
  Form form = Form::asTyped;
  QString text;
  bool operator==(const Candidate&) const = default;
};

/// Every distinct reading of the typed text, in the order of Form; none for a blank text.
/// isoDay ("year-month-day") is the mark's day of issue; without a valid one no date is added.
std::vector<Candidate> candidates(const QString& typed, const QString& isoDay);

/// The first reading whose text hash is the mark's, or none.
std::optional<Candidate> firstMatch(const QString& typed, const QString& isoDay, std::uint32_t textHash28);

/// "asTyped", "enDash", "withDate", "enDashWithDate".
QString formName(Form form);

} // namespace quorvenda::CandidateText
