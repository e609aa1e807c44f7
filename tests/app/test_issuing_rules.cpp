// SPDX-License-Identifier: AGPL-3.0-or-later
// The shared issuing table through the application: the settings of each row, set
// in the app's settings, give the options the service gives for them; a run over
// documents of the row's names gives its output names and its history entry.
#include "support/IssuingCases.h"
#include "support/ModelFixture.h"

#include "quorvenda/roads/Issuing.h"

#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
/// Whether bytes are valid UTF-8, that is, a name the app's QStrings can carry unchanged.
bool isUTF8(const std::string& bytes) { return QString::fromStdString(bytes).toStdString() == bytes; }
} // namespace

class IssuingRulesTest : public QObject {
  Q_OBJECT

private slots:
  void theAppIssuesAsTheService_data() {
    QTest::addColumn<int>("row");
    int row = 0;
    for (const IssuingCase& c : issuingCases()) {
      QTest::addRow("%d %s", row, c.name) << row;
      ++row;
    }
  }

  void theAppIssuesAsTheService() {
    QFETCH(int, row);
    const IssuingCase c = issuingCases()[static_cast<std::size_t>(row)];
    const IssueSettings& s = c.settings;
    ModelFixture f;
    // The suffix of the output names comes from the interface language's table.
    const bool french = !c.documents.empty() && c.documents.front().suffix == "filigrane";
    QVERIFY(Localization::installTranslation(french ? "fr" : "en"));

    WatermarkSettings& settings = *f.model->settings();
    settings.setClock([] { return issuingInstant; });
    settings.setBaseText(QString::fromStdString(s.text));
    settings.setAddDate(s.addDate);
    settings.setMode(s.mode);
    settings.setInvisibleMark(s.invisibleMark);
    settings.setColorHex(QString::fromStdString(s.colorHex));
    settings.setOpacityPercent(s.opacityPercent);
    settings.setSize(s.size);
    settings.setDensity(s.density);
    settings.setSeed(s.seed);

    // The date's locale and phrase are the interface language's: where the row's differ,
    // the row's settings with the app's date are what the service must agree with.
    IssueSettings expectedSettings = s;
    expectedSettings.dateLocale = settings.issueSettings().dateLocale;
    expectedSettings.datePhrase = settings.issueSettings().datePhrase;
    const bool sameDate = !s.addDate || expectedSettings == s;
    const WatermarkOptions expected = sameDate ? c.options : Issuing::options(expectedSettings, issuingInstant);
    const WatermarkOptions options = settings.options();
    QVERIFY2(options == expected, options.text.c_str());
    QCOMPARE(settings.watermarkText(), QString::fromStdString(expected.text));

    const bool namesFit =
        std::all_of(c.documents.begin(), c.documents.end(), [](const IssuedName& d) { return isUTF8(d.documentName); });
    if (c.documents.empty() || !namesFit)
      return; // nothing to run (or names the file system gives the app differently)
    QList<QUrl> files;
    for (const IssuedName& d : c.documents)
      files << f.file(QString::fromStdString(d.documentName));
    QVERIFY(f.importAndWait(files));
    QCOMPARE(f.model->documents()->count(), static_cast<int>(c.documents.size()));
    QVERIFY(f.processAndWait());
    QCOMPARE(f.model->run()->phase(), Phase::Done);
    QStringList names, expectedNames;
    std::vector<std::string> written;
    for (const ResultItem& r : f.model->run()->results()->results())
      names << r.outputName;
    for (const IssuedName& d : c.documents) {
      expectedNames << QString::fromStdString(d.outputName);
      written.push_back(d.outputName);
    }
    QCOMPARE(names, expectedNames);

    const std::optional<RegistryEntry> entry = sameDate ? c.entry : Issuing::historyEntry(expected, written);
    const std::vector<RegistryEntry> history = RegistryStore{f.historyFile()}.load();
    QCOMPARE(history.size(), entry ? std::size_t(1) : std::size_t(0));
    if (entry)
      QVERIFY(history.front() == *entry);
  }
};

QTEST_GUILESS_MAIN(IssuingRulesTest)
#include "test_issuing_rules.moc"
