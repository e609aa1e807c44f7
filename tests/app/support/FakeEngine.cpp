// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/FakeEngine.h"

#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <QFile>
#include <QUrl>

#include <regex>
#include <thread>

namespace quorvenda::testing {

// Plays the engine for tests by reading instructions out of the document bytes. services() builds
// callbacks that take the head of a document as text, look up words in it with word and has, block
// on named gates, record the call in a shared log, and then throw or answer. A test steers the
// timing by opening gates from its own thread, and a gate stays open once opened. The log is
// shared between threads, so it is read and written under its mutex.
void Gate::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  opened_.notify_all();
}

void Gate::wait() {
  // Set before the lock is taken, so a test can poll entered() to learn that an operation has
  // reached the gate, even while it is blocked there.
  entered_ = true;
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and a gate that was opened before anyone waited.
  opened_.wait(lock, [this] { return open_; });
}

namespace {
// Only the head of a document holds its words.
std::string textOf(Bytes data) {
  return std::string(reinterpret_cast<const char*>(data.data()), std::min<std::size_t>(data.size(), 4096));
}

// The key must follow the start of the text or whitespace, so looking for "wait" in "roadwait=A"
// finds nothing. The value runs to the next whitespace. The key goes into the pattern unescaped
// and must hold no regex characters.
std::optional<std::string> word(const std::string& text, const std::string& key) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex("(^|\\s)" + key + "=(\\S+)")))
    return m[2].str();
  return std::nullopt;
}

bool has(const std::string& text, const std::string& flag) {
  return std::regex_search(text, std::regex("(^|\\s)" + flag + "(\\s|$)"));
}

int pagesOf(const std::string& text) {
  const auto pages = word(text, "pages");
  return pages ? std::stoi(*pages) : 1;
}

// The output is itself a readable document. Spaces in the mark text become underscores because
// word() stops at whitespace: "a b" issued on day 20000 gives "mark=a_b@20000". A date that does
// not parse is written as day 0.
std::vector<std::uint8_t> outputFor(std::string_view fileName, const WatermarkOptions& options) {
  std::string text = "watermarked " + std::string(fileName);
  if (options.addsInvisibleMark()) {
    std::string markText = options.text;
    for (char& c : markText)
      if (c == ' ')
        c = '_';
    text += " mark=" + markText + "@" + std::to_string(InvisibleMark::dayNumber(options.issuedOn).value_or(0));
  }
  return {text.begin(), text.end()};
}

WatermarkOutcome outcomeFor(const std::string& text, std::string_view fileName, const WatermarkOptions& options) {
  // 30000 x 20000 is 600,000,000 pixels, well over the 250,000,000 given as the limit.
  if (has(text, "huge"))
    throw EngineFailure(EngineError::tooLarge, LimitDetail{.width = 30000, .height = 20000, .limit = 250'000'000});
  WatermarkOutcome outcome{outputFor(fileName, options), {}};
  if (has(text, "tiny"))
    outcome.pagesWithoutMark = {0};
  return outcome;
}
} // namespace

FakeEngine::FakeEngine()
    : log_(std::make_shared<FakeLog>()), gatesMutex_(std::make_shared<std::mutex>()),
      gates_(std::make_shared<std::map<std::string, std::shared_ptr<Gate>>>()) {}

// The test and the operation get the same Gate whichever asks first. The map's mutex is held for
// the lookup alone; holding it during a wait would keep the test from fetching the gate it has to
// open.
std::shared_ptr<Gate> FakeEngine::gate(const std::string& name) {
  std::lock_guard lock(*gatesMutex_);
  auto& g = (*gates_)[name];
  if (!g)
    g = std::make_shared<Gate>();
  return g;
}

int FakeEngine::baseRenderCount() {
  std::lock_guard lock(log_->mutex);
  return static_cast<int>(log_->baseRenders.size());
}

std::vector<double> FakeEngine::composedOpacities() {
  std::lock_guard lock(log_->mutex);
  return log_->composedOpacities;
}

// Each callback that needs gates holds a copy of this object, which shares the log and the gate
// map through its pointers. The callbacks thus stay usable after the FakeEngine is gone. They are
// mutable because gate() is not const.
EngineServices FakeEngine::services() {
  auto log = log_;
  auto waitFor = [self = *this](const std::string& text) mutable {
    if (const auto name = word(text, "wait"))
      self.gate(*name)->wait();
  };
  // A document with both words passes two gates in turn, wait before roadwait.
  auto roadWait = [self = *this, waitFor](const std::string& text) mutable {
    waitFor(text);
    if (const auto name = word(text, "roadwait"))
      self.gate(*name)->wait();
  };
  EngineServices e;
  e.pageCount = [waitFor](Bytes data, DocumentKind kind) mutable {
    const std::string text = textOf(data);
    waitFor(text);
    if (has(text, "locked"))
      throw EngineFailure(EngineError::passwordProtected);
    return kind == DocumentKind::pdf ? pagesOf(text) : 1;
  };
  e.renderPreviewBase = [log, self = *this](Bytes data, DocumentKind, int pageIndex, int) mutable {
    const std::string text = textOf(data);
    if (const auto name = word(text, "previewwait"); name && pageIndex > 0)
      self.gate(*name)->wait();
    if (has(text, "locked"))
      throw EngineFailure(EngineError::passwordProtected);
    if (has(text, "broken"))
      throw EngineFailure(EngineError::unreadable);
    {
      // Renders that failed above are not logged, so baseRenderCount() counts successful ones.
      std::lock_guard lock(log->mutex);
      log->baseRenders.emplace_back(text, pageIndex);
    }
    return *Bitmap::create(4, 4, AlphaKind::opaque);
  };
  e.composePreview = [log](const Bitmap& base, const WatermarkOptions& options, std::string_view, std::int64_t, int) {
    std::lock_guard lock(log->mutex);
    log->composedOpacities.push_back(options.opacity);
    return base;
  };
  e.watermarkImage = [log, roadWait](Bytes data, DocumentKind, std::string_view fileName,
                                     const WatermarkOptions& options, std::stop_token stop) mutable {
    const std::string text = textOf(data);
    roadWait(text);
    {
      // Logged after the gate, unlike the PDF road: an image still waiting is absent from
      // processed, while a waiting PDF is already listed.
      std::lock_guard lock(log->mutex);
      log->processed.emplace_back(fileName);
    }
    // The gate does not watch the stop token, so a stop requested during the wait takes effect
    // once the gate opens.
    if (stop.stop_requested())
      throw Cancelled();
    if (has(text, "broken"))
      throw EngineFailure(EngineError::unreadable);
    return outcomeFor(text, fileName, options);
  };
  e.watermarkPDF = [log, roadWait](Bytes data, std::string_view fileName, const WatermarkOptions& options,
                                  const Progress& progress, std::stop_token stop) mutable {
    const std::string text = textOf(data);
    {
      std::lock_guard lock(log->mutex);
      log->processed.emplace_back(fileName);
      // Kept before the wait so that a test can call the callback itself while the road is
      // blocked. A second run with the same file name replaces it.
      log->progressOf[std::string(fileName)] = progress;
    }
    roadWait(text);
    if (has(text, "locked") || has(text, "sealed"))
      throw EngineFailure(EngineError::passwordProtected);
    const int pages = pagesOf(text);
    // Pages are reported from 1: pages=3 gives (1, 3), (2, 3), (3, 3). A stop is looked at before
    // each page, so a callback that requests one ends the run before the next report.
    for (int page = 1; page <= pages; ++page) {
      if (stop.stop_requested())
        throw Cancelled();
      if (progress)
        progress(page, pages);
    }
    return outcomeFor(text, fileName, options);
  };
  e.verify = [log, waitFor](Bytes data, DocumentKind, std::int64_t today, const Progress& progress,
                            std::stop_token stop, const DocumentVerifier::StageReport& stage) mutable {
    const std::string text = textOf(data);
    const int pages = pagesOf(text);
    if (progress)
      progress(0, pages);
    if (stage && has(text, "search"))
      stage(DocumentVerifier::Stage::searching);
    waitFor(text);
    if (stage && has(text, "search"))
      stage(DocumentVerifier::Stage::reading);
    {
      std::lock_guard lock(log->mutex);
      // Recorded before the throw below, so cancelled calls are logged too.
      log->stopSeen.push_back(stop.stop_requested());
    }
    if (stop.stop_requested())
      throw Cancelled();
    if (has(text, "locked"))
      throw EngineFailure(EngineError::passwordProtected);
    if (const auto mark = word(text, "mark")) {
      // The last @ separates the day, so the mark text may contain one itself: "a@b@20000" splits
      // into "a@b" and 20000.
      const auto at = mark->rfind('@');
      std::string markText = mark->substr(0, at);
      for (char& c : markText)
        if (c == '_')
          c = ' ';
      const std::int64_t day = std::stoll(mark->substr(at + 1));
      // A mark may be dated one day ahead: with today at 100, day 101 is found and day 102 is
      // reported as not found.
      if (day <= today + 1) {
        std::vector<int> marked;
        for (int p = 0; p < pages; ++p)
          marked.push_back(p);
        // The mark word carries no mode, so the payload says reinforced whatever options produced
        // the document.
        return VerificationResult::found(MarkPayload(ProtectionMode::reinforced, day, InvisibleMark::textHash28(markText)),
                                         marked, pages);
      }
    }
    return VerificationResult::notFound(pages);
  };
  return e;
}

QUrl writeFile(const QDir& dir, const QString& name, const QByteArray& content) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    qFatal("cannot write %s", qPrintable(file.fileName()));
  return QUrl::fromLocalFile(file.fileName());
}

QUrl writeSizedFile(const QDir& dir, const QString& name, qint64 size, const QByteArray& words) {
  QFile file(dir.filePath(name));
  // The added space ends the last word. Without it the zero bytes from resize would join that
  // word, and a flag such as "locked" would no longer match. A size smaller than the words would
  // cut them off.
  if (!file.open(QIODevice::WriteOnly) || file.write(words + ' ') < 0 || !file.resize(size))
    qFatal("cannot write %s", qPrintable(file.fileName()));
  return QUrl::fromLocalFile(file.fileName());
}

} // namespace quorvenda::testing
