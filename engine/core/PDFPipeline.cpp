#include "core/PDFPipeline.h"
#include "core/MuPDF.h"

#include "core/EngineError.h"
#include "core/ImageCodecs.h"
#include "core/ImagePipeline.h"
#include "mark/InvisibleMark.h"
#include "watermark/WatermarkRenderer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>

// MuPDF's BGR-with-alpha pixmaps are B, G, R, A in memory, which is the
// bitmap's native 0xAARRGGBB only on little-endian machines.
static_assert(std::endian::native == std::endian::little, "pages render straight into little-endian ARGB bitmaps");

namespace quorvenda::PDFPipeline {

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

// Shortest text that reads back as the same float (MuPDF keeps boxes as floats).
std::string number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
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

} // namespace

Document::Document(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

int Document::pageCount() const { return impl_->pages; }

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

namespace {

// Appends a page of the displayed size whose only content is the JPEG,
// embedded unchanged as a DCTDecode image XObject that fills the media box.
bool addImagePage(fz_context* ctx, pdf_document* out, const std::vector<std::uint8_t>& jpeg, int pixelWidth,
                  int pixelHeight, Size size) {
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
    pdf_insert_page(ctx, out, INT_MAX, pageObject.ptr);
  });
}

} // namespace

std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress,
                                    std::stop_token stopToken) {
  const Document document = open(data);
  const int pageCount = document.pageCount();
  fz_context* ctx = document.impl().ctx;

  // Declared after the input so that it is released first, while the context lives.
  OwnedPdf out(ctx);
  if (!attempt(ctx, [&] {
        out.ptr = pdf_create_document(ctx);
        pdf_obj* info = pdf_add_new_dict(ctx, out.ptr, 1);
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, out.ptr), PDF_NAME(Info), info);
        pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), "Quorvenda");
      }))
    fail(EngineError::outputFailed);

  // One page at a time: every bitmap of a page is released before the next
  // page is drawn, so memory stays at about one page's bitmaps plus the output.
  const auto fileSize = static_cast<std::int64_t>(data.size());
  std::size_t imageBytes = 0;
  for (int index = 0; index < pageCount; ++index) {
    if (stopToken.stop_requested()) throw Cancelled();
    Size size;
    Bitmap image;
    {
      const Page page = document.page(index);
      size = pageSize(page);
      image = render(page, outputScale(size));
    }
    image = WatermarkRenderer::composite(image, options, options.pageSeed(fileName, fileSize, index), false);
    if (options.addsInvisibleMark()) image = InvisibleMark::embed(std::move(image), options.markPayload());
    const int pixelWidth = image.width(), pixelHeight = image.height();
    std::vector<std::uint8_t> jpeg = ImagePipeline::encode(image, OutputType::jpeg, jpegQuality);
    image = Bitmap();
    const auto dimensions = ImageCodecs::jpegDimensions(jpeg);
    if (!dimensions || *dimensions != std::pair{pixelWidth, pixelHeight}) fail(EngineError::outputFailed);
    if (!addImagePage(ctx, out.ptr, jpeg, pixelWidth, pixelHeight, size)) fail(EngineError::outputFailed);
    imageBytes += jpeg.size();
    if (progress) progress(index + 1, pageCount);
  }

  VectorSink sink;
  // The page images as they are, plus the objects around them: under 1 KiB a page.
  sink.bytes.reserve(imageBytes + std::size_t(pageCount) * 1024 + (64 << 10));
  Owned<fz_output, fz_drop_output> output(ctx);
  if (!attempt(ctx, [&] {
        pdf_write_options write = pdf_default_write_options;
        write.do_compress = 1; // the content streams; image streams stay as they are
        output.ptr = fz_new_output(ctx, 1 << 16, &sink, appendToSink, nullptr, nullptr);
        output.ptr->tell = sinkPosition;
        pdf_write_document(ctx, out.ptr, output.ptr, &write);
        fz_close_output(ctx, output.ptr);
      }))
    fail(EngineError::outputFailed);
  return std::move(sink.bytes);
}

} // namespace quorvenda::PDFPipeline
