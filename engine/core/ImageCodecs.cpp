// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/ImageCodecs.h"

#include "core/ColourProfile.h"
#include "core/JpegSegments.h"
#include "core/LibHeif.h"

#include "core/CairoHandles.h"

#include "quorvenda/core/EngineError.h"

#include <cairo.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <climits>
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

struct ExifDeleter {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};
using ExifHandle = std::unique_ptr<ExifData, ExifDeleter>;

// Orientation tag of IFD 0; 1 when absent or outside 1...8. libexif accepts
// either a whole JPEG file or a block starting with "Exif\0\0".
int exifOrientation(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 1;
  const ExifHandle exif(exif_data_new());
  if (!exif) return 1;
  // That option makes libexif add the tags EXIF requires; we only read.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  int orientation = 1;
  if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
      entry->size >= 2) {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    if (value >= 1 && value <= 8) orientation = value;
  }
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

} // namespace

// Read from the frame and the first scan header (a single-scan picture
// libjpeg decodes row by row).
JpegLayout readJpegLayout(std::span<const std::uint8_t> data) {
  JpegLayout layout;
  struct Component {
    int h = 1, v = 1;
  };
  std::vector<Component> components;
  bool progressive = false;
  JpegSegments::forEach(data, [&](std::uint8_t marker, std::span<const std::uint8_t> body) {
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && body.size() >= 6) {
      progressive = (marker & 0x03) == 0x02;
      layout.height = (body[1] << 8) | body[2];
      layout.width = (body[3] << 8) | body[4];
      const std::size_t count = body[5];
      if (body.size() < 6 + 3 * count) return false;
      components.clear();
      for (std::size_t c = 0; c < count; ++c) {
        const std::uint8_t factors = body[6 + 3 * c + 1];
        components.push_back({std::max(1, factors >> 4), std::max(1, factors & 0x0F)});
      }
    } else if (marker == 0xDA) {
      if (components.empty() || body.empty()) return false;
      const bool multiScan = progressive || body[0] < components.size();
      if (!multiScan) return false;
      int hMax = 1, vMax = 1;
      for (const Component& c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
      }
      std::int64_t bytes = 0;
      for (const Component& c : components) {
        // Blocks per component, rounded up to whole MCUs as libjpeg allocates them.
        const std::int64_t columns = (std::int64_t(layout.width) * c.h + hMax * 8 - 1) / (hMax * 8);
        const std::int64_t rows = (std::int64_t(layout.height) * c.v + vMax * 8 - 1) / (vMax * 8);
        bytes += ((columns + c.h - 1) / c.h * c.h) * ((rows + c.v - 1) / c.v * c.v) * 64 * 2;
      }
      layout.coefficientBytes = bytes;
    }
    return true;
  });
  return layout;
}

namespace {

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
  // A progressive file of thousands of tiny scans would take minutes to decode.
  if (run(TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING || !benignJpegWarning(tjGetErrorStr2(tj.get()))) unreadable();
    // Decode once more without stopping at the harmless warning.
    if (run(TJFLAG_LIMITSCANS) != 0 && tjGetErrorCode(tj.get()) != TJERR_WARNING) unreadable();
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
  if (png_image_begin_read_from_memory(&png.image, data.data(), data.size()) == 0) return false;
  // 16-bit values of a file that does not say how they are encoded are sRGB,
  // as viewers show them; libpng would otherwise take them as linear light.
  // (Beginning clears the flags, so they are set after it.)
  png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  return true;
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
    for (int c : {blueByte, greenByte, redByte}) {
      std::uint8_t& v = p[i + static_cast<std::size_t>(c)];
      v = static_cast<std::uint8_t>((v * a + 127) / 255);
    }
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

// libheif's functions; only reached once sniff has found a HEIF file, so
// that libheif is loaded for HEIF files alone.
const LibHeif::Functions& heifLibrary() {
  const LibHeif::Functions* library = LibHeif::functions();
  if (!library) unreadable();
  return *library;
}

struct HeifContext {
  const LibHeif::Functions& heif = heifLibrary();
  heif_context* context = heif.context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  ~HeifContext() {
    if (image) heif.image_release(image);
    if (handle) heif.image_handle_release(handle);
    if (context) heif.context_free(context);
  }
};

void openHeif(HeifContext& heif, std::span<const std::uint8_t> data) {
  if (!heif.context) unreadable();
  if (heif.heif.context_read_from_memory_without_copy(heif.context, data.data(), data.size(), nullptr).code !=
      heif_error_Ok)
    unreadable();
  if (heif.heif.context_get_primary_image_handle(heif.context, &heif.handle).code != heif_error_Ok) unreadable();
}

Header readHeifHeader(std::span<const std::uint8_t> data) {
  HeifContext heif;
  openHeif(heif, data);
  // libheif reports the size with the file's rotation and mirroring applied,
  // and applies them when decoding, so the pixels come out upright.
  return {Format::heif, heif.heif.image_handle_get_width(heif.handle), heif.heif.image_handle_get_height(heif.handle),
          1};
}

// One row of libheif's interleaved RGB(A) as premultiplied native ARGB.
void heifRow(const std::uint8_t* in, int width, bool alpha, bool premultiplied, std::uint32_t* out) {
  const int channels = alpha ? 4 : 3;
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

template <class RowAt> Bitmap boxReduceRows(int sourceWidth, int sourceHeight, AlphaKind kind, int k, RowAt rowAt);

// A picture wanted much smaller than stored is box-reduced straight from
// libheif's plane, so that no second full-size copy is ever held.
Bitmap decodeHeif(std::span<const std::uint8_t> data, int minWidth, int minHeight) {
  HeifContext heif;
  openHeif(heif, data);
  const LibHeif::Functions& f = heif.heif;
  // An ICC profile (prof or rICC); an nclx one only says how the samples are coded, which libheif undoes.
  std::vector<std::uint8_t> profile;
  const heif_color_profile_type profileType = f.image_handle_get_color_profile_type(heif.handle);
  if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
    const std::size_t size = f.image_handle_get_raw_color_profile_size(heif.handle);
    if (size > 0 && size <= (4u << 20)) profile.resize(size);
    if (!profile.empty() && f.image_handle_get_raw_color_profile(heif.handle, profile.data()).code != heif_error_Ok)
      profile.clear();
  }
  const bool alpha = f.image_handle_has_alpha_channel(heif.handle) != 0;
  std::unique_ptr<heif_decoding_options, decltype(f.decoding_options_free)> options(f.decoding_options_alloc(),
                                                                                     f.decoding_options_free);
  if (!options) unreadable();
  options->convert_hdr_to_8bit = 1;
  // As with JPEG, a damaged bitstream is refused rather than shown half invented.
  options->strict_decoding = 1;
  if (f.decode_image(heif.handle, &heif.image, heif_colorspace_RGB,
                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
          .code != heif_error_Ok)
    unreadable();
  const int width = f.image_get_width(heif.image, heif_channel_interleaved);
  const int height = f.image_get_height(heif.image, heif_channel_interleaved);
  // The declared size (its limits, the output's size) must be the picture's:
  // one that lies would come out stretched.
  if (width != f.image_handle_get_width(heif.handle) || height != f.image_handle_get_height(heif.handle)) unreadable();
  int stride = 0;
  const std::uint8_t* plane = f.image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
  if (!plane || width < 1 || height < 1) unreadable();
  const bool premultiplied = f.image_handle_is_premultiplied_alpha(heif.handle) != 0;
  const AlphaKind kind = alpha ? AlphaKind::premultiplied : AlphaKind::opaque;
  const auto source = [&](int y) { return plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); };

  const int k = std::min(width / minWidth, height / minHeight);
  if (k >= 2) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    return ColourProfile::toSrgb(boxReduceRows(width, height, kind, k, [&](int y) {
      heifRow(source(y), width, alpha, premultiplied, row.data());
      return static_cast<const std::uint32_t*>(row.data());
    }), profile);
  }
  std::optional<Bitmap> bitmap = Bitmap::create(width, height, kind);
  if (!bitmap) unreadable();
  for (int y = 0; y < height; ++y) heifRow(source(y), width, alpha, premultiplied, bitmap->mutableRow(y));
  return ColourProfile::toSrgb(std::move(*bitmap), profile);
}

// ---------------------------------------------------------------- scaling

// Averages k x k blocks (partial blocks at the right and bottom edges over
// the pixels they have), so that the filter pass afterwards works on a size
// close to the target and within Cairo's 32767-pixel limit.
template <class RowAt> Bitmap boxReduceRows(int sourceWidth, int sourceHeight, AlphaKind kind, int k, RowAt rowAt) {
  const int width = (sourceWidth + k - 1) / k;
  const int height = (sourceHeight + k - 1) / k;
  std::optional<Bitmap> reduced = Bitmap::create(width, height, kind);
  if (!reduced) unreadable();
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = y * k, y1 = std::min(sourceHeight, y0 + k);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint32_t* row = rowAt(sy);
      for (int sx = 0; sx < sourceWidth; ++sx) {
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
      const std::uint32_t count = static_cast<std::uint32_t>((std::min(sourceWidth, (x + 1) * k) - x * k) * (y1 - y0));
      const std::uint32_t* s = &sums[static_cast<std::size_t>(x) * 4];
      const auto avg = [count](std::uint32_t sum) { return static_cast<std::uint8_t>((sum + count / 2) / count); };
      out[x] = Pixels::argb(avg(s[0]), avg(s[1]), avg(s[2]), avg(s[3]));
    }
  }
  return std::move(*reduced);
}

Bitmap boxReduce(const Bitmap& source, int k) {
  return boxReduceRows(source.width(), source.height(), source.alphaKind(), k, [&](int y) { return source.row(y); });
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
  // A HEIF file opens with its file type box, which libheif requires too:
  // anything else is no HEIF, and libheif stays unloaded.
  if (data.size() >= 12 && data.size() <= 0x7FFFFFFF && std::memcmp(data.data() + 4, "ftyp", 4) == 0) {
    const LibHeif::Functions* heif = LibHeif::functions();
    if (heif && heif->check_filetype(data.data(), static_cast<int>(data.size())) == heif_filetype_yes_supported)
      return Format::heif;
  }
  return std::nullopt;
}

std::int64_t PixelLimits::of(Format format) const {
  switch (format) {
  case Format::jpeg: return jpeg;
  case Format::png: return png;
  case Format::heif: return heif;
  }
  return 0;
}

Header readHeader(std::span<const std::uint8_t> data, const PixelLimits& limits) {
  const std::optional<Format> format = sniff(data);
  if (!format) unreadable();
  const std::int64_t maxPixels = limits.of(*format);
  const auto tooLarge = [&](std::int64_t width, std::int64_t height, std::int64_t limit) {
    throw EngineFailure(EngineError::tooLarge, LimitDetail{width, height, 0, limit});
  };
  JpegLayout layout;
  if (*format == Format::jpeg) {
    // Before libjpeg, which refuses sides above 65500 as merely unreadable.
    layout = readJpegLayout(data);
    if (std::int64_t(layout.width) * layout.height > maxPixels) tooLarge(layout.width, layout.height, maxPixels);
  }
  const auto bigEndian = [&](std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
           std::uint32_t{data[at + 3]};
  };
  // The header chunk's CRC-32, over its type and its 13 bytes of data.
  const auto intactHeader = [&] {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t k = 12; k < 29; ++k) {
      crc ^= data[k];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc == bigEndian(29);
  };
  if (*format == Format::png && data.size() >= 33 && std::memcmp(data.data() + 12, "IHDR", 4) == 0 && intactHeader()) {
    // Before libpng, which refuses sides above a million as merely unreadable.
    const std::int64_t width = bigEndian(16), height = bigEndian(20);
    if (width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX && width * height > maxPixels)
      tooLarge(width, height, maxPixels);
  }
  Header header;
  switch (*format) {
  case Format::jpeg: header = readJpegHeader(data); break;
  case Format::png: header = readPngHeader(data); break;
  case Format::heif: header = readHeifHeader(data); break;
  }
  if (header.width < 1 || header.height < 1) unreadable();
  const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
  if (pixels > maxPixels) tooLarge(header.width, header.height, maxPixels);
  if (layout.coefficientBytes > maxJpegCoefficientBytes) {
    // The limit for a picture of this layout: the pixels whose coefficients would fit.
    const auto fitting =
        static_cast<std::int64_t>(double(pixels) * double(maxJpegCoefficientBytes) / double(layout.coefficientBytes));
    tooLarge(header.width, header.height, std::min(fitting, maxPixels));
  }
  return header;
}

Bitmap decodeStored(std::span<const std::uint8_t> data, const Header& header, int minWidth, int minHeight) {
  minWidth = std::max(1, minWidth);
  minHeight = std::max(1, minHeight);
  Bitmap stored;
  switch (header.format) {
  case Format::jpeg: return ColourProfile::toSrgb(decodeJpeg(data, minWidth, minHeight), ColourProfile::ofJpeg(data));
  case Format::png: stored = decodePng(data); break;
  case Format::heif: return decodeHeif(data, minWidth, minHeight);
  }
  const int k = std::min(stored.width() / minWidth, stored.height() / minHeight);
  return ColourProfile::toSrgb(k >= 2 ? boxReduce(stored, k) : stored, ColourProfile::ofPng(data));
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
  bool ok = false;
  {
    // Released in the reverse order: pattern, context, target, source.
    // Cairo only reads the source surface; the const_cast never leads to a write.
    const Cairo::Surface source(cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(stored.data()), CAIRO_FORMAT_ARGB32, stored.width(), stored.height(), stored.stride()));
    const Cairo::Surface target(
        cairo_image_surface_create_for_data(out->mutableData(), CAIRO_FORMAT_ARGB32, width, height, out->stride()));
    const Cairo::Context context(cairo_create(target.get()));
    const Cairo::Pattern pattern(cairo_pattern_create_for_surface(source.get()));
    cairo_t* cr = context.get();

    // Pattern space is the stored image; user space the upright target.
    const OrientationMap m = orientationMaps[orientation];
    cairo_matrix_t toNatural, toStored, matrix;
    cairo_matrix_init_scale(&toNatural, double(naturalWidth) / width, double(naturalHeight) / height);
    cairo_matrix_init(&toStored, m.xx, m.yx, m.xy, m.yy, double(m.x0) * stored.width(), double(m.y0) * stored.height());
    cairo_matrix_multiply(&matrix, &toNatural, &toStored);
    cairo_pattern_set_matrix(pattern.get(), &matrix);
    // GOOD is a box filter sized to the reduction; PAD keeps the edges from
    // fading to transparent.
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern.get());
    cairo_paint(cr);
    ok = Cairo::usable(cr) && Cairo::usable(source.get()) && Cairo::usable(target.get());
    cairo_surface_flush(target.get());
  }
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

namespace {

// libjpeg reports an error by calling error_exit, which must not return: it
// jumps back to the call that JpegWriter::guarded made.
struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
void jpegSilent(j_common_ptr) {}

class JpegWriter {
public:
  JpegWriter() {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = jpegFailed;
    errors_.manager.output_message = jpegSilent; // warnings are no output of ours
  }
  ~JpegWriter() {
    if (created_) jpeg_destroy_compress(&info_);
    std::free(buffer_);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  /// Runs f, a few libjpeg calls without objects to destroy; false when
  /// libjpeg failed in them.
  template <class F> bool guarded(F&& f) {
    if (setjmp(errors_.jump) != 0) return false;
    f();
    return true;
  }

  /// The settings libturbojpeg's tjCompress2 makes for 4:2:0 at this quality,
  /// so that the bytes are the ones it writes.
  bool start(int width, int height, int quality) {
    return guarded([&] {
      jpeg_create_compress(&info_);
      created_ = true;
      jpeg_mem_dest(&info_, &buffer_, &size_);
      info_.image_width = static_cast<JDIMENSION>(width);
      info_.image_height = static_cast<JDIMENSION>(height);
      info_.input_components = 4;
      info_.in_color_space = littleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
      jpeg_set_defaults(&info_);
      jpeg_set_quality(&info_, quality, TRUE);
      info_.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
      jpeg_set_colorspace(&info_, JCS_YCbCr);
      info_.comp_info[0].h_samp_factor = 2;
      info_.comp_info[0].v_samp_factor = 2;
      for (int k = 1; k < 3; ++k) info_.comp_info[k].h_samp_factor = info_.comp_info[k].v_samp_factor = 1;
      jpeg_start_compress(&info_, TRUE);
    });
  }

  bool write(JSAMPROW* rows, int count) {
    int done = 0;
    // A memory destination never suspends, so every call takes all the rows.
    return guarded([&] {
             done = static_cast<int>(jpeg_write_scanlines(&info_, rows, static_cast<JDIMENSION>(count)));
           }) &&
           done == count;
  }

  bool finish() {
    return guarded([&] { jpeg_finish_compress(&info_); });
  }

  std::vector<std::uint8_t> bytes() const { return {buffer_, buffer_ + size_}; }

private:
  jpeg_compress_struct info_{};
  JpegErrors errors_;
  bool created_ = false;
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

} // namespace

std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality) {
  return encodeJpeg(image, quality, {});
}

std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality, const RowsReady& beforeRows) {
  if (image.isEmpty()) outputFailed();
  // A band is one row of the encoder's 16 x 16 blocks: each is read while
  // what made it ready has just left it in the cache.
  constexpr int band = 16;
  const bool opaque = image.alphaKind() == AlphaKind::opaque;
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
  // JPEG has no alpha: premultiplied pixels are laid on white, c + (255 - a),
  // a band at a time.
  std::vector<std::uint8_t> flat(opaque ? 0 : rowBytes * band);
  std::array<JSAMPROW, band> rows{};
  JpegWriter writer;
  if (!writer.start(image.width(), image.height(), std::clamp(quality, 1, 100))) outputFailed();
  for (int first = 0; first < image.height(); first += band) {
    const int count = std::min(band, image.height() - first);
    if (beforeRows) beforeRows(first, first + count);
    for (int k = 0; k < count; ++k) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(image.row(first + k));
      if (opaque) {
        rows[static_cast<std::size_t>(k)] = const_cast<JSAMPROW>(row); // libjpeg only reads its input rows
        continue;
      }
      std::uint8_t* p = flat.data() + rowBytes * static_cast<std::size_t>(k);
      for (std::size_t i = 0; i < rowBytes; i += 4) {
        const int lift = 255 - row[i + alphaByte];
        for (int c : {blueByte, greenByte, redByte}) {
          const auto at = i + static_cast<std::size_t>(c);
          p[at] = static_cast<std::uint8_t>(std::min(255, row[at] + lift));
        }
        p[i + alphaByte] = 255;
      }
      rows[static_cast<std::size_t>(k)] = p;
    }
    if (!writer.write(rows.data(), count)) outputFailed();
  }
  if (!writer.finish()) outputFailed();
  std::vector<std::uint8_t> bytes = writer.bytes();
  if (bytes.empty()) outputFailed();
  return bytes;
}

std::vector<std::uint8_t> encodePng(const Bitmap& image) {
  if (image.isEmpty()) outputFailed();
  const bool alpha = image.alphaKind() != AlphaKind::opaque;
  const int channels = alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(image.height()));
  // libpng wants straight alpha (or no alpha byte at all) in R, G, B order
  // or its reverse; convert once into that layout.
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* in = image.row(y);
    std::uint8_t* out = rows.data() + rowBytes * static_cast<std::size_t>(y);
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
