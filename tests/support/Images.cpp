// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/Images.h"

#include "core/CairoHandles.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>

namespace quorvenda::testing {

namespace {

// Bitmap::create reports failure through an empty optional; turning that into an exception here
// lets callers use the result without a check.
Bitmap blank(int width, int height, AlphaKind kind) {
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, kind);
  if (!bitmap) throw std::runtime_error("cannot create a fixture bitmap");
  return *std::move(bitmap);
}

// Sets the top byte of each pixel and keeps its colour: 0x00123456 becomes 0xFF123456. It goes
// through mutableRow row by row, so nothing is assumed about the stride.
void makeOpaque(Bitmap& bitmap) {
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint32_t* row = bitmap.mutableRow(y);
    for (int x = 0; x < bitmap.width(); ++x) row[x] |= 0xFF000000u;
  }
}

using Cairo::Context;
using Cairo::Surface;

// Any kind other than premultiplied is handed to Cairo as RGB24, a format whose top byte Cairo
// ignores on reading and leaves undefined on writing.
cairo_format_t cairoFormat(const Bitmap& bitmap) {
  return bitmap.alphaKind() == AlphaKind::premultiplied ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
}

// A Cairo surface over the bitmap's pixels; Cairo only reads it when it is a source.
Surface surfaceOver(const Bitmap& bitmap) {
  // The surface borrows the pixels without copying them, so the bitmap must outlive it. Cairo
  // takes only a non-const pointer, hence the cast; paint() really does write through it.
  Surface surface(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(bitmap.data()),
                                                      cairoFormat(bitmap), bitmap.width(),
                                                      bitmap.height(), bitmap.stride()));
  // On failure Cairo returns a surface in an error state, not a null pointer, so the status is
  // what has to be checked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot wrap a bitmap in a Cairo surface");
  return surface;
}

// Raw 32-bit draws: the output of std::mt19937 is fixed by the standard, unlike
// that of its distributions.
class Random {
public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }
  // Divides by 2^32, giving a value from 0 up to but not including 1: a draw of 0x80000000 becomes
  // 0.5.
  double unit() { return next() * (1.0 / 4294967296.0); }
  double between(double low, double high) { return low + (high - low) * unit(); }
  // Gives 0 to n - 1, so a draw of 25 with n = 9 yields 7. n must be positive, since zero would
  // divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
  // Each draw advances this state, so adding, removing or reordering a draw changes everything
  // drawn after it from the same generator.
  std::mt19937 engine_;
};

// Names the byte order in memory of a 0xAARRGGBB word: B, G, R, A on little-endian machines and
// the reverse on big-endian ones. Decoding asks for the alpha variant so that TurboJPEG fills that
// byte with 0xFF; encoding uses the X variant, which ignores it.
constexpr int turbojpegOrder(bool decoding) {
  if constexpr (std::endian::native == std::endian::little) return decoding ? TJPF_BGRA : TJPF_BGRX;
  return decoding ? TJPF_ARGB : TJPF_XRGB;
}

// Owns the codec handle, so that it is released on every way out, exceptions included. Copying is
// deleted because two owners would destroy the same handle twice.
struct TurboJPEG {
  tjhandle handle;
  explicit TurboJPEG(tjhandle h) : handle(h) {
    if (!handle) throw std::runtime_error("cannot start libturbojpeg");
  }
  ~TurboJPEG() { tjDestroy(handle); }
  TurboJPEG(const TurboJPEG&) = delete;
  TurboJPEG& operator=(const TurboJPEG&) = delete;
  // The message is built while the handle is still alive; unwinding from the throw destroys it
  // afterwards.
  [[noreturn]] void fail(std::string_view what) const {
    throw std::runtime_error(std::string(what) + ": " + tjGetErrorStr2(handle));
  }
};

// sentence() picks by index, so changing the order or number of entries changes the text of the
// generated pages. The size is spelled out: with fewer entries than 24, the rest would be empty
// words.
constexpr std::array<std::string_view, 24> words = {
    "account", "rent",   "deposit", "tenant", "the",     "of",      "and",  "payment",
    "monthly", "period", "balance", "to",     "landlord", "address", "date", "signed",
    "notice",  "for",    "is",      "amount", "charges", "due",     "in",   "bank"};

// x and y give the start of the baseline, not the top-left corner of the text.
void showText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Uses one draw per word, and words may repeat. A count of 0 gives an empty string and uses no
// draw.
std::string sentence(Random& random, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (k) text += ' ';
    text += words[static_cast<std::size_t>(random.below(static_cast<int>(words.size())))];
  }
  return text;
}

} // namespace

Bitmap uniformBitmap(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha, AlphaKind kind) {
  Bitmap bitmap = blank(width, height, kind);
  // An opaque bitmap gets alpha 0xFF whatever the alpha argument says.
  const std::uint32_t value = Pixels::argb(kind == AlphaKind::opaque ? 0xFF : alpha, red, green, blue);
  for (int y = 0; y < height; ++y) std::fill_n(bitmap.mutableRow(y), width, value);
  return bitmap;
}

Bitmap noiseBitmap(int width, int height, std::uint32_t seed) {
  Bitmap bitmap = blank(width, height, AlphaKind::opaque);
  Random random(seed);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = bitmap.mutableRow(y);
    // One draw supplies all three channels; its top byte is overridden by the alpha. A draw of
    // 0x12345678 gives 0xFF345678, that is red 0x34, green 0x56, blue 0x78.
    for (int x = 0; x < width; ++x) row[x] = random.next() | 0xFF000000u;
  }
  return bitmap;
}

// Paints from back to front: sky and ground, soft blobs, thin strokes, solid blocks, then noise.
// All layers share one generator, so a change to the draws of one alters the layers after it.
Bitmap photoBitmap(int width, int height, std::uint32_t seed) {
  Bitmap bitmap = blank(width, height, AlphaKind::opaque);
  Random random(seed);
  paint(bitmap, [&](cairo_t* cr) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.35, 0.55, 0.85);
    // This stop and the next lie only 0.01 apart, which makes the horizon: on a 1000-pixel-high
    // image the pale sky turns into green ground within 10 rows.
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.85, 0.88, 0.92);
    cairo_pattern_add_color_stop_rgb(sky, 0.56, 0.35, 0.42, 0.22);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.22, 0.18, 0.10);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Radii and stroke lengths scale with the shorter side, so the scene keeps its proportions at
    // different sizes.
    const double side = std::min(width, height);
    for (int k = 0; k < 12; ++k) {
      const double cx = random.between(0, width), cy = random.between(0, height);
      const double radius = random.between(0.05, 0.25) * side;
      const double r = random.unit(), g = random.unit(), b = random.unit();
      cairo_pattern_t* blob = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
      cairo_pattern_add_color_stop_rgba(blob, 0, r, g, b, 0.8);
      // The gradient fades to zero alpha at the radius and Cairo extends that last stop outwards,
      // so painting the whole surface changes only the disc.
      cairo_pattern_add_color_stop_rgba(blob, 1, r, g, b, 0);
      cairo_set_source(cr, blob);
      cairo_paint(cr);
      cairo_pattern_destroy(blob);
    }
    // Foliage: many small strokes give the ground fine texture and hard detail.
    cairo_set_line_width(cr, std::max(1.0, side / 600));
    // The number of strokes follows the area: 600 x 400 pixels get 160, and an image below 1500
    // pixels gets none.
    for (int k = 0; k < width * height / 1500; ++k) {
      const double x = random.between(0, width), y = random.between(0.56, 1.0) * height;
      const double length = random.between(0.002, 0.02) * side;
      cairo_set_source_rgba(cr, random.between(0.1, 0.5), random.between(0.3, 0.7), random.between(0.0, 0.3), 0.7);
      cairo_move_to(cr, x, y);
      // y grows downwards, so the negative offset makes the stroke rise, leaning sideways by at
      // most half its length.
      cairo_rel_line_to(cr, random.between(-0.5, 0.5) * length, -length);
      cairo_stroke(cr);
    }
    for (int k = 0; k < 6; ++k) {
      cairo_set_source_rgb(cr, random.unit() * 0.6, random.unit() * 0.6, random.unit() * 0.6);
      // A block may run past the right or bottom edge, where Cairo clips it.
      cairo_rectangle(cr, random.between(0, width), random.between(0.4, 0.8) * height,
                      random.between(0.03, 0.12) * width, random.between(0.05, 0.3) * height);
      cairo_fill(cr);
    }
  });
  // Sensor noise of -4...+4 levels per channel.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = bitmap.mutableData() + static_cast<std::size_t>(y * bitmap.stride());
    for (int x = 0; x < width * 4; ++x) {
      // Byte 3 of a pixel is its alpha in little-endian order; it is skipped to stay at 0xFF.
      if (x % 4 == 3) continue;
      // The sum is computed as int and clamped before narrowing, since a byte would wrap: 254 + 8
      // - 4 = 258 is stored as 255, not 2.
      p[x] = static_cast<std::uint8_t>(std::clamp(p[x] + random.below(9) - 4, 0, 255));
    }
  }
  return bitmap;
}

// Lays the page out from top to bottom with y as a running cursor. Sizes are mostly fractions of
// the page, so different resolutions give a similar layout.
Bitmap documentPage(int width, int height, std::uint32_t seed) {
  Bitmap page = uniformBitmap(width, height, 0xFF, 0xFF, 0xFF);
  Random random(seed);
  // The photo has a generator of its own, so its draws do not shift the text of the page. The
  // lower bound of 1 matters on tiny pages: for width 2, 2 * 2 / 5 is 0.
  const Bitmap photo = photoBitmap(std::max(1, width * 2 / 5), std::max(1, height / 5), seed ^ 0x5EEDu);
  paint(page, [&](cairo_t* cr) {
    const double margin = width * 0.08;
    const double textWidth = width - 2 * margin;
    double y = height * 0.07;

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, height * 0.022);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
    showText(cr, margin, y, "Statement of account");
    y += height * 0.04;

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double body = height * 0.0095;
    cairo_set_font_size(cr, body);
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
      for (int line = 0; line < 7; ++line) {
        showText(cr, margin, y, sentence(random, 14));
        y += body * 1.5;
      }
      y += body;
    }

    // A ruled table with figures.
    const int tableRows = 6, tableCols = 4;
    const double rowHeight = body * 2.0, colWidth = textWidth / tableCols;
    // The header row is shaded before the grid is stroked, so that the lines stay visible on top
    // of it.
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
    cairo_rectangle(cr, margin, y, textWidth, rowHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1.0);
    // Both loops include their upper bound because closing 6 rows takes 7 lines. The segments
    // collect in one path, drawn by the single stroke below.
    for (int r = 0; r <= tableRows; ++r) {
      cairo_move_to(cr, margin, y + r * rowHeight + 0.5);
      cairo_line_to(cr, margin + textWidth, y + r * rowHeight + 0.5);
    }
    for (int c = 0; c <= tableCols; ++c) {
      cairo_move_to(cr, margin + c * colWidth + 0.5, y);
      cairo_line_to(cr, margin + c * colWidth + 0.5, y + tableRows * rowHeight);
    }
    cairo_stroke(cr);
    // The first column holds two words, the others a number from 0 to 999.99 cut to 7 characters:
    // to_string turns 5.25 into "5.250000", shown as "5.25000".
    for (int r = 0; r < tableRows; ++r)
      for (int c = 0; c < tableCols; ++c)
        showText(cr, margin + c * colWidth + body * 0.5, y + r * rowHeight + body * 1.4,
                 c == 0 ? sentence(random, 2) : std::to_string(random.below(100000) / 100.0).substr(0, 7));
    y += tableRows * rowHeight + body * 2;

    // A photograph beside a shaded box, then a gradient band.
    const double photoY = y;
    // The saved state brings back the earlier source after the photo. Cairo treats a surface
    // source as transparent outside its bounds, so the paint touches only the photo's own
    // rectangle.
    cairo_save(cr);
    Surface photoSurface = surfaceOver(photo);
    cairo_set_source_surface(cr, photoSurface.get(), margin, photoY);
    cairo_paint(cr);
    cairo_restore(cr);
    // The box takes what is left up to the right margin. On a 1000 x 1000 page the margin is 80,
    // the photo 400 wide and body 9.5, so the box runs from 499 to 920.
    const double boxX = margin + photo.width() + body * 2;
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_rectangle(cr, boxX, photoY, margin + textWidth - boxX, photo.height());
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    for (int line = 0; line < 6; ++line)
      showText(cr, boxX + body, photoY + body * (2 + 1.6 * line), sentence(random, 4));
    y = photoY + photo.height() + body * 2;

    // Gradient coordinates are those of the page, not of the rectangle, so they start at the
    // margin to line up with the band.
    cairo_pattern_t* band = cairo_pattern_create_linear(margin, 0, margin + textWidth, 0);
    cairo_pattern_add_color_stop_rgb(band, 0, 0.05, 0.46, 0.47);
    cairo_pattern_add_color_stop_rgb(band, 1, 1, 1, 1);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, margin, y, textWidth, body * 3);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    y += body * 5;

    cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
    // Fills the remaining height with text; nothing is added when the cursor is already past the
    // bottom margin.
    while (y < height - margin) {
      showText(cr, margin, y, sentence(random, 14));
      y += body * 1.5;
    }
  });
  return page;
}

void paint(Bitmap& bitmap, const std::function<void(cairo_t*)>& draw) {
  // Writable access is requested before the surface takes its pointer, because surfaceOver() uses
  // the const data() although draw will write through it.
  bitmap.mutableData();
  Surface surface = surfaceOver(bitmap);
  {
    Context cr(cairo_create(surface.get()));
    draw(cr.get());
    // A Cairo context keeps its first error and ignores later drawing, so one check after the
    // callback covers all its steps.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("Cairo drawing failed");
  }
  // Completes any pending drawing before the pixels are read or changed directly, as makeOpaque()
  // does next.
  cairo_surface_flush(surface.get());
  if (bitmap.alphaKind() == AlphaKind::opaque) makeOpaque(bitmap);
}

// Stretches the image to the exact size given, without keeping its aspect ratio. The source is
// read as RGB24, so any alpha in it is ignored.
Bitmap resized(const Bitmap& image, int width, int height) {
  Bitmap out = *Bitmap::create(width, height, AlphaKind::opaque);
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      const_cast<std::uint8_t*>(image.data()), CAIRO_FORMAT_RGB24, image.width(), image.height(), image.stride());
  paint(out, [&](cairo_t* cr) {
    // The scale must be set before the source, because Cairo fixes a source to the transformation
    // in force when it is set. Going from 400 to 100 pixels wide gives a factor of 0.25.
    cairo_scale(cr, static_cast<double>(width) / image.width(), static_cast<double>(height) / image.height());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the edge pixels outwards, so that filtering at the border does not mix in
    // transparent samples. Filter and extend belong to the current source and must follow the call
    // that sets it.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
  });
  cairo_surface_destroy(source);
  return out;
}

// Keeps the image's size, so turned corners can be cut off and the areas left uncovered show the
// white painted first.
Bitmap rotated(const Bitmap& image, double degrees) {
  Bitmap out = *Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      const_cast<std::uint8_t*>(image.data()), CAIRO_FORMAT_RGB24, image.width(), image.height(), image.stride());
  paint(out, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Cairo applies these to a point in reverse order: centre to the origin, turn, then back.
    // Positive angles turn clockwise on screen: in a 200 x 100 image at 90 degrees, (150, 50)
    // lands on (100, 100).
    cairo_translate(cr, image.width() / 2.0, image.height() / 2.0);
    cairo_rotate(cr, degrees * M_PI / 180.0);
    cairo_translate(cr, -image.width() / 2.0, -image.height() / 2.0);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  });
  cairo_surface_destroy(source);
  return out;
}

// Cairo's default operator blends by the source's alpha, so half-transparent black comes out
// mid-grey.
Bitmap overWhite(const Bitmap& bitmap) {
  Bitmap result = uniformBitmap(bitmap.width(), bitmap.height(), 0xFF, 0xFF, 0xFF);
  Surface source = surfaceOver(bitmap);
  paint(result, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_paint(cr);
  });
  return result;
}

std::vector<std::uint8_t> encodeJPEG(const Bitmap& bitmap, int quality, ChromaSubsampling subsampling) {
  // JPEG has no alpha channel, so the bitmap is flattened first and encoded by a second call.
  // overWhite() must return an opaque bitmap, or this would recurse without end.
  if (bitmap.alphaKind() != AlphaKind::opaque) return encodeJPEG(overWhite(bitmap), quality, subsampling);
  TurboJPEG tj(tjInitCompress());
  // A null pointer with size 0 makes TurboJPEG allocate the buffer itself, which then has to be
  // released with tjFree.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.handle, bitmap.data(), bitmap.width(), bitmap.stride(), bitmap.height(),
                  turbojpegOrder(false), &out, &size,
                  subsampling == ChromaSubsampling::half ? TJSAMP_420 : TJSAMP_444, quality, 0) != 0) {
    // Freed first, because fail() throws and does not return.
    tjFree(out);
    tj.fail("JPEG encoding failed");
  }
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  return bytes;
}

Bitmap decodeJPEG(std::span<const std::uint8_t> jpeg) {
  TurboJPEG tj(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The header is read first because the bitmap must have the right size before the pixels can be
  // decoded straight into it.
  if (tjDecompressHeader3(tj.handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0)
    tj.fail("not a JPEG");
  Bitmap bitmap = blank(width, height, AlphaKind::opaque);
  if (tjDecompress2(tj.handle, jpeg.data(), jpeg.size(), bitmap.mutableData(), width, bitmap.stride(), height,
                    turbojpegOrder(true), 0) != 0)
    tj.fail("JPEG decoding failed");
  return bitmap;
}

// Gives the image as it looks after JPEG loss, in the same size; transparent input comes back
// flattened on white.
Bitmap jpegRoundTrip(const Bitmap& bitmap, int quality, ChromaSubsampling subsampling) {
  return decodeJPEG(encodeJPEG(bitmap, quality, subsampling));
}

// An opaque bitmap is written without an alpha channel; for a premultiplied one Cairo converts the
// colours to the straight alpha that PNG stores.
void writePNG(const Bitmap& bitmap, const std::string& path) {
  Surface surface = surfaceOver(bitmap);
  if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

} // namespace quorvenda::testing
