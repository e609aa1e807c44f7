// SPDX-License-Identifier: AGPL-3.0-or-later
// The window from the keyboard alone: Tab out of the text fields, document rows
// reached and chosen with keys, the preview taking the focus for the page keys,
// and a visible ring on every custom control that has the focus.
#include "support/WindowFixture.h"

#include "shell/QuorvendaApp.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
// Gives null when no item in the window has the focus. Tests rely on this to tell focus that moved
// on from focus that got lost.
QQuickItem* focused(const WindowFixture& w) { return w.window->activeFocusItem(); }
/// The control itself or the item that has the focus inside it (a text area's own item).
bool hasFocus(const WindowFixture& w, const QString& name) {
  // A missing item counts as not focused, so a negated check says nothing about whether the item
  // exists. For a focus scope, hasActiveFocus() is also true while an item inside it has the
  // focus.
  const QQuickItem* it = w.item(name);
  return it && it->hasActiveFocus();
}
/// The text area inside a framed text field.
QQuickItem* areaOf(const WindowFixture& w, const QString& name) {
  // Reads the field's own "area" property, since caret position and insertion belong to the inner
  // item and not to the frame. The result is null if the field is missing or holds no such item;
  // callers use it unchecked.
  const QQuickItem* field = w.item(name);
  return field ? field->property("area").value<QQuickItem*>() : nullptr;
}
/// Types the text character by character, as keys that bring that text.
void type(QWindow* window, const QString& text) {
  // Letters get the key code of their upper case, so 'h' goes out as Qt::Key_H with the text "h".
  // Digits, '#' and combining marks go out as Key_unknown and count by their text alone. An empty
  // text sends nothing.
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, window, c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                        QString(c), Qt::NoModifier);
}
// Depth-first search over the visual children, starting with the root itself, which must not be
// null. inherits() also accepts types derived from the named class, as QML types usually are. Null
// means no match.
QQuickItem* firstOfType(QQuickItem* root, const char* type) {
  if (root->inherits(type))
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = firstOfType(child, type))
      return hit;
  return nullptr;
}
// Looks through all QObject descendants, so the ring of a control nested inside counts as well.
// isVisible() takes hidden ancestors into account. A control without any ring gives false, the
// same as one whose ring is hidden; the control itself must not be null.
bool ringShown(QQuickItem* control) {
  for (QQuickItem* ring : control->findChildren<QQuickItem*>(QStringLiteral("focusRing")))
    if (ring->isVisible())
      return true;
  return false;
}
} // namespace

// Every test builds its own WindowFixture, so text, documents and focus don't carry over between
// tests. Tests that send keys wait for w.active() first, because key handling depends on the
// window's active focus item. The QTRY_ checks are for results that may arrive through the event
// loop; plain checks follow where the state must already hold, or must not have changed.
class KeyboardTest : public QObject {
  Q_OBJECT

private slots:
  // Runs once before the tests. They compare with English literals such as "For my bank only" and
  // "Cancel", so the language must not depend on the machine.
  void initTestCase() { Localization::installTranslation("en"); }

  void tabMovesTheFocusOutOfTheTextField() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    QQuickItem* field = w.item("textField");
    field->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(hasFocus(w, "textField"));

    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab, so the backward
    // cases use that key.
    struct Case {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } const cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier},
    };
    for (const Case& c : cases) {
      // The previous case moved the focus away, so each one has to start in the field again.
      field->forceActiveFocus(Qt::TabFocusReason);
      QTest::keyClick(w.window, c.key, c.modifiers);
      QVERIFY2(!hasFocus(w, "textField"), c.name);
      // Leaving the field is not enough: the focus must land on some item, or the next key would
      // go nowhere.
      QVERIFY2(focused(w) != nullptr, c.name);
      // The starting text is unchanged, which shows that the key was not also typed into the field
      // as a tab character.
      QCOMPARE(w.model->settings()->baseText(), QStringLiteral("For my bank only"));
    }

    // Tab, then Shift+Tab, comes back to the field.
    field->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Tab);
    QQuickItem* after = focused(w);
    QVERIFY(after && after->objectName() == QStringLiteral("suggestion_rental"));
    QTest::keyClick(w.window, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(hasFocus(w, "textField"));
  }

  void tabsThatArriveInTheTextBecomeSpaces() {
    WindowFixture w;
    QVERIFY(w.shown());
    QQuickItem* field = w.item("textField");
    // Inserting directly into the area avoids the Tab key, which would move the focus. Position 3
    // is just after "For", so the text becomes "For", tab, "paid", tab, " my bank only". With each
    // tab turned into one space, two spaces stand before "my": the second tab's and the one
    // already there.
    QVERIFY(QMetaObject::invokeMethod(areaOf(w, "textField"), "insert", Q_ARG(int, 3),
                                      Q_ARG(QString, QStringLiteral("\tpaid\t"))));
    QTRY_COMPARE(w.model->settings()->baseText(), QStringLiteral("For paid  my bank only"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("For paid  my bank only"));
    // The field still follows the model.
    w.model->settings()->setBaseText(QStringLiteral("For the landlord"));
    // Cleaning up the text writes to the field from inside, and such a write can break a plain QML
    // binding. A later change in the model must still show up.
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("For the landlord"));
  }

  // The limit is 120 characters. Each case ends exactly there and checks the field, the caret, the
  // model and the counter, so that none of them can run ahead of the others.
  void atTheLimitTheTextAndTheCaretStay() {
    WindowFixture w;
    QVERIFY(w.active());
    QQuickItem* field = w.item("textField");
    const QString x120(120, u'x');
    const QString long200(200, u'y');
    // A case fills either typed or pasted and leaves the other empty. For the paste into "abc"
    // with the caret at 1, three characters are taken and 117 fit: the result is "a", 117 times
    // 'y', then "bc", with the caret at 1 + 117 = 118.
    struct Case {
      const char* name;
      QString start;
      int caret;
      bool selectAll;
      QString typed;  ///< typed key by key
      QString pasted; ///< or pasted at once
      QString text;
      // Counted in UTF-16 units, unlike the counter. In the combining mark case 119 'x' and an 'e'
      // are followed by U+0301: that makes 121 units and a caret at 121, while the counter still
      // reads 120/120 because the mark belongs to the 'e'.
      int caretAfter;
    } const cases[] = {
        {"typing at the end", x120, 120, false, "HELLO", {}, x120, 120},
        {"typing in the middle", x120, 10, false, "ab", {}, x120, 10},
        {"a combining mark joins the last character", QString(119, u'x') + u'e', 120, false,
         QStringLiteral("\u0301"), {}, QString(119, u'x') + QStringLiteral("e\u0301"), 121},
        {"a paste keeps what fits", "abc", 1, false, {}, long200, u'a' + QString(117, u'y') + "bc", 118},
        {"a paste over everything keeps its start", "abc", 3, true, {}, long200, QString(120, u'y'), 120},
    };
    for (const Case& c : cases) {
      w.model->settings()->setBaseText(c.start);
      // The field must hold the new text before the caret is placed, as a position such as 120
      // only exists in the text of this case.
      QTRY_COMPARE(field->property("text").toString(), c.start);
      field->forceActiveFocus(Qt::MouseFocusReason);
      areaOf(w, "textField")->setProperty("cursorPosition", c.caret);
      // The selection comes after the caret is set, since moving the caret would drop it.
      if (c.selectAll)
        QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
      if (!c.pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(w.window, Qt::Key_V, Qt::ControlModifier);
      }
      type(w.window, c.typed);
      QCOMPARE(field->property("text").toString(), c.text);
      QVERIFY2(areaOf(w, "textField")->property("cursorPosition").toInt() == c.caretAfter, c.name);
      QCOMPARE(w.model->settings()->baseText(), c.text);
      QCOMPARE(w.text("textCounter"), QStringLiteral("120/120"));
    }
  }

  void theCaretStaysInViewAsTheTextGrows() {
    WindowFixture w;
    QVERIFY(w.active());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf"), w.file("b.png")})); // the field below the fold
    QVERIFY(w.settled());
    w.model->settings()->setBaseText(QString());
    QQuickItem* field = w.item("textField");
    QQuickItem* area = areaOf(w, "textField");
    QQuickItem* pane = w.item("leftPane");
    field->forceActiveFocus(Qt::TabFocusReason);
    // The pane's content item does the scrolling, and its contentY is the scroll offset that the
    // test sets and reads.
    QQuickItem* paneView = pane->property("contentItem").value<QQuickItem*>();
    // Compares in scene coordinates, because the caret, the field and the pane each have their
    // own. The whole caret must lie in both rectangles: the field has to scroll its text, and the
    // pane has to scroll the field.
    const auto caretShown = [&] {
      const QRectF caret = area->mapRectToScene(area->property("cursorRectangle").toRectF());
      const QRectF inField = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
      const QRectF inPane = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
      return inField.contains(caret) && inPane.contains(caret);
    };
    // The field at the very bottom of the pane.
    const qreal below = field->mapToItem(pane, QPointF(0, field->height())).y() - pane->height();
    // below is how far the field's bottom edge lies under the pane's. With the edge at 700 in a
    // pane 600 high it is 100, and adding 100 to contentY brings the edge to 600. From there, any
    // growth of the field pushes the caret out of view unless the pane follows.
    paneView->setProperty("contentY", paneView->property("contentY").toReal() + below);
    QVERIFY(qAbs(field->mapToItem(pane, QPointF(0, field->height())).y() - pane->height()) < 1);
    const char* const lines[] = {"one", "two", "three", "four", "five", "six"};
    for (const char* line : lines) {
      // Compares pointers, which is enough to recognise the first entry of the array. Return goes
      // before every line but the first, so the text ends without a line break.
      if (line != lines[0])
        QTest::keyClick(w.window, Qt::Key_Return);
      type(w.window, QString::fromLatin1(line));
      // The caret is measured only after the layout has taken in the new line.
      w.settleLayout();
      QTRY_VERIFY2(caretShown(), line);
    }
    QCOMPARE(w.model->settings()->baseText(), QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
    QVERIFY(field->height() < area->height()); // four lines tall, six lines of text

    // Back at the start, the wheel over the field scrolls the field, not the pane.
    QTest::keyClick(w.window, Qt::Key_Home, Qt::ControlModifier);
    QTRY_VERIFY(caretShown());
    QQuickItem* fieldView = field->property("contentItem").value<QQuickItem*>();
    const auto fieldScroll = [&] { return fieldView->property("contentY").toReal(); };
    const auto paneScroll = [&] { return paneView->property("contentY").toReal(); };
    // With the field at its top and more text below, a wheel turn downwards has room to move it.
    QCOMPARE(fieldScroll(), 0.0);
    const qreal paneBefore = paneScroll();
    const QPointF over = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(over, w.window->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(w.window, &wheel);
    QTRY_VERIFY(fieldScroll() > 0);
    // Checked only after the field has moved, so the wheel event has been handled by then.
    QCOMPARE(paneScroll(), paneBefore);
  }

  void documentRowsAreReachedAndChosenWithKeys() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf"), w.file("b.png"), w.file("c.jpg")}));
    QVERIFY(w.settled());
    QCOMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("a.pdf"));

    // From the choose button, Tab reaches the first row.
    w.item("chooseButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Tab);
    QVERIFY(hasFocus(w, "documentRow_a.pdf"));
    QVERIFY(ringShown(w.item("documentRow_a.pdf")));

    // The arrow both selects the next document and moves the focus to its row, so the next arrow
    // starts from there.
    QTest::keyClick(w.window, Qt::Key_Down);
    QTRY_COMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("b.png"));
    QVERIFY(hasFocus(w, "documentRow_b.png"));
    QTest::keyClick(w.window, Qt::Key_Down);
    QTRY_COMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("c.jpg"));
    QTest::keyClick(w.window, Qt::Key_Down); // the last row stays
    QCOMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("c.jpg"));
    QTest::keyClick(w.window, Qt::Key_Up);
    QTRY_COMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("b.png"));

    // Tab goes on to the row's remove button; Space there removes that row.
    w.item("documentRow_a.pdf")->forceActiveFocus(Qt::TabFocusReason);
    // Until here b.png is the selected document. Space on the focused row selects a.pdf, and
    // Delete on that same row then removes it.
    QTest::keyClick(w.window, Qt::Key_Space);
    QTRY_COMPARE(w.model->documents()->selectedDocument()->name, QStringLiteral("a.pdf"));
    QTest::keyClick(w.window, Qt::Key_Delete);
    QTRY_COMPARE(w.documentNames(), (QStringList{"b.png", "c.jpg"}));
  }

  void returnAndEnterPressTheFocusedButton() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    // The text file is there to be rejected, which gives hideRejectedButton something to hide.
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf"), w.file("b.png"), w.file("bad.txt", "text")}));
    QVERIFY(w.settled());
    // Fails if the button is missing or doesn't take the focus, so a key never goes to some other
    // item unnoticed. Enter is sent with the keypad modifier, as the key on the number block
    // brings it.
    const auto press = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QQuickItem* button = w.item(QString::fromLatin1(name));
      if (!button)
        return false;
      button->forceActiveFocus(Qt::TabFocusReason);
      if (!button->hasActiveFocus())
        return false;
      QTest::keyClick(w.window, key, key == Qt::Key_Enter ? modifiers | Qt::KeypadModifier : modifiers);
      return true;
    };

    // The cases share one window and build on each other: the rental text is compared again
    // further down, and removing a.pdf leaves b.png for the run. Keep this in mind when reordering
    // them.
    struct Case {
      const char* button;
      Qt::Key key;
      std::function<bool()> pressed;
    } const cases[] = {
        {"suggestion_rental", Qt::Key_Return,
         [&] { return w.model->settings()->baseText() == localized("suggestions.rental.text"); }},
        {"segment_legible", Qt::Key_Enter, [&] { return w.model->settings()->mode() == ProtectionMode::legible; }},
        {"hideRejectedButton", Qt::Key_Return, [&] { return w.model->rejected()->count() == 0; }},
        {"removeButton", Qt::Key_Enter, [&] { return w.documentNames() == QStringList{"b.png"}; }},
    };
    for (const Case& c : cases) {
      // The condition must be false beforehand, or the check after the key would prove nothing.
      QVERIFY2(!c.pressed(), c.button);
      QVERIFY2(press(c.button, c.key), c.button);
      QTRY_VERIFY2(c.pressed(), c.button);
    }

    QVERIFY(press("processButton", Qt::Key_Enter));
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
    QTRY_VERIFY(w.isShown("restartButton"));
    QVERIFY(press("restartButton", Qt::Key_Return));
    QTRY_COMPARE(w.model->run()->phase(), Phase::Editing);
    QVERIFY(w.model->documents()->documents().isEmpty());

    // Ctrl+Return still applies, whatever button has the focus, and presses none.
    QVERIFY(w.drop("documentsDropZone", {w.file("c.pdf")}));
    QVERIFY(w.settled());
    QVERIFY(press("suggestion_job", Qt::Key_Return, Qt::ControlModifier));
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
    // The text is still the one from suggestion_rental, so Ctrl+Return started the run without
    // pressing suggestion_job, which had the focus.
    QCOMPARE(w.model->settings()->baseText(), localized("suggestions.rental.text"));

    // The verify section: the picker, then the confirmation and its two buttons.
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    QVERIFY(press("chooseButton", Qt::Key_Return));
    QTRY_VERIFY(w.dialogs.current());
    w.dialogs.current()->reject();
    QTRY_VERIFY(!w.model->verification()->isImporterPresented());
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("confirmClearDialog"));
    QVERIFY(dialog);
    QVERIFY(press("clearHistoryButton", Qt::Key_Return));
    // A Qt Quick popup counts as opened only once it has finished opening, so the button inside is
    // pressed after that. For closing, the test waits for visible to become false.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(press("confirmCancelButton", Qt::Key_Enter));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Cancel must keep the history, which also leaves the second round something to clear.
    QVERIFY(!w.model->verification()->history().empty());
    QVERIFY(press("clearHistoryButton", Qt::Key_Enter));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(press("confirmDestructiveButton", Qt::Key_Return));
    QTRY_VERIFY(w.model->verification()->history().empty());
  }

  // Qt Quick's own dialogs have no default button: Return there is the app's to give.
  void returnInTheColourDialogPressesItsDefaultButton() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    QVERIFY(w.click("disclosureToggle"));
    QTRY_VERIFY(w.isShown("customColorWell"));
    QObject* dialog = w.window->findChild<QObject*>(QStringLiteral("colorDialog"));
    QVERIFY(dialog);
    // Opens the dialog from the keyboard and waits until it is visible and some item has the
    // focus, so that the keys sent next have a receiver.
    const auto open = [&] {
      w.item("customColorWell")->forceActiveFocus(Qt::TabFocusReason);
      QTest::keyClick(w.window, Qt::Key_Space);
      return QTest::qWaitFor([&] { return dialog->property("visible").toBool() && focused(w); });
    };
    const auto inDialog = [&](const QString& name) { return w.item(name); };
    // Selects the old value first so that typing replaces it. True only if the field kept the
    // focus and holds exactly the typed text; otherwise the Return that follows would test
    // something else.
    const auto typeHex = [&](const QString& hex) {
      QQuickItem* parameters = inDialog(QStringLiteral("colorParameters"));
      QQuickItem* field = parameters ? firstOfType(parameters, "QQuickTextField") : nullptr;
      if (!field)
        return false;
      field->forceActiveFocus(Qt::TabFocusReason);
      QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
      type(w.window, hex);
      return field->hasActiveFocus() && field->property("text").toString() == hex;
    };
    // Lower case, to match the way the test writes its colours.
    const auto colour = [&] { return w.model->settings()->colorHex().toLower(); };

    struct Case {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      QString hex;
    } const cases[] = {
        {"Return in the hex field", Qt::Key_Return, Qt::NoModifier, "#1a7f37"},
        {"Enter in the hex field", Qt::Key_Enter, Qt::KeypadModifier, "#b91c1c"},
    };
    // Each case uses a different colour, so the second can't pass on what the first one left
    // behind.
    for (const Case& c : cases) {
      QVERIFY2(open(), c.name);
      QVERIFY2(typeHex(c.hex), c.name);
      QTest::keyClick(w.window, c.key, c.modifiers);
      QTRY_VERIFY2(!dialog->property("visible").toBool(), c.name);
      QVERIFY2(colour() == c.hex, qPrintable(colour()));
      QTest::qWait(100); // the key's release went to no button: the dialog stays closed
      QVERIFY2(!dialog->property("visible").toBool(), c.name);
    }

    // On a flat tool button (the eyedropper, where the desktop offers one) Return is the dialog's too.
    QVERIFY(open());
    QVERIFY(typeHex("#1d4ed8"));
    QQuickItem* eyeDropper = inDialog(QStringLiteral("eyeDropperButton"));
    QVERIFY(eyeDropper);
    // An invisible item can't take the active focus, so the button is shown here even where the
    // platform would leave it hidden.
    eyeDropper->setVisible(true);
    eyeDropper->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(eyeDropper->hasActiveFocus());
    QTest::keyClick(w.window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(colour(), QStringLiteral("#1d4ed8"));

    // The dialog's own buttons still take Return as pressed: Cancel keeps the colour.
    QVERIFY(open());
    QVERIFY(typeHex("#111111"));
    QTest::keyClick(w.window, Qt::Key_Tab); // from the last field to the first button, OK
    QTest::keyClick(w.window, Qt::Key_Tab);
    QVERIFY(focused(w) && focused(w)->property("text").toString() == QStringLiteral("Cancel"));
    QTest::keyClick(w.window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // The colour from the eyedropper step remains, and the typed #111111 is dropped.
    QCOMPARE(colour(), QStringLiteral("#1d4ed8"));
  }

  void clickingThePreviewLetsThePageKeysWork() {
    WindowFixture w;
    QVERIFY(w.active());
    QVERIFY(w.drop("documentsDropZone", {w.file("three.pdf", "pages=3")}));
    QVERIFY(w.settled());
    QTRY_VERIFY(w.isShown("previewImage"));
    // Puts the focus in the text field first, so that the click on the preview has to take it
    // away.
    w.item("textField")->forceActiveFocus(Qt::MouseFocusReason);

    QVERIFY(w.click("previewImage"));
    QVERIFY(!hasFocus(w, "textField"));
    QVERIFY(hasFocus(w, "previewArea"));
    // Page keys work with and without Ctrl. pageIndex counts from 0, so three pages give 0 to 2.
    QTest::keyClick(w.window, Qt::Key_Right, Qt::ControlModifier);
    QTRY_COMPARE(w.model->pageIndex(), 1);
    QTest::keyClick(w.window, Qt::Key_Right);
    QTRY_COMPARE(w.model->pageIndex(), 2);
    QTest::keyClick(w.window, Qt::Key_Right); // the last page stays
    QCOMPARE(w.model->pageIndex(), 2);
    QTest::keyClick(w.window, Qt::Key_PageUp);
    QTRY_COMPARE(w.model->pageIndex(), 1);
  }

  // Without a page the preview has nothing for the keys: no Tab stop and no click focus, where it
  // took the focus and showed no ring.
  void thePreviewTakesTheFocusOnlyWithAPage() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    QQuickItem* preview = w.item("previewArea");
    // Tabs from the text field until the focus is back at the inner item it started from, and
    // returns the stops passed on the way. The limit of 100 ends the loop if the Tab order never
    // leads back.
    const auto tabStops = [&] {
      QList<QQuickItem*> stops;
      w.item("textField")->forceActiveFocus(Qt::TabFocusReason);
      QQuickItem* start = focused(w);
      for (int i = 0; i < 100; ++i) {
        QTest::keyClick(w.window, Qt::Key_Tab);
        if (focused(w) == start)
          break;
        stops << focused(w);
      }
      return stops;
    };
    QVERIFY(!tabStops().contains(preview));
    // The click needs a known starting point: if the preview doesn't take the focus, it must still
    // be in the text field.
    w.item("textField")->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(w.click("previewArea"));
    QVERIFY(hasFocus(w, "textField"));

    auto gate = w.fake.gate("second");
    // Declared after the window and the gate, so it runs before either is destroyed. On success
    // the gate has already been opened below, and opening it again must do no harm.
    const auto release = qScopeGuard([&] { gate->open(); }); // a failed check leaves no render waiting
    QVERIFY(w.drop("documentsDropZone", {w.file("two.pdf", "pages=2 previewwait=second")}));
    QVERIFY(w.settled());
    QTRY_VERIFY(w.isShown("previewImage"));
    QVERIFY(tabStops().contains(preview));
    preview->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(ringShown(preview));
    // While the next page is drawn, the focus and its ring stay.
    QTest::keyClick(w.window, Qt::Key_Right);
    QTRY_COMPARE(w.model->pageIndex(), 1);
    // The page number has already changed while its image is still missing. This is the moment
    // when a preview that takes the focus only with an image would lose it.
    QVERIFY(w.model->isPreviewLoading() && !w.model->hasPreviewImage());
    QVERIFY(preview->hasActiveFocus());
    QVERIFY(ringShown(preview));
    gate->open();
    QTRY_VERIFY(w.model->hasPreviewImage());
    QVERIFY(ringShown(preview));
  }

  // A run hides the process button and disables the steps around the focus; the focus goes to
  // Cancel, then to the done screen, or back to the process button after a cancel, never nowhere.
  void theFocusFollowsARunFromTheKeyboard() {
    // from has the focus when Return is sent, and after must have it once the run is over. cancel
    // presses Return a second time while the run is held.
    struct Case {
      const char* name;
      const char* from;
      Qt::KeyboardModifiers modifiers;
      bool cancel;
      const char* after;
    } const cases[] = {
        {"Return on the process button, run to its end", "processButton", Qt::NoModifier, false, "saveAllButton"},
        {"Ctrl+Return in the text, cancelled", "textField", Qt::ControlModifier, true, "processButton"},
    };
    for (const Case& c : cases) {
      WindowFixture w({960, 1400});
      QVERIFY(w.active());
      // Holds the run in its processing phase, so that the test can look at the focus on Cancel
      // before the run ends.
      auto gate = w.fake.gate("slow");
      const auto release = qScopeGuard([&] { gate->open(); }); // a failed check leaves no run waiting
      QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf", "roadwait=slow")}));
      QVERIFY(w.settled());
      QTRY_VERIFY(w.isEnabled("processButton"));
      w.item(QString::fromLatin1(c.from))->forceActiveFocus(Qt::TabFocusReason);
      QVERIFY2(hasFocus(w, QString::fromLatin1(c.from)), c.name);
      QTest::keyClick(w.window, Qt::Key_Return, c.modifiers);
      QTRY_VERIFY2(w.model->run()->phase() == Phase::Processing, c.name);
      QTRY_VERIFY2(hasFocus(w, "cancelButton"), c.name);
      QVERIFY2(ringShown(w.item("cancelButton")), c.name);
      // No focus change is needed here: the check above has shown that Cancel already has it, so
      // Return presses it.
      if (c.cancel)
        QTest::keyClick(w.window, Qt::Key_Return);
      // Opened in both cases, since the cancelled run may be waiting at the gate too.
      gate->open();
      QTRY_VERIFY2(w.model->run()->phase() != Phase::Processing, c.name);
      QTRY_VERIFY2(hasFocus(w, QString::fromLatin1(c.after)), c.name);
      QVERIFY2(ringShown(w.item(QString::fromLatin1(c.after))), c.name);
    }
  }

  void customControlsShowTheirFocus() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    // One accepted and one rejected file, so that removeButton, the preview and hideRejectedButton
    // all have a reason to be on screen.
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf"), w.file("bad.txt", "text")}));
    QVERIFY(w.settled());
    w.model->settings()->setMode(ProtectionMode::legible);
    QVERIFY(w.click("disclosureToggle"));
    QTRY_VERIFY(w.isShown("customColorWell"));
    QTRY_VERIFY(w.isShown("previewImage"));

    const char* const controls[] = {"processButton",     "segment_legible",   "segment_watermark", "swatch_#1d4ed8",
                                    "customColorWell",   "disclosureToggle",  "removeButton",      "hideRejectedButton",
                                    "previewArea",       "chooseButton",      "suggestion_rental", "addDateCheckBox",
                                    "invisibleMarkCheckBox"};
    for (const char* name : controls) {
      QQuickItem* control = w.item(QString::fromLatin1(name));
      QVERIFY2(control, name);
      // No ring before the focus arrives, so the ring seen afterwards comes from the focus and is
      // not there permanently.
      QVERIFY2(!ringShown(control), name);
      // The Tab reason matters: Qt Quick Controls set visualFocus for keyboard focus, not for
      // focus given by a mouse click.
      control->forceActiveFocus(Qt::TabFocusReason);
      QVERIFY2(control->hasActiveFocus(), name);
      QVERIFY2(ringShown(control), name);
    }
  }

  void arrowsMoveAlongASegmentedPicker() {
    WindowFixture w({960, 1400});
    QVERIFY(w.active());
    w.item("segment_reinforced")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Right);
    // The arrow chooses the next segment at once, without Space or Return, and takes the focus
    // along.
    QTRY_COMPARE(w.model->settings()->mode(), ProtectionMode::legible);
    QVERIFY(hasFocus(w, "segment_legible"));
    QTest::keyClick(w.window, Qt::Key_Left);
    QTRY_COMPARE(w.model->settings()->mode(), ProtectionMode::reinforced);
    QTest::keyClick(w.window, Qt::Key_Left); // the first stays
    QCOMPARE(w.model->settings()->mode(), ProtectionMode::reinforced);
  }
};

// Written out instead of using QTEST_MAIN, because prepare() has to run before the application
// object is built. It is a QApplication because the file dialog used above is a widget. The result
// of qExec becomes the exit code, so a failed test fails the program.
int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  QApplication app(argc, argv);
  KeyboardTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_keyboard.moc"
