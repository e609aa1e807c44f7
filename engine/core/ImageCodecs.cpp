// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/ImageCodecs.h"

#include "quorvenda/core/EngineError.h"

#include <cairo.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

namespace quorvenda::ImageCodecs {

namespace {

constexpr bool littleEndian = std::endian::native == std::endian::little;
// Byte offsets of the channels of one native-endian 0xAARRGGBB pixel.
constexpr int blueByte = littleEndian ? 0 : 3;
constexpr int greenByte = littleEndian ? 1 : 2;
constexpr int redByte = littleEndian ? 2 : 1;
constexpr int alphaByte = littleEndian ? 3 : 0;

[[noreturn]] void unreadable() { throw EngineFailure(EngineError::unreadable); }
[[noreturn]] void outputFailed() { throw EngineFailure(EngineError::outputFailed); }

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// ---------------------------------------------------------------- EXIF

// Orientation tag of IFD 0; 1 when absent or outside 1...8. libexif accepts
// either a whole JPEG file or a block starting with "Exif\0\0".
int exifOrientation(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 1;
  ExifData* exif = exif_data_new();
  if (!exif) return 1;
  // That option makes libexif add the tags EXIF requires; we only read.
  exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif, data, static_cast<unsigned int>(size));
  int orientation = 1;
  if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
      entry->size >= 2) {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(exif);
  return orientation;
}

// PNG keeps EXIF in an eXIf chunk holding the TIFF block without the "Exif"
// prefix; walk the chunk list (lengths only, no decoding) to find it.
int pngOrientation(std::span<const std::uint8_t> data) {
  std::size_t at = 8;
  while (at + 12 <= data.size()) {
    const std::uint32_t length = bigEndian32(data.data() + at);
    const std::uint8_t* type = data.data() + at + 4;
    if (length > data.size() - at - 12) return 1;
    const std::uint8_t* body = type + 4;
    if (std::memcmp(type, "eXIf", 4) == 0) {
      static constexpr std::uint8_t prefix[6] = {'E', 'x', 'i', 'f', 0, 0};
      if (length >= 6 && std::memcmp(body, prefix, 6) == 0) return exifOrientation(body, length);
      std::vector<std::uint8_t> block(prefix, prefix + 6);
      block.insert(block.end(), body, body + length);
      return exifOrientation(block.data(), block.size());
    }
    if (std::memcmp(type, "IEND", 4) == 0) return 1;
    at += 12 + static_cast<std::size_t>(length);
  }
  return 1;
}

// ---------------------------------------------------------------- JPEG

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// libjpeg warnings that leave the decoded pixels intact. Every other warning
// (premature end of file, corrupt entropy data, lost resynchronisation) means
// parts of the picture are invented, so the file is treated as damaged.
bool benignJpegWarning(std::string_view message) {
  static constexpr std::string_view benign[] = {
      "extraneous bytes before marker", "bad ICC marker", "unknown JFIF revision",
      "Unknown Adobe color transform"};
  return std::any_of(std::begin(benign), std::end(benign),
                     [&](std::string_view b) { return message.find(b) != std::string_view::npos; });
}

struct JpegFrame {
  int width = 0, height = 0, colorspace = 0;
};

/// The frame's size and colour space; a warning is no failure here.
JpegFrame readJpegFrame(void* tj, std::span<const std::uint8_t> data) {
  JpegFrame frame;
  int subsampling = 0;
  if (tjDecompressHeader3(tj, data.data(), data.size(), &frame.width, &frame.height, &subsampling,
                          &frame.colorspace) != 0 &&
      tjGetErrorCode(tj) != TJERR_WARNING)
    unreadable();
  return frame;
}

Header readJpegHeader(std::span<const std::uint8_t> data) {
  TjHandle tj(tjInitDecompress());
  if (!tj) unreadable();
  const JpegFrame frame = readJpegFrame(tj.get(), data);
  return {Format::jpeg, frame.width, frame.height, exifOrientation(data.data(), data.size())};
}

Bitmap decodeJpeg(std::span<const std::uint8_t> data, int minWidth, int minHeight) {
  TjHandle tj(tjInitDecompress());
  if (!tj) unreadable();
  const auto [width, height, colorspace] = readJpegFrame(tj.get(), data);
  if (width < 1 || height < 1) unreadable();

  // The smallest DCT scale that still gives at least the wanted size.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor chosen{1, 1};
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;
    if (TJSCALED(width, f) < minWidth || TJSCALED(height, f) < minHeight) continue;
    if (f.num * chosen.denom < chosen.num * f.denom) chosen = f;
  }
  const int scaledWidth = TJSCALED(width, chosen);
  const int scaledHeight = TJSCALED(height, chosen);
  std::optional<Bitmap> bitmap = Bitmap::create(scaledWidth, scaledHeight, AlphaKind::opaque);
  if (!bitmap) unreadable();

  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int pixelFormat = cmyk ? TJPF_CMYK : (littleEndian ? TJPF_BGRX : TJPF_XRGB);
  std::uint8_t* pixels = bitmap->mutableData();
  const auto run = [&](int flags) {
    return tjDecompress2(tj.get(), data.data(), data.size(), pixels, scaledWidth, scaledWidth * 4, scaledHeight,
                         pixelFormat, flags);
  };
  if (run(TJFLAG_STOPONWARNING) != 0) {
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING || !benignJpegWarning(tjGetErrorStr2(tj.get()))) unreadable();
    // Decode once more without stopping at the harmless warning.
    if (run(0) != 0 && tjGetErrorCode(tj.get()) != TJERR_WARNING) unreadable();
  }

  if (cmyk) {
    // Adobe CMYK JPEGs (the common kind) store inverted inks: R = C' * K' / 255.
    for (std::size_t i = 0, n = bitmap->byteCount(); i < n; i += 4) {
      const unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
      const auto mix = [k](unsigned ink) { return static_cast<std::uint8_t>((ink * k + 127) / 255); };
      const std::uint8_t r = mix(c), g = mix(m), b = mix(y);
      pixels[i + redByte] = r;
      pixels[i + greenByte] = g;
      pixels[i + blueByte] = b;
      pixels[i + alphaByte] = 0xFF;
    }
  }
  return std::move(*bitmap);
}

// ---------------------------------------------------------------- PNG

// The simplified libpng API keeps its setjmp/longjmp inside libpng, so no
// C++ frame is ever jumped over.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

bool beginPng(PngImage& png, std::span<const std::uint8_t> data) {
  return png_image_begin_read_from_memory(&png.image, data.data(), data.size()) != 0;
}

Header readPngHeader(std::span<const std::uint8_t> data) {
  PngImage png;
  if (!beginPng(png, data)) unreadable();
  if (png.image.width > 0x7FFFFFFFu || png.image.height > 0x7FFFFFFFu) unreadable();
  return {Format::png, static_cast<int>(png.image.width), static_cast<int>(png.image.height), pngOrientation(data)};
}

void premultiply(Bitmap& bitmap) {
  std::uint8_t* p = bitmap.mutableData();
  for (std::size_t i = 0, n = bitmap.byteCount(); i < n; i += 4) {
    const unsigned a = p[i + alphaByte];
    if (a == 255) continue;
    for (int c : {blueByte, greenByte, redByte}) p[i + c] = static_cast<std::uint8_t>((p[i + c] * a + 127) / 255);
  }
}

Bitmap decodePng(std::span<const std::uint8_t> data) {
  PngImage png;
  if (!beginPng(png, data)) unreadable();
  const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.image.format = littleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  if (png.image.width > 0x7FFFFFFFu || png.image.height > 0x7FFFFFFFu) unreadable();
  std::optional<Bitmap> bitmap = Bitmap::create(static_cast<int>(png.image.width), static_cast<int>(png.image.height),
                                                alpha ? AlphaKind::premultiplied : AlphaKind::opaque);
  if (!bitmap) unreadable();
  if (!png_image_finish_read(&png.image, nullptr, bitmap->mutableData(), bitmap->stride(), nullptr)) unreadable();
  if (alpha) premultiply(*bitmap);
  return std::move(*bitmap);
}

// ---------------------------------------------------------------- HEIF

struct HeifContext {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  ~HeifContext() {
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    if (context) heif_context_free(context);
  }
};

void openHeif(HeifContext& heif, std::span<const std::uint8_t> data) {
  // Plugins are registered once for the process; libheif counts the calls.
  static const bool initialised = [] { return heif_init(nullptr).code == heif_error_Ok; }();
  if (!initialised || !heif.context) unreadable();
  if (heif_context_read_from_memory_without_copy(heif.context, data.data(), data.size(), nullptr).code !=
      heif_error_Ok)
    unreadable();
  if (heif_context_get_primary_image_handle(heif.context, &heif.handle).code != heif_error_Ok) unreadable();
}

Header readHeifHeader(std::span<const std::uint8_t> data) {
  HeifContext heif;
  openHeif(heif, data);
  // libheif reports the size with the file's rotation and mirroring applied,
  // and applies them when decoding, so the pixels come out upright.
  return {Format::heif, heif_image_handle_get_width(heif.handle), heif_image_handle_get_height(heif.handle), 1};
}

Bitmap decodeHeif(std::span<const std::uint8_t> data) {
  HeifContext heif;
  openHeif(heif, data);
  const bool alpha = heif_image_handle_has_alpha_channel(heif.handle) != 0;
  std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
      heif_decoding_options_alloc(), &heif_decoding_options_free);
  if (!options) unreadable();
  options->convert_hdr_to_8bit = 1;
  // As with JPEG, a damaged bitstream is refused rather than shown half invented.
  options->strict_decoding = 1;
  if (heif_decode_image(heif.handle, &heif.image, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
          .code != heif_error_Ok)
    unreadable();
  const int width = heif_image_get_width(heif.image, heif_channel_interleaved);
  const int height = heif_image_get_height(heif.image, heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
  if (!plane || width < 1 || height < 1) unreadable();
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, alpha ? AlphaKind::premultiplied : AlphaKind::opaque);
  if (!bitmap) unreadable();
  const int channels = alpha ? 4 : 3;
  const bool premultiplied = heif_image_handle_is_premultiplied_alpha(heif.handle) != 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + static_cast<std::size_t>(y) * stride;
    std::uint32_t* out = bitmap->mutableRow(y);
    for (int x = 0; x < width; ++x, in += channels) {
      unsigned r = in[0], g = in[1], b = in[2];
      const unsigned a = alpha ? in[3] : 255;
      if (a != 255 && !premultiplied) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      out[x] = Pixels::argb(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(std::min(r, a)),
                            static_cast<std::uint8_t>(std::min(g, a)), static_cast<std::uint8_t>(std::min(b, a)));
    }
  }
  return std::move(*bitmap);
}

// ---------------------------------------------------------------- scaling

// Averages k x k blocks (partial blocks at the right and bottom edges over
// the pixels they have), so that the filter pass afterwards works on a size
// close to the target and within Cairo's 32767-pixel limit.
Bitmap boxReduce(const Bitmap& source, int k) {
  const int width = (source.width() + k - 1) / k;
  const int height = (source.height() + k - 1) / k;
  std::optional<Bitmap> reduced = Bitmap::create(width, height, source.alphaKind());
  if (!reduced) unreadable();
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = y * k, y1 = std::min(source.height(), y0 + k);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* row = source.row(sy);
      for (int sx = 0; sx < source.width(); ++sx) {
        const std::uint32_t p = row[sx];
        std::uint32_t* s = &sums[static_cast<std::size_t>(sx / k) * 4];
        s[0] += Pixels::alpha(p);
        s[1] += Pixels::red(p);
        s[2] += Pixels::green(p);
        s[3] += Pixels::blue(p);
      }
    }
    std::uint32_t* out = reduced->mutableRow(y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t count = static_cast<std::uint32_t>((std::min(source.width(), (x + 1) * k) - x * k) * (y1 - y0));
      const std::uint32_t* s = &sums[static_cast<std::size_t>(x) * 4];
      const auto avg = [count](std::uint32_t sum) { return static_cast<std::uint8_t>((sum + count / 2) / count); };
      out[x] = Pixels::argb(avg(s[0]), avg(s[1]), avg(s[2]), avg(s[3]));
    }
  }
  return std::move(*reduced);
}

// Maps a display coordinate (u, v) to the stored coordinate (x, y) for each
// EXIF orientation: x = xx*u + xy*v + x0 * storedWidth, likewise y.
struct OrientationMap {
  int xx, xy, x0, yx, yy, y0;
};
constexpr OrientationMap orientationMaps[9] = {
    {1, 0, 0, 0, 1, 0},   // (unused)
    {1, 0, 0, 0, 1, 0},   // 1: as stored
    {-1, 0, 1, 0, 1, 0},  // 2: mirrored left-right
    {-1, 0, 1, 0, -1, 1}, // 3: turned 180 degrees
    {1, 0, 0, 0, -1, 1},  // 4: mirrored top-bottom
    {0, 1, 0, 1, 0, 0},   // 5: transposed
    {0, 1, 0, -1, 0, 1},  // 6: turned 90 degrees clockwise
    {0, -1, 1, -1, 0, 1}, // 7: transversed
    {0, -1, 1, 1, 0, 0},  // 8: turned 90 degrees counter-clockwise
};

// Exact remap without filtering when only the orientation changes.
Bitmap orient(const Bitmap& stored, int orientation, int width, int height) {
  const OrientationMap m = orientationMaps[orientation];
  std::optional<Bitmap> out = Bitmap::create(width, height, stored.alphaKind());
  if (!out) unreadable();
  // Pixel centres: x + 0.5 = xx*(u + 0.5) + xy*(v + 0.5) + x0*W, so in whole
  // pixels x = xx*u + xy*v + x0*(W - 1) when the coefficients are +-1 or 0.
  const int xBase = m.x0 * (stored.width() - 1), yBase = m.y0 * (stored.height() - 1);
  for (int v = 0; v < height; ++v) {
    std::uint32_t* row = out->mutableRow(v);
    for (int u = 0; u < width; ++u)
      row[u] = stored.pixel(m.xx * u + m.xy * v + xBase, m.yx * u + m.yy * v + yBase);
  }
  return std::move(*out);
}

} // namespace

// ---------------------------------------------------------------- public

std::optional<Format> sniff(std::span<const std::uint8_t> data) {
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::jpeg;
  static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && std::memcmp(data.data(), pngSignature, 8) == 0) return Format::png;
  if (data.size() >= 12 && data.size() <= 0x7FFFFFFF) {
    const heif_filetype_result type = heif_check_filetype(data.data(), static_cast<int>(data.size()));
    if (type == heif_filetype_yes_supported) return Format::heif;
  }
  return std::nullopt;
}

Header readHeader(std::span<const std::uint8_t> data, std::int64_t maxPixels) {
  const std::optional<Format> format = sniff(data);
  if (!format) unreadable();
  Header header;
  switch (*format) {
  case Format::jpeg: header = readJpegHeader(data); break;
  case Format::png: header = readPngHeader(data); break;
  case Format::heif: header = readHeifHeader(data); break;
  }
  if (header.width < 1 || header.height < 1) unreadable();
  if (static_cast<std::int64_t>(header.width) * header.height > maxPixels) unreadable();
  return header;
}

Bitmap decodeStored(std::span<const std::uint8_t> data, const Header& header, int minWidth, int minHeight) {
  minWidth = std::max(1, minWidth);
  minHeight = std::max(1, minHeight);
  Bitmap stored;
  switch (header.format) {
  case Format::jpeg: return decodeJpeg(data, minWidth, minHeight);
  case Format::png: stored = decodePng(data); break;
  case Format::heif: stored = decodeHeif(data); break;
  }
  const int k = std::min(stored.width() / minWidth, stored.height() / minHeight);
  return k >= 2 ? boxReduce(stored, k) : stored;
}

Bitmap orientAndResize(const Bitmap& stored, int orientation, int width, int height) {
  if (orientation < 1 || orientation > 8) orientation = 1;
  const bool quarterTurn = orientation >= 5;
  const int naturalWidth = quarterTurn ? stored.height() : stored.width();
  const int naturalHeight = quarterTurn ? stored.width() : stored.height();
  if (width == naturalWidth && height == naturalHeight)
    return orientation == 1 ? stored : orient(stored, orientation, width, height);

  std::optional<Bitmap> out = Bitmap::create(width, height, stored.alphaKind());
  if (!out) unreadable();
  // Cairo only reads the source surface; the const_cast never leads to a write.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      const_cast<std::uint8_t*>(stored.data()), CAIRO_FORMAT_ARGB32, stored.width(), stored.height(), stored.stride());
  cairo_surface_t* target =
      cairo_image_surface_create_for_data(out->mutableData(), CAIRO_FORMAT_ARGB32, width, height, out->stride());
  cairo_t* cr = cairo_create(target);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);

  // Pattern space is the stored image; user space the upright target.
  const OrientationMap m = orientationMaps[orientation];
  cairo_matrix_t toNatural, toStored, matrix;
  cairo_matrix_init_scale(&toNatural, double(naturalWidth) / width, double(naturalHeight) / height);
  cairo_matrix_init(&toStored, m.xx, m.yx, m.xy, m.yy, double(m.x0) * stored.width(), double(m.y0) * stored.height());
  cairo_matrix_multiply(&matrix, &toNatural, &toStored);
  cairo_pattern_set_matrix(pattern, &matrix);
  // GOOD is a box filter sized to the reduction; PAD keeps the edges from
  // fading to transparent.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(source) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
  cairo_surface_flush(target);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  if (!ok) unreadable();

  if (out->alphaKind() == AlphaKind::opaque) {
    // Filter weights round in fixed point; opaque bitmaps keep 0xFF exactly.
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = out->mutableRow(y);
      for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
  }
  return std::move(*out);
}

std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality) {
  if (image.isEmpty()) outputFailed();
  Bitmap flat = image;
  if (image.alphaKind() != AlphaKind::opaque) {
    // JPEG has no alpha: lay premultiplied pixels on white, c + (255 - a).
    std::uint8_t* p = flat.mutableData();
    for (std::size_t i = 0, n = flat.byteCount(); i < n; i += 4) {
      const int lift = 255 - p[i + alphaByte];
      for (int c : {blueByte, greenByte, redByte}) p[i + c] = static_cast<std::uint8_t>(std::min(255, p[i + c] + lift));
      p[i + alphaByte] = 255;
    }
  }
  TjHandle tj(tjInitCompress());
  if (!tj) outputFailed();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.get(), flat.data(), flat.width(), flat.stride(), flat.height(),
                             littleEndian ? TJPF_BGRX : TJPF_XRGB, &buffer, &size, TJSAMP_420,
                             std::clamp(quality, 1, 100), 0);
  std::unique_ptr<unsigned char, decltype(&tjFree)> owned(buffer, &tjFree);
  if (rc != 0 || !buffer || size == 0) outputFailed();
  return std::vector<std::uint8_t>(buffer, buffer + size);
}

std::vector<std::uint8_t> encodePng(const Bitmap& image) {
  if (image.isEmpty()) outputFailed();
  const bool alpha = image.alphaKind() != AlphaKind::opaque;
  const int channels = alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * channels;
  std::vector<std::uint8_t> rows(rowBytes * image.height());
  // libpng wants straight alpha (or no alpha byte at all) in R, G, B order
  // or its reverse; convert once into that layout.
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* in = image.row(y);
    std::uint8_t* out = rows.data() + rowBytes * y;
    for (int x = 0; x < image.width(); ++x, out += channels) {
      const std::uint32_t p = in[x];
      unsigned r = Pixels::red(p), g = Pixels::green(p), b = Pixels::blue(p);
      if (alpha) {
        const unsigned a = Pixels::alpha(p);
        if (a == 0) {
          r = g = b = 0;
        } else if (a != 255) {
          r = std::min(255u, (r * 255 + a / 2) / a);
          g = std::min(255u, (g * 255 + a / 2) / a);
          b = std::min(255u, (b * 255 + a / 2) / a);
        }
        out[3] = static_cast<std::uint8_t>(a);
      }
      out[0] = static_cast<std::uint8_t>(r);
      out[1] = static_cast<std::uint8_t>(g);
      out[2] = static_cast<std::uint8_t>(b);
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width());
  png.height = static_cast<png_uint_32>(image.height());
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Worst-case size, so that one compression pass suffices.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
  if (!buffer) outputFailed();
  const int ok = png_image_write_to_memory(&png, buffer.get(), &size, 0, rows.data(),
                                           static_cast<png_int_32>(rowBytes), nullptr);
  png_image_free(&png);
  if (!ok || size == 0) outputFailed();
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

std::optional<std::pair<int, int>> jpegDimensions(std::span<const std::uint8_t> jpeg) {
  TjHandle tj(tjInitDecompress());
  if (!tj) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0)
    return std::nullopt;
  return std::pair{width, height};
}

} // namespace quorvenda::ImageCodecs
