// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/Documents.h"
#include "support/Images.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}
#include <libexif/exif-data.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <zlib.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvenda::testing {

namespace {

// Runs MuPDF calls (C only inside) and turns a MuPDF error into a C++ one
// after the jump, never through it.
template <class Body> void mupdf(fz_context* ctx, const char* what, Body&& body) {
  // The body runs between MuPDF's setjmp and longjmp, so a jump skips C++ destructors. Callers
  // therefore build strings and vectors outside the lambda and assign only plain pointers and
  // numbers inside it.
  volatile bool ok = true;
  fz_try(ctx) { body(); }
  fz_catch(ctx) { ok = false; }
  // Thrown only once the fz_catch block has ended and MuPDF has popped its own error stack. A C++
  // throw from inside fz_try would leave that stack out of step. The message carries the caller's
  // label, not MuPDF's text.
  if (!ok) throw std::runtime_error(std::string("MuPDF failed: ") + what);
}

// Owns one MuPDF context for the length of a scope. It is created without lock functions, so it
// belongs to a single thread. Everything made from the context has to be dropped before this
// object goes away.
struct Context {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  Context() {
    // If this throws, the destructor does not run, so no null context is dropped.
    if (!ctx) throw std::runtime_error("no MuPDF context");
    // The empty callbacks keep MuPDF from printing to stderr. Errors still arrive through fz_catch
    // and become exceptions in mupdf().
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  }
  ~Context() { fz_drop_context(ctx); }
};

// Writes a PDF literal string: parentheses and backslashes get a backslash, so a(b) becomes
// (a\(b\)). Other bytes pass through unchanged and are read in the font's Latin encoding, one
// glyph per byte, so a UTF-8 character of two bytes would show as two glyphs.
std::string pdfString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Fixed notation with four decimals, as in 612 to 612.0000. PDF numbers may not use an exponent,
// which default stream formatting could produce for very large or small values.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// Copies the bytes out, so the result outlives the buffer. The buffer still belongs to the caller,
// who drops it afterwards.
Bytes fromBuffer(fz_context* ctx, fz_buffer* buffer) {
  unsigned char* data = nullptr;
  const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
  return Bytes(data, data + size);
}

// Bitwise CRC-32 as PNG and zlib define it. The value is inverted on entry and on exit, so passing
// an earlier result as the last argument continues that checksum over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first: 13 becomes 00 00 00 0D. The shift is signed so that the loop can
// end by going below zero.
void putBigEndian32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Builds a whole chunk: length, four-letter type, body, checksum. The type is copied as exactly
// four bytes, without a terminator.
Bytes pngChunk(const char type[4], const Bytes& body) {
  Bytes chunk;
  putBigEndian32(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  // The checksum covers type and body but not the length field, hence the offset of 4. It is
  // computed before the append, so growth of the vector cannot disturb the pointer passed in. An
  // empty IEND chunk gives AE 42 60 82.
  putBigEndian32(chunk, crc32(chunk.data() + 4, chunk.size() - 4));
  return chunk;
}

// "Exif\0\0" followed by a TIFF block whose IFD 0 holds the orientation.
Bytes exifBlock(int orientation) {
  // The orientation is stored as given, with no range check, so a test can also ask for values
  // outside 1 to 8.
  ExifData* exif = exif_data_new();
  exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
  ExifEntry* entry = exif_entry_new();
  // The entry must belong to an IFD of the EXIF data before it is initialized, because libexif
  // looks up the byte order through its parents and otherwise leaves the entry without data for
  // the next write.
  exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
  exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
  exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
  // The IFD holds its own reference, so this gives up only the one from exif_entry_new. The entry
  // lives until the EXIF data is released.
  exif_entry_unref(entry);
  unsigned char* data = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &data, &size);
  Bytes block(data, data + size);
  // libexif's default allocator uses the C heap, so the saved block is released with free once it
  // has been copied.
  free(data);
  exif_data_unref(exif);
  return block;
}

} // namespace

// ---------------------------------------------------------------- PDF input

PdfPageLayout textPage(std::vector<std::string> lines) {
  PdfPageLayout page;
  page.lines = std::move(lines);
  return page;
}

// Each page is made in two steps. The content stream is first put together as text in plain C++,
// then one mupdf() call creates the resources and the page that refer to it. The names F1, Im1 and
// Im2 must match between the two steps. Pages are appended in input order, and the finished
// document is written to memory.
Bytes makePdf(const std::vector<PdfPageLayout>& pages, PdfEncryption encryption) {
  Context context;
  fz_context* ctx = context.ctx;
  pdf_document* doc = nullptr;
  mupdf(ctx, "create", [&] { doc = pdf_create_document(ctx); });

  for (const PdfPageLayout& layout : pages) {
    std::string content;
    // Painted first, so that marker, picture and text lie on top. An image fills the unit square,
    // and the matrix stretches that to the page; q and Q keep the scaling away from what follows.
    if (!layout.fullPageJpeg.empty())
      content += "q " + num(layout.width) + " 0 0 " + num(layout.height) + " 0 0 cm /Im2 Do Q\n";
    // PDF counts y from the bottom, so starting at height minus markerSize puts the black square
    // in the top-left corner of the unrotated page. With a page rotation of 90 it shows at the top
    // right, which markerCorner can detect.
    if (layout.marker)
      content += "0 0 0 rg 0 " + num(layout.height - layout.markerSize) + " " + num(layout.markerSize) + " " +
                 num(layout.markerSize) + " re f\n";
    // Places the picture 300 by 200 points large with its lower-left corner at (150, 120). It has
    // 600 by 400 pixels, so two pixels per point, or 144 per inch.
    if (layout.image) content += "q 300 0 0 200 150 120 cm /Im1 Do Q\n";
    if (!layout.lines.empty()) {
      // The first baseline is 160 points below the top edge, and each T* moves down by the leading
      // of 28. On a page 800 high the lines sit at 640, 612 and 584.
      content += "0 0 0 rg BT /F1 20 Tf 72 " + num(layout.height - 160) + " Td 28 TL\n";
      for (const std::string& line : layout.lines) content += pdfString(line) + " Tj T*\n";
      content += "ET\n";
    }
    // Made out here because a Bitmap created inside the lambda would not be destroyed if MuPDF
    // jumped out.
    Bitmap picture = layout.image ? gradient(600, 400) : Bitmap();
    mupdf(ctx, "page", [&] {
      pdf_obj* resources = pdf_new_dict(ctx, doc, 2);
      if (!layout.lines.empty()) {
        fz_font* font = fz_new_base14_font(ctx, "Helvetica");
        pdf_obj* fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
        // The drop variant hands the reference in fontRef over to the dictionary. The dictionary
        // returned by pdf_dict_put_dict is only borrowed, so neither is dropped here.
        pdf_dict_puts_drop(ctx, fonts, "F1", fontRef);
        fz_drop_font(ctx, font);
      }
      if (layout.image) {
        // Without an alpha channel a new pixmap has three tightly packed bytes per pixel, which is
        // what the offset (y * width + x) * 3 below relies on.
        fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), picture.width(), picture.height(), nullptr, 0);
        unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t p = picture.pixel(x, y);
            unsigned char* s = samples + static_cast<std::size_t>((y * picture.width() + x) * 3);
            s[0] = Pixels::red(p);
            s[1] = Pixels::green(p);
            s[2] = Pixels::blue(p);
          }
        fz_image* image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
        pdf_obj* imageRef = pdf_add_image(ctx, doc, image);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts_drop(ctx, xobjects, "Im1", imageRef);
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pixmap);
      }
      if (!layout.fullPageJpeg.empty()) {
        // The JPEG is handed over in its encoded form instead of as pixels, so its compressed data
        // can go into the PDF as a DCTDecode stream.
        fz_buffer* bytes = fz_new_buffer_from_copied_data(ctx, layout.fullPageJpeg.data(), layout.fullPageJpeg.size());
        fz_image* image = fz_new_image_from_buffer(ctx, bytes);
        pdf_obj* imageRef = pdf_add_image(ctx, doc, image);
        // When the page also has the gradient picture, the XObject dictionary already exists.
        // Putting a new one would replace it and lose Im1.
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        if (!xobjects) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts_drop(ctx, xobjects, "Im2", imageRef);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, bytes);
      }
      fz_buffer* contents =
          fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
      // This only creates the page object. It joins the page tree through pdf_insert_page below,
      // where INT_MAX means after the last page.
      pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, float(layout.width), float(layout.height)), layout.rotate,
                                   resources, contents);
      if (layout.cropBox) {
        // The four numbers are left, bottom, right and top in PDF points, counted from the
        // lower-left corner.
        const auto& c = *layout.cropBox;
        pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), fz_make_rect(float(c[0]), float(c[1]), float(c[2]), float(c[3])));
      }
      // pdf_add_page keeps the rotation as given, negative values included.
      pdf_insert_page(ctx, doc, INT_MAX, page);
      // The document now holds its own references to page, contents and resources, so the local
      // ones are given up.
      pdf_drop_obj(ctx, page);
      fz_drop_buffer(ctx, contents);
      pdf_drop_obj(ctx, resources);
    });
  }

  fz_buffer* buffer = nullptr;
  mupdf(ctx, "write", [&] {
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    if (encryption != PdfEncryption::none) {
      // Applies to every mode but none. Printing is the only permission granted, and the modes
      // differ only in the user password.
      options.do_encrypt = PDF_ENCRYPT_AES_128;
      options.permissions = PDF_PERM_PRINT;
      // MuPDF keeps the passwords in fixed arrays inside the options, so they are copied in and
      // must stay short enough for them.
      std::strcpy(options.opwd_utf8, "owner-secret");
      std::strcpy(options.upwd_utf8, encryption == PdfEncryption::userPassword ? "user-secret" : "");
    }
    // The size is only a starting capacity; the buffer grows as the document is written.
    buffer = fz_new_buffer(ctx, 4096);
    fz_output* output = fz_new_output_with_buffer(ctx, buffer);
    pdf_write_document(ctx, doc, output, &options);
    // Closing flushes what the output still holds, so it has to come before the drop and before
    // the buffer is read.
    fz_close_output(ctx, output);
    fz_drop_output(ctx, output);
  });
  Bytes out = fromBuffer(ctx, buffer);
  fz_drop_buffer(ctx, buffer);
  pdf_drop_document(ctx, doc);
  return out;
}

// ---------------------------------------------------------------- images

Bitmap quadrants(int width, int height) {
  // Red at top left, green at top right, blue at bottom left, white at bottom right. The four
  // differ in toneOf, so any rotation or mirroring of the picture can be told from its corners.
  Bitmap bitmap = *Bitmap::create(width, height, AlphaKind::opaque);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer halves give the extra column or row of an odd size to the right or bottom: with
      // width 5, columns 0 and 1 are left and 2 to 4 are right.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      std::uint32_t colour = !bottom ? (!right ? 0xFFFF0000u : 0xFF00FF00u) : (!right ? 0xFF0000FFu : 0xFFFFFFFFu);
      bitmap.mutableRow(y)[x] = colour;
    }
  return bitmap;
}

// Red grows from left to right and green from top to bottom, each from 0 to 255, while blue
// switches between 128 and 255 in squares of 16 pixels. At width 600, x = 300 gives red 127 and x
// = 599 gives 255. The max(1, ...) avoids a division by zero for a side of one pixel.
Bitmap gradient(int width, int height) {
  Bitmap bitmap = *Bitmap::create(width, height, AlphaKind::opaque);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.mutableRow(y)[x] =
          Pixels::argb(255, static_cast<std::uint8_t>(255 * x / std::max(1, width - 1)),
                       static_cast<std::uint8_t>(255 * y / std::max(1, height - 1)),
                       static_cast<std::uint8_t>(128 + 127 * ((x / 16 + y / 16) % 2)));
  return bitmap;
}

Bytes makeJpeg(const Bitmap& image, std::optional<int> orientation, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // BGRX matches the bitmap's bytes in memory and ignores the fourth one. TJSAMP_444 keeps colour
  // at full resolution, so edges between colours do not bleed through subsampling. With a null
  // buffer TurboJPEG allocates the output itself, which is why tjFree releases it.
  const int rc = tjCompress2(tj, image.data(), image.width(), image.stride(), image.height(), TJPF_BGRX, &buffer, &size,
                             TJSAMP_444, quality, 0);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("tjCompress2 failed");
  Bytes jpeg(buffer, buffer + size);
  tjFree(buffer);
  if (!orientation) return jpeg;
  // The APP1 segment goes after the JFIF APP0 segment that libjpeg writes,
  // as in files that passed through an editor, so readers must skip APP0.
  std::size_t at = 2;
  // The segment length counts its own two bytes but not the marker, so the segment ends at 4 plus
  // that length. A usual JFIF segment of length 16 gives 20. Without APP0 the insertion point
  // stays right after the two SOI bytes.
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + ((std::size_t(jpeg[4]) << 8) | jpeg[5]);
  const Bytes exif = exifBlock(*orientation);
  Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(at));
  // The APP1 length includes its own two bytes, hence exif.size() + 2, high byte first.
  out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>((exif.size() + 2) >> 8),
                         static_cast<std::uint8_t>((exif.size() + 2) & 0xFF)});
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
  return out;
}

namespace {
// Shared 8-bit writer on libpng's simplified API. The format decides the number of channels, and
// rowStride must agree with it: width times 3 for RGB, times 4 for RGBA.
Bytes writePng(int width, int height, png_uint_32 format, const void* pixels, int rowStride) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  // An upper bound for the file size. The write call replaces it with the real size, and the
  // vector is then cut to that.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  Bytes out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels, rowStride, nullptr))
    throw std::runtime_error("png write failed");
  out.resize(size);
  return out;
}
} // namespace

Bytes makePngRgba(int width, int height, const std::vector<std::uint32_t>& straightArgb) {
  // Takes colours that are not multiplied by alpha, which is how PNG stores them, so they go into
  // the file unchanged. The vector must hold width times height pixels, row by row.
  Bytes rgba;
  for (std::uint32_t p : straightArgb) {
    rgba.push_back(Pixels::red(p));
    rgba.push_back(Pixels::green(p));
    rgba.push_back(Pixels::blue(p));
    rgba.push_back(Pixels::alpha(p));
  }
  return writePng(width, height, PNG_FORMAT_RGBA, rgba.data(), width * 4);
}

Bytes makePng(const Bitmap& image, std::optional<int> orientation) {
  // Only the three colour bytes are kept; alpha is dropped, so the file is opaque whatever the
  // bitmap's alpha kind.
  Bytes rgb;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = image.pixel(x, y);
      rgb.insert(rgb.end(), {Pixels::red(p), Pixels::green(p), Pixels::blue(p)});
    }
  Bytes png = writePng(image.width(), image.height(), PNG_FORMAT_RGB, rgb.data(), image.width() * 3);
  if (!orientation) return png;
  const Bytes exif = exifBlock(*orientation);
  // An eXIf chunk holds the bare TIFF block, so the six bytes of the Exif prefix, which only JPEG
  // needs, are skipped.
  const Bytes chunk = pngChunk("eXIf", Bytes(exif.begin() + 6, exif.end()));
  // After the signature (8) and IHDR (8 + 13 + 4).
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// Uses libpng's full interface to write 16-bit samples exactly as given, with a free choice of
// colour type and of whether the sRGB chunk is present.
Bytes makePng16(int width, int height, int colourType, const std::vector<std::uint16_t>& samples, bool srgbChunk) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // With no error handler set, libpng reports a failure by jumping back here with a non-zero
  // result. The structures are released first, and only then is the C++ exception thrown.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the PNG");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        // The pointer registered next to this callback is the output vector, so each piece libpng
        // emits is appended there. Memory needs no flushing, hence the null flush function.
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to come before png_write_info, which writes the chunks that precede the image data.
  if (srgbChunk) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  // The channel count is not passed but follows from the vector: a 2 by 2 RGB picture has 12
  // samples, so 6 per row and 12 bytes. The height must not be zero, and the samples must agree
  // with colourType.
  const std::size_t perRow = samples.size() / static_cast<std::size_t>(height);
  std::vector<std::uint8_t> row(perRow * 2);
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < perRow; ++i) { // big-endian samples
      const std::uint16_t v = samples[static_cast<std::size_t>(y) * perRow + i];
      row[2 * i] = static_cast<std::uint8_t>(v >> 8);
      row[2 * i + 1] = static_cast<std::uint8_t>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Makes a tiny file that can claim any dimensions, because no pixels are allocated or encoded for
// them. Its chunks have correct checksums, so a reader gets as far as the declared size before it
// finds the data too short.
Bytes makePngHeaderOnly(int width, int height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  putBigEndian32(ihdr, static_cast<std::uint32_t>(width));
  putBigEndian32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit grey, no interlace
  const Bytes header = pngChunk("IHDR", ihdr);
  png.insert(png.end(), header.begin(), header.end());
  // A valid zlib stream of a few zero bytes: far too little image data.
  const Bytes idat = pngChunk("IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
  png.insert(png.end(), idat.begin(), idat.end());
  const Bytes end = pngChunk("IEND", {});
  png.insert(png.end(), end.begin(), end.end());
  return png;
}

// Changes only the declared size; the compressed data still describes the original picture. The
// JPEG comes in by value, so the caller's copy is untouched.
Bytes withJpegFrameSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    // Accepts baseline (C0) and progressive (C2) frames and stops at the first match. After the
    // marker come two length bytes and one precision byte, so height starts at offset 5 and width
    // at 7. A height of 300 is stored as 01 2C, and only the low 16 bits of a value fit.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  throw std::runtime_error("no SOF marker");
}

// Depends on the codecs the installed libheif offers, so the answer can differ between machines.
bool canEncodeHeic() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

namespace {
// White, red and blue points are those of sRGB, but green lies further out, at (0.21, 0.71)
// instead of (0.30, 0.60). The profile thus covers greens that sRGB cannot express. The caller
// closes the handle.
cmsHPROFILE openWideGamut() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // All three array slots point to the same curve, so it is freed once. The profile has its own
  // copies, and freeing before the check covers the failing case too.
  cmsFreeToneCurve(gamma);
  if (!profile) throw std::runtime_error("profile failed");
  return profile;
}
} // namespace

Bytes wideGamutProfile() {
  cmsHPROFILE profile = openWideGamut();
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size needed; the second one fills the
  // vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes out(size);
  const bool ok = size > 0 && cmsSaveProfileToMem(profile, out.data(), &size);
  // Closed before the result is checked, so the throw does not leave the profile open.
  cmsCloseProfile(profile);
  if (!ok) throw std::runtime_error("profile failed");
  return out;
}

// Converts the pixel numbers so that they show the same colours when read with the profile from
// openWideGamut. Read as plain sRGB instead, they look different, which reveals whether a reader
// honours the profile.
Bitmap inWideGamut(const Bitmap& srgb) {
  cmsHPROFILE wide = openWideGamut(), standard = cmsCreate_sRGBProfile();
  // BGRA is the bitmap's byte order in memory. By default Little CMS transforms the colour
  // channels only, so the flag asks it to carry the alpha byte along.
  cmsHTRANSFORM t = cmsCreateTransform(standard, TYPE_BGRA_8, wide, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  Bitmap out = srgb;
  for (int y = 0; y < out.height(); ++y)
    cmsDoTransform(t, srgb.row(y), out.mutableRow(y), static_cast<cmsUInt32Number>(out.width()));
  cmsDeleteTransform(t);
  cmsCloseProfile(wide);
  cmsCloseProfile(standard);
  return out;
}

// Splits an ICC profile over numbered APP2 segments placed right after SOI. A small partBytes
// forces several segments, so that a reader has to join them.
Bytes withJpegProfile(const Bytes& jpeg, const Bytes& icc, std::size_t partBytes) {
  // Rounds up: 1000 bytes in parts of 400 make 3 segments of 400, 400 and 200. partBytes must not
  // be zero. An empty profile gives no segments and returns the JPEG unchanged.
  const std::size_t parts = (icc.size() + partBytes - 1) / partBytes;
  Bytes out(jpeg.begin(), jpeg.begin() + 2); // SOI
  for (std::size_t k = 0; k < parts; ++k) {
    const std::size_t from = k * partBytes, size = std::min(partBytes, icc.size() - from);
    // Two length bytes, the 12-byte tag, two numbering bytes and the data. The sum must fit in 16
    // bits, so a part can hold at most 65519 bytes.
    const std::size_t length = 2 + 12 + 2 + size;
    out.insert(out.end(), {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    const char tag[] = "ICC_PROFILE";
    out.insert(out.end(), tag, tag + 12); // with its terminator
    // Parts are numbered from 1, and each segment also states the total. Both are single bytes, so
    // 255 segments are the limit.
    out.insert(out.end(), {static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>(parts)});
    out.insert(out.end(), icc.begin() + static_cast<std::ptrdiff_t>(from),
               icc.begin() + static_cast<std::ptrdiff_t>(from + size));
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Inserts an iCCP chunk straight after IHDR, since PNG requires it before the palette and the
// image data. The input must begin with the 8-byte signature and the 25-byte IHDR chunk, which
// together give the offset 33.
Bytes withPngProfile(const Bytes& png, const Bytes& icc) {
  uLongf packedSize = compressBound(static_cast<uLong>(icc.size()));
  Bytes packed(packedSize);
  // compressBound gives the largest possible size; compress then stores the actual one in
  // packedSize, and the vector is cut to it.
  if (compress(packed.data(), &packedSize, icc.data(), static_cast<uLong>(icc.size())) != Z_OK)
    throw std::runtime_error("deflate failed");
  packed.resize(packedSize);
  // The profile name, the zero that ends it, and a zero for compression method deflate. The
  // compressed profile follows directly.
  Bytes body = {'w', 'i', 'd', 'e', 0, 0};
  body.insert(body.end(), packed.begin(), packed.end());
  const Bytes chunk = pngChunk("iCCP", body);
  Bytes out(png.begin(), png.begin() + 33); // signature and IHDR
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

Bytes makeAnimatedWebP(const std::vector<Bitmap>& frames) {
  WebPAnimEncoderOptions options;
  if (frames.empty() || !WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("WebP animation failed");
  // The first frame sets the canvas size. The encoder rejects frames of another size, which ends
  // in the exception below.
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width(), frames[0].height(), &options);
  WebPConfig config;
  bool ok = encoder && WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Bitmap& frame : frames) {
    WebPPicture picture;
    ok = ok && WebPPictureInit(&picture);
    // Selects the ARGB pixel buffer instead of YUV, so that lossless encoding keeps the exact
    // colours.
    picture.use_argb = 1;
    picture.width = frame.width();
    picture.height = frame.height();
    ok = ok && WebPPictureImportBGRA(&picture, frame.data(), frame.stride()) &&
         WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    // Timestamps are start times in milliseconds, so each frame is shown for 100 ms.
    timestamp += 100;
  }
  WebPData out;
  WebPDataInit(&out);
  // A null frame marks the end and gives the last frame its duration: three frames start at 0, 100
  // and 200, and the end is at 300.
  ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) && WebPAnimEncoderAssemble(encoder, &out);
  // Copied before WebPDataClear releases the memory. After a failure the range is empty, so that
  // both releases still run before the throw.
  Bytes bytes(out.bytes, out.bytes + (ok ? out.size : 0));
  WebPDataClear(&out);
  WebPAnimEncoderDelete(encoder);
  if (!ok) throw std::runtime_error("WebP animation failed");
  return bytes;
}

namespace {
// Declared ahead because makeHeic and makeAvif use it before its definition further down.
Bytes encodeHeif(const Bitmap& image, heif_compression_format format);
}

std::optional<Bytes> makeHeic(const Bitmap& image) {
  // An empty result means that this machine has no encoder, which a test can treat as a reason to
  // skip. A failure while encoding throws instead.
  if (!canEncodeHeic()) return std::nullopt;
  return encodeHeif(image, heif_compression_HEVC);
}

bool canCodeAvif() {
  // Asks for a decoder as well, unlike the HEIC check, so makeAvif returns a file only where
  // libheif can also read it back.
  return heif_have_encoder_for_format(heif_compression_AV1) != 0 && heif_have_decoder_for_format(heif_compression_AV1) != 0;
}

std::optional<Bytes> makeAvif(const Bitmap& image) {
  if (!canCodeAvif()) return std::nullopt;
  return encodeHeif(image, heif_compression_AV1);
}

Bytes makeWebP(const Bitmap& image, int quality) {
  // WebPEncodeBGRA treats the fourth byte as alpha, so a bitmap that is not opaque goes through
  // overWhite first.
  const Bitmap opaque = image.alphaKind() == AlphaKind::opaque ? image : overWhite(image);
  std::uint8_t* out = nullptr;
  // Bitmap's little-endian byte order is B, G, R, X.
  const std::size_t size = WebPEncodeBGRA(opaque.data(), opaque.width(), opaque.height(), opaque.stride(),
                                          static_cast<float>(quality), &out);
  if (size == 0 || !out) throw std::runtime_error("WebP encoding failed");
  Bytes bytes(out, out + size);
  // The output was allocated by libwebp and has to be released by it, after the copy.
  WebPFree(out);
  return bytes;
}

namespace {
// Common encoder for HEIC and AVIF; only the compression format differs. Every libheif step
// updates one flag, later steps run only while it holds, and the single exit releases everything
// before a failure is thrown.
Bytes encodeHeif(const Bitmap& image, heif_compression_format format) {
  const bool alpha = image.alphaKind() != AlphaKind::opaque;
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* picture = nullptr;
  Bytes out;
  // The chain stops at the first failure, leaving later pointers null, which the cleanup checks
  // for.
  bool ok = heif_context_get_encoder_for_format(ctx, format, &encoder).code == heif_error_Ok &&
            heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture)
                    .code == heif_error_Ok &&
            heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8).code ==
                heif_error_Ok;
  if (ok) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t p = image.pixel(x, y);
        // libheif may pad its rows, so the offset uses the stride it reported and not the width
        // times the pixel size.
        std::uint8_t* s = plane + static_cast<std::size_t>(y * stride + x * (alpha ? 4 : 3));
        const unsigned a = Pixels::alpha(p);
        // Undoes the multiplication by alpha, with rounding: colour 64 at alpha 128 gives (64 *
        // 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero, so it
        // yields 0.
        const auto straight = [a](unsigned c) { return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
        s[0] = alpha ? straight(Pixels::red(p)) : Pixels::red(p);
        s[1] = alpha ? straight(Pixels::green(p)) : Pixels::green(p);
        s[2] = alpha ? straight(Pixels::blue(p)) : Pixels::blue(p);
        if (alpha) s[3] = static_cast<std::uint8_t>(a);
      }
    // Lossy, so decoded colours are only close to the input and should be compared with a
    // tolerance.
    heif_encoder_set_lossy_quality(encoder, 90);
    ok = heif_context_encode_image(ctx, picture, encoder, nullptr, nullptr).code == heif_error_Ok;
  }
  if (ok) {
    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif hands its output to this callback, which appends to the vector passed as user data.
    // A lambda without captures is needed for a C function pointer.
    writer.write = [](heif_context*, const void* data, size_t size, void* user) {
      auto* bytes = static_cast<Bytes*>(user);
      const auto* p = static_cast<const std::uint8_t*>(data);
      bytes->insert(bytes->end(), p, p + size);
      return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    ok = heif_context_write(ctx, &writer, &out).code == heif_error_Ok;
  }
  if (picture) heif_image_release(picture);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(ctx);
  if (!ok) throw std::runtime_error("HEIF encoding failed");
  return out;
}
} // namespace

// ---------------------------------------------------------------- output inspection

namespace {
// Keeps a parsed PDF open together with its own context. MuPDF reads from the given bytes without
// copying them, so they must outlive this object. The context is declared before the document and
// destroyed after the destructor body, so it is still valid when the document is dropped.
struct OpenedPdf {
  Context context;
  pdf_document* doc = nullptr;
  explicit OpenedPdf(const Bytes& pdf) {
    fz_context* ctx = context.ctx;
    mupdf(ctx, "open", [&] {
      fz_stream* stream = fz_open_memory(ctx, pdf.data(), pdf.size());
      // The inner try drops the local stream reference on success and on failure alike; the
      // document keeps its own. The rethrow passes an error on to mupdf(), which turns it into an
      // exception.
      fz_try(ctx) { doc = pdf_open_document_with_stream(ctx, stream); }
      fz_always(ctx) { fz_drop_stream(ctx, stream); }
      fz_catch(ctx) { fz_rethrow(ctx); }
      if (pdf_needs_password(ctx, doc)) pdf_authenticate_password(ctx, doc, "");
    });
  }
  ~OpenedPdf() { pdf_drop_document(context.ctx, doc); }
};
} // namespace

// Reads the PDF objects directly instead of rendering. For each page the MuPDF results go into
// plain variables inside mupdf(), and the C++ strings and vectors are filled from them afterwards.
PdfInfo inspectPdf(const Bytes& pdf) {
  OpenedPdf opened(pdf);
  fz_context* ctx = opened.context.ctx;
  pdf_document* doc = opened.doc;
  PdfInfo info;
  int count = 0;
  const char* creator = nullptr;
  mupdf(ctx, "count", [&] {
    count = pdf_count_pages(ctx, doc);
    creator = pdf_dict_get_text_string(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info)), PDF_NAME(Creator));
  });
  // The text belongs to the document, so it is copied while that is still open.
  info.creator = creator ? creator : "";
  for (int i = 0; i < count; ++i) {
    PdfPageInfo page;
    pdf_obj* object = nullptr;
    fz_rect box{};
    pdf_obj* rotate = nullptr;
    pdf_obj* xobjects = nullptr;
    int xobjectCount = 0;
    fz_buffer* contents = nullptr;
    mupdf(ctx, "page", [&] {
      object = pdf_lookup_page_obj(ctx, doc, i);
      box = pdf_dict_get_rect(ctx, object, PDF_NAME(MediaBox));
      // Looks only in the page's own dictionary. A rotation inherited from a parent node is not
      // followed, so hasRotate tells whether the key is on the page itself; the crop box is
      // treated the same way.
      rotate = pdf_dict_get(ctx, object, PDF_NAME(Rotate));
      page.hasCropBox = pdf_dict_get(ctx, object, PDF_NAME(CropBox)) != nullptr;
      page.annotations = static_cast<std::size_t>(pdf_array_len(ctx, pdf_dict_get(ctx, object, PDF_NAME(Annots))));
      xobjects = pdf_dict_get(ctx, pdf_dict_get(ctx, object, PDF_NAME(Resources)), PDF_NAME(XObject));
      xobjectCount = pdf_dict_len(ctx, xobjects);
      // Returns the contents after decompression, so tests can search for drawing operators in the
      // text.
      contents = pdf_load_stream(ctx, pdf_dict_get(ctx, object, PDF_NAME(Contents)));
    });
    page.mediaBox = {box.x0, box.y0, box.x1, box.y1};
    page.hasRotate = rotate != nullptr;
    page.rotate = rotate ? pdf_to_int(ctx, rotate) : 0;
    page.contents = [&] {
      const Bytes b = fromBuffer(ctx, contents);
      return std::string(b.begin(), b.end());
    }();
    fz_drop_buffer(ctx, contents);
    // Goes through every XObject in the page's resources, in dictionary order, without checking
    // its subtype. One without Width and Height is listed with zeros.
    for (int k = 0; k < xobjectCount; ++k) {
      PdfImage image;
      fz_buffer* raw = nullptr;
      const char* filter = nullptr;
      mupdf(ctx, "image", [&] {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, k);
        image.width = pdf_dict_get_int(ctx, xobject, PDF_NAME(Width));
        image.height = pdf_dict_get_int(ctx, xobject, PDF_NAME(Height));
        filter = pdf_to_name(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Filter)));
        // Loads the bytes as stored, without applying the filter. For DCTDecode they are the JPEG
        // itself and can be compared with the embedded file.
        raw = pdf_load_raw_stream(ctx, xobject);
      });
      image.filter = filter ? filter : "";
      image.raw = fromBuffer(ctx, raw);
      fz_drop_buffer(ctx, raw);
      page.images.push_back(std::move(image));
    }
    info.pages.push_back(std::move(page));
  }
  return info;
}

// Joins the text of all pages in page order. A document without pages gives an empty string.
std::string extractText(const Bytes& pdf) {
  OpenedPdf opened(pdf);
  fz_context* ctx = opened.context.ctx;
  int count = 0;
  mupdf(ctx, "count", [&] { count = pdf_count_pages(ctx, opened.doc); });
  std::string text;
  for (int i = 0; i < count; ++i) {
    fz_buffer* buffer = nullptr;
    mupdf(ctx, "text", [&] {
      // The general page functions take the base document, which is the super member of the PDF
      // one.
      fz_page* page = fz_load_page(ctx, &opened.doc->super, i);
      fz_stext_page* stext = nullptr;
      fz_try(ctx) {
        stext = fz_new_stext_page_from_page(ctx, page, nullptr);
        buffer = fz_new_buffer_from_stext_page(ctx, stext);
      }
      // Runs whether or not extraction failed, so page and structured text are released before the
      // error moves on to mupdf().
      fz_always(ctx) {
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
      }
      fz_catch(ctx) { fz_rethrow(ctx); }
    });
    const Bytes b = fromBuffer(ctx, buffer);
    fz_drop_buffer(ctx, buffer);
    text.append(b.begin(), b.end());
  }
  return text;
}

// ---------------------------------------------------------------- engine helpers

WatermarkOptions sampleOptions(ProtectionMode mode, bool invisibleMark) {
  // Everything but the two parameters is fixed, seed included, so two calls with the same
  // arguments give equal options.
  WatermarkOptions options;
  options.text = "Sample holder 14/03/2025";
  options.seed = 12345;
  options.colorHex = std::string(WatermarkOptions::defaultColorHex);
  options.opacity = WatermarkOptions::defaultOpacity;
  options.fontScale = 0.045;
  options.angle = -30;
  options.spacing = 1.0;
  options.mode = mode;
  options.invisibleMark = invisibleMark;
  options.issuedOn = "2025-03-14";
  return options;
}

PdfPageLayout pageOfSize(double width, double height, int rotate) {
  PdfPageLayout layout;
  layout.width = width;
  layout.height = height;
  layout.rotate = rotate;
  return layout;
}

PdfPageLayout markedPage(double width, double height, int rotate) {
  PdfPageLayout layout = pageOfSize(width, height, rotate);
  // makePdf draws the square for this flag, and markerCorner finds it again in the rendered page.
  layout.marker = true;
  return layout;
}

// Tells which corner of a rendered page holds the black marker, and so how the page was turned.
Corner markerCorner(const Bitmap& b) {
  // Samples 5 percent in from each edge, away from blurred borders: on 400 by 600 pixels, 20
  // across and 30 down. The marker must be large enough to cover that point.
  const int dx = b.width() / 20, dy = b.height() / 20;
  const bool tl = toneOf(b.pixel(dx, dy)) == Tone::black;
  const bool tr = toneOf(b.pixel(b.width() - 1 - dx, dy)) == Tone::black;
  const bool bl = toneOf(b.pixel(dx, b.height() - 1 - dy)) == Tone::black;
  const bool br = toneOf(b.pixel(b.width() - 1 - dx, b.height() - 1 - dy)) == Tone::black;
  // The flags add up as 0 or 1. No black corner, or more than one, is ambiguous and gives none, as
  // on an entirely black page.
  if (tl + tr + bl + br != 1) return Corner::none;
  return tl ? Corner::topLeft : tr ? Corner::topRight : bl ? Corner::bottomLeft : Corner::bottomRight;
}

const char* cornerName(Corner c) {
  switch (c) {
  case Corner::topLeft: return "top-left";
  case Corner::topRight: return "top-right";
  case Corner::bottomLeft: return "bottom-left";
  case Corner::bottomRight: return "bottom-right";
  case Corner::none: return "none";
  }
  return "?";
}

// Sorts a pixel into a few clear colours, ignoring alpha. The wide limits absorb compression and
// colour conversion errors: (230, 40, 30) is still red. A channel from 70 to 190 fits neither
// test, so mid grey is other, and so is yellow, which has two high channels.
Tone toneOf(std::uint32_t pixel) {
  const int r = Pixels::red(pixel), g = Pixels::green(pixel), b = Pixels::blue(pixel);
  const auto high = [](int c) { return c > 190; };
  const auto low = [](int c) { return c < 70; };
  if (high(r) && high(g) && high(b)) return Tone::white;
  if (low(r) && low(g) && low(b)) return Tone::black;
  if (high(r) && low(g) && low(b)) return Tone::red;
  if (low(r) && high(g) && low(b)) return Tone::green;
  if (low(r) && low(g) && high(b)) return Tone::blue;
  return Tone::other;
}

const char* toneName(Tone tone) {
  switch (tone) {
  case Tone::red: return "red";
  case Tone::green: return "green";
  case Tone::blue: return "blue";
  case Tone::white: return "white";
  case Tone::black: return "black";
  case Tone::other: return "other";
  }
  return "?";
}

// ---------------------------------------------------------------- files and tools

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place and creates the directory, so it needs a
  // writable string, and pattern holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvenda-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which matters in a
  // destructor.
  std::filesystem::remove_all(path, ignored);
}

// The stream is closed when the function returns, so the file is complete by the time the caller
// gets its path. An existing file of that name is replaced.
std::filesystem::path TempDir::write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path file = path / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

bool haveTool(const std::string& name) {
  // command -v is built into the shell and exits with 0 when the name can be run. Its output is
  // discarded.
  return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// Writes the input to a temporary file and passes its path as the last argument, after those
// given. The directory is removed on return, when the tool has already finished.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args, const Bytes& input) {
  TempDir dir;
  const std::filesystem::path file = dir.write("input.pdf", input);
  std::string command = "'" + program + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // Merges stderr into stdout, so the result's output also contains error messages. The quotes
  // keep each argument one word even if it has spaces.
  command += " '" + file.string() + "' 2>&1";
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  // Waits for the command to end. This comes after the output has been read to its end, so the
  // tool cannot block on a full pipe.
  const int status = pclose(pipe);
  // A normal exit gives the shell's code, which is 127 when the program is not found. An end by
  // signal has no exit code and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The stream buffer iterators read every byte, white space included. A file that cannot be opened
// gives an empty result, not an exception.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quorvenda::testing
