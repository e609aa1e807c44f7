// SPDX-License-Identifier: AGPL-3.0-or-later
// Fixture builders and inspectors for documents: PDFs written with MuPDF,
// JPEG/PNG/HEIC files written with the codec libraries, and readers that look
// into the engine's output PDFs without going through the engine.
#pragma once

#include "quorvenda/core/Bitmap.h"
#include "quorvenda/core/EngineError.h"
#include "quorvenda/watermark/WatermarkOptions.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvenda::testing {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- PDF input

struct PdfPageLayout {
  double width = 595.28; ///< media box [0 0 width height]
  double height = 841.89;
  int rotate = 0;
  std::optional<std::array<double, 4>> cropBox; ///< x0 y0 x1 y1
  /// Lines of Helvetica text from the top of the page.
  std::vector<std::string> lines;
  /// A black square of `markerSize` points in the top-left corner of the
  /// unrotated media box, to see where rotation puts it.
  bool marker = false;
  double markerSize = 100;
  /// A colour photograph-like raster image in the lower half.
  bool image = false;
  /// JPEG bytes drawn over the whole page, under everything else (a scanned photo).
  std::vector<std::uint8_t> fullPageJpeg;
};

enum class PdfEncryption { none, ownerPasswordOnly, userPassword };

/// A PDF with the given pages (possibly none).
Bytes makePdf(const std::vector<PdfPageLayout>& pages, PdfEncryption encryption = PdfEncryption::none);

/// A blank page of the given media box size and /Rotate.
PdfPageLayout pageOfSize(double width, double height, int rotate = 0);
/// The same with the black corner marker.
PdfPageLayout markedPage(double width, double height, int rotate);

/// An A4 page with a few lines of text.
PdfPageLayout textPage(std::vector<std::string> lines = {"Confidential salary statement", "Quarterly balance"});

// ---------------------------------------------------------------- images

/// Quadrants red (top-left), green (top-right), blue (bottom-left) and
/// white (bottom-right), opaque.
Bitmap quadrants(int width, int height);

/// A smooth colour gradient, opaque.
Bitmap gradient(int width, int height);

/// JPEG of the bitmap; with an EXIF APP1 carrying the orientation when given.
Bytes makeJpeg(const Bitmap& image, std::optional<int> orientation = std::nullopt, int quality = 90);

/// RGBA PNG with straight alpha from explicit pixels (0xAARRGGBB, not premultiplied).
Bytes makePngRgba(int width, int height, const std::vector<std::uint32_t>& straightArgb);
/// A 16-bit PNG of the samples (row by row, channels as the colour type has
/// them: PNG_COLOR_TYPE_GRAY, _RGB or _RGB_ALPHA), with an sRGB chunk or none
/// saying how its values are encoded.
Bytes makePng16(int width, int height, int colourType, const std::vector<std::uint16_t>& samples, bool srgbChunk);
/// PNG of an opaque bitmap (colour type RGB), with an eXIf chunk when given.
Bytes makePng(const Bitmap& image, std::optional<int> orientation = std::nullopt);

/// An ICC profile of a wide-gamut RGB space (Adobe RGB's primaries, gamma 2.2).
Bytes wideGamutProfile();
/// The opaque image's sRGB colours expressed in that space, as a camera set to it stores them.
Bitmap inWideGamut(const Bitmap& srgb);
/// The JPEG with the profile in APP2 "ICC_PROFILE" segments of at most partBytes each.
Bytes withJpegProfile(const Bytes& jpeg, const Bytes& icc, std::size_t partBytes = 65519);
/// The PNG with the profile in an iCCP chunk.
Bytes withPngProfile(const Bytes& png, const Bytes& icc);
/// A PNG whose header claims width x height (8-bit grey) and whose image data
/// is only a few rows' worth: enough for header reading, not for decoding.
Bytes makePngHeaderOnly(int width, int height);
/// The JPEG with the frame size in its SOF marker overwritten.
Bytes withJpegFrameSize(Bytes jpeg, int width, int height);

/// Whether libheif can encode HEVC here.
bool canEncodeHeic();
/// HEIC of the bitmap; nothing when no encoder is available.
std::optional<Bytes> makeHeic(const Bitmap& image);
/// Whether libheif can encode and decode AV1 here.
bool canCodeAvif();
/// AVIF of the bitmap; nothing when no AV1 codec is available.
std::optional<Bytes> makeAvif(const Bitmap& image);
/// Lossy WebP at quality 0...100 (a transparent bitmap is laid on white first).
Bytes makeWebP(const Bitmap& image, int quality);
/// An animated WebP of the frames (same size, opaque), lossless, 100 ms each.
Bytes makeAnimatedWebP(const std::vector<Bitmap>& frames);

// ---------------------------------------------------------------- output inspection

struct PdfImage {
  int width = 0, height = 0;
  std::string filter;
  Bytes raw; ///< the stream bytes as stored
};

struct PdfPageInfo {
  std::array<double, 4> mediaBox{};
  bool hasRotate = false;
  int rotate = 0;
  bool hasCropBox = false;
  std::vector<PdfImage> images;
  std::string contents; ///< decoded content stream
  std::size_t annotations = 0;
};

struct PdfInfo {
  std::string creator;
  std::vector<PdfPageInfo> pages;
};

/// Reads the PDF's structure with MuPDF directly (after the empty password).
PdfInfo inspectPdf(const Bytes& pdf);
/// All text MuPDF extracts from every page (after the empty password).
std::string extractText(const Bytes& pdf);

// ---------------------------------------------------------------- engine helpers

/// Typical settings of a run in the given mode.
WatermarkOptions sampleOptions(ProtectionMode mode = ProtectionMode::reinforced, bool invisibleMark = false);

/// The EngineError a call fails with; nothing when it succeeds. Other
/// exceptions pass through.
template <class Call> std::optional<EngineError> engineErrorOf(Call&& call) {
  try {
    call();
  } catch (const EngineFailure& failure) {
    return failure.error();
  }
  return std::nullopt;
}

/// Rough colour of a pixel, for checking where content landed.
enum class Tone { red, green, blue, white, black, other };
Tone toneOf(std::uint32_t pixel);
const char* toneName(Tone tone);

/// Where the black marker of the unrotated top-left corner shows in a drawn
/// page; none unless exactly one corner is black.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight, none };
Corner markerCorner(const Bitmap& b);
const char* cornerName(Corner c);

// ---------------------------------------------------------------- files and tools

/// A fresh temporary folder, removed by the destructor.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
  std::filesystem::path write(const std::string& name, const Bytes& bytes) const;
};

struct ToolResult {
  int exitCode = -1;
  std::string output; ///< stdout and stderr
};

/// Whether a program is on PATH.
bool haveTool(const std::string& name);
/// Runs `program args... file` on the bytes written to a temporary file.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args, const Bytes& input);

Bytes readFile(const std::filesystem::path& path);

} // namespace quorvenda::testing
