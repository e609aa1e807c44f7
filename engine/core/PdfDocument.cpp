// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/PdfDocument.h"
#include "core/ImageCodecs.h"
#include "core/MuPDF.h"

#include "quorvenda/core/EngineError.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// MuPDF's BGR-with-alpha pixmaps are B, G, R, A in memory, which is the
// bitmap's native 0xAARRGGBB only on little-endian machines.
static_assert(std::endian::native == std::endian::little, "pages render straight into little-endian ARGB bitmaps");

namespace quorvenda::Pdf {

using MuPDF::attempt;
using MuPDF::Owned;
using MuPDF::OwnedBuffer;
using MuPDF::OwnedObject;

// MuPDF's own memory for one document: a few dozen bytes of file can ask it
// for gigabytes (an inline picture declared 30000 x 30000, transparency
// groups nested a hundred deep), which it would take and fill. What no real
// page needs is refused, and the drawing that asked is refused as too complex.
// (Decoders with allocators of their own, libjpeg and openjpeg, have limits
// of their own: the pictures' sizes checked at open.)
class Allotment {
public:
  static constexpr std::size_t limit = std::size_t{1} << 30;

  fz_alloc_context hooks() { return {this, allocate, reallocate, release}; }
  /// Whether an allocation was refused since the last forget().
  bool refused() const { return refused_.load(); }
  void forget() { refused_ = false; }

private:
  // Each block starts with its size, in a header that keeps malloc's alignment.
  static constexpr std::size_t header = alignof(std::max_align_t);

  bool take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
      if (bytes > limit - std::min(limit, used)) {
        refused_ = true;
        return false;
      }
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
  }
  static void* allocate(void* self, std::size_t bytes) {
    auto* a = static_cast<Allotment*>(self);
    if (!a->take(bytes)) return nullptr; // which refuses more than the limit, so the header never overflows
    auto* block = static_cast<unsigned char*>(std::malloc(header + bytes));
    if (!block) {
      a->used_ -= bytes;
      return nullptr;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    return block + header;
  }
  static void release(void* self, void* p) {
    if (!p) return;
    unsigned char* block = static_cast<unsigned char*>(p) - header;
    std::size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    static_cast<Allotment*>(self)->used_ -= bytes;
    std::free(block);
  }
  static void* reallocate(void* self, void* p, std::size_t bytes) {
    if (!p) return allocate(self, bytes);
    if (bytes == 0) {
      release(self, p);
      return nullptr;
    }
    auto* a = static_cast<Allotment*>(self);
    unsigned char* block = static_cast<unsigned char*>(p) - header;
    std::size_t was = 0;
    std::memcpy(&was, block, sizeof was);
    if (bytes > was && !a->take(bytes - was)) return nullptr;
    auto* moved = static_cast<unsigned char*>(std::realloc(block, header + bytes));
    if (!moved) {
      if (bytes > was) a->used_ -= bytes - was;
      return nullptr;
    }
    if (bytes < was) a->used_ -= was - bytes;
    std::memcpy(moved, &bytes, sizeof bytes);
    return moved + header;
  }

  std::atomic<std::size_t> used_{0};
  std::atomic<bool> refused_{false};
};

struct Document::Impl {
  Allotment memory; // outlives the context, dropped in the destructor's body
  fz_context* ctx = nullptr;
  pdf_document* pdf = nullptr;
  int pages = 0;
  int warnings = 0;

  /// Warnings so far, with MuPDF's buffered repeats flushed so that the next
  /// warning is reported even when it repeats the last one.
  int warningsSoFar() {
    fz_flush_warnings(ctx);
    return warnings;
  }
  ~Impl() {
    if (pdf) pdf_drop_document(ctx, pdf);
    if (ctx) fz_drop_context(ctx);
  }
};

struct Page::Impl {
  std::shared_ptr<Document::Impl> document;
  fz_page* page = nullptr;
  int warningsBefore = 0; ///< the document's warning count before this page was loaded
  ~Impl() {
    if (page) fz_drop_page(document->ctx, page);
  }
};

namespace {

[[noreturn]] void fail(EngineError error) { throw EngineFailure(error); }

// MuPDF's cache of decoded images and fonts. Its default (256 MiB) would keep
// the pictures of every page of a long document, some thirty page bitmaps;
// a page is drawn once, so a few pages' worth is all that pays off.
constexpr std::size_t storeBytes = 32 << 20;

// Counts MuPDF's warnings instead of printing them: a library stays silent,
// and the count tells whether a damaged file drew cleanly.
void countWarning(void* counter, const char*) { ++*static_cast<int*>(counter); }
void ignoreError(void*, const char*) {}

std::atomic<std::int64_t> drawingBudgetMs{8000};

// Sets the cookie's abort flag once the budget has passed, unless the drawing
// ended first. MuPDF polls the flag between operators from the drawing thread.
class Watchdog {
public:
  Watchdog(fz_cookie& cookie, std::chrono::milliseconds budget)
      : thread_([this, &cookie, budget] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, budget, [this] { return done_; })) cookie.abort = 1;
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_; // last, so that it starts after the state it uses
};

// MuPDF looks at the abort flag only between operators, and some single
// operators can draw for minutes: one path of a million edges across the
// page, a pattern of tiles a thousandth of a point apart, a mesh of a million
// patches. Their work is reckoned before the draw device takes them on, and
// one that alone would outlast the page budget aborts the drawing at once, as
// the watchdog would have afterwards. The reckonings follow the rasteriser's
// costs: the rows a path's edges cross, a pattern's tiles, a mesh's triangles
// and the pixels they cover.
class DrawingCost {
public:
  DrawingCost(fz_device* device, fz_cookie& cookie, int width, int height)
      : cookie_(cookie), height_(std::max(height, 1)), area_(double(width) * double(std::max(height, 1))) {
    fillPath_ = std::exchange(device->fill_path, fillPath);
    strokePath_ = std::exchange(device->stroke_path, strokePath);
    clipPath_ = std::exchange(device->clip_path, clipPath);
    clipStrokePath_ = std::exchange(device->clip_stroke_path, clipStrokePath);
    fillShade_ = std::exchange(device->fill_shade, fillShade);
    beginTile_ = std::exchange(device->begin_tile, beginTile);
    active = this;
  }
  ~DrawingCost() { active = nullptr; }
  DrawingCost(const DrawingCost&) = delete;
  DrawingCost& operator=(const DrawingCost&) = delete;

private:
  // Each of these is far above what real pages need and well below what
  // the budget's seconds can draw.
  // A path's rows crossed by its edges, each a few hundred nanoseconds of
  // the rasteriser's oversampled rows (measured: 1.75e7 take 7.7 s).
  static constexpr double pathCrossings = 2e7;
  static constexpr double pathEdges = 1e7;
  static constexpr double tiles = 1e7;
  static constexpr double meshTriangles = 4e6;
  static constexpr double meshPages = 200;     // pixels covered, in pages

  // One drawing at a time per thread: MuPDF draws on the thread that asks.
  static thread_local DrawingCost* active;

  [[noreturn]] void refuse(fz_context* ctx) {
    cookie_.abort = 1;
    fz_throw(ctx, FZ_ERROR_ABORT, "a drawing operation is too complex");
  }

  struct PathTally {
    fz_matrix ctm;
    double height;
    fz_point last{};
    double edges = 0, crossings = 0;
    void to(fz_point p, double pieces) {
      const fz_point d = fz_transform_point(p, ctm);
      crossings += std::abs(std::clamp<double>(d.y, 0, height) - std::clamp<double>(last.y, 0, height));
      edges += pieces;
      last = d;
    }
  };
  static void moveTo(fz_context*, void* arg, float x, float y) {
    auto* t = static_cast<PathTally*>(arg);
    t->last = fz_transform_point(fz_make_point(x, y), t->ctm);
  }
  static void lineTo(fz_context*, void* arg, float x, float y) { static_cast<PathTally*>(arg)->to({x, y}, 1); }
  static void curveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    // Flattened into pieces that grow with the curve's size.
    auto* t = static_cast<PathTally*>(arg);
    const fz_point a = t->last, b = fz_transform_point({x1, y1}, t->ctm), c = fz_transform_point({x2, y2}, t->ctm);
    const fz_point d = fz_transform_point({x3, y3}, t->ctm);
    const double length = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) +
                          std::hypot(d.x - c.x, d.y - c.y);
    t->crossings += std::abs(std::clamp<double>(b.y, 0, t->height) - std::clamp<double>(a.y, 0, t->height)) +
                    std::abs(std::clamp<double>(c.y, 0, t->height) - std::clamp<double>(b.y, 0, t->height)) +
                    std::abs(std::clamp<double>(d.y, 0, t->height) - std::clamp<double>(c.y, 0, t->height));
    t->edges += 1 + std::sqrt(length);
    t->last = d;
  }
  static void closePath(fz_context*, void*) {}

  void chargePath(fz_context* ctx, const fz_path* path, fz_matrix ctm, double sides) {
    static const fz_path_walker walker = {moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, nullptr};
    PathTally tally{ctm, double(height_)};
    fz_walk_path(ctx, path, &walker, &tally);
    // A stroke's outline has both sides of every edge.
    if (sides * tally.crossings > pathCrossings || sides * tally.edges > pathEdges) refuse(ctx);
  }

  static void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                       fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    active->chargePath(ctx, path, ctm, 1);
    active->fillPath_(ctx, dev, path, evenOdd, ctm, space, colour, alpha, params);
  }
  static void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    active->chargePath(ctx, path, ctm, 2);
    active->strokePath_(ctx, dev, path, stroke, ctm, space, colour, alpha, params);
  }
  static void clipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                       fz_rect scissor) {
    active->chargePath(ctx, path, ctm, 1);
    active->clipPath_(ctx, dev, path, evenOdd, ctm, scissor);
  }
  static void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                             fz_matrix ctm, fz_rect scissor) {
    active->chargePath(ctx, path, ctm, 2);
    active->clipStrokePath_(ctx, dev, path, stroke, ctm, scissor);
  }

  struct MeshTally {
    DrawingCost* cost;
    double triangles = 0, pixels = 0;
  };
  static void prepareVertex(fz_context*, void*, fz_vertex*, const float*) {}
  static void countTriangle(fz_context* ctx, void* arg, fz_vertex* a, fz_vertex* b, fz_vertex* c) {
    auto* t = static_cast<MeshTally*>(arg);
    t->triangles += 1;
    const double area = std::abs((b->p.x - a->p.x) * (c->p.y - a->p.y) - (c->p.x - a->p.x) * (b->p.y - a->p.y)) / 2;
    t->pixels += std::min(area, t->cost->area_);
    if (t->triangles > meshTriangles || t->pixels > meshPages * t->cost->area_) t->cost->refuse(ctx);
  }
  static void fillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                        fz_color_params params) {
    if (shade->type >= FZ_MESH_TYPE4) {
      MeshTally tally{active};
      fz_process_shade(ctx, shade, ctm, fz_make_rect(0, 0, float(active->area_ / active->height_), float(active->height_)),
                       prepareVertex, countTriangle, &tally);
    }
    active->fillShade_(ctx, dev, shade, ctm, alpha, params);
  }
  static int beginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                       fz_matrix ctm, int id) {
    const double across = std::abs(xstep) > 0 ? (double(area.x1) - area.x0) / std::abs(xstep) : 1;
    const double down = std::abs(ystep) > 0 ? (double(area.y1) - area.y0) / std::abs(ystep) : 1;
    if (!(std::max(across, 1.0) * std::max(down, 1.0) <= tiles)) active->refuse(ctx);
    return active->beginTile_(ctx, dev, area, view, xstep, ystep, ctm, id);
  }

  fz_cookie& cookie_;
  int height_;
  double area_;
  decltype(fz_device::fill_path) fillPath_;
  decltype(fz_device::stroke_path) strokePath_;
  decltype(fz_device::clip_path) clipPath_;
  decltype(fz_device::clip_stroke_path) clipStrokePath_;
  decltype(fz_device::fill_shade) fillShade_;
  decltype(fz_device::begin_tile) beginTile_;
};

thread_local DrawingCost* DrawingCost::active = nullptr;

// MuPDF replaces a media box without area by US Letter and a crop box outside
// the media box by the media box, inventing a page the file does not describe.
// Such a page is unreadable; a missing media box stays Letter, as viewers show it.
bool boxesDescribeAPage(fz_context* ctx, pdf_obj* page) {
  pdf_obj* media = pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox));
  if (!media) return true;
  const fz_rect mediaBox = pdf_to_rect(ctx, media);
  if (!pdf_is_array(ctx, media) || fz_is_empty_rect(mediaBox)) return false;
  pdf_obj* crop = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
  if (!crop) return true;
  return pdf_is_array(ctx, crop) && !fz_is_empty_rect(fz_intersect_rect(pdf_to_rect(ctx, crop), mediaBox));
}

struct PictureSize {
  std::int64_t width, height;
};

// The size a JPEG 2000 codestream declares in its SIZ segment (which follows
// its first marker, SOC), read after the SIZ marker: the image area less its
// offset.
std::optional<PictureSize> sizSegment(fz_context* ctx, fz_stream* stm) {
  fz_skip(ctx, stm, 4); // Lsiz, Rsiz
  const std::int64_t x = fz_read_uint32(ctx, stm), y = fz_read_uint32(ctx, stm);
  const std::int64_t x0 = fz_read_uint32(ctx, stm), y0 = fz_read_uint32(ctx, stm);
  if (x <= x0 || y <= y0) return std::nullopt;
  return PictureSize{x - x0, y - y0};
}

// A raw codestream, or a JP2 file whose boxes hold the size in the image
// header ("ihdr", inside "jp2h") and the codestream ("jp2c"). Other boxes are
// skipped through, within a bound. Not inlined: MuPDF's error handling jumps
// out of the frame that calls it.
__attribute__((noinline)) std::optional<PictureSize> jpxSize(fz_context* ctx, fz_stream* stm) {
  constexpr std::uint32_t socSiz = 0xFF4FFF51, jp2h = 0x6A703268, ihdr = 0x69686472, jp2c = 0x6A703263;
  std::uint64_t length = fz_read_uint32(ctx, stm);
  if (length == socSiz) return sizSegment(ctx, stm);
  std::uint64_t skipped = 0;
  for (int boxes = 0; boxes < 64; ++boxes) {
    if (boxes > 0) length = fz_read_uint32(ctx, stm);
    const std::uint32_t type = fz_read_uint32(ctx, stm);
    std::uint64_t header = 8;
    if (length == 1) {
      length = std::uint64_t{fz_read_uint32(ctx, stm)} << 32;
      length |= fz_read_uint32(ctx, stm);
      header = 16;
    }
    if (type == jp2h) continue; // its boxes follow
    if (type == ihdr) {
      const std::int64_t height = fz_read_uint32(ctx, stm);
      const std::int64_t width = fz_read_uint32(ctx, stm);
      return PictureSize{width, height};
    }
    if (type == jp2c) return fz_read_uint32(ctx, stm) == socSiz ? sizSegment(ctx, stm) : std::nullopt;
    if (length < header || length - header > (64u << 20) - skipped) return std::nullopt;
    const auto body = static_cast<std::size_t>(length - header);
    if (fz_skip(ctx, stm, body) < body) return std::nullopt;
    skipped += body;
  }
  return std::nullopt;
}

// The pictures among the file's streams that no drawing could afford: a
// JPEG 2000 one of more than maxJpxPixels (openjpeg decodes it whole, four
// bytes a sample, whatever size it is drawn at) and a multi-scan JPEG whose
// coefficients pass maxJpegCoefficientBytes (libjpeg holds them whole at full
// size, whatever the DCT scale). Streams are never inside object streams, so
// the plain objects are all there is to look at. A picture whose size cannot
// be read is left to the decoder, which fails on it. The file is opened a
// second time for it: loading every object repairs a damaged file on the way,
// and the document that draws must meet its damage where a page uses it, as a
// warning of that page.
struct Pictures {
  std::optional<PictureSize> largestJpx;
  std::optional<PictureSize> costliestJpeg;
  std::int64_t costliestJpegBytes = 0;
};

// A JPEG stream's first bytes: its frame and first scan header come before
// the scan data, after at most the metadata a camera or scanner writes.
constexpr std::size_t jpegHeaderBytes = 256 << 10;

Pictures picturesOf(std::span<const std::uint8_t> data) {
  Pictures found;
  const std::unique_ptr<fz_context, void (*)(fz_context*)> context(fz_new_context(nullptr, nullptr, storeBytes),
                                                                    fz_drop_context);
  fz_context* ctx = context.get();
  if (!ctx) return found;
  fz_set_warning_callback(ctx, ignoreError, nullptr);
  fz_set_error_callback(ctx, ignoreError, nullptr);
  OwnedBuffer bytes(ctx);
  Owned<fz_stream, fz_drop_stream> file(ctx);
  MuPDF::OwnedPdf pdf(ctx);
  int objects = 0;
  if (!attempt(ctx, [&] {
        bytes.ptr = fz_new_buffer_from_shared_data(ctx, data.data(), data.size());
        file.ptr = fz_open_buffer(ctx, bytes.ptr);
        pdf.ptr = pdf_open_document_with_stream(ctx, file.ptr);
        objects = pdf_xref_len(ctx, pdf.ptr);
      }))
    return found;
  std::vector<std::uint8_t> buffer(jpegHeaderBytes); // one for every stream: filled, never cleared
  for (int num = 1; num < objects; ++num) {
    OwnedObject object(ctx);
    Owned<fz_stream, fz_drop_stream> stm(ctx);
    std::optional<PictureSize> size;
    std::size_t read = 0;
    attempt(ctx, [&] {
      const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf.ptr, num);
      if (!entry || entry->type != 'n') return;
      object.ptr = pdf_load_object(ctx, pdf.ptr, num);
      if (!pdf_obj_num_is_stream(ctx, pdf.ptr, num)) return;
      if (pdf_is_jpx_image(ctx, object.ptr)) {
        stm.ptr = pdf_open_stream_number(ctx, pdf.ptr, num);
        size = jpxSize(ctx, stm.ptr);
        return;
      }
      // A JPEG that is the stream's only filter: its bytes as stored.
      pdf_obj* filter = pdf_dict_get(ctx, object.ptr, PDF_NAME(Filter));
      if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) == 1) filter = pdf_array_get(ctx, filter, 0);
      if (!pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode)) && !pdf_name_eq(ctx, filter, PDF_NAME(DCT))) return;
      stm.ptr = pdf_open_raw_stream_number(ctx, pdf.ptr, num);
      read = fz_read(ctx, stm.ptr, buffer.data(), buffer.size());
    });
    if (size && (!found.largestJpx || size->width * size->height > found.largestJpx->width * found.largestJpx->height))
      found.largestJpx = size;
    if (read >= 2 && buffer[0] == 0xFF && buffer[1] == 0xD8) {
      const ImageCodecs::JpegLayout layout = ImageCodecs::readJpegLayout({buffer.data(), read});
      if (layout.coefficientBytes > found.costliestJpegBytes) {
        found.costliestJpegBytes = layout.coefficientBytes;
        found.costliestJpeg = PictureSize{layout.width, layout.height};
      }
    }
  }
  return found;
}

} // namespace

std::chrono::milliseconds pageDrawingBudget() { return std::chrono::milliseconds(drawingBudgetMs.load()); }
void setPageDrawingBudget(std::chrono::milliseconds budget) { drawingBudgetMs.store(budget.count()); }

Document::Document(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

int Document::pageCount() const { return impl_->pages; }
fz_context* Document::context() const { return impl_->ctx; }
pdf_document* Document::pdf() const { return impl_->pdf; }

Page Document::page(int index) const {
  if (index < 0 || index >= impl_->pages) fail(EngineError::unreadable);
  auto page = std::make_shared<Page::Impl>();
  page->document = impl_;
  page->warningsBefore = impl_->warningsSoFar();
  fz_context* ctx = impl_->ctx;
  pdf_document* pdf = impl_->pdf;
  fz_page*& loaded = page->page;
  int isPage = 0;
  if (!attempt(ctx, [&] {
        // A page tree entry whose object is gone (a truncated file) would
        // otherwise load as an empty default page.
        pdf_obj* object = pdf_lookup_page_obj(ctx, pdf, index);
        isPage = pdf_is_dict(ctx, object) && boxesDescribeAPage(ctx, object);
        if (isPage) loaded = fz_load_page(ctx, &pdf->super, index);
      }) ||
      !isPage || !loaded)
    fail(EngineError::unreadable);
  return Page(std::move(page));
}

Document open(std::span<const std::uint8_t> data) {
  auto impl = std::make_shared<Document::Impl>();
  // One context per document: the engine shares no MuPDF state between calls.
  const fz_alloc_context hooks = impl->memory.hooks();
  impl->ctx = fz_new_context(&hooks, nullptr, storeBytes);
  fz_context* ctx = impl->ctx;
  if (!ctx) fail(EngineError::unreadable);
  fz_set_warning_callback(ctx, countWarning, &impl->warnings);
  fz_set_error_callback(ctx, ignoreError, nullptr);

  pdf_document*& pdf = impl->pdf;
  // MuPDF loads objects lazily for as long as the document lives, so it gets
  // its own copy of the bytes rather than a view that could dangle.
  OwnedBuffer bytes(ctx);
  Owned<fz_stream, fz_drop_stream> stream(ctx);
  if (!attempt(ctx, [&] {
        bytes.ptr = fz_new_buffer_from_copied_data(ctx, data.data(), data.size());
        stream.ptr = fz_open_buffer(ctx, bytes.ptr);
        pdf = pdf_open_document_with_stream(ctx, stream.ptr);
      }) ||
      !pdf)
    fail(EngineError::unreadable);

  int locked = 0;
  if (!attempt(ctx, [&] {
        if (fz_needs_password(ctx, &pdf->super)) locked = !fz_authenticate_password(ctx, &pdf->super, "");
      }))
    fail(EngineError::unreadable);
  if (locked) fail(EngineError::passwordProtected);

  int pages = 0;
  if (!attempt(ctx, [&] { pages = pdf_count_pages(ctx, pdf); }) || pages < 1) fail(EngineError::unreadable);
  // Every page lookup walks the page tree from its root (MuPDF's page map
  // leaks objects when a repair interrupts it), so the limit also bounds that
  // walk to a few hundred entries a page.
  if (pages > maxPages) throw EngineFailure(EngineError::tooManyPages, LimitDetail{0, 0, pages, maxPages});
  const Pictures pictures = picturesOf(data);
  if (const auto& jpx = pictures.largestJpx; jpx && jpx->width * jpx->height > maxJpxPixels)
    throw EngineFailure(EngineError::tooLarge, LimitDetail{jpx->width, jpx->height, 0, maxJpxPixels});
  if (const auto& jpeg = pictures.costliestJpeg; jpeg && pictures.costliestJpegBytes > ImageCodecs::maxJpegCoefficientBytes) {
    // As for a JPEG file: the limit is the pixels whose coefficients would fit.
    const std::int64_t pixels = jpeg->width * jpeg->height;
    const auto fitting = static_cast<std::int64_t>(double(pixels) * double(ImageCodecs::maxJpegCoefficientBytes) /
                                                   double(pictures.costliestJpegBytes));
    throw EngineFailure(EngineError::tooLarge, LimitDetail{jpeg->width, jpeg->height, 0, fitting});
  }
  impl->pages = pages;
  return Document(std::move(impl));
}

Size pageSize(const Page& page) {
  const Page::Impl& impl = page.impl();
  fz_context* ctx = impl.document->ctx;
  fz_rect bounds{};
  if (!attempt(ctx, [&] { bounds = fz_bound_page(ctx, impl.page); })) fail(EngineError::unreadable);
  // MuPDF bounds the crop box clipped to the media box, with /Rotate applied.
  return {std::fabs(static_cast<double>(bounds.x1) - bounds.x0), std::fabs(static_cast<double>(bounds.y1) - bounds.y0)};
}

std::optional<std::pair<int, int>> renderSize(Size size, double scale) {
  if (!(size.width > 0) || !(size.height > 0) || !(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  const double scaledWidth = std::round(scale * size.width), scaledHeight = std::round(scale * size.height);
  if (!(scaledWidth <= INT_MAX / 4) || !(scaledHeight <= INT_MAX / 4)) return std::nullopt;
  return std::pair{std::max(1, static_cast<int>(scaledWidth)), std::max(1, static_cast<int>(scaledHeight))};
}

Bitmap render(const Page& page, double scale, BitmapPool* pool) {
  const Size size = pageSize(page);
  if (!(size.width > 0) || !(size.height > 0) || !(scale > 0) || !std::isfinite(scale)) fail(EngineError::unreadable);
  const double scaledWidth = std::round(scale * size.width), scaledHeight = std::round(scale * size.height);
  if (scaledWidth > INT_MAX / 4 || scaledHeight > INT_MAX / 4) fail(EngineError::unreadable);
  const int width = std::max(1, static_cast<int>(scaledWidth));
  const int height = std::max(1, static_cast<int>(scaledHeight));
  // MuPDF clears the pixels to white first, so a pooled buffer needs no clearing.
  std::optional<Bitmap> bitmap =
      pool ? pool->acquire(width, height, AlphaKind::opaque) : Bitmap::create(width, height, AlphaKind::opaque);
  if (!bitmap) fail(EngineError::unreadable);

  const Page::Impl& impl = page.impl();
  fz_context* ctx = impl.document->ctx;
  unsigned char* samples = bitmap->mutableData();
  Owned<fz_pixmap, fz_drop_pixmap> pixmap(ctx);
  Owned<fz_device, fz_drop_device> device(ctx);
  fz_cookie cookie{};
  std::optional<Watchdog> watchdog(std::in_place, cookie, pageDrawingBudget());
  std::optional<DrawingCost> cost; // in this frame: attempt's body may be jumped over
  impl.document->memory.forget();
  const bool ok = attempt(ctx, [&] {
    const fz_rect bounds = fz_bound_page(ctx, impl.page);
    // The page's displayed area fills the bitmap exactly, whatever the rounding.
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                    fz_scale(static_cast<float>(width / size.width),
                                             static_cast<float>(height / size.height)));
    pixmap.ptr = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), fz_make_irect(0, 0, width, height),
                                                  nullptr, 1, samples);
    fz_clear_pixmap_with_value(ctx, pixmap.ptr, 255);
    device.ptr = fz_new_draw_device(ctx, fz_identity, pixmap.ptr);
    cost.emplace(device.ptr, cookie, width, height);
    fz_run_page(ctx, impl.page, device.ptr, ctm, &cookie);
    fz_close_device(ctx, device.ptr);
  });
  watchdog.reset();
  // MuPDF may leave out what it had no memory for and draw on: the page is not whole.
  if (cookie.abort || impl.document->memory.refused()) fail(EngineError::tooComplex);
  if (!ok || cookie.incomplete) fail(EngineError::unreadable);
  // MuPDF rebuilds a file whose cross-reference table is broken (always so
  // when it was cut short) and then draws whatever it finds, so a truncated
  // page would come out silently incomplete. A rebuilt file is therefore
  // accepted only for pages that load and draw without a single complaint
  // (no skipped operator, no warning); files with intact tables keep MuPDF's
  // usual tolerance, as viewers show them.
  int repaired = 0;
  attempt(ctx, [&] { repaired = pdf_was_repaired(ctx, impl.document->pdf); });
  if (repaired && (cookie.errors > 0 || impl.document->warningsSoFar() > impl.warningsBefore))
    fail(EngineError::unreadable);
  return std::move(*bitmap);
}

double outputScale(Size size) {
  return std::min(maxPixelSide / std::max(size.width, size.height), dpiScale);
}

} // namespace quorvenda::Pdf
