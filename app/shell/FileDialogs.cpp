// SPDX-License-Identifier: AGPL-3.0-or-later
#include "shell/FileDialogs.h"

#include "model/AppModel.h"
#include "model/L10n.h"
#include "model/Localization.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/FileRules.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWindow>

namespace quorvenda {

namespace {
// Opens the file pickers and save dialogs and hands the chosen locations to the model. attach()
// connects the model's importer flags and the saver's requests to four methods, which return at
// once while another dialog is up. Otherwise each builds a dialog with makeDialog(), connects its
// handlers, and passes it to show(), which does not wait for the answer. On acceptance the handler
// remembers the folder for the next dialog and calls the model. The tables below, with the
// extensions from FileRules, supply the name filters.
struct KindFilter {
  DocumentKind kind;
  const char* label;
};
// The names users know the formats by (the badges say "JPG"; dialogs name the format).
constexpr KindFilter kindFilters[] = {
    {DocumentKind::pdf, "PDF"}, {DocumentKind::jpeg, "JPEG"}, {DocumentKind::png, "PNG"}, {DocumentKind::heic, "HEIC"}};
// The images only verify reads, in the order of FileRules::verifyOnlyExtensions.
constexpr const char* verifyOnlyLabels[] = {"WebP", "AVIF"};
// verifyFilters() indexes both lists with the same number, so an extension added without a label
// stops the build. Only the lengths are checked; the order has to be kept by hand.
static_assert(std::size(verifyOnlyLabels) == FileRules::verifyOnlyExtensions.size());

// Collects the accepted extensions that belong to one kind as a space-separated pattern list. For
// an extension "pdf" it adds "*.pdf *.PDF".
QString patternsOf(DocumentKind kind) {
  QStringList patterns;
  for (std::string_view extension : FileRules::acceptedExtensions) {
    // detectKind() is given a file name, so a stand-alone extension gets a dummy stem: "pdf"
    // becomes "x.pdf".
    const std::string name = "x." + std::string(extension);
    if (FileRules::detectKind(name) != kind)
      continue;
    const QString glob = QStringLiteral("*.") + QString::fromLatin1(extension.data(), qsizetype(extension.size()));
    // Both cases are listed because a dialog may match patterns case-sensitively.
    patterns << glob << glob.toUpper();
  }
  return patterns.join(u' ');
}
} // namespace

FileDialogs::FileDialogs(QObject* parent) : QObject(parent) {}

// makeDialog() gives the dialog no parent, so one still open here has to be deleted by hand. The
// QPointer is null if it has already gone.
FileDialogs::~FileDialogs() {
  if (current_)
    delete current_.data();
}

// Finds the kind whose output type has this MIME type. The empty string for an unknown type makes
// saveOne() leave the name filter unset.
QString FileDialogs::saveFilter(const QString& mimeType) {
  for (const KindFilter& filter : kindFilters) {
    if (filter.kind == DocumentKind::heic)
      continue; // never written
    const std::string_view type = OutputTypes::mimeType(DocumentKinds::outputType(filter.kind));
    if (mimeType == QLatin1String(type.data(), qsizetype(type.size())))
      return QStringLiteral("%1 (%2)").arg(QLatin1String(filter.label), patternsOf(filter.kind));
  }
  return {};
}

QStringList FileDialogs::openFilters() {
  QStringList filters = L10n::acceptedNameFilters();
  for (const KindFilter& filter : kindFilters)
    filters << QStringLiteral("%1 (%2)").arg(QLatin1String(filter.label), patternsOf(filter.kind));
  return filters;
}

QStringList FileDialogs::verifyFilters() {
  QStringList filters = L10n::verifyNameFilters();
  for (const KindFilter& filter : kindFilters)
    filters << QStringLiteral("%1 (%2)").arg(QLatin1String(filter.label), patternsOf(filter.kind));
  // These extensions are outside the accepted kinds that patternsOf() searches, so their patterns
  // are built here.
  for (std::size_t i = 0; i < std::size(verifyOnlyLabels); ++i) {
    const std::string_view extension = FileRules::verifyOnlyExtensions[i];
    const QString glob = QStringLiteral("*.") + QString::fromLatin1(extension.data(), qsizetype(extension.size()));
    filters << QStringLiteral("%1 (%2 %3)").arg(QLatin1String(verifyOnlyLabels[i]), glob, glob.toUpper());
  }
  return filters;
}

// The folder is checked again for each dialog, since it may have been removed or unmounted after
// it was remembered.
QString FileDialogs::startFolder() const {
  if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir())
    return lastFolder_;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir())
    return documents;
  return QDir::homePath();
}

// Call it once, with a model that is not null: a second call would connect every request again. A
// flag raised before this call opens nothing, because only its change signal is heard.
void FileDialogs::attach(AppModel* model, QWindow* window) {
  model_ = model;
  window_ = window;
  connect(model, &AppModel::isImporterPresentedChanged, this, [this] {
    // The signal also comes when the flag goes down after a dialog closes; that change must not
    // open another.
    if (model_->isImporterPresented())
      openDocuments();
  });
  VerifyModel* verification = model->verification();
  connect(verification, &VerifyModel::isImporterPresentedChanged, this, [this] {
    if (model_->verification()->isImporterPresented())
      openForVerify();
  });
  connect(model->saver(), &OutputSaver::saveRequested, this, &FileDialogs::saveOne);
  connect(model->saver(), &OutputSaver::saveAllRequested, this, &FileDialogs::saveAll);
}

// The dialog has no owner and deletes itself when closed, so the caller must pass it on to show().
QFileDialog* FileDialogs::makeDialog(const QString& title) {
  auto* dialog = new QFileDialog(nullptr, title, startFolder());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setOption(QFileDialog::HideNameFilterDetails); // "PDF", not its dozen patterns
  dialog->resize(820, 540); // the widget dialog's own default hides most of a name
  // Above the window, also when the desktop draws the dialog.
  if (window_) {
    // Asking for the window ID creates the native window; until then windowHandle() can be null
    // and there would be nothing to place above the main window.
    dialog->winId();
    if (QWindow* handle = dialog->windowHandle())
      handle->setTransientParent(window_);
  }
  return dialog;
}

// The answer is read from the dialog once accepted: the widget dialog and the desktop's
// dialogs do not all emit the same selection signals.
void FileDialogs::show(QFileDialog* dialog) {
  // Set before opening, so the one-dialog check in the opening methods already holds.
  current_ = dialog;
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    // Only the dialog still registered may clear the pointer, so the end of an older one cannot
    // unregister a newer one.
    if (current_ == dialog)
      current_ = nullptr;
  });
  // Returns at once, which is why callers connect their handlers before calling show() and capture
  // what they need by value.
  dialog->open();
}

// Locations that are not local leave the last folder unchanged, as does an empty URL. A file
// "/home/a/x.pdf" gives "/home/a", while a chosen folder "/home/a/out" is kept itself.
void FileDialogs::remember(const QUrl& location, bool isFolder) {
  if (!location.isLocalFile())
    return;
  const QFileInfo info(location.toLocalFile());
  lastFolder_ = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

void FileDialogs::openDocuments() {
  if (current_)
    return; // one dialog at a time; the flag goes down when it closes
  QFileDialog* dialog = makeDialog(localized("drop.chooseFiles"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters(openFilters());
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    const QList<QUrl> urls = dialog->selectedUrls();
    if (!urls.isEmpty())
      remember(urls.first(), false);
    if (model_)
      model_->importFiles(urls);
  });
  // finished comes after cancelling as well as accepting, so the flag goes down either way and
  // raising it again counts as a change.
  connect(dialog, &QDialog::finished, this, [this] {
    if (model_)
      model_->setImporterPresented(false);
  });
  show(dialog);
}

void FileDialogs::openForVerify() {
  if (current_)
    return;
  QFileDialog* dialog = makeDialog(localized("verify.drop.choose"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(verifyFilters());
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // value(0) yields an empty URL for an empty selection instead of reading past the list;
    // isValid() then keeps it from the verifier.
    const QUrl url = dialog->selectedUrls().value(0);
    remember(url, false);
    if (model_ && url.isValid())
      model_->verification()->verify(url, 1);
  });
  connect(dialog, &QDialog::finished, this, [this] {
    if (model_)
      model_->verification()->setImporterPresented(false);
  });
  show(dialog);
}

void FileDialogs::saveOne(const QString& resultID, const QString& proposedName, const QString& title,
                          const QString& prompt, const QString& mimeType) {
  if (current_)
    return;
  QFileDialog* dialog = makeDialog(title);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setLabelText(QFileDialog::Accept, prompt);
  if (const QString filter = saveFilter(mimeType); !filter.isEmpty())
    dialog->setNameFilter(filter);
  // QFileDialog appends this to a typed name without a suffix: with "report.pdf" proposed, typing
  // "final" gives "final.pdf".
  dialog->setDefaultSuffix(QFileInfo(proposedName).suffix());
  dialog->selectFile(proposedName);
  // The ID is copied into the handler because saveOne() has returned by the time the user answers.
  connect(dialog, &QDialog::accepted, this, [this, dialog, resultID] {
    const QUrl url = dialog->selectedUrls().value(0);
    remember(url, false);
    if (model_)
      model_->saver()->saveResult(resultID, url);
  });
  show(dialog);
}

void FileDialogs::saveAll(const QString& title, const QString& prompt, const QString& message) {
  if (current_)
    return;
  // QFileDialog has no separate place for a message, so the title carries both.
  QFileDialog* dialog = makeDialog(title + QStringLiteral(" \u2014 ") + message);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, prompt);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    const QUrl url = dialog->selectedUrls().value(0);
    // true keeps the chosen folder itself as the next start, not its parent.
    remember(url, true);
    if (model_)
      model_->saver()->saveAllTo(url);
  });
  show(dialog);
}

} // namespace quorvenda
