// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/PDFPipeline.h"

#include "core/Cpu.h"
#include "core/ImageCodecs.h"
#include "core/MuPDF.h"
#include "core/PdfDocument.h"
#include "roads/MarkReadBack.h"
#include "quorvenda/mark/DocumentVerifier.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/MarkPayload.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvenda::PDFPipeline {

using MuPDF::attempt;
using MuPDF::Owned;
using MuPDF::OwnedBuffer;
using MuPDF::OwnedObject;
using MuPDF::OwnedPdf;

namespace {

[[noreturn]] void fail(EngineError error) { throw EngineFailure(error); }

// Shortest text that reads back as the same float (MuPDF keeps boxes as
// floats), without an exponent, which PDF numbers do not have: 200000, not
// 2e+05, which readers take for an unknown operator.
std::string number(double value) {
  char text[64]; // the largest float has 39 digits
  const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value), std::chars_format::fixed);
  return std::string(text, result.ptr);
}

// The output PDF goes straight into the vector that is returned, reserved
// beforehand: a growing MuPDF buffer and a copy of it would hold the whole
// output two or three times over at the end.
struct VectorSink {
  std::vector<std::uint8_t> bytes;
  bool outOfMemory = false;
};

void appendToSink(fz_context* ctx, void* state, const void* data, size_t n) {
  auto* sink = static_cast<VectorSink*>(state);
  const auto* from = static_cast<const std::uint8_t*>(data);
  try {
    sink->bytes.insert(sink->bytes.end(), from, from + n);
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
  }
  if (sink->outOfMemory) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
}

int64_t sinkPosition(fz_context*, void* state) {
  return static_cast<int64_t>(static_cast<VectorSink*>(state)->bytes.size());
}

// The page images as they are, plus the objects around them: under 1 KiB a
// page, and a little for the document's own objects.
std::size_t outputEstimate(std::size_t imageBytes, int pages) {
  return imageBytes + std::size_t(pages) * 1024 + (64 << 10);
}

// Appends a page of the displayed size whose only content is the JPEG,
// embedded unchanged as a DCTDecode image XObject that fills the media box.
bool addImagePage(fz_context* ctx, pdf_document* out, const std::vector<std::uint8_t>& jpeg, int pixelWidth,
                  int pixelHeight, Pdf::Size size) {
  const std::string content = "q " + number(size.width) + " 0 0 " + number(size.height) + " 0 0 cm /Im0 Do Q";
  const fz_rect mediaBox = fz_make_rect(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
  OwnedBuffer imageBytes(ctx), contents(ctx);
  OwnedObject imageDict(ctx), image(ctx), resources(ctx), pageObject(ctx);
  return attempt(ctx, [&] {
    imageBytes.ptr = fz_new_buffer_from_copied_data(ctx, jpeg.data(), jpeg.size());
    imageDict.ptr = pdf_new_dict(ctx, out, 7);
    pdf_dict_put(ctx, imageDict.ptr, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, imageDict.ptr, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, imageDict.ptr, PDF_NAME(Width), pixelWidth);
    pdf_dict_put_int(ctx, imageDict.ptr, PDF_NAME(Height), pixelHeight);
    pdf_dict_put(ctx, imageDict.ptr, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
    pdf_dict_put_int(ctx, imageDict.ptr, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, imageDict.ptr, PDF_NAME(Filter), PDF_NAME(DCTDecode));
    // compressed = 1: the bytes are already DCT-encoded and are stored as they are.
    image.ptr = pdf_add_stream(ctx, out, imageBytes.ptr, imageDict.ptr, 1);

    resources.ptr = pdf_new_dict(ctx, out, 1);
    pdf_obj* xObjects = pdf_dict_put_dict(ctx, resources.ptr, PDF_NAME(XObject), 1);
    pdf_dict_puts(ctx, xObjects, "Im0", image.ptr);
    contents.ptr = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                  content.size());
    pageObject.ptr = pdf_add_page(ctx, out, mediaBox, 0, resources.ptr, contents.ptr);
    // Appended to the one flat Kids array directly: pdf_insert_page would walk
    // the whole tree to find its end, once per page.
    pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, out), "Root/Pages");
    pdf_obj* kids = pdf_dict_get(ctx, pages, PDF_NAME(Kids));
    pdf_dict_put(ctx, pageObject.ptr, PDF_NAME(Parent), pages);
    pdf_array_push(ctx, kids, pageObject.ptr);
    pdf_dict_put_int(ctx, pages, PDF_NAME(Count), pdf_array_len(ctx, kids));
  });
}

} // namespace

namespace {

// What MuPDF may hold while it draws a page, beyond the page's bitmap: the
// page's pictures decoded, bounded by its cache.
std::size_t decodeEstimate(std::size_t bitmapBytes) { return std::min<std::size_t>(bitmapBytes, 32u << 20); }

/// One page on its way: drawn on the calling thread, then watermarked, marked
/// and encoded by a worker.
struct PageWork {
  int index = 0;
  Pdf::Size size;
  Bitmap image;
  std::uint32_t seed = 0;
  std::size_t bytes = 0; // what it holds against the budget until it is encoded
  std::vector<std::uint8_t> jpeg;
  int pixelWidth = 0, pixelHeight = 0;
  std::exception_ptr failure;
  bool done = false;
};

/// Workers that finish pages; the caller admits pages by bytes and collects
/// them in order. Destroying it waits for every page under way.
class PageWorkers {
public:
  /// One worker at first, up to most as pages come to wait for them.
  PageWorkers(int most, const WatermarkOptions& options, int bandThreads)
      : options_(options), bandThreads_(bandThreads), most_(std::max(most, 1)) {
    threads_.emplace_back([this] { serve(); });
  }
  ~PageWorkers() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      queue_.clear(); // pages not started are dropped; those under way finish
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  std::size_t bytesInFlight() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  void submit(std::unique_ptr<PageWork> work) {
    {
      std::lock_guard lock(mutex_);
      bytes_ += work->bytes;
      queue_.push_back(work.get());
      pages_.push_back(std::move(work));
    }
    wake_.notify_one();
  }

  /// Whether a page waits that no worker has started on.
  bool behind() {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
  }

  /// Starts another worker, unless the most already run (or the system has
  /// no thread to spare); called by the thread that submits pages.
  bool grow() {
    if (static_cast<int>(threads_.size()) >= most_) return false;
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  /// Finishes a page on the calling thread, in its place among the pages.
  void finishHere(std::unique_ptr<PageWork> work) {
    finish(*work);
    work->done = true;
    std::lock_guard lock(mutex_);
    pages_.push_back(std::move(work));
  }

  /// The oldest page, once finished (waiting for it when asked), or nothing.
  std::unique_ptr<PageWork> next(bool wait) {
    std::unique_lock lock(mutex_);
    if (pages_.empty()) return nullptr;
    if (wait) settled_.wait(lock, [&] { return pages_.front()->done; });
    if (!pages_.front()->done) return nullptr;
    std::unique_ptr<PageWork> work = std::move(pages_.front());
    pages_.pop_front();
    return work;
  }

private:
  void serve() {
    for (;;) {
      PageWork* work = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = queue_.front();
        queue_.pop_front();
      }
      finish(*work);
      {
        std::lock_guard lock(mutex_);
        work->done = true;
        bytes_ -= work->bytes;
      }
      settled_.notify_all();
    }
  }

  void finish(PageWork& work) {
    try {
      Bitmap image = std::move(work.image);
      const WatermarkRenderer::Bands bands{
          WatermarkRenderer::bandThreadsFor(image.width(), image.height(), bandThreads_), 64};
      image = WatermarkRenderer::composite(std::move(image), options_, work.seed, false, bands);
      work.pixelWidth = image.width();
      work.pixelHeight = image.height();
      work.jpeg = options_.addsInvisibleMark()
                      ? ImagePipeline::encodeMarked(image, MarkPayload::fromOptions(options_), OutputType::jpeg,
                                                    jpegQuality)
                      : ImagePipeline::encode(image, OutputType::jpeg, jpegQuality);
    } catch (...) {
      work.failure = std::current_exception();
    }
  }

  const WatermarkOptions& options_;
  int bandThreads_;
  int most_;
  std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::deque<PageWork*> queue_;
  std::deque<std::unique_ptr<PageWork>> pages_; // in page order
  std::size_t bytes_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

int spareCores() { return std::max(Cpu::cores() - 1, 1); }

// The most workers. A worker takes about twice as long over a watermarked
// page as MuPDF takes to draw it, so two keep up with the drawing; over a
// page that is only marked it takes about as long, so one does. More only
// share the machine with it and with each other: measured on the sample
// documents, four cost up to a tenth more CPU time, and a fifth more memory
// for their pages in flight, for no less wall time. On a machine of two
// cores there is one, and the drawing thread finishes a page itself
// whenever one waits for it.
int workerThreads(const Settings& settings) {
  if (settings.threads > 0) return settings.threads;
  return std::min(spareCores(), 2);
}

// A page large enough to be cut into bands flies alone under the memory
// budget, so its bands may take more threads than there are workers.
int bandThreads(const Settings& settings) {
  if (settings.threads > 0) return settings.threads;
  return std::min(spareCores(), 4);
}

} // namespace

static_assert(maxPages == Pdf::maxPages);

std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress,
                                    std::stop_token stopToken, const Settings& settings) {
  return watermarkWithOutcome(data, fileName, options, progress, stopToken, settings).bytes;
}

WatermarkOutcome watermarkWithOutcome(std::span<const std::uint8_t> data, std::string_view fileName,
                                      const WatermarkOptions& options, const Progress& progress,
                                      std::stop_token stopToken, const Settings& settings) {
  const Pdf::Document document = Pdf::open(data);
  const int pageCount = document.pageCount();
  fz_context* ctx = document.context();

  // Declared after the input so that it is released first, while the context lives.
  OwnedPdf out(ctx);
  if (!attempt(ctx, [&] {
        out.ptr = pdf_create_document(ctx);
        pdf_obj* info = pdf_add_new_dict(ctx, out.ptr, 1);
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, out.ptr), PDF_NAME(Info), info);
        pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), "Quorvenda");
      }))
    fail(EngineError::outputFailed);

  // MuPDF draws the pages one after the other on this thread (its context is
  // this document's alone); the watermark, the mark and the JPEG encoding run
  // on workers for as many pages as the memory budget admits, or here when a
  // page already waits for them. Pages are written, and progress reported, in
  // page order on this thread, so the output is byte for byte that of one
  // page at a time.
  const auto fileSize = static_cast<std::int64_t>(data.size());
  const MarkPayload payload = MarkPayload::fromOptions(options);
  std::vector<int> pagesWithoutMark;
  std::size_t imageBytes = 0;
  int written = 0;
  // Freed buffers wait for the next pages, within the budget.
  BitmapPool pool(settings.memoryBudget);
  const int threads = workerThreads(settings);
  PageWorkers workers(threads, options, bandThreads(settings));
  const auto write = [&](std::unique_ptr<PageWork> work) {
    // Nothing more is reported once the run is cancelled.
    if (stopToken.stop_requested()) throw Cancelled();
    if (work->failure) std::rethrow_exception(work->failure);
    const auto dimensions = ImageCodecs::jpegDimensions(work->jpeg);
    if (!dimensions || *dimensions != std::pair{work->pixelWidth, work->pixelHeight}) fail(EngineError::outputFailed);
    if (options.addsInvisibleMark() && MarkReadBack::needsCheck(work->pixelWidth, work->pixelHeight) &&
        !MarkReadBack::readsBack(work->jpeg, payload))
      pagesWithoutMark.push_back(work->index);
    imageBytes += work->jpeg.size();
    ++written;
    // Stop as soon as the output could no longer be verified by this program.
    const std::size_t estimate = outputEstimate(imageBytes, written);
    if (estimate > std::size_t(DocumentVerifier::maxFileSize))
      throw EngineFailure(EngineError::tooLarge, LimitDetail{0, 0, written, DocumentVerifier::maxFileSize,
                                                             static_cast<std::int64_t>(estimate)});
    if (!addImagePage(ctx, out.ptr, work->jpeg, work->pixelWidth, work->pixelHeight, work->size))
      fail(EngineError::outputFailed);
    if (progress) progress(written, pageCount);
  };
  std::future<void> letters; // waited for, at the latest, when the run ends
  for (int index = 0; index < pageCount; ++index) {
    if (stopToken.stop_requested()) throw Cancelled();
    // Pages finished meanwhile are written first, so that their memory goes.
    while (std::unique_ptr<PageWork> done = workers.next(false)) write(std::move(done));
    auto work = std::make_unique<PageWork>();
    work->index = index;
    const Pdf::Page page = document.page(index);
    work->size = Pdf::pageSize(page);
    const double scale = Pdf::outputScale(work->size);
    if (const auto pixels = Pdf::renderSize(work->size, scale)) {
      const std::size_t bitmapBytes = std::size_t(pixels->first) * std::size_t(pixels->second) * 4;
      work->bytes = bitmapBytes;
      // Waiting for room writes what is finished meanwhile. Kept buffers
      // count against the budget too: the one this page will take stays,
      // the others go when there is no room for them.
      const std::size_t need = bitmapBytes + decodeEstimate(bitmapBytes);
      const auto room = [&] { return settings.memoryBudget - std::min(settings.memoryBudget, workers.bytesInFlight()); };
      while (workers.bytesInFlight() > 0 && need > room())
        if (std::unique_ptr<PageWork> done = workers.next(true)) write(std::move(done));
      pool.trim(std::max(room() - std::min(room(), need), bitmapBytes));
      // The first page's letters are made while MuPDF draws it, on a thread
      // that would wait anyway, rather than by its worker afterwards.
      if (index == 0)
        letters = WatermarkRenderer::prepareLettersMeanwhile(options, pixels->first, pixels->second);
    }
    work->image = Pdf::render(page, scale, &pool);
    work->seed = options.pageSeed(fileName, fileSize, index);
    // When the workers are behind, another one starts; when the most
    // already run, this thread finishes the page itself rather than queue it
    // behind another: the work is shared, and the page is read where it was
    // just drawn. A worker more than the pages need costs CPU time for no
    // less wall time: every thread that runs beside the drawing slows it.
    if (workers.behind() && !workers.grow())
      workers.finishHere(std::move(work));
    else
      workers.submit(std::move(work));
  }
  while (std::unique_ptr<PageWork> done = workers.next(true)) write(std::move(done));

  VectorSink sink;
  sink.bytes.reserve(outputEstimate(imageBytes, pageCount));
  Owned<fz_output, fz_drop_output> output(ctx);
  if (!attempt(ctx, [&] {
        pdf_write_options writeOptions = pdf_default_write_options;
        writeOptions.do_compress = 1; // the content streams; image streams stay as they are
        output.ptr = fz_new_output(ctx, 1 << 16, &sink, appendToSink, nullptr, nullptr);
        output.ptr->tell = sinkPosition;
        pdf_write_document(ctx, out.ptr, output.ptr, &writeOptions);
        fz_close_output(ctx, output.ptr);
      }))
    fail(EngineError::outputFailed);
  return {std::move(sink.bytes), std::move(pagesWithoutMark)};
}

} // namespace quorvenda::PDFPipeline
