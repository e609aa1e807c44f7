// SPDX-License-Identifier: AGPL-3.0-or-later
// Light or dark: the desktop's colour-scheme setting as the portal sends it, the
// palette's lightness without it, and the window recoloured by the choice.
#include "support/WindowFixture.h"

#include "model/Appearance.h"
#include "shell/QuorvendaApp.h"

#include <QApplication>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
// Puts a value into the given number of D-Bus variant layers; zero returns it as it is.
QVariant wrapped(const QVariant& value, int times) {
  QVariant out = value;
  for (int i = 0; i < times; ++i)
    out = QVariant::fromValue(QDBusVariant(out));
  return out;
}
QPalette windowOf(const QColor& color) {
  QPalette palette;
  palette.setColor(QPalette::Window, color);
  return palette;
}
/// The contrast ratio of two colours, from their relative luminance (WCAG 2).
double contrast(const QColor& a, const QColor& b) {
  // Each channel is made linear before weighting, as the ratio is defined on light and not on
  // stored colour values.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
  // give 1, and black with white gives 1.05 / 0.05 = 21.
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Starts with the plain decisions, from a portal value and a palette to dark or light, and ends
// with real windows whose pixels are measured. Appearance is one shared instance for the whole
// process, so a scheme set in one test lasts into the next. For that reason the window tests
// choose their scheme before building a fixture, and they end on light. Colours are read either
// from item properties or from a grabbed image once the layout has settled.
class AppearanceTest : public QObject {
  Q_OBJECT

private slots:
  void readsThePortalsColorScheme() {
    // 1 means dark and 2 means light; 0 and unknown numbers give no answer, so the palette can
    // decide. The number of variant layers makes no difference, but the text "1" is not accepted
    // as a number.
    struct Case {
      const char* name;
      QVariant value;
      std::optional<bool> dark;
    } const cases[] = {
        {"prefer dark, as Settings.Read sends it", wrapped(1u, 2), true},
        {"prefer light", wrapped(2u, 2), false},
        {"no preference", wrapped(0u, 2), std::nullopt},
        {"prefer dark, wrapped once (ReadOne)", wrapped(1u, 1), true},
        {"prefer dark, bare", QVariant(1u), true},
        {"an int", wrapped(1, 2), true},
        {"an unknown value", wrapped(7u, 2), std::nullopt},
        {"a text", wrapped(QStringLiteral("1"), 2), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
      const std::optional<bool> got = Appearance::darkFromPortal(c.value);
      QVERIFY2(got == c.dark, c.name);
    }
  }

  void theSettingWinsOverThePalette() {
    // The palette counts only when the setting is absent. A window of mid grey, 127 of 255, falls
    // on the dark side.
    struct Case {
      const char* name;
      std::optional<bool> portal;
      QColor window;
      bool dark;
    } const cases[] = {
        {"portal dark, light palette", true, QColor("#efefef"), true},
        {"portal light, dark palette", false, QColor("#2a2a2a"), false},
        {"no setting, dark palette", std::nullopt, QColor("#2a2a2a"), true},
        {"no setting, light palette", std::nullopt, QColor("#efefef"), false},
        {"no setting, mid grey", std::nullopt, QColor(127, 127, 127), true},
    };
    for (const Case& c : cases)
      QVERIFY2(Appearance::chooseDark(c.portal, windowOf(c.window)) == c.dark, c.name);
  }

  void theDarkPaletteKeepsTheAccent() {
    const QPalette light = Appearance::palette(false);
    const QPalette dark = Appearance::palette(true);
    QCOMPARE(dark.color(QPalette::Highlight), light.color(QPalette::Highlight));
    // The accent is pinned to a value, so changing both palettes together would be noticed too.
    QCOMPARE(dark.color(QPalette::Highlight), QColor::fromRgbF(0.05f, 0.46f, 0.47f));
    QVERIFY(dark.color(QPalette::Window).lightness() < 80);
    QVERIFY(dark.color(QPalette::Text).lightness() > 200);
    QVERIFY(light.color(QPalette::Window).lightness() > 200);
    QVERIFY(light.color(QPalette::Text).lightness() < 60);
  }

  void theWindowFollowsTheScheme() {
    // Sets a known start, whatever scheme was active before.
    Appearance::instance()->setDark(false);
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf")}));
    QVERIFY(w.settled());
    const QColor lightWindow = w.window->color();
    const QColor lightText = w.item("textField")->property("color").value<QColor>();
    QVERIFY(lightWindow.lightness() > 200);

    Appearance::instance()->setDark(true);
    // The new colour reaches the window through the event loop, so it is awaited; once it is
    // there, the text field is checked directly.
    QTRY_VERIFY(w.window->color().lightness() < 60);
    QVERIFY(w.item("textField")->property("color").value<QColor>().lightness() > 200);
    QVERIFY(w.item("textField")->property("color").value<QColor>() != lightText);
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), Appearance::palette(true).color(QPalette::Window));

    Appearance::instance()->setDark(false);
    // Going back must restore the exact first colour, which shows that nothing of the dark scheme
    // sticks.
    QTRY_COMPARE(w.window->color(), lightWindow);
  }

  void anUncheckedBoxStandsOutInBothSchemes() {
    // A failing check returns early, so a guard puts the light scheme back for the tests that
    // follow.
    const auto light = qScopeGuard([] { Appearance::instance()->setDark(false); });
    for (const bool dark : {false, true}) {
      Appearance::instance()->setDark(dark);
      WindowFixture w({960, 1400});
      QVERIFY(w.shown());
      QVERIFY(!w.model->settings()->addDate());
      const QQuickItem* box = w.item("addDateCheckBox")->property("indicator").value<QQuickItem*>();
      QVERIFY(box);
      w.settleLayout();
      const QImage shot = w.window->grabWindow();
      const QRect area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect();
      // The background is sampled four pixels to the left of the box, so that spot has to stay
      // free of other drawing.
      const QColor window = shot.pixelColor(area.left() - 4, area.center().y()); // beside the box
      // The best pixel decides, since a thin outline is enough to make the box visible. It needs a
      // ratio of at least 3 to the background.
      double most = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          most = std::max(most, contrast(shot.pixelColor(x, y), window));
      QVERIFY2(most >= 3, qPrintable(QStringLiteral("%1 scheme: %2:1").arg(dark ? "dark" : "light").arg(most)));
    }
  }

  // Compares the same controls in two pictures, one before the run and one while the gate holds
  // it. A disabled label is paler on the light window, so its darkest pixel must become clearly
  // lighter.
  void whileProcessingStepTwoLooksDisabled() {
    Appearance::instance()->setDark(false);
    WindowFixture w({960, 1400});
    QVERIFY(w.shown());
    auto gate = w.fake.gate("slow");
    const auto release = qScopeGuard([&] { gate->open(); }); // also when a check fails
    QVERIFY(w.drop("documentsDropZone", {w.file("a.pdf", "roadwait=slow")}));
    QVERIFY(w.settled());
    // The darkest pixel of each control: its label, on the light window.
    const char* const controls[] = {"suggestion_rental", "suggestion_admin", "addDateCheckBox",
                                    "invisibleMarkCheckBox"};
    const auto darkest = [&](const QImage& shot, const char* name) {
      const QQuickItem* item = w.item(QString::fromLatin1(name));
      // Clipped to the picture so that no pixel outside it is asked for. A control wholly outside
      // gives 255, and the comparison below then fails instead of passing by accident.
      const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect() & shot.rect();
      int least = 255;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          least = std::min(least, shot.pixelColor(x, y).lightness());
      return least;
    };
    w.settleLayout();
    const QImage editing = w.window->grabWindow();
    w.model->process();
    QCOMPARE(w.model->run()->phase(), Phase::Processing);
    w.settleLayout();
    const QImage processing = w.window->grabWindow();
    for (const char* name : controls) {
      // Lightness runs from 0 to 255, so a label that was at 40 has to be above 100 during the
      // run.
      const int before = darkest(editing, name), during = darkest(processing, name);
      QVERIFY2(during > before + 60, qPrintable(QStringLiteral("%1: %2 then %3").arg(name).arg(before).arg(during)));
    }
    gate->open();
    QTRY_COMPARE(w.model->run()->phase(), Phase::Done);
  }
};

// Written out instead of using a QTest main macro, because prepare() has to run before the
// QApplication exists.
int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  QApplication app(argc, argv);
  AppearanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_appearance.moc"
