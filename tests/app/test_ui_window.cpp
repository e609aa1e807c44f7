// SPDX-License-Identifier: AGPL-3.0-or-later
// The real views on the fake engine: sections, documents step, page navigation,
// the process button, results, and the verify screen.
#include "support/WindowFixture.h"

#include "quorvenda/mark/InvisibleMark.h"
#include "shell/QuorvendaApp.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
// Operates the whole window with drops, clicks and keys, and checks both the views and the model
// behind them. Items are found by object name; w.item gives null for a view that does not exist.
// The fake engine takes its orders from the words written into each file, such as pages=2, locked,
// sealed or mark=text@day. Each test has its own WindowFixture, and the usual path is drop,
// settled, process, then a look at the results or the verify section. today and hashText get
// expected values from InvisibleMark itself, so no date or hash is fixed here.
std::int64_t today() {
  return InvisibleMark::dayNumber(InvisibleMark::isoDate(std::chrono::system_clock::now(), "")).value_or(0);
}
// Formats the hash in hexadecimal, filled with zeros to seven digits, which is what 28 bits need
// at four bits each. A value of 0x1a2b, for example, becomes 0001a2b.
QString hashText(const std::string& text) {
  return QStringLiteral("%1").arg(InvisibleMark::textHash28(text), 7, 16, QLatin1Char('0'));
}
} // namespace

class WindowTest : public QObject {
  Q_OBJECT

private slots:
  // Later checks compare with literal English texts such as Page 1 of 2, so the translation must
  // be in place before a window is built.
  void initTestCase() { Localization::installTranslation("en"); }

  void theSectionSwitchKeepsTheModelState() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf", "pages=2"), w.file("b.png")}));
    QVERIFY(w.settled());
    // Set before the switch: the picker goes away with its section and must take this value from
    // the model when it is built again.
    w.model->settings()->setMode(ProtectionMode::legible);
    QVERIFY(w.isShown("documentRow_a.pdf"));

    QVERIFY(w.click("segment_verify"));
    QTRY_VERIFY(w.isShown("verifyView"));
    QVERIFY(!w.item("documentsDropZone")); // the other section's views are gone
    QCOMPARE(w.model->section(), AppModel::Section::Verify);

    QVERIFY(w.click("segment_watermark"));
    QTRY_VERIFY(w.isShown("documentsDropZone"));
    QVERIFY(!w.item("verifyView"));
    QVERIFY(w.isShown("documentRow_a.pdf"));
    QVERIFY(w.isShown("documentRow_b.png"));
    QCOMPARE(w.text("textField"), QStringLiteral("For my bank only"));
    QCOMPARE(w.item("modePicker")->property("value").toInt(), int(WatermarkSettings::Legible));
  }

  void withoutDocumentsOnlyTheHeaderAndTheDropZoneShow() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.isShown("documentsDropZone"));
    QVERIFY(!w.isShown("rejectedBox"));
    QVERIFY(!w.isShown("documentList"));
    QVERIFY(w.isShown("noDocument")); // the preview's empty state
    QVERIFY(!w.isShown("pageNavigation"));
  }

  void aDocumentWhoseReadFailsShowsItsReasonInThePreview() {
    WindowFixture w;
    QVERIFY(w.shown());
    // The first file dropped becomes the selected one, so the locked document is the one the
    // preview tries to read.
    QVERIFY(w.drop("documentsDropZone", {w.file("locked.pdf", "locked"), w.file("a.pdf")}));
    QVERIFY(w.settled());
    QTRY_VERIFY(w.isShown("previewUnavailable"));
    QCOMPARE(w.item("previewUnavailable")->property("description").toString(),
             errorMessage(EngineError::passwordProtected));
    QVERIFY(!w.isShown("previewLoading"));
  }

  void refusedFilesShowInTheirBoxUntilHidden() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("notes.txt", "text"), w.file("a.pdf")}));
    QVERIFY(w.settled());
    QTRY_VERIFY(w.isShown("rejectedBox"));
    QCOMPARE(w.model->rejected()->rejected().size(), 1);
    QVERIFY(w.click("hideRejectedButton"));
    QTRY_VERIFY(!w.isShown("rejectedBox"));
    // Hiding empties the list in the model too, while the accepted document keeps its row.
    QVERIFY(w.model->rejected()->rejected().isEmpty());
    QVERIFY(w.isShown("documentRow_a.pdf"));

    // The next refused file brings the box back.
    QVERIFY(w.drop("documentsDropZone", {w.file("more.doc", "text")}));
    QVERIFY(w.settled());
    QTRY_VERIFY(w.isShown("rejectedBox"));
  }

  void aDropWhileProcessingIsRefused() {
    WindowFixture w;
    QVERIFY(w.shown());
    // The word roadwait=slow holds the engine at the gate of that name. Processing thus stays
    // under way for as long as the checks need, until open() is called.
    auto gate = w.fake.gate("slow");
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf", "roadwait=slow")}));
    QVERIFY(w.settled());
    w.model->process();
    QCOMPARE(w.model->run()->phase(), Phase::Processing);
    // The fixture reports a refused drop as false. Files, text and mode are locked for the same
    // time, while the run is using them.
    QVERIFY(!w.drop("documentsDropZone", {w.file("b.pdf")}));
    QVERIFY(!w.isEnabled("chooseButton"));
    QVERIFY(!w.isEnabled("removeButton"));
    QVERIFY(!w.isEnabled("textField"));
    QVERIFY(!w.isEnabled("modePicker"));
    QVERIFY(w.isShown("progressBlock"));
    QVERIFY(!w.isShown("processButton"));
    gate->open();
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
  }

  void aTwoPagePDFHasPageNavigation() {
    WindowFixture w;
    QVERIFY(w.active());
    QVERIFY(w.drop("documentsDropZone", {w.file("one.pdf", "pages=1"), w.file("two.pdf", "pages=2")}));
    QVERIFY(w.settled());
    QCOMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("one.pdf"));
    QVERIFY(!w.isShown("pageNavigation"));

    QVERIFY(w.click("documentRow_two.pdf"));
    QTRY_VERIFY(w.isShown("pageNavigation"));
    QCOMPARE(w.text("previewDocumentName"), QStringLiteral("two.pdf"));
    QCOMPARE(w.text("pageLabel"), QStringLiteral("Page 1 of 2"));
    QVERIFY(!w.isEnabled("previousPageButton"));
    QVERIFY(w.isEnabled("nextPageButton"));

    QVERIFY(w.click("nextPageButton"));
    QTRY_COMPARE(w.text("pageLabel"), QStringLiteral("Page 2 of 2"));
    QVERIFY(w.isEnabled("previousPageButton"));
    QVERIFY(!w.isEnabled("nextPageButton"));

    // Ctrl+Right on the last page does nothing; Ctrl+Left goes back.
    QTest::keyClick(w.window, Qt::Key_Right, Qt::ControlModifier);
    // Read at once, without waiting: a shortcut acts as the key arrives, so a wrong step would
    // already show. The index counts from zero, so 1 is the second and last page.
    QCOMPARE(w.model->pageIndex(), 1);
    QTest::keyClick(w.window, Qt::Key_Left, Qt::ControlModifier);
    QTRY_COMPARE(w.model->pageIndex(), 0);
    QTest::keyClick(w.window, Qt::Key_Right, Qt::ControlModifier);
    QTRY_COMPARE(w.model->pageIndex(), 1);
  }

  void theTextStepWritesTheModel() {
    WindowFixture w({960, 1400}); // tall enough for the whole step without scrolling
    QVERIFY(w.shown());
    QVERIFY(w.click("suggestion_bank"));
    QTRY_COMPARE(w.model->settings()->baseText(), localized("suggestions.bank.text"));
    QCOMPARE(w.text("textField"), localized("suggestions.bank.text"));

    // The counter turns red at the limit, and the model keeps the text from growing.
    const QColor secondary = w.item("textCounter")->property("color").value<QColor>();
    // Five characters over the limit of 120, set in one go as a paste would do.
    w.item("textField")->setProperty("text", QString(125, u'x'));
    QTRY_COMPARE(w.model->settings()->baseText().size(), 120);
    QCOMPARE(w.text("textCounter"), QStringLiteral("120/120"));
    QVERIFY(w.item("textCounter")->property("color").value<QColor>() != secondary);

    // A colour written in capitals still selects its preset; so does a custom colour equal to one.
    w.model->settings()->setColorHex(QStringLiteral("#B91C1C"));
    w.model->settings()->setMode(ProtectionMode::legible);
    QVERIFY(w.click("disclosureToggle"));
    QTRY_VERIFY(w.isShown("swatch_#b91c1c"));
    QVERIFY(w.item("swatch_#b91c1c")->property("isSelected").toBool());
    QVERIFY(!w.item("swatch_#1f2937")->property("isSelected").toBool());
    QVERIFY(w.click("swatch_#1d4ed8"));
    QTRY_COMPARE(w.model->settings()->colorHex(), QStringLiteral("#1d4ed8"));

    // The slider stays in 10...80 on multiples of 5.
    QQuickItem* slider = w.item("opacitySlider");
    // From 10 to 80 in steps of 5 makes 15 positions: 10, 15 and so on up to 80.
    QCOMPARE(slider->property("from").toDouble(), 10.0);
    QCOMPARE(slider->property("to").toDouble(), 80.0);
    QCOMPARE(slider->property("stepSize").toDouble(), 5.0);

    // Invisible hides the mark checkbox and the advanced group; another mode brings them back.
    QVERIFY(w.click("segment_invisible"));
    QTRY_COMPARE(w.model->settings()->mode(), ProtectionMode::invisible);
    QVERIFY(!w.isShown("invisibleMarkCheckBox"));
    QVERIFY(!w.isShown("advancedGroup"));
    QVERIFY(w.click("segment_reinforced"));
    QTRY_VERIFY(w.isShown("advancedGroup"));
    QVERIFY(w.isShown("invisibleMarkCheckBox"));

    QVERIFY(w.click("addDateCheckBox"));
    QTRY_VERIFY(w.model->settings()->addDate());
  }

  void theProcessButtonFollowsCanProcessAndShowsTheHint() {
    WindowFixture w;
    QVERIFY(w.active());
    QVERIFY(!w.isEnabled("processButton"));
    QCOMPARE(w.text("processHint"), localized("process.hint.noFile"));

    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf")}));
    QVERIFY(w.settled());
    // With a file in place, the text becomes the missing part: the hint changes its reason and the
    // preview of the final text disappears.
    w.model->settings()->setBaseText(QString());
    QTRY_COMPARE(w.text("processHint"), localized("process.hint.noText"));
    QVERIFY(!w.isEnabled("processButton"));
    QVERIFY(!w.isShown("finalText"));

    w.model->settings()->setBaseText(QStringLiteral("For the landlord"));
    QTRY_VERIFY(w.isEnabled("processButton"));
    QVERIFY(!w.isShown("processHint"));
    QVERIFY(w.isShown("finalText"));

    // Ctrl+Return processes, also from inside the text field (which gets no new line).
    w.item("textField")->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
    QTRY_VERIFY(w.isShown("resultsView"));
    QCOMPARE(w.text("processHint"), localized("results.staleHint"));
    QCOMPARE(w.model->settings()->baseText(), QStringLiteral("For the landlord"));
  }

  void aFinishedRunShowsItsResultsWithThePartialSummary() {
    WindowFixture w({1180, 780}); // tall enough for the results list
    QVERIFY(w.shown());
    // The word sealed makes the output fail during processing, so one run yields both a success
    // and a failure.
    QVERIFY(w.drop("documentsDropZone", {w.file("good.pdf", "pages=2"), w.file("bad.pdf", "sealed")}));
    QVERIFY(w.settled());
    QVERIFY(w.click("processButton"));
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
    QTRY_VERIFY(w.isShown("resultsView"));
    // The verb follows the number that is ready, not the total: 1 of 2 takes "is", while 0 of 1
    // and 2 of 3 in the tests below take "are".
    QCOMPARE(w.text("resultsSummary"), QStringLiteral("1 of 2 documents is ready"));
    // The failed document shows its source name and no save button.
    QVERIFY(w.isShown("resultRow_good-watermarked.pdf"));
    QVERIFY(w.isShown("resultRow_bad.pdf"));
    QCOMPARE(w.shownItems("saveButton").size(), 1);
    QVERIFY(w.isEnabled("saveAllButton"));
    QVERIFY(!w.isShown("showAllButton"));

    QTemporaryDir out;
    // Saves straight into a temporary folder, without a folder dialog. The folder is removed when
    // out goes out of scope.
    w.model->saver()->saveAllTo(QUrl::fromLocalFile(out.path()));
    QVERIFY(w.saveFinished());
    QTRY_VERIFY(w.isShown("showAllButton"));
    // There is one reveal button, since only the good document has a saved file to show.
    QCOMPARE(w.shownItems("revealButton").size(), 1);

    QVERIFY(w.click("restartButton"));
    QTRY_VERIFY(!w.isShown("documentList"));
    QVERIFY(!w.isShown("resultsView"));
  }

  void aLockedDocumentIsNamedInTheResultsWithItsReason() {
    WindowFixture w({1180, 1000}); // tall enough for three results unfolded
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf"), w.file("b.png"), w.file("locked.pdf", "locked")}));
    QVERIFY(w.settled());
    QVERIFY(w.processAndWait());
    QTRY_VERIFY(w.isShown("resultsView"));
    QCOMPARE(w.text("resultsSummary"), QStringLiteral("2 of 3 documents are ready"));
    QVERIFY(w.isShown("resultRow_locked.pdf"));
    // The detail is searched inside its own row, because other rows can hold a child of the same
    // name.
    QCOMPARE(w.item("resultRow_locked.pdf")->findChild<QQuickItem*>("resultDetail")->property("text").toString(),
             localized("error.passwordProtected"));
    QCOMPARE(w.shownItems("saveButton").size(), 2);
    // Only the outputs are in the history.
    QCOMPARE(w.model->verification()->history().front().files,
             (std::vector<std::string>{"a-watermarked.pdf", "b-watermarked.png"}));
  }

  void aRevealThatNothingShowsOffersThePath() {
    WindowFixture w({1180, 780});
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf")}));
    QVERIFY(w.settled());
    QVERIFY(w.processAndWait());
    QTemporaryDir out;
    w.model->saver()->saveAllTo(QUrl::fromLocalFile(out.path()));
    QTRY_VERIFY(w.isShown("revealButton"));
    bool answers = false;
    // Stands in for the call to the file manager. The lambda holds answers by reference, so the
    // same revealer fails now and works once the flag is changed. It reports a failure with the
    // folder of the first file; saying nothing counts as success.
    w.model->saver()->setRevealer([&](const QList<QUrl>& files) {
      if (!answers)
        w.model->saver()->reportRevealFailure(QFileInfo(files.first().toLocalFile()).absolutePath());
    });

    QVERIFY(!w.isShown("revealFailed"));
    QVERIFY(w.click("revealButton"));
    QTRY_VERIFY(w.isShown("revealFailed"));
    QCOMPARE(w.text("revealPath"), QDir(out.path()).absolutePath());
    QVERIFY(w.click("copyPathButton"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QDir(out.path()).absolutePath());

    // A reveal that works takes the message away.
    answers = true;
    QVERIFY(w.click("showAllButton"));
    QTRY_VERIFY(!w.isShown("revealFailed"));
  }

  void aRunWhereEveryOutputFailedCannotBeSaved() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("bad.pdf", "sealed")}));
    QVERIFY(w.settled());
    w.model->process();
    QTRY_VERIFY(w.isShown("resultsView"));
    QCOMPARE(w.text("resultsSummary"), QStringLiteral("0 of 1 documents are ready"));
    // The results are shown to name the failure, but with no output there is nothing to save.
    QVERIFY(!w.isEnabled("saveAllButton"));
  }

  void theVerifyScreenShowsTheTextFromTheHistory() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("lease.pdf", "pages=3")}));
    QVERIFY(w.settled());
    QVERIFY(w.processAndWait());
    QCOMPARE(w.model->run()->phase(), Phase::Done);
    QTemporaryDir out;
    w.model->saver()->saveAllTo(QUrl::fromLocalFile(out.path()));
    // savedURL is dereferenced below and holds a value only once the file is saved, so the save
    // has to finish first.
    QVERIFY(w.saveFinished());

    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    QVERIFY(w.isShown("historyList"));
    QVERIFY(w.drop("verifyDropZone", {*w.model->run()->results()->results()[0].savedURL}));
    // The history holds the text of this mark, so the card shows it in quotes with its files, and
    // neither the bare hash nor the test field is needed.
    QTRY_VERIFY(w.isShown("foundCard"));
    QCOMPARE(w.text("matchText"), QStringLiteral("\u201cFor my bank only\u201d"));
    QCOMPARE(w.text("matchFiles"), QStringLiteral("Files: lease-watermarked.pdf"));
    QVERIFY(!w.isShown("hashLine"));
    QVERIFY(!w.isShown("testBlock"));
    QVERIFY(!w.isShown("otherDate"));
    QVERIFY(!w.isShown("pagesRead")); // the output reads as one page

    // The same mark in a document of three pages, marked on another day.
    const QByteArray words = "pages=3 mark=For_my_bank_only@" + QByteArray::number(today() - 3);
    QVERIFY(w.drop("verifyDropZone", {w.file("copy.pdf", words)}));
    QTRY_VERIFY(w.isShown("otherDate"));
    QVERIFY(w.isShown("matchText"));
    QCOMPARE(w.text("pagesRead"), QStringLiteral("Mark read on pages 1, 2, and 3 of 3"));
  }

  void withoutAHistoryEntryTheHashAndTheTestFieldShow() {
    WindowFixture w;
    QVERIFY(w.shown());
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    QVERIFY(w.isShown("historyEmpty"));
    QVERIFY(!w.isShown("clearHistoryButton"));

    // This text was never processed here, so the history cannot supply it. The card falls back on
    // the hash, and the test field lets a user try a text against it.
    const QByteArray words = "pages=1 mark=Kept_for_the_bank@" + QByteArray::number(today());
    QVERIFY(w.drop("verifyDropZone", {w.file("photo.jpg", words)}));
    QTRY_VERIFY(w.isShown("foundCard"));
    QVERIFY(w.isShown("hashLine"));
    QCOMPARE(w.text("hashValue"), hashText("Kept for the bank"));
    QCOMPARE(w.text("hashValue").size(), 7);
    QVERIFY(!w.isShown("matchText"));
    QVERIFY(!w.isShown("pagesRead")); // one page

    QVERIFY(w.isShown("testField"));
    QVERIFY(!w.isShown("testMatch"));
    QVERIFY(!w.isShown("testNoMatch"));
    // Blanks at the ends are dropped, and a tab or several spaces count as one, so this compares
    // as Kept for the bank.
    w.item("testField")->setProperty("text", QStringLiteral("  Kept for\tthe   bank "));
    QTRY_VERIFY(w.isShown("testMatch"));
    QVERIFY(!w.isShown("testNoMatch"));
    w.item("testField")->setProperty("text", QStringLiteral("Kept for the landlord"));
    QTRY_VERIFY(w.isShown("testNoMatch"));
    QVERIFY(!w.isShown("testMatch"));
    // Spaces alone count as no entry, so neither verdict is shown, rather than a mismatch.
    w.item("testField")->setProperty("text", QStringLiteral("   "));
    QTRY_VERIFY(!w.isShown("testNoMatch"));
    QVERIFY(!w.isShown("testMatch"));
  }

  void aHyphenOrTheTextAloneStillMatchesAndSaysHow() {
    WindowFixture w;
    QVERIFY(w.shown());
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    // Issued with the date, as the app appends it.
    const QString date = dateText(QString::fromStdString(InvisibleMark::isoDate(today())));
    // The en dash between text and date is part of the marked text. toUtf8 below keeps that
    // character, which Latin-1 does not contain.
    const QString issued = QStringLiteral("Kept_for_the_bank_\u2013_") + date;
    QVERIFY(w.drop("verifyDropZone", {w.file("photo.jpg", "pages=1 mark=" + issued.toUtf8() + "@" +
                                                               QByteArray::number(today()))}));
    QTRY_VERIFY(w.isShown("testField"));

    struct Case {
      const char* name;
      QString typed;
      const char* form; ///< shown under the match; empty for none
    } const cases[] = {
        {"hyphen", QStringLiteral("Kept for the bank - ") + date, "verify.test.matchedEnDash"},
        {"text only", QStringLiteral("Kept for the bank"), "verify.test.matchedWithDate"},
        {"as issued", QStringLiteral("Kept for the bank \u2013 ") + date, ""},
    };
    for (const Case& c : cases) {
      w.item("testField")->setProperty("text", c.typed);
      QTRY_VERIFY2(w.isShown("testMatch"), c.name);
      QCOMPARE(w.isShown("testMatchForm"), *c.form != 0);
      if (*c.form)
        QCOMPARE(w.text("testMatchForm"),
                 localized(c.form, {{"text", localized("common.quoted", {{"text", QStringLiteral("Kept for the bank \u2013 ") + date}})}}));
    }
  }

  void aDocumentWithoutAMarkGetsTheOrangeCard() {
    WindowFixture w;
    QVERIFY(w.shown());
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    // Both files are accepted, but only the first is verified, and the note names it.
    QVERIFY(w.drop("verifyDropZone", {w.file("plain.png", "pages=1"), w.file("second.png")}));
    QTRY_VERIFY(w.isShown("notFoundCard"));
    QVERIFY(!w.isShown("foundCard"));
    QCOMPARE(w.text("verifyNote"), localized("verify.oneFileNote", {{"name", "plain.png"}}));
    // Only local files can be dropped here; a web address is refused at once.
    QVERIFY(!w.drop("verifyDropZone", {QUrl(QStringLiteral("https://example.org/a.pdf"))}));
  }

  void clearingTheHistoryAsksFirst() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf")}));
    QVERIFY(w.settled());
    QVERIFY(w.processAndWait());
    QCOMPARE(w.model->run()->phase(), Phase::Done);
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("clearHistoryButton"));

    QVERIFY(w.click("clearHistoryButton"));
    // The dialog is a popup and so no QQuickItem; it is looked up as a QObject. opened becomes
    // true after the enter transition and visible turns false after the exit transition, so each
    // step starts from a dialog at rest.
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("confirmClearDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(w.click("confirmCancelButton"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(w.model->verification()->history().size(), std::size_t(1));

    QVERIFY(w.click("clearHistoryButton"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(w.click("confirmDestructiveButton"));
    QTRY_VERIFY(w.model->verification()->history().empty());
    QTRY_VERIFY(w.isShown("historyEmpty"));
  }

  void theFileCommandOpensThePickerOfTheSectionShown() {
    WindowFixture w;
    QVERIFY(w.active());
    QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(w.model->isImporterPresented());
    QTRY_VERIFY(w.dialogs.current());
    // The watermark section takes several files at once, the verify section below just one.
    QCOMPARE(w.dialogs.current()->fileMode(), QFileDialog::ExistingFiles);
    w.dialogs.current()->reject();
    // Rejecting must also reset the flag in the model, which would otherwise say that a picker is
    // still open.
    QTRY_VERIFY(!w.model->isImporterPresented());

    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    // The picker may have taken the active state, and shortcuts need the active window.
    QVERIFY(w.active());
    QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(w.model->verification()->isImporterPresented());
    QTRY_VERIFY(w.dialogs.current());
    QCOMPARE(w.dialogs.current()->fileMode(), QFileDialog::ExistingFile);
    w.dialogs.current()->reject();
  }

  void theFileCommandWaitsForProcessingInTheWatermarkSectionOnly() {
    WindowFixture w;
    QVERIFY(w.active());
    auto gate = w.fake.gate("slow");
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf", "roadwait=slow")}));
    QVERIFY(w.settled());
    w.model->process();
    QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier); // shortcuts act as the key arrives
    QVERIFY(!w.model->isImporterPresented());

    // The run is still held at the gate while the section changes, so the picker opens in the
    // verify section during processing.
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(w.model->verification()->isImporterPresented());
    // Released only now, so both key presses came during processing; the run then ends before the
    // fixture is destroyed.
    gate->open();
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
  }
};

int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  // QFileDialog is a widget, so this program needs QApplication; QGuiApplication would not do.
  QApplication app(argc, argv);
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_window.moc"
