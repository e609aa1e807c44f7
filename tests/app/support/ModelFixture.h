// SPDX-License-Identifier: AGPL-3.0-or-later
// A model on the fake engine, its files in a temporary folder, its history in another.
#pragma once

#include "model/AppModel.h"
#include "model/Localization.h"
#include "support/FakeEngine.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvenda::testing {

struct ModelFixture {
  QTemporaryDir dir;
  QTemporaryDir historyDir;
  FakeEngine fake;
  std::unique_ptr<AppModel> model;

  ModelFixture() {
    Localization::installTranslation("en");
    model = std::make_unique<AppModel>(fake.services(), RegistryStore{historyFile()});
    model->setBaseText("For my bank only");
    model->setAddDate(false);
  }
  std::filesystem::path historyFile() const {
    return std::filesystem::path(historyDir.path().toStdString()) / "Quorvenda" / "registry.v1.json";
  }
  QDir files() const { return QDir(dir.path()); }
  QUrl file(const QString& name, const QByteArray& words = "pages=1") { return writeFile(files(), name, words); }

  /// Imports and waits until the batch is applied and every document is counted or failed.
  bool importAndWait(const QList<QUrl>& urls) {
    model->importFiles(urls);
    return settled();
  }
  /// Waits until the import is over and every document is counted or failed.
  bool settled() {
    return QTest::qWaitFor([&] {
      if (model->isImporting())
        return false;
      for (const DocumentItem& d : model->documents())
        if (!d.pageCount && !d.error)
          return false;
      return true;
    });
  }
  bool processAndWait() {
    model->process();
    return QTest::qWaitFor([&] { return model->phase() != Phase::processing; });
  }
  QStringList documentNames() const {
    QStringList names;
    for (const DocumentItem& d : model->documents())
      names << d.name;
    return names;
  }
  const DocumentItem& document(const QString& name) const {
    for (const DocumentItem& d : model->documents())
      if (d.name == name)
        return d;
    qFatal("no document %s", qPrintable(name));
  }
};

} // namespace quorvenda::testing
