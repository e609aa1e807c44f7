// SPDX-License-Identifier: AGPL-3.0-or-later
// Layout at the sizes users meet: the preview beside two results in the smallest
// window, controls that stay put when the mode help changes, the tooltip of the
// colour well, the order of the clear-history buttons, and the menu's shortcuts.
#include "support/WindowFixture.h"

#include "shell/QuorvendaApp.h"

#include <QApplication>
#include <QKeySequence>
#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;


// Opens a window at a chosen size and checks which items are visible, how tall they are and where
// they sit in the scene. Each test builds its own WindowFixture, and twoResults brings it to a
// finished run for the tests that start from two results. Changes reach the views through the
// event loop, so a wait or settleLayout comes before a measurement; a position read too early
// would belong to the old layout. A failed check ends its test, so later steps can rely on the
// earlier ones.
class LayoutTest : public QObject {
  Q_OBJECT

  static bool twoResults(WindowFixture& w) {
    if (!w.drop("documentsDropZone", {w.file("deed.pdf", "pages=2"), w.file("photo.png")}) || !w.settled())
      return false;
    w.model->process();
    return QTest::qWaitFor([&] { return w.isShown("resultsView"); });
  }

private slots:
  void initTestCase() { Localization::installTranslation("en"); }

  void theSmallestWindowKeepsThePreviewBesideTwoResults() {
    WindowFixture w({960, 640});
    QVERIFY(w.shown());
    QVERIFY(twoResults(w));
    w.settleLayout();
    // The results fold under their summary; the page keeps most of the pane.
    QVERIFY(!w.isShown("resultsList"));
    const QQuickItem* page = w.item("previewImage");
    // The floor of 320 is half of the 640 pixels of window height; the message prints the measured
    // height when the page falls below it.
    QVERIFY2(page->height() >= 320, qPrintable(QString::number(page->height())));
    QVERIFY(w.isShown("saveAllButton"));

    QVERIFY(w.click("resultsSummaryToggle"));
    QTRY_VERIFY(w.isShown("resultsList"));
    QCOMPARE(w.shownItems("saveButton").size(), 2);
    QVERIFY(w.click("resultsSummaryToggle"));
    QTRY_VERIFY(!w.isShown("resultsList"));
  }

  // What a row says that the summary does not (a failure, a mark that does not
  // fit) is shown at once, even where the list would start folded.
  void rowsToReadUnfoldTheResultsInTheSmallestWindow() {
    // The words go to the second file only, so each run has one plain result beside the one that
    // needs reading.
    const struct {
      const char* name;
      const char* words;
    } cases[] = {{"a warning", "tiny"}, {"a failure", "broken"}};
    for (const auto& c : cases) {
      WindowFixture w({960, 640});
      QVERIFY(w.shown());
      QVERIFY(w.drop("documentsDropZone", {w.file("deed.pdf", "pages=2"), w.file("photo.png", c.words)}) &&
              w.settled());
      w.model->process();
      QVERIFY2(QTest::qWaitFor([&] { return w.isShown("resultsView"); }), c.name);
      QTRY_VERIFY2(w.isShown("resultsList"), c.name);
      QVERIFY2(w.click("resultsSummaryToggle"), c.name); // and folds again when asked
      QTRY_VERIFY2(!w.isShown("resultsList"), c.name);
    }
  }

  void aTallWindowShowsTheResultsAtOnce() {
    WindowFixture w({1180, 780});
    QVERIFY(w.shown());
    QVERIFY(twoResults(w));
    QTRY_VERIFY(w.isShown("resultsList"));
    QCOMPARE(w.shownItems("saveButton").size(), 2);
    QVERIFY(w.item("previewImage")->height() >= 320);
  }

  void theModeHelpKeepsTheControlsInPlace() {
    // The height lets the controls fit without scrolling, since a scroll would shift the scene
    // position measured below.
    WindowFixture w({960, 1400});
    QVERIFY(w.shown());
    // Minus one marks a value not measured yet, so the first pass only records. Later passes
    // compare with the one before; reinforced comes again at the end to show that the way back
    // moves nothing either.
    qreal height = -1;
    qreal checkBoxY = -1;
    const struct {
      const char* name;
      ProtectionMode mode;
    } modes[] = {{"reinforced", ProtectionMode::reinforced},
                 {"legible", ProtectionMode::legible},
                 {"invisible", ProtectionMode::invisible},
                 {"reinforced", ProtectionMode::reinforced}};
    for (const auto& [mode, value] : modes) {
      w.model->settings()->setMode(value);
      w.settleLayout();
      const qreal h = w.item("modeHelp")->height();
      QVERIFY2(h > 0, mode);
      if (height >= 0)
        QVERIFY2(qFuzzyCompare(h, height), mode);
      height = h;
      // Invisible mode hides the check box, so its place is neither compared nor recorded there.
      // The last reinforced pass is thus compared with the legible one.
      if (QString::fromLatin1(mode) != QLatin1String("invisible")) {
        const qreal y = w.item("invisibleMarkCheckBox")->mapToScene({0, 0}).y();
        if (checkBoxY >= 0)
          QVERIFY2(qFuzzyCompare(y, checkBoxY), mode);
        checkBoxY = y;
      }
    }
  }

  void theCustomColorTooltipGivesWayToTheDialog() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    w.model->settings()->setMode(ProtectionMode::legible);
    QVERIFY(w.click("disclosureToggle"));
    QTRY_VERIFY(w.isShown("customColorWell"));
    w.settleLayout();
    QQuickItem* well = w.item("customColorWell");
    // The tooltip is an attached property, so its name resolves only with the QML context of the
    // well, whose imports know ToolTip. An unresolved name would read as false, so validity is
    // checked on its own before the waits.
    const QQmlProperty tip(well, QStringLiteral("ToolTip.visible"), qmlContext(well));
    QVERIFY(tip.isValid());
    const QPoint centre = well->mapToScene({well->width() / 2, well->height() / 2}).toPoint();
    well->setProperty("hoverEnabled", true); // the offscreen platform has no hover of its own
    QTest::mouseMove(w.window, centre);
    QTRY_VERIFY(tip.read().toBool());
    QTest::mouseClick(w.window, Qt::LeftButton, {}, centre);
    QTRY_VERIFY(!tip.read().toBool());
    QVERIFY(well->property("hovered").toBool()); // still under the pointer
  }

  void theClearConfirmationPutsCancelFirst() {
    WindowFixture w;
    QVERIFY(w.active());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf")}));
    QVERIFY(w.settled());
    QVERIFY(w.processAndWait());
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("clearHistoryButton"));
    QVERIFY(w.click("clearHistoryButton"));
    // Popups in Qt Quick Controls are QObjects and not items, hence this search. The opened
    // property turns true once the enter transition has ended, so positions and focus are read
    // from a dialog at rest.
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("confirmClearDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    w.settleLayout();
    QQuickItem* cancel = w.item("confirmCancelButton");
    QQuickItem* destructive = w.item("confirmDestructiveButton");
    QVERIFY(cancel->mapToScene({0, 0}).x() < destructive->mapToScene({0, 0}).x());
    QVERIFY(cancel->hasActiveFocus());
    QTest::keyClick(w.window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(w.model->verification()->history().size(), std::size_t(1));
  }

  void theFileMenuShowsItsShortcuts() {
    WindowFixture w;
    QVERIFY(w.active());
    QObject* menu = w.window->findChild<QObject*>(QStringLiteral("fileMenu"));
    QVERIFY(menu);
    QVERIFY(QMetaObject::invokeMethod(menu, "open"));
    QTRY_VERIFY(w.isShown(QStringLiteral("menuItem_") + localized("drop.chooseFiles")));
    // Quit has the desktop's binding, which some keyboard schemes leave without one.
    const QString quit = QKeySequence::keyBindings(QKeySequence::Quit).value(0).toString(QKeySequence::NativeText);
    const struct {
      const char* key;
      QString shortcut;
    } items[] = {{"drop.chooseFiles", QStringLiteral("Ctrl+O")}, {"menu.quit", quit}};
    for (const auto& it : items) {
      QQuickItem* item = w.item(QStringLiteral("menuItem_") + localized(it.key));
      QVERIFY2(item, it.key);
      const auto* label = item->findChild<QQuickItem*>(QStringLiteral("shortcutText"));
      QVERIFY2(label, it.key);
      QCOMPARE(label->property("text").toString(), it.shortcut);
      QCOMPARE(label->isVisible(), !it.shortcut.isEmpty());
    }
    QVERIFY(QMetaObject::invokeMethod(menu, "close"));
  }
};

int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  QApplication app(argc, argv);
  LayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_layout.moc"
