// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/Issuing.h"

#include "quorvenda/core/EngineError.h"
#include "support/Documents.h"
#include "support/Images.h"
#include "support/IssuingCases.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {

TEST(IssuingTest, SharedTableGivesOptionsNamesAndHistoryEntry) {
  for (const IssuingCase& c : issuingCases()) {
    SCOPED_TRACE(c.name);
    const WatermarkOptions options = Issuing::options(c.settings, issuingInstant);
    EXPECT_EQ(options, c.options) << "text \"" << options.text << "\" opacity " << options.opacity;
    EXPECT_EQ(Issuing::watermarkText(c.settings, issuingInstant), c.options.text);
    std::vector<std::string> names;
    for (const IssuedName& d : c.documents) {
      names.push_back(Issuing::outputName(d.documentName, d.kind, d.suffix).fileName());
      EXPECT_EQ(names.back(), d.outputName);
    }
    EXPECT_EQ(Issuing::historyEntry(options, names), c.entry);
  }
}

TEST(IssuingTest, CutKeepsWholeCharactersAndIsStable) {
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
    EXPECT_EQ(Issuing::cutText(cut), cut);
  }
}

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
    EXPECT_EQ(Issuing::fillDatePhrase(c.phrase, "T%1", "D"), c.filled);
  }
}

TEST(IssuingTest, IssueKeepsFailuresAndPassesCancellation) {
  const WatermarkOptions options = issuingCases().front().options;
  const Bytes pdf = makePdf({textPage()});
  const Bytes broken = {'%', 'P', 'D', 'F', '-', '1'};
  const Bytes photo = encodeJPEG(photoBitmap(300, 200, 1), 90);

  std::vector<std::pair<int, int>> reports;
  const Issued good = Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "filigrane",
                                     [&](int done, int total) { reports.emplace_back(done, total); });
  ASSERT_TRUE(good.data);
  EXPECT_EQ(std::string(good.data->begin(), good.data->begin() + 4), "%PDF");
  EXPECT_EQ(good.outputName.fileName(), "a-filigrane.pdf");
  EXPECT_EQ(good.error, std::nullopt);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 1}}));

  reports.clear();
  const Issued image = Issuing::issue({photo, DocumentKind::jpeg, "p.jpg"}, options, "x",
                                      [&](int done, int total) { reports.emplace_back(done, total); });
  ASSERT_TRUE(image.data);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));

  const Issued bad = Issuing::issue({broken, DocumentKind::pdf, "b.pdf"}, options, "filigrane");
  EXPECT_EQ(bad.data, std::nullopt);
  EXPECT_EQ(bad.error, EngineError::unreadable);
  EXPECT_EQ(bad.outputName.fileName(), "b-filigrane.pdf");

  // A stand-in road's failures are kept alike; anything but the engine's counts as unreadable.
  const auto throwing = [](auto failure) {
    return [failure](const IssueDocument&, const WatermarkOptions&, const Progress&, std::stop_token) -> Bytes {
      throw failure;
    };
  };
  EXPECT_EQ(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "f", {}, {},
                           throwing(EngineFailure(EngineError::passwordProtected)))
                .error,
            EngineError::passwordProtected);
  EXPECT_EQ(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "f", {}, {}, throwing(std::bad_alloc()))
                .error,
            EngineError::unreadable);

  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(Issuing::issue({pdf, DocumentKind::pdf, "a.pdf"}, options, "filigrane", {}, stop.get_token()),
               Cancelled);
}

} // namespace
