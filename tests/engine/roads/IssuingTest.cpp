// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/Issuing.h"

#include "core/Unicode.h"
#include "quorvenda/core/EngineError.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/IssuingCases.h"

#include <gtest/gtest.h>

#include <random>
#include <stop_token>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {

// Checks the steps that turn settings and documents into issued copies: watermark options and
// text, output names, the history entry, text cutting, date phrases and the issue call itself. The
// expected values of the first test come from a table of cases in the test support code, and the
// names it computes for a case's documents feed the history entry of that case. The cutting tests
// pin chosen edge cases first and then check the bounds on generated text. The last test fixes how
// failures travel: a document's failure comes back inside the result, while cancellation is thrown
// to the caller.
TEST(IssuingTest, SharedTableGivesOptionsNamesAndHistoryEntry) {
  for (const IssuingCase& c : issuingCases()) {
    SCOPED_TRACE(c.name);
    const WatermarkOptions options = Issuing::options(c.settings, issuingInstant);
    EXPECT_EQ(options, c.options) << "text \"" << options.text << "\" opacity " << options.opacity;
    EXPECT_EQ(Issuing::watermarkText(c.settings, issuingInstant), c.options.text);
    std::vector<std::string> names;
    // Names are gathered in document order because the history entry is built from this list.
    for (const IssuedName& d : c.documents) {
      names.push_back(Issuing::outputName(d.documentName, d.kind, d.suffix).fileName());
      EXPECT_EQ(names.back(), d.outputName);
    }
    // The entry is made from the values computed above, not from the table's, so a wrong option or
    // name shows here as well.
    EXPECT_EQ(Issuing::historyEntry(options, names), c.entry);
  }
}

// The rows sit on or just past a bound. In the invalid-bytes row the stray byte counts as one
// character, so 4 + 119 = 123 characters are cut to 4 + 116 = 120. The last row has 120 characters
// of 1 + 3 code points, 480 in all, and must stay whole.
TEST(IssuingTest, CutKeepsWholeCharactersAndIsStable) {
  // A combining accent joins the character before it, so a letter with 15 of them is one character
  // of 16 code points.
  const std::string acute = "\xCC\x81";
  struct Case {
    const char* name;
    std::string text, cut;
  } kCases[] = {
      {"short text unchanged", "Rental file", "Rental file"},
      {"empty", "", ""},
      {"exactly 120", std::string(120, 'x'), std::string(120, 'x')},
      {"a pair of regional indicators is one character",
       issuing::repeat("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 121), issuing::repeat("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 120)},
      {"CR LF is one character", issuing::repeat("\r\n", 121), issuing::repeat("\r\n", 120)},
      {"invalid bytes kept as they were", "caf\xE9" + std::string(119, 'x'), "caf\xE9" + std::string(116, 'x')},
      {"16 code points on a letter stay", "e" + issuing::repeat(acute, 15) + "!", "e" + issuing::repeat(acute, 15) + "!"},
      {"17 lose the last", "e" + issuing::repeat(acute, 16) + "!", "e" + issuing::repeat(acute, 15) + "!"},
      {"a lone run of marks is bounded too", issuing::repeat(acute, 40), issuing::repeat(acute, 16)},
      {"480 code points exactly", issuing::repeat("e" + issuing::repeat(acute, 3), 120),
       issuing::repeat("e" + issuing::repeat(acute, 3), 120)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string cut = Issuing::cutText(c.text);
    EXPECT_EQ(cut, c.cut);
    // Cutting again must change nothing, even where the first cut has dropped marks or split a
    // long run of them.
    EXPECT_EQ(Issuing::cutText(cut), cut);
  }
}

// Random mixtures of letters, marks, joiners, emoji pieces, controls and broken bytes:
// the cut always respects its three bounds and a second cut changes nothing.
TEST(IssuingTest, CutHoldsItsBoundsOnAnyText) {
  // No piece starts with a UTF-8 continuation byte, so a lone \xC3 or \xE9 stays broken whatever
  // is appended after it.
  const std::string pieces[] = {"a", " ", "\xCC\x81", "\xE2\x80\x8D", "\xF0\x9F\x91\xA9", "\xF0\x9F\x8F\xBB",
                                "\xF0\x9F\x87\xAB", "\xE0\xB2\x95", "\xE0\xB3\xB3", "\r", "\n", "\xE9",
                                "\xC3", "\xED\xA0\x80", "\xEF\xB8\x8F", "\x1B"};
  // The fixed seed repeats the same texts from run to run, though another standard library may
  // turn it into different ones, since the distributions are left to the implementation.
  std::mt19937 random(1231);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), length(0, 1500), run(1, 40);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t target = length(random);
    // Whole pieces are appended, so the text can end past the target; a target of 0 gives the
    // empty text.
    while (text.size() < target) {
      const std::string& piece = pieces[pick(random)];
      // Of the lengths 1 to 40, 13 are multiples of 3, so about a third of the picks repeat their
      // piece up to 40 times. That gives runs of marks longer than one character may hold.
      for (std::size_t k = run(random) % 3 == 0 ? run(random) : 1; k > 0; --k) text += piece;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string cut = Issuing::cutText(text);
    EXPECT_EQ(Issuing::cutText(cut), cut);
    EXPECT_LE(Unicode::codePointCount(cut), Issuing::maxCodePoints);
    // One character more than the bound is asked for, so that a cut that is too long shows up in
    // the count.
    const std::vector<std::size_t> ends = Unicode::characterEnds(cut, Issuing::maxCharacters + 1);
    EXPECT_LE(ends.size(), Issuing::maxCharacters);
    std::size_t begin = 0;
    // Each end is a byte offset just past a character, so a character runs from the previous end
    // to this one.
    for (const std::size_t end : ends) {
      EXPECT_LE(Unicode::codePointCount(std::string_view(cut).substr(begin, end - begin)),
                Issuing::maxCodePointsPerCharacter);
      begin = end;
    }
    // A text within every bound comes back unchanged.
    const std::vector<std::size_t> original = Unicode::characterEnds(text, Issuing::maxCharacters + 1);
    bool within = original.size() <= Issuing::maxCharacters && Unicode::codePointCount(text) <= Issuing::maxCodePoints;
    // The loop stops at the first character that is too long, because its condition tests the flag
    // that its body sets. The step moves the start to the end just passed before it advances the
    // index.
    for (std::size_t k = 0, from = 0; within && k < original.size(); from = original[k++])
      within = Unicode::codePointCount(std::string_view(text).substr(from, original[k] - from)) <=
               Issuing::maxCodePointsPerCharacter;
    if (within) {
      EXPECT_EQ(cut, text);
    }
  }
}

// The value put in for %2 itself contains "%1". A second pass over the result would turn "T%1 - D"
// into "TD - D", so these rows fail if filled text is scanned again. Unknown numbers, doubled
// signs and a sign at the end stay as written.
TEST(IssuingTest, DatePhraseFilledInOnePass) {
  struct Case {
    const char* phrase;
    const char* filled;
  } kCases[] = {
      {"%2 - %1", "T%1 - D"},   {"%1 %2", "D T%1"},     {"%L2 (%L1)", "T%1 (D)"}, {"%02/%01", "T%1/D"},
      {"%3 %0 %% 100%", "%3 %0 %% 100%"},                {"", ""},                 {"%", "%"},
      {"%2%1%2", "T%1DT%1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phrase);
    // The second argument fills %2 and the third fills %1.
    EXPECT_EQ(Issuing::fillDatePhrase(c.phrase, "T%1", "D"), c.filled);
  }
}

TEST(IssuingTest, IssueKeepsFailuresAndPassesCancellation) {
  const WatermarkOptions options = issuingCases().front().options;
  const Bytes pdf = makePdf({textPage()});
  // Only the start of a PDF header, with no object behind it to open.
  const Bytes broken = {'%', 'P', 'D', 'F', '-', '1'};
  const Bytes photo = encodeJPEG(photoBitmap(300, 200, 1), 90);

  std::vector<std::pair<int, int>> reports;
  const Issued good = Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "filigrane",
                                     [&](int done, int total) { reports.emplace_back(done, total); });
  ASSERT_TRUE(good.data);
  EXPECT_EQ(std::string(good.data->begin(), good.data->begin() + 4), "%PDF");
  EXPECT_EQ(good.outputName.fileName(), "a-filigrane.pdf");
  EXPECT_EQ(good.error, std::nullopt);
  // A one-page PDF gives a single report when its page is done, while the image below also reports
  // 0 of 1 at the start.
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 1}}));

  reports.clear();
  const Issued image = Issuing::issue({photo, DocumentKind::jpeg, "p.jpg"}, options, "x",
                                      [&](int done, int total) { reports.emplace_back(done, total); });
  ASSERT_TRUE(image.data);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));

  const Issued bad = Issuing::issue({broken, DocumentKind::pdf, "b.pdf"}, options, "filigrane");
  EXPECT_EQ(bad.data, std::nullopt);
  EXPECT_EQ(bad.error, EngineError::unreadable);
  // The output name is set even when there is no data, so a failed document can still be named.
  EXPECT_EQ(bad.outputName.fileName(), "b-filigrane.pdf");

  // A stand-in road's failures are kept alike; anything but the engine's counts as unreadable.
  const auto throwing = [](auto failure) {
    // The return type must be spelled out: the body only throws, so the lambda would otherwise be
    // taken to return void. The failure is captured by value and thrown with its own type, which
    // lets issue tell the engine's failures from others.
    return [failure](const IssueDocument&, const WatermarkOptions&, const Progress&, std::stop_token) -> Bytes {
      throw failure;
    };
  };
  // The last argument takes the place of the real road, so the valid PDF passed here plays no part
  // in the outcome.
  EXPECT_EQ(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "f", {}, {},
                           throwing(EngineFailure(EngineError::passwordProtected)))
                .error,
            EngineError::passwordProtected);
  EXPECT_EQ(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "f", {}, {}, throwing(std::bad_alloc()))
                .error,
            EngineError::unreadable);

  std::stop_source stop;
  // The stop is requested before the call, so the outcome does not depend on timing.
  stop.request_stop();
  EXPECT_THROW(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "filigrane", {}, stop.get_token()),
               Cancelled);
}

} // namespace
