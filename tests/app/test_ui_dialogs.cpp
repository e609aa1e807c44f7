// SPDX-License-Identifier: AGPL-3.0-or-later
// The file dialogs as the user meets them: Qt's widget dialogs (what the window gets
// where the desktop has no dialog of its own), driven through their name field and
// Enter, as a user types a path.
#include "support/WindowFixture.h"

#include "shell/FileDialogs.h"
#include "shell/QuorvendaApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvenda;
using namespace quorvenda::testing;

namespace {
/// Types a text into the dialog's name field and presses Enter there.
void typeAndEnter(QFileDialog* dialog, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit);
  dialog->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dialog));
  edit->setFocus();
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}
QString acceptText(QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
      return button->text();
  return {};
}
QString cancelText(QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  return box->button(QDialogButtonBox::Cancel) ? box->button(QDialogButtonBox::Cancel)->text() : QString();
}
} // namespace

class DialogsTest : public QObject {
  Q_OBJECT

  /// Waits for the dialog the window opens.
  static QFileDialog* dialogOf(WindowFixture& w) {
    if (!QTest::qWaitFor([&] { return w.dialogs.current() && w.dialogs.current()->isVisible(); }, 3000))
      return nullptr;
    return w.dialogs.current();
  }
  /// Two results (a PDF and a PNG) on screen.
  static bool processed(WindowFixture& w) {
    if (!w.drop("documentsDropZone", {w.file("deed.pdf"), w.file("photo.png")}) || !w.settled())
      return false;
    w.model->process();
    return QTest::qWaitFor([&] { return w.isShown("resultsView"); });
  }

private slots:
  void initTestCase() { Localization::installTranslation("en"); }

  void oneDialogOpensSeveralFilesOfTheAcceptedKinds() {
    WindowFixture w;
    QVERIFY(w.shown());
    const QList<QUrl> files = {w.file("a.pdf"), w.file("b.png"), w.file("c.jpg")};
    QVERIFY(w.click("chooseButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters(), FileDialogs::openFilters());
    QVERIFY(dialog->nameFilters().first().contains(QStringLiteral("*.heic")));
    QVERIFY(dialog->nameFilters().contains(QStringLiteral("PNG (*.png *.PNG)")));

    dialog->setDirectory(w.dir.path());
    typeAndEnter(dialog, QStringLiteral("\"a.pdf\" \"b.png\" \"c.jpg\""));
    QVERIFY(w.settled());
    QTRY_COMPARE(w.documentNames(), (QStringList{"a.pdf", "b.png", "c.jpg"}));
    QTRY_VERIFY(!w.model->isImporterPresented());
    QTRY_VERIFY(!w.dialogs.current());

    // Cancelling imports nothing and lets the command open the dialog again.
    w.model->presentImporter();
    dialog = dialogOf(w);
    QVERIFY(dialog);
    dialog->reject();
    QTRY_VERIFY(!w.model->isImporterPresented());
    QCOMPARE(w.model->documents()->documents().size(), 3);
  }

  void savingIntoAnotherFolderWritesTheFileThere() {
    WindowFixture w({1180, 780}); // tall enough for the results list
    QVERIFY(w.shown());
    QVERIFY(processed(w));
    QTemporaryDir other;

    QVERIFY(w.click("saveButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf *.PDF)")});
    QCOMPARE(dialog->selectedFiles().value(0).section(u'/', -1), QStringLiteral("deed-watermarked.pdf"));
    QCOMPARE(acceptText(dialog), localized("save.prompt"));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(w.dialogs.startFolder()).absolutePath());

    // A typed folder and Enter go into it; the name typed next is saved there.
    typeAndEnter(dialog, other.path());
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(other.path()).absolutePath());
    QVERIFY(dialog->isVisible());
    typeAndEnter(dialog, QStringLiteral("mine"));
    QTRY_VERIFY(QFileInfo::exists(other.filePath("mine.pdf"))); // the type's suffix is added
    QTRY_COMPARE(w.shownItems("revealButton").size(), 1);
    QVERIFY(!w.isShown("saveError"));

    // The next dialog starts where the last one saved.
    QCOMPARE(QDir(w.dialogs.startFolder()).absolutePath(), QDir(other.path()).absolutePath());
    QVERIFY(w.click("saveButton"));
    dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(other.path()).absolutePath());
    dialog->reject();
  }

  void aResultSavedUnderAnotherNameGoesByThatName() {
    WindowFixture w({1180, 780}); // tall enough for the results list
    QVERIFY(w.shown());
    QVERIFY(processed(w));
    QTemporaryDir other;

    QVERIFY(w.click("saveButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    typeAndEnter(dialog, other.filePath("mine.pdf"));
    QTRY_COMPARE(w.shownItems("revealButton").size(), 1);

    // The row is now the saved file: its name, its folder, and what the buttons act on.
    QCOMPARE(w.shownItems("resultRow_mine.pdf").size(), 1);
    QVERIFY(w.shownItems("resultRow_deed-watermarked.pdf").isEmpty());
    QCOMPARE(w.text("resultDetail"), localized("results.savedIn", {{"folder", QDir(other.path()).dirName()}}));
    QVERIFY(w.click("revealButton"));
    QCOMPARE(w.revealed.value(0), QList<QUrl>{QUrl::fromLocalFile(other.filePath("mine.pdf"))});
    QVERIFY(w.click("saveButton"));
    dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->selectedFiles().value(0).section(u'/', -1), QStringLiteral("mine.pdf"));
    dialog->reject();
  }

  void aSaveThatCannotBeWrittenSaysWhy() {
    WindowFixture w({1180, 780}); // tall enough for the results list
    QVERIFY(w.shown());
    QVERIFY(processed(w));
    QTemporaryDir other;
    const QString gone = other.filePath("gone");

    QVERIFY(w.click("saveButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    typeAndEnter(dialog, gone + QStringLiteral("/mine.pdf"));
    QTRY_VERIFY(w.isShown("saveError"));
    QVERIFY(w.text("saveError").contains(QStringLiteral("mine.pdf")));
    QVERIFY(w.text("saveError").contains(QStringLiteral("No such file or directory")));
    QVERIFY(!QFileInfo::exists(gone));
    QCOMPARE(w.shownItems("revealButton").size(), 0);

    // A dialog that answers with a place that is no file here is told so, too.
    const QString id = w.model->run()->results()->results().first().id.toString(QUuid::WithoutBraces);
    w.model->saver()->saveResult(id, QUrl(QStringLiteral("https://example.org/mine.pdf")));
    QTRY_COMPARE(w.text("saveError"), localized("save.failed", {{"name", "mine.pdf"}, {"reason", localized("save.notLocal")}}));
    w.model->saver()->saveAllTo(QUrl(QStringLiteral("https://example.org/outputs")));
    QTRY_COMPARE(w.text("saveError"), localized("save.failed", {{"name", "outputs"}, {"reason", localized("save.notLocal")}}));
  }

  void saveAllWritesEveryResultIntoTheTypedFolder() {
    WindowFixture w({1180, 780}); // tall enough for the results list
    QVERIFY(w.shown());
    QVERIFY(processed(w));
    QTemporaryDir out;

    QVERIFY(w.click("saveAllButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(acceptText(dialog), localized("saveAll.prompt"));
    typeAndEnter(dialog, out.path());
    QTRY_VERIFY(QFileInfo::exists(out.filePath("photo-watermarked.png")));
    QVERIFY(QFileInfo::exists(out.filePath("deed-watermarked.pdf")));
    QTRY_COMPARE(w.shownItems("revealButton").size(), 2);

    // Reveal: one row shows its own file, the bar every saved file.
    QVERIFY(w.click("revealButton"));
    QCOMPARE(w.revealed.size(), 1);
    QVERIFY(w.click("showAllButton"));
    QCOMPARE(w.revealed.size(), 2);
    QCOMPARE(w.revealed.last().size(), 2);
  }

  void theVerifyPickerVerifiesTheChosenFile() {
    WindowFixture w;
    QVERIFY(w.shown());
    const QUrl file = w.file("plain.png");
    w.model->setSection(AppModel::Section::Verify);
    QTRY_VERIFY(w.isShown("verifyDropZone"));
    QVERIFY(w.click("chooseButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);

    // It lists what verify reads, WebP and AVIF too, under its first filter; not what it refuses.
    QCOMPARE(dialog->nameFilters(), FileDialogs::verifyFilters());
    QVERIFY(dialog->nameFilters().contains(QStringLiteral("WebP (*.webp *.WEBP)")));
    QVERIFY(dialog->nameFilters().contains(QStringLiteral("AVIF (*.avif *.AVIF)")));
    w.file("chat.webp");
    w.file("Screenshot.AVIF");
    w.file("notes.txt");
    dialog->setDirectory(w.dir.path());
    auto* listing = dialog->findChild<QFileSystemModel*>();
    QVERIFY(listing);
    const auto listed = [&] {
      QStringList names;
      const QModelIndex folder = listing->index(w.dir.path());
      for (int row = 0; row < listing->rowCount(folder); ++row)
        names << listing->index(row, 0, folder).data().toString();
      names.sort();
      return names;
    };
    QTRY_COMPARE(listed(), (QStringList{"Screenshot.AVIF", "chat.webp", "plain.png"}));
    QVERIFY(w.item("verifyDropZone")->property("hint").toString().contains(QStringLiteral("WebP, AVIF")));
    typeAndEnter(dialog, file.toLocalFile());
    QTRY_VERIFY(w.isShown("notFoundCard"));
    QVERIFY(!w.model->verification()->isImporterPresented());
    QVERIFY(!w.isShown("verifyNote")); // a pick is one file
  }

  void withoutADocumentsFolderTheDialogsStartAtHome() {
    QTemporaryDir home;
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    FileDialogs dialogs;
    const QString start = dialogs.startFolder();
    qputenv("HOME", saved);
    QCOMPARE(QDir(start).absolutePath(), QDir(home.path()).absolutePath());
  }

  void stockTextsFollowTheInterfaceLanguage() {
    WindowFixture w;
    QVERIFY(w.shown());
    QVERIFY(Localization::installTranslation("fr"));
    QVERIFY(w.click("chooseButton"));
    QFileDialog* dialog = dialogOf(w);
    QVERIFY(dialog);
    const QString french = cancelText(dialog);
    dialog->reject();
    QTRY_VERIFY(!w.dialogs.current());
    QVERIFY(Localization::installTranslation("en"));
    QTRY_VERIFY(!w.model->isImporterPresented());
    w.model->presentImporter();
    dialog = dialogOf(w);
    QVERIFY(dialog);
    const QString english = cancelText(dialog);
    dialog->reject();
    QCOMPARE(english, QStringLiteral("Cancel"));
    QCOMPARE(french, QStringLiteral("Annuler"));
  }
};

int main(int argc, char** argv) {
  QuorvendaApp::prepare(true);
  QApplication app(argc, argv);
  DialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_ui_dialogs.moc"
