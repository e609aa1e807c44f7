// SPDX-License-Identifier: AGPL-3.0-or-later
// A scriptable stand-in for the engine. What each operation does is written in
// the document bytes themselves, as words:
//   pages=N        page count N (default 1)
//   locked         page counting, previews, the PDF road and the verifier fail with passwordProtected
//   sealed         only the PDF road fails with passwordProtected
//   broken         previews fail with unreadable
//   previewwait=NAME  previews of the pages after the first block until gate NAME opens
//   wait=NAME      page counting, the roads and the verifier block until gate NAME opens
//   roadwait=NAME  only the roads block until gate NAME opens
//   mark=TEXT@DAY  the verifier finds a mark of TEXT issued on day DAY (a day number)
//   tiny           the roads' output says that its mark does not read back (page 0)
//   huge           the roads fail with tooLarge, 30000 x 20000 pixels of a 250 MP limit
//   search         the verifier reports the searching stage while it waits, then reading
// The roads return "watermarked <name>" followed by a mark= word for their options,
// so that an output can be verified again.
#pragma once

#include "model/EngineServices.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvenda::testing {

class Gate {
public:
  void open();
  /// Blocks until open; returns at once if it is.
  void wait();
  bool entered() const { return entered_.load(); }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
};

struct FakeLog {
  std::mutex mutex;
  std::vector<std::pair<std::string, int>> baseRenders; ///< (document word list, page)
  std::vector<double> composedOpacities;
  std::vector<std::string> processed; ///< file names, in call order
  std::vector<bool> stopSeen;         ///< per verify call: whether its stop token was set when it returned
  std::map<std::string, Progress> progressOf; ///< the PDF road's progress callback, per file name
};

class FakeEngine {
public:
  FakeEngine();
  EngineServices services();
  /// The gate of a name, made on first use (open it before or after the operation waits).
  std::shared_ptr<Gate> gate(const std::string& name);
  FakeLog& log() { return *log_; }
  int baseRenderCount();
  std::vector<double> composedOpacities();

private:
  std::shared_ptr<FakeLog> log_;
  std::shared_ptr<std::mutex> gatesMutex_;
  std::shared_ptr<std::map<std::string, std::shared_ptr<Gate>>> gates_;
};

/// Writes a file and returns its URL.
QUrl writeFile(const QDir& dir, const QString& name, const QByteArray& content);
/// A file of exactly size bytes (sparse), starting with the given words.
QUrl writeSizedFile(const QDir& dir, const QString& name, qint64 size, const QByteArray& words = "pages=1");

} // namespace quorvenda::testing
