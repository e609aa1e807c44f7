// SPDX-License-Identifier: AGPL-3.0-or-later
// Localised texts: positional arguments, plural forms, locale, sizes and dates,
// and the coverage of both translation tables.
#include "model/Localization.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTranslator>

using namespace quorvenda;

// Checks how keys, arguments, numbers, sizes and dates become text in English and French, from the
// substitution of placeholders up to the content of the compiled translation tables. The installed
// translation is shared by the whole program: initTestCase installs English before the first test,
// and the tests that switch to French install English again for those that follow. The last test
// reads the application's sources to collect the keys they use and looks each one up in both
// tables.
class LocalizationTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY(Localization::installTranslation("en")); }

  void substitutesByPositionInOnePass_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("reordered") << "%2 – %1" << QStringList{"a", "b"} << "b – a";
    QTest::newRow("locale flag") << "%L1!" << QStringList{"x"} << "x!";
    // A percent sign with no digit after it is ordinary text and takes no value.
    QTest::newRow("lone percent") << "100% %1" << QStringList{"x"} << "100% x";
    // Only one value is given, so %3 has none and stays as written.
    QTest::newRow("no such position") << "%3 %1" << QStringList{"a"} << "%3 a";
    // The inserted %2 must survive; a second pass over the result would turn it into y.
    QTest::newRow("values are not rescanned") << "%1 %2" << QStringList{"%2", "y"} << "%2 y";
    // Both digits belong to the position. Reading only %1 would insert the first value and leave a
    // 0 behind, giving 00.
    QTest::newRow("two digits") << "%10" << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "ten"} << "ten";
  }
  void substitutesByPositionInOnePass() {
    QFETCH(QString, format);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(substitutePositional(format, values), expected);
  }

  // The values 2, 3, 5 and 4 fill %1 to %4 in the order of their names, whatever order the caller
  // lists them in.
  void localizedSortsArgumentsAndCountsWithPlurals() {
    // current, page, pages, total: the sorted names give the positions.
    QCOMPARE(localized("progress.filePage", {{"total", 4}, {"current", 2}, {"pages", 5}, {"page", 3}}),
             QStringLiteral("Document 2 of 4 – page 3 of 5"));
    QCOMPARE(localized("error.tooManyFiles", {{"count", 10}}), QStringLiteral("At most 10 documents can be added."));
    // The count does two things: it fills the placeholder and it chooses between "document" and
    // "documents".
    QCOMPARE(localized("error.tooManyFiles", {{"count", 1}}), QStringLiteral("At most 1 document can be added."));
    // A count given as text is read as an integer, 0 when it is none.
    QCOMPARE(localized("error.tooManyFiles", {{"count", "7"}}), QStringLiteral("At most 7 documents can be added."));
    QCOMPARE(localized("error.tooManyFiles", {{"count", "seven"}}),
             QStringLiteral("At most 0 documents can be added."));
    // Without arguments nothing is interpreted; a missing key shows itself.
    QCOMPARE(localized("progress.file"), QStringLiteral("Document %1 of %2"));
    // The arguments leave no trace in the result, which is the bare key.
    QCOMPARE(localized("no.such.key", {{"name", "x"}}), QStringLiteral("no.such.key"));
  }

  void frenchTableHasItsOwnPlurals() {
    // All French texts are collected first and compared only once English is back. A failing
    // QCOMPARE leaves the function at once, and would otherwise leave French installed for the
    // later tests.
    QVERIFY(Localization::installTranslation("fr"));
    const QString one = localized("error.tooManyFiles", {{"count", 1}});
    const QString zero = localized("error.tooManyFiles", {{"count", 0}});
    const QString ten = localized("error.tooManyFiles", {{"count", 10}});
    const QString suffix = localized("file.suffix");
    const QString charcoal = colorName(PresetColor::Name::charcoal);
    QVERIFY(Localization::installTranslation("en"));
    QCOMPARE(one, QStringLiteral("Vous pouvez ajouter au plus 1 document."));
    QCOMPARE(zero, QStringLiteral("Vous pouvez ajouter au plus 0 document.")); // French: 0 is singular
    QCOMPARE(ten, QStringLiteral("Vous pouvez ajouter au plus 10 documents."));
    QCOMPARE(suffix, QStringLiteral("filigrane"));
    QCOMPARE(charcoal, QStringLiteral("Anthracite"));
  }

  // A region in the language code wins over the system's: fr with en_CA gives French in Canada,
  // while fr-BE stays with Belgium.
  void appLocaleTakesTheRegionOfTheSystem() {
    const QLocale canada = Localization::makeAppLocale("fr", QLocale("en_CA"));
    QCOMPARE(canada.language(), QLocale::French);
    QCOMPARE(canada.territory(), QLocale::Canada);
    const QLocale belgium = Localization::makeAppLocale("fr-BE", QLocale("en_CA"));
    QCOMPARE(belgium.territory(), QLocale::Belgium);
    QCOMPARE(Localization::makeAppLocale("en", QLocale::c()).language(), QLocale::English);

    // The first supported language in the list wins and loses its region: de-DE is passed over,
    // fr-CA gives fr, and en isn't reached. With no supported language, or an empty list, the
    // answer is fr.
    QCOMPARE(Localization::preferredLanguage({"de-DE", "fr-CA", "en"}), QStringLiteral("fr"));
    QCOMPARE(Localization::preferredLanguage({"en-GB"}), QStringLiteral("en"));
    QCOMPARE(Localization::preferredLanguage({"de"}), QStringLiteral("fr"));
    QCOMPARE(Localization::preferredLanguage({}), QStringLiteral("fr"));
    // This program runs with LANGUAGE=en and LC_ALL=en_US.
    QCOMPARE(appLocale().language(), QLocale::English);
    // The region comes from the environment, so this check depends on the program being started
    // with those variables.
    QCOMPARE(appLocale().territory(), QLocale::UnitedStates);
  }

  // The unit changes at 1024, not at 1000. 1572864 is 1.5 × 1048576 and 20971520 is 20 × 1048576;
  // whole values show no decimal. A negative size gives a dash.
  void byteSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << qint64(-1) << QStringLiteral("\u2014");
    QTest::newRow("zero") << qint64(0) << "0 bytes";
    QTest::newRow("largest in bytes") << qint64(1023) << "1,023 bytes";
    QTest::newRow("one kilobyte") << qint64(1024) << "1 KiB";
    QTest::newRow("one and a half megabytes") << qint64(1572864) << "1.5 MiB";
    QTest::newRow("the file limit") << qint64(20971520) << "20 MiB";
  }
  void byteSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(byteSizeText(bytes), expected);
  }

  // Sizes read as the desktop's file dialogs write them (QLocale's binary units), in both languages.
  void sizesUseTheUnitsOfTheDialogs() {
    const struct {
      const char* language;
      const char* locale;
    } languages[] = {{"en", "en_US"}, {"fr", "fr_FR"}};
    // One size stays in bytes, one falls in the kilobyte range and two in the megabyte range.
    const qint64 sizes[] = {1023, 2048, 1572864, 20971520};
    for (const auto& l : languages) {
      QVERIFY(Localization::installTranslation(l.language));
      for (qint64 bytes : sizes) {
        const QString ours = byteSizeText(bytes);
        const QString theirs = QLocale(QString::fromLatin1(l.locale)).formattedDataSize(bytes, 1);
        // Only the part after the last space, the unit, is compared, so the digits may be rounded
        // or grouped differently.
        QVERIFY2(ours.section(u' ', -1) == theirs.section(u' ', -1),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(l.language, ours, theirs)));
      }
    }
    // The loop ends on French, and the tests below expect English texts.
    QVERIFY(Localization::installTranslation("en"));
  }

  void numbersListsAndDates() {
    QCOMPARE(numberText(2.26, 1), QStringLiteral("2.3")); // at most one decimal
    QCOMPARE(numberText(1.04, 1), QStringLiteral("1"));    // and none when it would be 0
    QCOMPARE(numberText(3.0, 2), QStringLiteral("3"));
    // The comma before "and" and the month-first date below follow from the US English locale.
    QCOMPARE(listText({"a", "b", "c"}), QStringLiteral("a, b, and c"));
    QCOMPARE(dateText("2025-03-07"), QStringLiteral("03/07/2025"));
    // Text that isn't a complete, real date comes back as it was: a missing day, plain words, 30
    // February, or nothing at all.
    for (const QString& unchanged : {QStringLiteral("2025-3"), QStringLiteral("next week"),
                                     QStringLiteral("2025-02-30"), QStringLiteral("")})
      QCOMPARE(dateText(unchanged), unchanged);
  }

  void errorMessagesNameTheirValues() {
    QCOMPARE(errorMessage(EngineError::tooLarge), QStringLiteral("The file is too large (at most 20 MiB)."));
    QCOMPARE(errorMessage(EngineError::unsupported),
             QStringLiteral("Unsupported format. Accepted formats: PDF, JPEG, PNG, HEIC."));
    // A missing key is returned as itself, so a message that still starts with "error." means that
    // this error has no entry in the table.
    for (EngineError error : EngineErrors::allCases)
      QVERIFY(!errorMessage(error).startsWith(QLatin1String("error.")));
  }

  // Every key the sources use, and every key the models promise, has an entry in both tables.
  void bothTablesCoverEveryKey() {
    // Keys listed by hand are checked even when the scan below finds no literal use of them, as
    // when a key is put together or passed on in a variable. Repeats do no harm in a set.
    QSet<QString> keys = {
        "error.unsupported", "error.tooLarge", "error.tooManyFiles", "watermark.withDate", "progress.file",
        "progress.filePage", "save.failed", "saveAll.failed", "verify.oneFileNote", "verify.refused",
        "verify.failed", "size.bytes", "size.kilobytes", "size.megabytes", "error.unreadable",
        "error.passwordProtected", "error.outputFailed", "error.empty", "formats", "verify.formats", "error.folder",
        "process.hint.noFile", "process.hint.noText", "file.suffix", "history.recordFailed", "save.title",
        "save.prompt", "saveAll.title", "saveAll.prompt", "saveAll.message",
        "history.clearFailed", "drop.chooseFiles", "mode.reinforced.label", "mode.reinforced.help",
        "mode.legible.label", "mode.legible.help", "mode.invisible.label", "mode.invisible.help", "color.charcoal",
        "color.red", "color.blue", "color.green", "color.white", "suggestions.rental.label",
        "suggestions.rental.text", "suggestions.bank.label", "suggestions.bank.text", "suggestions.job.label",
        "suggestions.job.text", "suggestions.admin.label", "suggestions.admin.text"};

    // Matches a call of one of the four functions whose first argument is a quoted literal, and
    // captures the text between the quotes. Spaces or a line break may follow the parenthesis.
    const QRegularExpression use(QStringLiteral("\\b(?:localized|qtTrId|qsTrId|trKey)\\(\\s*\"([^\"]+)\""));
    int used = 0;
    // The sources are read from disk when the test runs, so the directory built into the program
    // must still exist.
    QDirIterator files(QStringLiteral(QV_APP_SOURCE_DIR), {"*.cpp", "*.h", "*.qml", "*.js"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString source = QString::fromUtf8(file.readAll());
      for (auto match = use.globalMatch(source); match.hasNext();) {
        keys.insert(match.next().captured(1));
        // Counts every use, repeated keys included, so that a pattern which stopped matching can't
        // let the test pass on the hand-written list alone.
        ++used;
      }
    }
    QVERIFY2(used > 40, "the scan found too few key uses: has the way keys are written changed?");

    for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
      // Each table is loaded directly and never installed, so the program's current language
      // doesn't change.
      QTranslator table;
      QVERIFY(table.load(QStringLiteral(":/i18n/quorvenda_%1.qm").arg(language)));
      for (const QString& key : std::as_const(keys)) {
        // Keeps the bytes alive for the pointers passed to the lookups below.
        const QByteArray id = key.toUtf8();
        // An empty result means no translation. The key is looked up without a count and then with
        // a count of 2, so that an entry found only through its plural form is accepted too.
        const bool found = !table.translate(nullptr, id.constData()).isEmpty() ||
                           !table.translate(nullptr, id.constData(), nullptr, 2).isEmpty();
        QVERIFY2(found,
                 qPrintable(QStringLiteral("%1 has no entry for %2").arg(language, key)));
      }
    }
  }
};

// No test here opens a window, so a core application is enough.
QTEST_GUILESS_MAIN(LocalizationTest)
#include "test_localization.moc"
