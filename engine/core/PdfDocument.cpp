// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/PdfDocument.h"
#include "core/MuPDF.h"

#include "quorvenda/core/EngineError.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

// MuPDF's BGR-with-alpha pixmaps are B, G, R, A in memory, which is the
// bitmap's native 0xAARRGGBB only on little-endian machines.
static_assert(std::endian::native == std::endian::little, "pages render straight into little-endian ARGB bitmaps");

namespace quorvenda::Pdf {

using MuPDF::attempt;
using MuPDF::Owned;
using MuPDF::OwnedBuffer;

struct Document::Impl {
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

} // namespace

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
        isPage = pdf_is_dict(ctx, pdf_lookup_page_obj(ctx, pdf, index));
        if (isPage) loaded = fz_load_page(ctx, &pdf->super, index);
      }) ||
      !isPage || !loaded)
    fail(EngineError::unreadable);
  return Page(std::move(page));
}

Document open(std::span<const std::uint8_t> data) {
  auto impl = std::make_shared<Document::Impl>();
  // One context per document: the engine shares no MuPDF state between calls.
  impl->ctx = fz_new_context(nullptr, nullptr, storeBytes);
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

Bitmap render(const Page& page, double scale) {
  const Size size = pageSize(page);
  if (!(size.width > 0) || !(size.height > 0) || !(scale > 0) || !std::isfinite(scale)) fail(EngineError::unreadable);
  const double scaledWidth = std::round(scale * size.width), scaledHeight = std::round(scale * size.height);
  if (scaledWidth > INT_MAX / 4 || scaledHeight > INT_MAX / 4) fail(EngineError::unreadable);
  const int width = std::max(1, static_cast<int>(scaledWidth));
  const int height = std::max(1, static_cast<int>(scaledHeight));
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, AlphaKind::opaque);
  if (!bitmap) fail(EngineError::unreadable);

  const Page::Impl& impl = page.impl();
  fz_context* ctx = impl.document->ctx;
  unsigned char* samples = bitmap->mutableData();
  Owned<fz_pixmap, fz_drop_pixmap> pixmap(ctx);
  Owned<fz_device, fz_drop_device> device(ctx);
  fz_cookie cookie{};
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
    fz_run_page(ctx, impl.page, device.ptr, ctm, &cookie);
    fz_close_device(ctx, device.ptr);
  });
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
