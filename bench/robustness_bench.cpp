// SPDX-License-Identifier: AGPL-3.0-or-later
// How the invisible mark survives what documents meet, read by the plain
// reader and by the synchronising search, and how often unmarked images read
// as marked (never, or the search is wrong).
//
// Marked outputs: pages of a PDF and photos through the roads, in each mode.
// Attacks are made here at run time with the engine's own codecs, Cairo and
// MuPDF, plus pdftoppm and ghostscript when they are installed (an attack
// whose tool is missing is left out of the counts). Every read is checked against
// the issued payload: a wrong payload counts as a failure and is reported.
//
//   build/<dir>/bench/robustness_bench [--quick | --times | --unmarked]
//
// QV_ONLY=TEXT keeps the attacks whose name holds TEXT and skips the
// unmarked images; QV_VERBOSE=1 lists every miss.
// --unmarked searches only the unmarked images. --times prints only the
// search times (a whole search, nothing to find, and the search of a
// messenger copy); run it under `taskset -c 0` for one core.
#include "SamplePage.h"
#include "core/ImageCodecs.h"
#include "core/PdfDocument.h"
#include "core/WebPCodec.h"
#include "mark/MarkSearch.h"
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/mark/InvisibleMark.h"
#include "quorvenda/roads/ImagePipeline.h"
#include "quorvenda/roads/PDFPipeline.h"
#include "support/Documents.h"
#include "support/Images.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quorvenda;
using testing::Bytes;

namespace {

// 2027-01-01: a day of issue no later than tomorrow leaves the day's top bits at zero.
constexpr std::int64_t today = 1096;

// One marked output together with the payload it must read back as. Photos leave the PDF bytes
// empty, and main tells pages from photos by that alone, so a page sample has to carry its PDF.
// The bytes hold the whole document, and the index, counted from 0, picks the page.
struct Sample {
  std::string name;
  MarkPayload payload;
  Bitmap marked; // the pixels as stored in the output
  Bytes pdf;     // the output PDF (pages only)
  int pageIndex = 0;
};

// ---------------------------------------------------------------- attacks

Bitmap scaled(const Bitmap& image, int width, int height) { return testing::resized(image, width, height); }

// Both sides are rounded separately and kept at 8 pixels or more, so the proportions may shift by
// a fraction of a pixel: 1240x1754 at 0.9 becomes 1116x1579, from 1578.6.
Bitmap scaledBy(const Bitmap& image, double s) {
  return scaled(image, std::max(8, static_cast<int>(std::lround(image.width() * s))),
                std::max(8, static_cast<int>(std::lround(image.height() * s))));
}

// The four numbers are amounts taken off each side, not coordinates, and together they must leave
// at least one pixel each way. Cutting 1240x1754 by 8, 8, 0, 0 leaves 1232x1746, whose first pixel
// was at (8, 8).
Bitmap cropped(const Bitmap& image, int left, int top, int right, int bottom) {
  const int w = image.width() - left - right, h = image.height() - top - bottom;
  Bitmap out = *Bitmap::create(w, h, AlphaKind::opaque);
  for (int y = 0; y < h; ++y) std::copy_n(image.row(y + top) + left, w, out.mutableRow(y));
  return out;
}

Bitmap jpeg(const Bitmap& image, int quality, testing::ChromaSubsampling sub = testing::ChromaSubsampling::half) {
  return testing::jpegRoundTrip(image, quality, sub);
}

// Shrinks so that the longer side equals the limit, then compresses. A picture already within the
// limit is not enlarged, only compressed. With the defaults 4000x3000 becomes 1600x1200, and a
// 1240x1754 page becomes 1131x1600.
Bitmap messenger(const Bitmap& image, int side = 1600, int quality = 70) {
  const int longest = std::max(image.width(), image.height());
  const Bitmap small = longest > side ? scaledBy(image, static_cast<double>(side) / longest) : image;
  return jpeg(small, quality);
}

using testing::rotated;

// The output PDF's page rendered by MuPDF at a viewer's resolution.
Bitmap mupdfRender(const Sample& s, double dpi) {
  // PDF lengths are in points of 1/72 inch, so the scale is the resolution over 72: 72 dpi gives
  // one pixel a point, 300 dpi about 4.17.
  const Pdf::Document document = Pdf::open(s.pdf);
  return Pdf::render(document.page(s.pageIndex), dpi / 72.0);
}

std::string tempDir() {
  // The static is filled on the first call, so one directory serves the whole run and both
  // external tools write into it.
  static const std::string dir = [] {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal. The returned pointer refers to this array, which is why it is copied
    // into a string before the lambda ends.
    char pattern[] = "/tmp/qv-robustness-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

bool havePdftoppm() {
  // The shell is asked once and the answer kept, since every page and resolution comes through
  // here.
  static const bool have = std::system("command -v pdftoppm >/dev/null 2>&1") == 0;
  return have;
}

// The same through poppler's pdftoppm (PNG), when it is installed.
std::optional<Bitmap> popplerRender(const Sample& s, int dpi) {
  if (!havePdftoppm()) return std::nullopt;
  // The names are the same on each call and the files are overwritten, so calls must not run at
  // the same time.
  const std::string pdfPath = tempDir() + "/page.pdf", outBase = tempDir() + "/render";
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the tool opens it.
  std::ofstream(pdfPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(s.pdf.data()), static_cast<std::streamsize>(s.pdf.size()));
  // pdftoppm counts pages from 1, hence the added one; equal first and last pages give a single
  // image. With -singlefile no page number is added to the name, so the result is render.png, the
  // name opened below.
  const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(s.pageIndex + 1) + " -l " +
                              std::to_string(s.pageIndex + 1) + " -singlefile -png " + pdfPath + " " + outBase;
  // A failed run gives no image, and main then leaves the sample out of the totals instead of
  // counting a miss.
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(outBase + ".png", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const ImageCodecs::Header header = ImageCodecs::readHeader(png, {100'000'000, 100'000'000, ImageCodecs::maxHeifPixels});
    return ImageCodecs::decodeStored(png, header, header.width, header.height);
  } catch (const std::exception&) {
    // An image that cannot be decoded is treated like a failed tool: no result, so neither a
    // success nor a miss.
    return std::nullopt;
  }
}

// Every colour channel through a map (the images here are opaque).
template <typename F> Bitmap mapped(const Bitmap& image, F f) {
  // The map gets one 8-bit channel at a time and never sees its neighbours, so a change that mixes
  // channels, such as grayscale, needs its own loop.
  Bitmap out = *Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* in = image.row(y);
    std::uint32_t* o = out.mutableRow(y);
    for (int x = 0; x < image.width(); ++x)
      o[x] = Pixels::argb(255, f(Pixels::red(in[x])), f(Pixels::green(in[x])), f(Pixels::blue(in[x])));
  }
  return out;
}

// Rounds first, then limits: 262.65 becomes 263 and then 255, and -3.2 becomes 0. The limits are
// long because lround returns long and std::clamp wants one type for all three.
std::uint8_t clamped(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Works out the 256 possible results once and then only looks them up. A 12 megapixel photo would
// otherwise need 36 million calls through std::function. The index is an 8-bit value, so it cannot
// leave the table.
Bitmap lookedUp(const Bitmap& image, const std::function<double(double)>& f) {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = clamped(f(v));
  return mapped(image, [&](std::uint8_t v) { return table[v]; });
}

Bitmap grayscale(const Bitmap& image) {
  Bitmap out = *Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* in = image.row(y);
    std::uint32_t* o = out.mutableRow(y);
    for (int x = 0; x < image.width(); ++x) {
      // The weights add up to 1, so white stays 255 and greys keep their value, while pure red
      // becomes 76, from 76.2. Writing the same value to all three channels removes every trace of
      // colour.
      const std::uint8_t l = clamped(0.299 * Pixels::red(in[x]) + 0.587 * Pixels::green(in[x]) +
                                     0.114 * Pixels::blue(in[x]));
      o[x] = Pixels::argb(255, l, l, l);
    }
  }
  return out;
}

// A separable binomial blur (taps 1 2 1, or 1 4 6 4 1), edges repeated.
Bitmap blurred(const Bitmap& image, const std::vector<int>& taps) {
  // The number of taps must be odd so that there is a middle one: three taps reach 1 pixel to each
  // side, five reach 2.
  const int w = image.width(), h = image.height(), r = static_cast<int>(taps.size()) / 2;
  int sum = 0;
  for (int t : taps) sum += t;
  // One pass blurs along a single direction. Running it across and then down gives the square
  // kernel, apart from the rounding to 8 bits in between, with 3 + 3 reads a pixel instead of 9
  // for three taps.
  const auto pass = [&](const Bitmap& in, bool horizontal) {
    Bitmap out = *Bitmap::create(w, h, AlphaKind::opaque);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int acc[3] = {0, 0, 0};
        for (int k = -r; k <= r; ++k) {
          // Positions beyond the border fall back to the nearest edge pixel. The weights then
          // always add up to the full sum, so borders do not darken and nothing outside the image
          // is read.
          const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
          const std::uint32_t p = in.pixel(sx, sy);
          const int t = taps[static_cast<std::size_t>(k + r)];
          acc[0] += t * Pixels::red(p), acc[1] += t * Pixels::green(p), acc[2] += t * Pixels::blue(p);
        }
        // Adding half the sum rounds to nearest, where plain integer division would darken the
        // picture a little on each pass. Taps 1 2 1 over 10, 11, 11 give 43; (43 + 2) / 4 is 11,
        // while 43 / 4 would be 10.
        out.mutableRow(y)[x] = Pixels::argb(255, static_cast<std::uint8_t>((acc[0] + sum / 2) / sum),
                                            static_cast<std::uint8_t>((acc[1] + sum / 2) / sum),
                                            static_cast<std::uint8_t>((acc[2] + sum / 2) / sum));
      }
    return out;
  };
  return pass(pass(image, true), false);
}

// Gaussian noise of the given deviation on every channel, the same draws each run.
Bitmap noisy(const Bitmap& image, double sigma) {
  // The generator is made anew on each call with a fixed seed, so every image starts from the same
  // sequence and results can be compared between runs.
  std::mt19937 random(12345);
  std::normal_distribution<double> draw(0.0, sigma);
  Bitmap out = *Bitmap::create(image.width(), image.height(), AlphaKind::opaque);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* in = image.row(y);
    std::uint32_t* o = out.mutableRow(y);
    for (int x = 0; x < image.width(); ++x) {
      // The draws are taken in separate declarators because these run in order: red, green, blue.
      // As arguments of one call their order would be left to the compiler, and the noise could
      // differ between builds.
      const double r = Pixels::red(in[x]) + draw(random), g = Pixels::green(in[x]) + draw(random),
                   b = Pixels::blue(in[x]) + draw(random);
      o[x] = Pixels::argb(255, clamped(r), clamped(g), clamped(b));
    }
  }
  return out;
}

bool haveGhostscript() {
  static const bool have = std::system("command -v gs >/dev/null 2>&1") == 0;
  return have;
}

// The output PDF's page re-written by ghostscript's pdfwrite with a preset
// (/ebook, /screen), then rendered by MuPDF at the scale the PDF road renders.
std::optional<Bitmap> ghostscriptRewrite(const Sample& s, const std::string& preset) {
  if (!haveGhostscript()) return std::nullopt;
  // These names differ from those of the pdftoppm attack, so neither tool can pick up the other's
  // files in the shared directory.
  const std::string pdfPath = tempDir() + "/gs-in.pdf", outPath = tempDir() + "/gs-out.pdf";
  std::ofstream(pdfPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(s.pdf.data()), static_cast<std::streamsize>(s.pdf.size()));
  // Ghostscript also counts pages from 1. First and last page are the same, so the rewritten file
  // holds just that page, and it is page 0 there whatever its index was.
  const std::string page = std::to_string(s.pageIndex + 1);
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=" + preset +
                              " -dFirstPage=" + page + " -dLastPage=" + page + " -sOutputFile=" + outPath + " " +
                              pdfPath + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(outPath, std::ios::binary);
  const Bytes rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const Pdf::Document document = Pdf::open(rewritten);
    const Pdf::Page first = document.page(0);
    // The scale comes from the size of the rewritten page, not from the sample, so it stays right
    // if the rewriting changes the page size.
    return Pdf::render(first, Pdf::outputScale(Pdf::pageSize(first)));
  } catch (const std::exception&) {
    // A rewritten file that cannot be opened or rendered is left out of the counts, like a failed
    // run of the tool.
    return std::nullopt;
  }
}

// One way of damaging a sample. The function returns nothing when the damage could not be made,
// and main then skips the sample. Attacks that share a group are added up into one row of the
// closing table; those for pages only are never given a photo, which has no PDF to render.
struct Attack {
  std::string name;
  std::string group;
  bool pagesOnly = false;
  std::function<std::optional<Bitmap>(const Sample&)> apply;
};

std::vector<Attack> attacks(bool quick) {
  std::vector<Attack> list;
  // Wraps each callable so that one returning a plain Bitmap and one returning an optional fit the
  // same type. The callable is copied into the wrapper, because the list outlives this function;
  // for the same reason the lambdas below capture loop variables by value.
  const auto add = [&](std::string group, std::string name, auto f, bool pagesOnly = false) {
    list.push_back(
        {std::move(name), std::move(group), pagesOnly, [f](const Sample& s) -> std::optional<Bitmap> { return f(s); }});
  };
  add("none", "as issued", [](const Sample& s) { return s.marked; });
  // Quality 10 gets a group of its own, so its results do not blur the summary of the milder
  // qualities.
  for (int q : {90, 70, 50, 30, 20, 10})
    add(q == 10 ? "JPEG q10" : "JPEG q90...q20", "JPEG q" + std::to_string(q),
        [q](const Sample& s) { return jpeg(s.marked, q); });
  for (double f : {0.5, 0.6, 0.75, 0.9, 1.1, 1.25, 1.5, 2.0}) {
    // Comparing doubles exactly works here because both sides are the same literals, with no
    // arithmetic between them.
    if (quick && f != 0.5 && f != 0.9 && f != 1.25) continue;
    add("scale 50-200 %", "scale " + std::to_string(static_cast<int>(f * 100)) + " %",
        [f](const Sample& s) { return scaledBy(s.marked, f); });
  }
  for (int px : {1, 3, 4, 8, 16}) {
    if (quick && px != 3 && px != 16) continue;
    // Cuts on the left and top move the origin of what remains; cuts on the right and bottom keep
    // the origin and change only the size. Each side therefore asks something different of a
    // reader.
    add("crop 1-16 px", "crop " + std::to_string(px) + " left",
        [px](const Sample& s) { return cropped(s.marked, px, 0, 0, 0); });
    add("crop 1-16 px", "crop " + std::to_string(px) + " top",
        [px](const Sample& s) { return cropped(s.marked, 0, px, 0, 0); });
    add("crop 1-16 px", "crop " + std::to_string(px) + " right",
        [px](const Sample& s) { return cropped(s.marked, 0, 0, px, 0); });
    add("crop 1-16 px", "crop " + std::to_string(px) + " bottom",
        [px](const Sample& s) { return cropped(s.marked, 0, 0, 0, px); });
    add("crop 1-16 px", "crop " + std::to_string(px) + " all sides",
        [px](const Sample& s) { return cropped(s.marked, px, px, px, px); });
  }
  for (double dpi : {50.0, 72.0, 100.0, 200.0, 300.0})
    add(
        "viewer render 50-300 dpi", "MuPDF " + std::to_string(static_cast<int>(dpi)) + " dpi",
        [dpi](const Sample& s) { return mupdfRender(s, dpi); }, true);
  // Without pdftoppm these stay in the list but yield no image, so their rows show a dash instead
  // of counts.
  for (int dpi : {50, 72, 100, 200})
    add(
        "viewer render 50-300 dpi", "pdftoppm " + std::to_string(dpi) + " dpi",
        [dpi](const Sample& s) { return popplerRender(s, dpi); }, true);
  add("WebP q75", "WebP q75",
      [](const Sample& s) { return ImageCodecs::decodeWebP(testing::makeWebP(s.marked, 75), 100'000'000); });
  add("messenger 1600 px + q70", "messenger", [](const Sample& s) { return messenger(s.marked); });
  // A messenger's smaller size, and a mail program's "medium" one.
  add("shrunk to 1280 px + q75, 1024 px + q85", "1280 px then q75",
      [](const Sample& s) { return messenger(s.marked, 1280, 75); });
  add("shrunk to 1280 px + q75, 1024 px + q85", "1024 px then q85",
      [](const Sample& s) { return messenger(s.marked, 1024, 85); });
  add("scale 90 % + JPEG q75", "scale 90 % then q75",
      [](const Sample& s) { return jpeg(scaledBy(s.marked, 0.9), 75); });
  add("crop 8 + JPEG q80", "crop 8 left+top then q80",
      [](const Sample& s) { return jpeg(cropped(s.marked, 8, 8, 0, 0), 80); });
  // Cuts as fractions of the width and height: left, top, right, bottom.
  const struct {
    const char* name;
    double l, t, r, b;
  } wideCrops[] = {
      {"crop 10 % each side", 0.1, 0.1, 0.1, 0.1},      {"crop to the centre half", 0.25, 0.25, 0.25, 0.25},
      {"crop to the top-left quarter", 0, 0, 0.5, 0.5}, {"crop to the bottom-right quarter", 0.5, 0.5, 0, 0},
      {"crop 30 % left, 15 % top", 0.3, 0.15, 0, 0},    {"crop 40 % right, 5 % top", 0, 0.05, 0.4, 0},
      {"crop a middle band", 0.03, 0.4, 0.07, 0.3},     {"crop 30 % off the top", 0, 0.3, 0, 0}};
  for (const auto& c : wideCrops) {
    // The small added pixels keep the cuts off round positions: a quarter of 2048 is 512, but the
    // cut is made at 513. Cutting 10 % off each side of 2048x1536 takes 205, 156, 206 and 153
    // pixels and leaves 1637x1227.
    const auto cut = [c](const Sample& s) {
      const int w = s.marked.width(), h = s.marked.height();
      return cropped(s.marked, static_cast<int>(c.l * w) + 1, static_cast<int>(c.t * h) + 3,
                     static_cast<int>(c.r * w) + 2, static_cast<int>(c.b * h));
    };
    add("crop 10-50 %", c.name, cut);
    if (!quick)
      add("crop 10-50 % + JPEG q85", std::string(c.name) + " then q85",
          [cut](const Sample& s) { return jpeg(cut(s), 85); });
  }
  // A viewer's window on part of the picture, zoomed, saved as a screenshot.
  for (const double f : {0.64, 0.8, 1.28})
    add("crop 60 % of a rescaled view", "60 % of a view at " + std::to_string(static_cast<int>(f * 100)) + " %",
        [f](const Sample& s) {
          // Scaling comes before cutting, so the cuts are fractions of the view and not of the
          // stored picture. Two fifths go from the width, and 13 % plus 27 % from the height. At
          // 1.28 a 2048x1536 photo becomes 2621x1966, and 1570x1178 of it is kept.
          const Bitmap view = scaledBy(s.marked, f);
          const int w = view.width(), h = view.height();
          return jpeg(cropped(view, w / 5 + 1, h * 13 / 100 + 3, w / 5 + 2, h * 27 / 100), 90);
        });
  // These keep colour at full resolution, while the plain JPEG attacks above use the default that
  // halves it.
  for (int q : {90, 70, 50, 30, 20})
    add("JPEG 4:4:4 q90...q20", "JPEG 4:4:4 q" + std::to_string(q),
        [q](const Sample& s) { return jpeg(s.marked, q, testing::ChromaSubsampling::none); });
  add("grayscale", "grayscale", [](const Sample& s) { return grayscale(s.marked); });
  add("blur", "blur 3x3 binomial", [](const Sample& s) { return blurred(s.marked, {1, 2, 1}); });
  if (!quick) add("blur", "blur 5x5 binomial", [](const Sample& s) { return blurred(s.marked, {1, 4, 6, 4, 1}); });
  for (double sigma : {3.0, 6.0}) {
    if (quick && sigma != 6.0) continue;
    add("noise", "noise sigma " + std::to_string(static_cast<int>(sigma)),
        [sigma](const Sample& s) { return noisy(s.marked, sigma); });
  }
  // Values move away from or towards 128, which itself stays put. At 1.2 a value of 200 becomes
  // 214 and 250 is cut off at 255; at 0.8 nothing is cut off, as the range shrinks to 26...230.
  for (double c : {0.8, 1.2})
    add("contrast", "contrast x" + std::to_string(c).substr(0, 3), [c](const Sample& s) {
      return lookedUp(s.marked, [c](double v) { return 128.0 + (v - 128.0) * c; });
    });
  // Black and white stay fixed and the middle moves: 128 becomes 147 at 0.8 and 108 at 1.25.
  // Unlike the contrast change, this one cuts nothing off.
  for (double g : {0.8, 1.25})
    add("gamma", "gamma " + std::to_string(g).substr(0, 4), [g](const Sample& s) {
      return lookedUp(s.marked, [g](double v) { return 255.0 * std::pow(v / 255.0, g); });
    });
  for (const char* preset : {"/ebook", "/screen"})
    add(
        "ghostscript /ebook, /screen", std::string("ghostscript ") + preset,
        [preset](const Sample& s) { return ghostscriptRewrite(s, preset); }, true);
  // Only the top of the range saturates: 247 becomes 254, but everything from 248 up becomes 255,
  // so differences among near-white values are lost.
  add("brightness x1.03", "brightness x1.03",
      [](const Sample& s) { return lookedUp(s.marked, [](double v) { return v * 1.03; }); });
  // The negative angle turns the other way, so the search has to cover both directions.
  for (double deg : {0.5, 1.0, -1.5, 2.0}) {
    if (quick && deg != 1.0) continue;
    add("rotation 0.5-2 degrees", "rotate " + std::to_string(deg).substr(0, 4),
        [deg](const Sample& s) { return rotated(s.marked, deg); });
  }
  return list;
}

// ---------------------------------------------------------------- samples

Bitmap decodeBytes(const Bytes& data) {
  // Exceptions are not caught here, unlike in the tool renders: a marked output that cannot be
  // decoded ends the run instead of quietly dropping a sample.
  const ImageCodecs::Header header = ImageCodecs::readHeader(data, {100'000'000, 100'000'000, ImageCodecs::maxHeifPixels});
  return ImageCodecs::decodeStored(data, header, header.width, header.height);
}

// Builds pages and photos in every mode: nine of each in a full run, three of each with --quick.
// Modes share the same input, so differences between their rows come from the mode and not from
// the content.
std::vector<Sample> samples(bool quick) {
  std::vector<Sample> out;
  const ProtectionMode modes[] = {ProtectionMode::reinforced, ProtectionMode::legible, ProtectionMode::invisible};
  std::vector<testing::PdfPageLayout> layouts;
  for (int p = 0; p < 3; ++p) {
    testing::PdfPageLayout page;
    // The pages hold 12, 18 and 24 lines, and only the middle one has no picture, so text density
    // and content both vary.
    for (int line = 0; line < 12 + 6 * p; ++line)
      page.lines.push_back("Line " + std::to_string(line + 1) + ": statement of account, balance " +
                           std::to_string(p * 977 + line * 31));
    page.image = p != 1;
    layouts.push_back(page);
  }
  const Bytes input = testing::makePdf(layouts);
  for (const ProtectionMode mode : modes) {
    const WatermarkOptions options = testing::sampleOptions(mode, true);
    const Bytes pdf = PDFPipeline::watermark(input, "statement.pdf", options);
    const testing::PdfInfo info = testing::inspectPdf(pdf);
    for (int p = 0; p < 3; ++p) {
      if (quick && p > 0) continue;
      Sample s;
      s.name = "page " + std::to_string(p + 1) + " " + std::string(ProtectionModes::rawValue(mode));
      // The expected payload is made from the very options given to the road. Reads are compared
      // with it for equality, so the two must not be built from different options.
      s.payload = MarkPayload::fromOptions(options);
      s.pdf = pdf;
      s.pageIndex = p;
      // DCTDecode is the PDF name for a JPEG stream. Decoding it directly gives the pixels as
      // stored, with no renderer resampling them. If a page held several such images, the last
      // would be kept.
      for (const auto& image : info.pages[static_cast<std::size_t>(p)].images)
        if (image.filter == "DCTDecode") s.marked = decodeBytes(image.raw);
      out.push_back(std::move(s));
    }
  }
  const struct { int w, h; } sizes[] = {{4000, 3000}, {3024, 4032}, {2048, 1536}};
  for (const ProtectionMode mode : modes) {
    const WatermarkOptions options = testing::sampleOptions(mode, true);
    for (int k = 0; k < 3; ++k) {
      // The quick run keeps only 2048x1536, the smallest of the three sizes.
      if (quick && k != 2) continue;
      const Bytes photo = testing::makeJpeg(
          testing::photoBitmap(sizes[k].w, sizes[k].h, 40 + static_cast<std::uint32_t>(k)), std::nullopt, 90);
      const Bytes marked = ImagePipeline::watermark(photo, DocumentKind::jpeg, "photo.jpg", options);
      Sample s;
      s.name = "photo " + std::to_string(sizes[k].w) + "x" + std::to_string(sizes[k].h) + " " +
               std::string(ProtectionModes::rawValue(mode));
      s.payload = MarkPayload::fromOptions(options);
      s.marked = decodeBytes(marked);
      out.push_back(std::move(s));
    }
  }
  return out;
}

// ---------------------------------------------------------------- reading

struct Read {
  std::optional<MarkPayload> plain;
  std::optional<MarkPayload> searched; // plain, or the search when plain found nothing
  // The time, score and angle stay 0 when the plain reader found something, because the search is
  // then not run.
  double searchMs = 0.0;
  double bestScore = 0.0;
  double rotation = 0.0;
  // Tells whether the search was run at all; the similarly named field above holds what was found
  // by either reader.
  bool searched_ = false;
};

// The search is a fallback: it runs only when the plain reader finds nothing. A wrong payload from
// the plain reader is therefore kept as it is, not searched again, and counts as wrong in both
// results.
Read readBoth(const Bitmap& image) {
  Read r;
  r.plain = InvisibleMark::read(image, today);
  r.searched = r.plain;
  if (!r.plain) {
    const auto start = std::chrono::steady_clock::now();
    const MarkSearch::Outcome o = MarkSearch::search(image, today);
    r.searchMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.searched = o.payload;
    r.bestScore = o.bestScore;
    r.rotation = o.rotation;
    r.searched_ = true;
  }
  return r;
}

// The search counts include what the plain reader already found, so they are never below the plain
// counts. The difference is what the search adds.
struct Tally {
  int pagesTotal = 0, pagesPlain = 0, pagesSearch = 0;
  int photosTotal = 0, photosPlain = 0, photosSearch = 0;
  int wrong = 0;
};

// A total of zero prints a dash, as for photos under a pages-only attack, so that it is not
// mistaken for 0 successes.
std::string ratio(int n, int total) { return total == 0 ? "-" : std::to_string(n) + "/" + std::to_string(total); }

// ---------------------------------------------------------------- unmarked images

std::vector<std::pair<std::string, Bitmap>> unmarkedImages(bool quick) {
  std::vector<std::pair<std::string, Bitmap>> out;
  // The clean starting images; each is then damaged in the ways listed further down.
  std::vector<std::pair<std::string, Bitmap>> bases;
  // Unmarked pages as the PDF road renders them, and as scanned pages.
  {
    std::vector<testing::PdfPageLayout> layouts;
    for (int p = 0; p < 4; ++p) {
      testing::PdfPageLayout page;
      for (int line = 0; line < 10 + 5 * p; ++line)
        page.lines.push_back("Unmarked line " + std::to_string(line * 7 + p));
      page.image = p % 2 == 0;
      layouts.push_back(page);
    }
    // The last argument is false here and true for the marked samples. These pages go through the
    // same road and look watermarked, yet any payload read from them is a false positive.
    WatermarkOptions options = testing::sampleOptions(ProtectionMode::reinforced, false);
    const Bytes pdf = PDFPipeline::watermark(testing::makePdf(layouts), "plain.pdf", options);
    const Pdf::Document document = Pdf::open(pdf);
    for (int p = 0; p < document.pageCount(); ++p) {
      const Pdf::Page page = document.page(p);
      bases.push_back(
          {"watermarked page " + std::to_string(p), Pdf::render(page, Pdf::outputScale(Pdf::pageSize(page)))});
    }
  }
  for (std::uint32_t seed = 1; seed <= 8; ++seed)
    bases.push_back({"document page " + std::to_string(seed), testing::documentPage(1240, 1754, seed)});
  bases.push_back({"sample page", bench::samplePage(1240, 1754)});
  for (std::uint32_t seed = 1; seed <= 6; ++seed)
    bases.push_back(
        {"photo " + std::to_string(seed),
         testing::photoBitmap(1600 + 200 * static_cast<int>(seed), 1200 + 150 * static_cast<int>(seed), 100 + seed)});
  if (!quick) bases.push_back({"photo 12 MP", testing::photoBitmap(4000, 3000, 77)});

  // Each base goes in as it is and then in damaged versions, since compression or resampling could
  // also produce a chance pattern. All images are held in memory at once at four bytes a pixel, 48
  // MB for 12 megapixels, so added variants are costly.
  for (const auto& [name, b] : bases) {
    out.push_back({name, b});
    for (int q : {90, 60, 30, 10}) out.push_back({name + " q" + std::to_string(q), jpeg(b, q)});
    for (double f : {0.48, 0.5, 0.66, 0.75, 0.9, 1.1, 1.33, 2.0}) {
      // Skips enlarging what is already big: 4000x3000 doubled would be 48 million pixels, or 192
      // MB.
      if (f > 1.0 && b.width() * b.height() > 4'000'000) continue;
      out.push_back({name + " scale " + std::to_string(f), scaledBy(b, f)});
    }
    // The cuts differ by side, so the picture shifts by unequal amounts: 13 takes 13 from the
    // left, 14 from the top and 6 from the right.
    for (int px : {1, 3, 6, 13})
      out.push_back({name + " crop " + std::to_string(px), cropped(b, px, px + 1, px / 2, 0)});
    out.push_back({name + " messenger", messenger(b)});
    out.push_back({name + " scale 0.9 q75", jpeg(scaledBy(b, 0.9), 75)});
    out.push_back({name + " WebP q75", ImageCodecs::decodeWebP(testing::makeWebP(b, 75), 100'000'000)});
    out.push_back({name + " rotate 1", rotated(b, 1.0)});
  }
  // Sizes run from 297x361 to 3110x2130, so that the noise is tried at many shapes. The compressed
  // ones use other seeds and are new noise, not copies of the plain ones.
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const int w = 200 + static_cast<int>(seed) * 97, h = 300 + static_cast<int>(seed) * 61;
    out.push_back({"noise " + std::to_string(seed), testing::noiseBitmap(w, h, seed)});
    out.push_back({"noise q50 " + std::to_string(seed), jpeg(testing::noiseBitmap(w, h, seed + 1000), 50)});
  }
  // Eighteen grey levels from black to white, with a side that changes with the level, so no two
  // of them have the same size within a series.
  for (int level = 0; level <= 255; level += 15) {
    out.push_back(
        {"flat " + std::to_string(level), testing::greyBitmap(640 + level, 480, static_cast<std::uint8_t>(level))});
    out.push_back({"flat q30 " + std::to_string(level),
                   jpeg(testing::greyBitmap(800, 600 + level, static_cast<std::uint8_t>(level)), 30)});
  }
  // Size and quality rise together, from 500x700 at quality 30 to 2165x1555 at quality 90.
  for (int k = 0; k < 16; ++k)
    out.push_back({"gradient " + std::to_string(k), jpeg(testing::gradient(500 + 111 * k, 700 + 57 * k), 30 + 4 * k)});
  return out;
}

} // namespace

// Searches every unmarked image; prints each false positive and the highest keyed score.
int checkUnmarked(bool quick) {
  const auto unmarked = unmarkedImages(quick);
  int falsePositives = 0;
  double worst = 0;
  std::string worstName;
  for (const auto& [name, image] : unmarked) {
    // No payload is expected, so a result from either reader counts as false, whatever it holds.
    const Read r = readBoth(image);
    if (r.searched) {
      ++falsePositives;
      std::printf("  FALSE POSITIVE: %s\n", name.c_str());
    }
    // The highest score is printed beside the decoding threshold to show how much room is left.
    // Images the plain reader answered add nothing here, as their score stays 0.
    if (r.bestScore > worst) worst = r.bestScore, worstName = name;
  }
  std::printf("\nunmarked images: %zu, false positives: %d, highest keyed score %.1f (%s), threshold %.0f\n",
              unmarked.size(), falsePositives, worst, worstName.c_str(), MarkSearch::decodeThreshold);
  // Returns the count, not an exit status. Callers turn it into 0 or 1, because a status keeps
  // only the low 8 bits and 256 false positives would look like success.
  return falsePositives;
}

void printSearchTimes() {
  // Calls the search directly, not through the combined read, so the plain reader's time is left
  // out and the search runs even where the plain reader would have succeeded.
  const auto time = [](const Bitmap& b) {
    std::vector<double> ms;
    for (int k = 0; k < 5; ++k) {
      const auto start = std::chrono::steady_clock::now();
      (void)MarkSearch::search(b, today);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // The middle of five sorted times, which a single slow run, such as the first, cannot move.
    return ms[2];
  };
  const MarkPayload payload(ProtectionMode::legible, 500, 0x1234567);
  const Bitmap page = testing::documentPage(1240, 1754, 9), photo = testing::photoBitmap(4000, 3000, 9);
  // Embedding and the messenger step happen while the arguments are built, before any clock
  // starts. The copies are also smaller: the photo's is 1600x1200, so its time is not for the same
  // number of pixels.
  std::printf("search, median of 5 (ms): A4 page 150 dpi unmarked %.0f, messenger copy %.0f; "
              "12 MP photo unmarked %.0f, messenger copy %.0f\n",
              time(page), time(messenger(InvisibleMark::embed(page, payload))), time(photo),
              time(messenger(InvisibleMark::embed(photo, payload))));
}

int main(int argc, char** argv) {
  // Only the first argument is looked at, so options cannot be combined. The two special modes
  // below return before any marked sample is built.
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  if (argc > 1 && std::string(argv[1]) == "--times") {
    printSearchTimes();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--unmarked") return checkUnmarked(false) == 0 ? 0 : 1;
  const std::vector<Sample> all = samples(quick);
  const std::vector<Attack> list = attacks(quick);

  std::printf("Marked samples: %zu (%s, %s)\n\n", all.size(), havePdftoppm() ? "pdftoppm found" : "no pdftoppm",
              haveGhostscript() ? "gs found" : "no gs");
  std::printf("%-28s %-12s %-12s %-12s %-12s %-8s %s\n", "attack", "pages plain", "pages search", "photos plain",
              "photos search", "ms", "lowest score found");
  std::map<std::string, Tally> groups;
  // The map sorts by name; this list keeps the order in which groups first appeared, and the
  // closing table follows it.
  std::vector<std::string> groupOrder;
  std::vector<double> pageSearchMs, photoSearchMs;
  int wrongTotal = 0;
  const char* only = std::getenv("QV_ONLY");
  for (const Attack& attack : list) {
    // The text is matched against the attack's name, not its group, and case counts.
    if (only && attack.name.find(only) == std::string::npos) continue;
    Tally t;
    double ms = 0;
    int searches = 0;
    // Stands for "none found yet"; the row prints 0 if it is still there at the end.
    double lowestFound = 1e300;
    for (const Sample& s : all) {
      const bool page = !s.pdf.empty();
      if (attack.pagesOnly && !page) continue;
      const std::optional<Bitmap> attacked = attack.apply(s);
      // Skipped before the totals are raised, so an attack that could not be made changes neither
      // side of the ratio.
      if (!attacked) continue;
      const Read r = readBoth(*attacked);
      // An empty result compares unequal to any payload, so a miss gives false here without being
      // opened.
      const bool plainOk = r.plain == s.payload, searchOk = r.searched == s.payload;
      // Finding nothing is a miss and not an error; only a payload that differs from the issued
      // one counts. A sample adds at most one, even when both results are wrong.
      if ((r.plain && !plainOk) || (r.searched && !searchOk)) {
        ++t.wrong;
        std::printf("  WRONG PAYLOAD: %s on %s\n", attack.name.c_str(), s.name.c_str());
      }
      if (!searchOk && std::getenv("QV_VERBOSE"))
        std::printf("  missed: %s on %s (best score %.0f, turned back by %.2f degrees)\n", attack.name.c_str(),
                    s.name.c_str(), r.bestScore, r.rotation);
      // Covers only searches that ended in the right payload, so the row shows the weakest score
      // that still succeeded.
      if (r.searched_ && searchOk) lowestFound = std::min(lowestFound, r.bestScore);
      // The average time is over the searches that were run, failed ones included, and not over
      // all samples.
      if (!r.plain) {
        ms += r.searchMs;
        ++searches;
      }
      (page ? t.pagesTotal : t.photosTotal)++;
      (page ? t.pagesPlain : t.photosPlain) += plainOk;
      (page ? t.pagesSearch : t.photosSearch) += searchOk;
    }
    std::printf("%-28s %-12s %-12s %-12s %-12s %-8.0f %.0f\n", attack.name.c_str(),
                ratio(t.pagesPlain, t.pagesTotal).c_str(), ratio(t.pagesSearch, t.pagesTotal).c_str(),
                ratio(t.photosPlain, t.photosTotal).c_str(), ratio(t.photosSearch, t.photosTotal).c_str(),
                searches ? ms / searches : 0.0, lowestFound < 1e300 ? lowestFound : 0.0);
    // Shows each row as its attack ends, even when the output goes to a pipe or a file.
    std::fflush(stdout);
    // This check must come before the next line, because indexing the map creates the entry and
    // the group would then never be listed.
    if (!groups.count(attack.group)) groupOrder.push_back(attack.group);
    Tally& g = groups[attack.group];
    g.pagesTotal += t.pagesTotal, g.pagesPlain += t.pagesPlain, g.pagesSearch += t.pagesSearch;
    g.photosTotal += t.photosTotal, g.photosPlain += t.photosPlain, g.photosSearch += t.photosSearch;
    g.wrong += t.wrong;
    wrongTotal += t.wrong;
  }
  std::printf("\n| attack | pages: plain | pages: search | photos: plain | photos: search |\n|---|---|---|---|---|\n");
  for (const std::string& name : groupOrder) {
    const Tally& g = groups[name];
    std::printf("| %s | %s | %s | %s | %s |\n", name.c_str(), ratio(g.pagesPlain, g.pagesTotal).c_str(),
                ratio(g.pagesSearch, g.pagesTotal).c_str(), ratio(g.photosPlain, g.photosTotal).c_str(),
                ratio(g.photosSearch, g.photosTotal).c_str());
  }

  // A filtered run stops here, without the timing and the unmarked images, so its exit status
  // speaks only of wrong payloads.
  if (only) {
    std::filesystem::remove_all(tempDir());
    return wrongTotal == 0 ? 0 : 1;
  }

  // Search time on a whole search (nothing to find): the worst case of a page and a photo.
  {
    const auto time = [](const Bitmap& b) {
      std::vector<double> ms;
      for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        (void)MarkSearch::search(b, today);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::sort(ms.begin(), ms.end());
      // The middle of the three sorted times.
      return ms[1];
    };
    std::printf("\nfull search, median of 3: A4 page 150 dpi %.0f ms, 12 MP photo %.0f ms\n",
                time(testing::documentPage(1240, 1754, 9)), time(testing::photoBitmap(4000, 3000, 9)));
  }

  const int falsePositives = checkUnmarked(quick);
  std::printf("wrong payloads on marked images: %d\n", wrongTotal);
  std::filesystem::remove_all(tempDir());
  // The run fails on a false positive or a wrong payload. Marks that were simply not found show up
  // in the tables but leave the status at 0.
  return falsePositives == 0 && wrongTotal == 0 ? 0 : 1;
}
