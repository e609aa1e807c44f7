// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/roads/PDFPipeline.h"

#include "core/ImageCodecs.h"
#include "core/MuPDF.h"
#include "core/PdfDocument.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "watermark/WatermarkRenderer.h"

#include <charconv>
#include <climits>
#include <utility>

namespace quorvenda::PDFPipeline {

using MuPDF::attempt;
using MuPDF::Owned;
using MuPDF::OwnedBuffer;
using MuPDF::OwnedObject;
using MuPDF::OwnedPdf;

namespace {

[[noreturn]] void fail(EngineError error) { throw EngineFailure(error); }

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
    pdf_insert_page(ctx, out, INT_MAX, pageObject.ptr);
  });
}

} // namespace

std::vector<std::uint8_t> watermark(std::span<const std::uint8_t> data, std::string_view fileName,
                                    const WatermarkOptions& options, const Progress& progress,
                                    std::stop_token stopToken) {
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

  // One page at a time: every bitmap of a page is released before the next
  // page is drawn, so memory stays at about one page's bitmaps plus the output.
  const auto fileSize = static_cast<std::int64_t>(data.size());
  std::size_t imageBytes = 0;
  for (int index = 0; index < pageCount; ++index) {
    if (stopToken.stop_requested()) throw Cancelled();
    Pdf::Size size;
    Bitmap image;
    {
      const Pdf::Page page = document.page(index);
      size = Pdf::pageSize(page);
      image = Pdf::render(page, Pdf::outputScale(size));
    }
    image = WatermarkRenderer::composite(image, options, options.pageSeed(fileName, fileSize, index), false);
    if (options.addsInvisibleMark()) image = InvisibleMark::embed(std::move(image), MarkPayload::fromOptions(options));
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
