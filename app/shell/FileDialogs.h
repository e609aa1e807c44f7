// SPDX-License-Identifier: AGPL-3.0-or-later
// FileDialogs: the file pickers and save dialogs of the window, driven from C++.
//
// Each dialog is a QFileDialog: the desktop's own dialog where the platform theme
// or xdg-desktop-portal offers one, Qt's widget dialog otherwise (several files,
// places, typed paths, Enter). It answers the model's requests (the two importer
// flags, save one, save all) and hands the chosen locations back to the model.
// Dialogs start in the folder last used, else the documents folder when it
// exists, else the home folder: never in a folder that is not there.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWindow;

namespace quorvenda {

class AppModel;

class FileDialogs : public QObject {
  Q_OBJECT

public:
  explicit FileDialogs(QObject* parent = nullptr);
  ~FileDialogs() override;

  /// Answers the model's requests from now on; dialogs stay above the window.
  void attach(AppModel* model, QWindow* window);

  /// The dialog shown now, or null.
  QFileDialog* current() const { return current_; }
  /// Where the next dialog starts.
  QString startFolder() const;

  /// The filter of one output type ("PDF (*.pdf)"), from its MIME type; empty for another type.
  static QString saveFilter(const QString& mimeType);
  /// The accepted kinds all together, then one by one.
  static QStringList openFilters();
  /// What verify reads all together, then one by one: the accepted kinds, WebP, AVIF.
  static QStringList verifyFilters();

private:
  QFileDialog* makeDialog(const QString& title);
  void show(QFileDialog* dialog);
  void remember(const QUrl& location, bool isFolder);

  void openDocuments();
  void openForVerify();
  void saveOne(const QString& resultID, const QString& proposedName, const QString& title, const QString& prompt,
               const QString& mimeType);
  void saveAll(const QString& title, const QString& prompt, const QString& message);

  QPointer<AppModel> model_;
  QPointer<QWindow> window_;
  QPointer<QFileDialog> current_;
  QString lastFolder_;
};

} // namespace quorvenda
