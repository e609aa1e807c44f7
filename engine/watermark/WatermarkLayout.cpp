// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/watermark/WatermarkLayout.h"

#include "core/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quorvenda::WatermarkLayout {

namespace {
// Turns a page size, a text size and a seed into a repeatable list of watermark tiles, with
// helpers for the text, font size and colour that go with it. compute lays a rotated grid over the
// page and takes five random numbers per cell from tileDraws, whose generator is seeded from the
// page seed and the cell alone, so a tile does not depend on which others are kept. The order of
// draws is part of the result: changing it moves the marks for an existing seed. displacement and
// fxGenerator start sequences of their own by mixing other constants into the page seed.
constexpr double pi = std::numbers::pi;
// Cosine and sine of 6 degrees; compute uses them to widen a tile's bounds for its own tilt.
constexpr double cos6 = 0.9945218953682733;
constexpr double sin6 = 0.10452846326765346;

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
} // namespace

std::uint32_t hashUTF16(std::u16string_view units) {
  std::uint32_t h = 0x811C9DC5u;
  // FNV-1a taken over 16-bit units instead of bytes, wrapping modulo 2^32; empty input returns the
  // starting value.
  for (char16_t u : units) h = (h ^ static_cast<std::uint32_t>(u)) * 16777619u;
  return h;
}

std::uint32_t hashString(std::string_view utf8) { return hashUTF16(Unicode::toUTF16(utf8)); }

std::uint32_t pageSeed(std::uint32_t seed, std::string_view fileName, std::int64_t fileSize,
                       std::int64_t pageIndex) {
  // Hashes text such as "7|a.pdf|100|0". Without the separators, size 1 with page 23 would read
  // the same as size 12 with page 3.
  std::string text = std::to_string(seed);
  text += '|';
  text += fileName;
  text += '|';
  text += std::to_string(fileSize);
  text += '|';
  text += std::to_string(pageIndex);
  return hashString(text);
}

std::vector<std::string> parseLines(std::string_view text) {
  std::vector<std::string> lines;
  const std::u32string scalars = Unicode::toScalars(text);
  std::size_t start = 0;
  // Goes one step past the end so that a last line with no break after it is still stored.
  for (std::size_t k = 0; k <= scalars.size(); ++k) {
    if (k < scalars.size() && !isLineBreak(scalars[k])) continue;
    std::size_t b = start, e = k;
    while (b < e && Unicode::isSpaceOrTab(scalars[b])) ++b;
    while (e > b && Unicode::isSpaceOrTab(scalars[e - 1])) --e;
    // Blank lines are dropped, which also lets CR LF count as one break: the piece between the two
    // is empty.
    if (e > b) lines.push_back(Unicode::fromScalars(std::u32string_view(scalars).substr(b, e - b)));
    start = k + 1;
  }
  return lines;
}

double baseFontPx(double width, double height, double fontScale) {
  // A 1000 x 800 page at scale 0.045 gives 36, unless minFontPx is larger.
  return std::max(std::min(width, height) * fontScale, minFontPx);
}

double fitFontPx(double fontPx, double textWidth, double width, double height) {
  const double limit = std::hypot(width, height) * maxTextToDiagonal;
  // Only ever shrinks: with a limit of 4500, text 9000 wide halves the font size, and narrower
  // text keeps it.
  if (textWidth > limit) return (limit / textWidth) * fontPx;
  return fontPx;
}

TileDraws tileDraws(std::uint32_t pageSeed, std::int64_t i, std::int64_t j) {
  // Negative cell indices wrap to unsigned values, so the products are well defined. Different
  // multipliers keep cells (1, 2) and (2, 1) from sharing a seed.
  const std::uint32_t s = pageSeed ^ (static_cast<std::uint32_t>(i) * 0x9E3779B1u) ^
                          (static_cast<std::uint32_t>(j) * 0x85EBCA6Bu);
  Mulberry32 g(s);
  const double r1 = g.next();
  const double r2 = g.next();
  const double r3 = g.next();
  const double r4 = g.next();
  const double r5 = g.next();
  TileDraws d;
  // Maps a draw in [0, 1) to [-1, 1).
  d.ju = 2 * r1 - 1;
  d.jv = 2 * r2 - 1;
  d.dAngle = ((2 * r3 - 1) * maxTileAngleDeg) * pi / 180;
  d.scale = r4 * scaleRange + minScale;
  d.opacityFactor = r5 * opacityFactorRange + minOpacityFactor;
  // Saved after its five draws: letterPlacements continues from this state for each letter's own
  // offset and turn.
  d.rng = g;
  return d;
}

Jitter jitterFor(std::uint32_t seed, std::int64_t i, std::int64_t j) {
  const TileDraws d = tileDraws(seed, i, j);
  return {d.ju, d.jv};
}

Displacement displacement(std::uint32_t pageSeed, double fontPx) {
  Mulberry32 g(pageSeed ^ 0xA5A5A5A5u);
  const double r1 = g.next();
  const double r2 = g.next();
  const double angle = (2 * r1) * pi;
  // Between 0.1 and 0.16 font sizes: 5 to 8 pixels at a 50-pixel font.
  const double amplitude = (r2 * 0.06 + 0.1) * fontPx;
  return {std::cos(angle) * amplitude, std::sin(angle) * amplitude, angle, amplitude};
}

Mulberry32 fxGenerator(std::uint32_t pageSeed) { return Mulberry32(pageSeed ^ 0x5BD1E995u); }

double tileAlpha(double opacity, double factor) {
  // An opacity of 0 still yields minAlpha, not an invisible tile.
  return std::min(std::max(opacity * factor, minAlpha), maxAlpha);
}

Layout compute(const Params& p) {
  const double sp = std::max(p.spacing, 0.2);
  const double tw = p.textWidth * maxScale;
  const double th = p.textHeight * maxScale;
  // A step of at least 1 keeps the divisions for nU and nV away from zero, even with no text
  // width.
  const double stepU = std::max((hGap * p.fontPx) * sp + tw, 1.0);
  const double stepV = std::max(sp * (p.fontPx * vGap) + th, 1.0);
  const double angleRad = p.angleDeg * pi / 180;
  const double c = std::cos(angleRad);
  const double s = std::sin(angleRad);
  const double ac = std::fabs(c);
  const double as = std::fabs(s);

  // Half the text box at its largest scale plus one font size of margin; hx and hy then bound that
  // box when tilted.
  const double o = tw * 0.5 + p.fontPx;
  const double r = th * 0.5 + p.fontPx;
  const double hx = r * sin6 + o * cos6;
  const double hy = r * cos6 + o * sin6;

  // Half the page's extent along the grid's axes: a 1000 x 600 page at 90 degrees has halfU = 300.
  const double halfU = (p.height * as + p.width * ac) * 0.5;
  const double halfV = (p.height * ac + p.width * as) * 0.5;
  const double limU = halfU + hx;
  const double limV = halfV + hy;
  const double J = jitter * p.fontPx;

  const auto nU = static_cast<std::int64_t>(std::ceil(((J + limU) + stepU) / stepU));
  const auto nV = static_cast<std::int64_t>(std::ceil(((limV + J) + stepV) / stepV));

  const double pU = p.width * 0.5 + (hx * ac + hy * as);
  const double pV = p.height * 0.5 + (hx * as + hy * ac);

  Layout layout;
  layout.stepU = stepU;
  layout.stepV = stepV;
  layout.angleRad = angleRad;
  const double cells = static_cast<double>(2 * nU + 3) * static_cast<double>(2 * nV + 3);
  layout.tiles.reserve(static_cast<std::size_t>(std::min(cells / 3, 1048576.0)));

  for (std::int64_t j = -(nV + 1); j <= nV + 1; ++j) {
    // Odd rows shift by half a step, like bricks. The test is against 0 because j % 2 is -1 for
    // negative odd j.
    const double offset = (j % 2 != 0) ? 0.5 : 0.0;
    for (std::int64_t i = -(nU + 1); i <= nU + 1; ++i) {
      const TileDraws d = tileDraws(p.seed, i, j);
      const double u = (static_cast<double>(i) + offset) * stepU + d.ju * J;
      const double v = static_cast<double>(j) * stepV + d.jv * J;
      if (std::fabs(u) > limU || std::fabs(v) > limV) continue;
      const double x = u * c - v * s;
      const double y = v * c + u * s;
      // The first test works along the grid's axes; this one, along the page's, drops tiles beyond
      // its edges that the rotated bounds let through.
      if (std::fabs(x) > pU || std::fabs(y) > pV) continue;
      layout.tiles.push_back(
          Tile{x + p.width * 0.5, y + p.height * 0.5, d.dAngle, d.scale, d.opacityFactor, d.rng});
    }
  }
  return layout;
}

std::optional<RGB> rgbFromHex(std::string_view text) {
  std::string t = Unicode::trimSpacesAndTabs(text);
  if (!t.empty() && t.front() == '#') t.erase(0, 1);
  // Doubles each digit: "f80" becomes "ff8800".
  if (t.size() == 3) t = std::string{t[0], t[0], t[1], t[1], t[2], t[2]};
  if (t.size() != 6) return std::nullopt;

  const auto hexDigit = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::size_t k = 0;
  bool negative = false;
  // A sign takes one of the six places, so "+12345" reads as 0x012345.
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    k = 1;
  }
  std::uint32_t v = 0;
  for (; k < t.size(); ++k) {
    const int d = hexDigit(t[k]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  // An unsigned reader accepts "-0" (and only zeros after the minus).
  if (negative && v != 0) return std::nullopt;
  return RGB{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

std::string hex(double r, double g, double b) {
  const auto component = [](double x) -> int {
    // Written as a negation so that NaN gives 0 as well.
    if (!(x >= 0)) return 0;
    return static_cast<int>(std::lround(std::min(x, 1.0) * 255));
  };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", component(r), component(g), component(b));
  return buffer;
}

bool isLightColor(std::string_view hexText) {
  const auto c = rgbFromHex(hexText);
  if (!c) return false;
  // Weighted brightness from 0 to 255: pure red gives about 54 and is not light, white gives 255.
  return (c->r * 0.2126 * 255 + c->g * 0.7152 * 255) + c->b * 0.0722 * 255 > 140;
}

} // namespace quorvenda::WatermarkLayout
