// SPDX-License-Identifier: AGPL-3.0-or-later
#include "watermark/GlyphPaths.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace quorvenda::GlyphPaths {

namespace {

// An outline and the shaper's advance in the main face's units, as the cache keeps them.
struct UnitGlyph {
  Path path;
  double advance = 0;
  double unitsPerEm = 1000;
};

// One font file opened twice: ft supplies the outlines, hb the shaping. The struct releases
// neither handle. open() frees ft on its own failing paths, and faces that open stay with the
// FontSystem.
struct Face {
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  double unitsPerEm = 1000;
};

// The fonts of the process. FreeType faces are not thread-safe, so every use
// of them happens under mutex_; results are cached per character so that the
// lock is held briefly once a text has been seen.
class FontSystem {
public:
  static FontSystem& shared() {
    // Never destroyed: threads may still be painting while the process exits.
    static FontSystem* const instance = new FontSystem;
    return *instance;
  }

  // Returns a copy, not a reference, because another thread may clear the cache as soon as the
  // lock is released. An empty result is cached too, so a character that draws nothing is not laid
  // out on each request.
  UnitGlyph glyph(const std::string& character) {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(character); it != cache_.end()) return it->second;
    // The cache is emptied as a whole instead of dropping single entries: with 8192 characters
    // held, the next new one clears it and becomes its sole entry.
    if (cache_.size() >= maxCachedCharacters) cache_.clear();
    UnitGlyph g = layOut(character);
    cache_.emplace(character, g);
    return g;
  }

  // Main face metrics in font units, with descent positive downwards. They are written in the
  // constructor alone, which is why Font::ascent and Font::descent can read them without the lock.
  double ascentUnits = 0, descentUnits = 0, unitsPerEm = 1000;

private:
  static constexpr std::size_t maxCachedCharacters = 8192;

  // Each early return leaves candidates_ empty and the metrics at their defaults. layOut then
  // yields empty glyphs, and ascent and descent come out as 0.
  FontSystem() {
    // With a null library_, open() refuses each candidate, so the loop that looks for the main
    // face drains the list.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return;
    for (const char* family : {"Noto Sans", "DejaVu Sans", "sans-serif"})
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontSort: the first applies the user's fontconfig
    // rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Untrimmed, so that a face is never skipped because an earlier face
    // without outlines (a colour bitmap font) claimed its characters.
    fonts_ = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!fonts_) return;
    for (int k = 0; k < fonts_->nfont; ++k) {
      FcPattern* font = fonts_->fonts[k];
      FcBool outline = FcFalse;
      FcChar8* file = nullptr;
      if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      // The pattern is borrowed from fonts_, which is therefore kept. The face stays null until
      // open() is first called for it, so unused fallbacks cost no file access here.
      candidates_.push_back({font, nullptr, false});
    }
    // The main face is the best match that opens.
    while (!candidates_.empty() && !open(candidates_.front())) candidates_.erase(candidates_.begin());
    if (candidates_.empty()) return;
    const Face* main = candidates_.front().face.get();
    ascentUnits = main->ft->ascender;
    // FreeType gives the descender as a negative number below the baseline: -240 is stored as 240.
    descentUnits = -static_cast<double>(main->ft->descender);
    unitsPerEm = main->unitsPerEm;
  }

  struct Candidate {
    FcPattern* pattern = nullptr;
    std::unique_ptr<Face> face;
    // Set once opening has failed, so that a broken file is not tried again for each character
    // that needs a fallback.
    bool failed = false;
  };

  // Opens a candidate on first use and returns the same face afterwards. The result is owned by
  // the candidate, and null means it cannot be used.
  Face* open(Candidate& c) {
    if (c.face) return c.face.get();
    if (c.failed || !library_) return nullptr;
    // Marked as failed up front, so that each early return below leaves the mark in place; it is
    // taken back once both libraries have the font.
    c.failed = true;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(c.pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    if (FcPatternGetInteger(c.pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    const char* path = reinterpret_cast<const char*>(file);

    auto face = std::make_unique<Face>();
    if (FT_New_Face(library_, path, index, &face->ft) != 0) return nullptr;
    // A units_per_EM of zero would later be a divisor in layOut and in the metrics.
    if (!FT_IS_SCALABLE(face->ft) || face->ft->units_per_EM == 0) {
      FT_Done_Face(face->ft);
      return nullptr;
    }
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    if (!blob) {
      FT_Done_Face(face->ft);
      return nullptr;
    }
    // Fontconfig's index packs two numbers: the face in the low 16 bits, the named instance of a
    // variable font above them. FreeType takes the packed value, HarfBuzz just the face. Index
    // 131073 (0x20001) means face 1, instance 2.
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index) & 0xFFFFu);
    // The HarfBuzz face holds its own reference to the blob, so this drops ours alone; the same
    // goes for hbFace after the font is created.
    hb_blob_destroy(blob);
    face->hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // Positions in font units, like the unscaled FreeType outlines.
    const int upem = face->ft->units_per_EM;
    hb_font_set_scale(face->hb, upem, upem);
    // FreeType counts named instances from 1, with 0 for the default, while HarfBuzz counts from
    // 0: instance 2 becomes 1 here. Without this step the advances would belong to a different
    // instance than the outlines.
    if ((index >> 16) > 0) hb_font_set_var_named_instance(face->hb, static_cast<unsigned>(index >> 16) - 1);
    face->unitsPerEm = upem;
    c.failed = false;
    c.face = std::move(face);
    return c.face.get();
  }

  struct Shaped {
    std::vector<hb_glyph_info_t> infos;
    std::vector<hb_glyph_position_t> positions;
    bool complete = true; // every glyph found
  };

  static Shaped shape(const Face& face, const std::string& character) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, character.data(), static_cast<int>(character.size()), 0,
                       static_cast<int>(character.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    Shaped s;
    // The arrays belong to the buffer, so they are copied before it is destroyed.
    s.infos.assign(infos, infos + n);
    s.positions.assign(positions, positions + n);
    // After shaping, codepoint holds a glyph index, and 0 means the face has no glyph for that
    // text.
    for (const hb_glyph_info_t& info : s.infos) s.complete = s.complete && info.codepoint != 0;
    hb_buffer_destroy(buffer);
    return s;
  }

  // The first fallback face whose coverage has every visible code point of
  // the character, else the first that has its first code point.
  Face* fallbackFor(const std::string& character) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    std::vector<FcChar32> needed;
    // Steps in UTF-16 units: a code point above U+FFFF takes two.
    for (int32_t i = 0; i < text.length(); i += U16_LENGTH(text.char32At(i))) {
      const UChar32 c = text.char32At(i);
      // Invisible code points such as joiners and variation selectors are left out, so that a face
      // is not rejected for lacking something that draws nothing.
      if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        needed.push_back(static_cast<FcChar32>(c));
    }
    if (needed.empty()) return nullptr;
    // Reads the coverage recorded in the fontconfig pattern, so faces can be ruled out without
    // opening their files.
    const auto covers = [](const Candidate& c, FcChar32 ch) {
      FcCharSet* set = nullptr;
      return FcPatternGetCharSet(c.pattern, FC_CHARSET, 0, &set) == FcResultMatch &&
             FcCharSetHasChar(set, ch);
    };
    const auto coversAll = [&](const Candidate& c) {
      return std::all_of(needed.begin(), needed.end(), [&](FcChar32 ch) { return covers(c, ch); });
    };
    // Starts at 1 because the main face has just failed to shape the character completely.
    for (std::size_t k = 1; k < candidates_.size(); ++k)
      if (coversAll(candidates_[k]))
        if (Face* face = open(candidates_[k])) return face;
    // No face has it all: keep the main face if it has the base character.
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
      if (!covers(candidates_[k], needed.front())) continue;
      // Null tells layOut to keep the main face's shaping. For a base letter with an unknown mark,
      // the letter is drawn and the mark's glyph 0 is skipped.
      if (k == 0) return nullptr;
      if (Face* face = open(candidates_[k])) return face;
    }
    return nullptr;
  }

  // Shapes with the main face, switches to a fallback if a glyph is missing, then joins the
  // outlines along the pen. The caller must hold mutex_, since faces are opened and used here.
  UnitGlyph layOut(const std::string& character) {
    UnitGlyph out;
    if (candidates_.empty()) return out;
    Face* face = candidates_.front().face.get();
    Shaped shaped = shape(*face, character);
    if (!shaped.complete) {
      if (Face* other = fallbackFor(character)) {
        face = other;
        shaped = shape(*face, character);
      }
    }
    out.unitsPerEm = face->unitsPerEm;
    // With a main face of 1000 units and a fallback of 2048, this is 0.48828125, so a fallback
    // advance of 1024 becomes 500.
    const double toMain = unitsPerEm / face->unitsPerEm;
    double pen = 0;
    for (std::size_t k = 0; k < shaped.infos.size(); ++k) {
      const hb_glyph_position_t& pos = shaped.positions[k];
      // Glyph 0 is the missing-glyph box: a character no face has draws nothing.
      if (shaped.infos[k].codepoint != 0) {
        Path outline = outlineOf(*face, shaped.infos[k].codepoint);
        // The offsets shift this glyph alone, as for a mark over its base; the pen moves by the
        // advance.
        out.path.addPath(outline, AffineTransform::translation(pen + pos.x_offset, pos.y_offset));
      }
      // Runs for glyph 0 as well, so a missing glyph draws nothing but still takes up its width.
      pen += pos.x_advance;
    }
    out.advance = pen;
    // Keep everything in the main face's units, so that one scale serves all.
    if (toMain != 1.0) {
      out.path = out.path.transformed(AffineTransform::scale(toMain, toMain));
      out.advance = out.advance * toMain;
    }
    out.unitsPerEm = unitsPerEm;
    return out;
  }

  // Gives the outline in font units with y up. A glyph that fails to load or has no outline gives
  // an empty path.
  static Path outlineOf(const Face& face, hb_codepoint_t glyph) {
    Path path;
    if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return path;
    if (face.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return path;
    // Zeroed, so that shift and delta leave the coordinates as they are.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
      Path& p = *static_cast<Path*>(user);
      // FreeType reports the start of each contour but not its end, so the previous contour is
      // closed here and the last one after the decomposition.
      p.close();
      p.moveTo({double(to->x), double(to->y)});
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      static_cast<Path*>(user)->lineTo({double(to->x), double(to->y)});
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
      static_cast<Path*>(user)->quadTo({double(control->x), double(control->y)},
                                       {double(to->x), double(to->y)});
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      static_cast<Path*>(user)->cubicTo({double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)},
                                        {double(to->x), double(to->y)});
      return 0;
    };
    // A failed decomposition may have filled part of the path, so an empty one is returned
    // instead.
    if (FT_Outline_Decompose(&face.ft->glyph->outline, &funcs, &path) != 0) return Path{};
    path.close();
    return path;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  // Owns the patterns the candidates point to, so it must live as long as they do.
  FcFontSet* fonts_ = nullptr;
  std::vector<Candidate> candidates_; // the main face first, then fallbacks in fontconfig's order
  // Keyed by the character's UTF-8 bytes without a size, as the entries are in font units and are
  // scaled by the caller.
  std::unordered_map<std::string, UnitGlyph> cache_;
};

constexpr double pi = std::numbers::pi;

} // namespace

double Font::ascent() const {
  const FontSystem& fonts = FontSystem::shared();
  return fonts.ascentUnits * (size / fonts.unitsPerEm);
}

double Font::descent() const {
  const FontSystem& fonts = FontSystem::shared();
  return fonts.descentUnits * (size / fonts.unitsPerEm);
}

// Scales the cached glyph to the font size. The y axis still points up here; textBlock does the
// flip.
Outline characterOutline(std::string_view character, const Font& font) {
  const UnitGlyph g = FontSystem::shared().glyph(std::string(character));
  const double s = font.size / g.unitsPerEm;
  return {g.path.transformed(AffineTransform::scale(s, s)), g.advance * s};
}

// Splits a line into user-perceived characters, so that a letter and its combining marks stay
// together and are shaped as one. An empty line gives an empty list.
std::vector<std::string> characters(std::string_view line) {
  std::vector<std::string> out;
  // ICU takes lengths as int32_t, so the line is cut before the casts below can overflow.
  if (line.size() > static_cast<std::size_t>(INT32_MAX)) line = line.substr(0, INT32_MAX);
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    // Without break rules, one character per code point still draws the text.
    for (int32_t i = 0; i < text.length(); i += U16_LENGTH(text.char32At(i))) {
      std::string piece;
      text.tempSubString(i, U16_LENGTH(text.char32At(i))).toUTF8String(piece);
      out.push_back(std::move(piece));
    }
    return out;
  }
  it->setText(text);
  for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE;
       start = end, end = it->next()) {
    std::string piece;
    text.tempSubStringBetween(start, end).toUTF8String(piece);
    out.push_back(std::move(piece));
  }
  return out;
}

// Lays the lines out at the base size, measures the widest, then scales everything by the ratio of
// the fitted size to the base. The block is centred on (0, 0) with y down.
TextBlock textBlock(const std::vector<std::string>& lines, double width, double height, double fontScale) {
  const double base = WatermarkLayout::baseFontPx(width, height, fontScale);
  const Font font{base};

  std::vector<std::vector<Outline>> outlines;
  std::vector<std::vector<std::string>> texts;
  std::vector<double> lineWidths;
  outlines.reserve(lines.size());
  double maxWidth = 0;
  for (const std::string& line : lines) {
    std::vector<Outline>& row = outlines.emplace_back();
    std::vector<std::string>& rowTexts = texts.emplace_back();
    double lineWidth = 0;
    for (std::string& character : characters(line)) {
      row.push_back(characterOutline(character, font));
      rowTexts.push_back(std::move(character));
      lineWidth = lineWidth + row.back().advance;
    }
    lineWidths.push_back(lineWidth);
    maxWidth = std::max(maxWidth, lineWidth);
  }

  TextBlock block;
  block.fontPx = WatermarkLayout::fitFontPx(base, maxWidth, width, height);
  block.baseFontPx = base;
  const double w = block.fontPx / base;
  const double lineStep = WatermarkLayout::lineHeight * base;
  const double n = static_cast<double>(lines.size());
  // Line offsets are symmetric about zero: three lines sit at -1, 0 and 1 steps, two lines at -0.5
  // and 0.5.
  const double centre = (n - 1) * 0.5;
  // Distance from a line's centre down to its baseline. With ascent 20 and descent 4 it is 8, so
  // the letters span from -12 to 12 around the centre.
  const double f = (font.ascent() - font.descent()) * 0.5;

  for (std::size_t i = 0; i < outlines.size(); ++i) {
    const double hc = (static_cast<double>(i) - centre) * lineStep;
    double penX = -lineWidths[i] * 0.5;
    for (std::size_t k = 0; k < outlines[i].size(); ++k) {
      const Outline& o = outlines[i][k];
      // Scales by w, flips y from up to down, and puts the glyph's origin at the pen on the
      // baseline. penX and hc are still in base-size units, hence their factor w.
      const AffineTransform place{w, 0, 0, -w, w * penX, (f + hc) * w};
      block.items.push_back({o.path.transformed(place), (o.advance * 0.5 + penX) * w, hc * w,
                             std::move(texts[i][k]), {place.tx, place.ty}});
      penX = penX + o.advance;
    }
  }
  block.textWidth = maxWidth * w;
  block.textHeight = lineStep * n * w;
  return block;
}

// The minimum of 3 applies up to a font size of 50; at 100 the radius is 6.
double speckRadius(double fontPx) { return std::max(0.06 * fontPx, 3.0); }

// The number of discs whose areas add up to a fixed share of the page, overlaps not deducted. A
// 100 by 100 page at font size 50 has radius 3, and 4307.83 / 28.27 rounds to 152.
long long speckleCount(int width, int height, double fontPx) {
  const double r = speckRadius(fontPx);
  const double count = std::round(
      (static_cast<double>(height) * (static_cast<double>(width) * 0.4307829160924542)) / (r * (r * pi)));
  // Also false for NaN.
  if (!(count >= 1)) return 0;
  return static_cast<long long>(count);
}

std::vector<Speck> specks(int width, int height, WatermarkLayout::Mulberry32& fx, double fontPx) {
  std::vector<Speck> out;
  specks(width, height, fx, fontPx, out);
  return out;
}

// The box is inclusive, has a margin of one pixel around the disc, and is clipped to the page.
// With cx 10.5, radius 3 and width 12, x runs from 6 to 11, cut from 15. A disc far enough outside
// gets x1 < x0 or y1 < y0.
Speck speckAt(double cx, double cy, double radius, int width, int height) {
  Speck s;
  s.cx = cx;
  s.cy = cy;
  s.x0 = std::max(static_cast<int>(std::floor((cx - radius) - 1)), 0);
  s.x1 = std::min(static_cast<int>(std::ceil((radius + cx) + 1)), width - 1);
  s.y0 = std::max(static_cast<int>(std::floor((cy - radius) - 1)), 0);
  s.y1 = std::min(static_cast<int>(std::ceil((radius + cy) + 1)), height - 1);
  return s;
}

void specks(int width, int height, WatermarkLayout::Mulberry32& fx, double fontPx, std::vector<Speck>& out) {
  out.clear();
  const long long count = speckleCount(width, height, fontPx);
  if (count < 1) return;
  // Limits the memory reserved up front to 16777216 specks; a larger count still works, with the
  // vector growing as needed.
  out.reserve(static_cast<std::size_t>(std::min(count, 1LL << 24)));
  const double r = speckRadius(fontPx);
  const double w = width, h = height;
  for (long long k = 0; k < count; ++k) {
    // Two separate statements fix the order, x before y; as function arguments the calls could be
    // evaluated either way round. Each speck takes two numbers even if it is then skipped, so the
    // later ones keep their positions.
    const double r1 = fx.next();
    const double r2 = fx.next();
    const Speck s = speckAt(r1 * w, r2 * h, r, width, height);
    if (s.x1 < s.x0 || s.y1 < s.y0) continue;
    out.push_back(s);
  }
}

std::vector<std::uint8_t> speckleCoverage(int width, int height, WatermarkLayout::Mulberry32& fx,
                                          double fontPx) {
  const std::vector<Speck> all = specks(width, height, fx, fontPx);
  if (speckleCount(width, height, fontPx) < 1) return {};
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const double r = speckRadius(fontPx);
  for (const Speck& s : all)
    for (int y = s.y0; y <= s.y1; ++y) {
      std::uint8_t* row = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      // Overlapping specks keep the larger value instead of adding up, so the result does not
      // depend on their order and cannot overflow a byte.
      for (int x = s.x0; x <= s.x1; ++x) row[x] = std::max(row[x], speckValue(s, r, x, y));
    }
  return coverage;
}

// Light colours get a grey of about 0.96, others about 0.08, on a scale from 0 to 1.
double speckGrey(std::string_view colorHex) {
  return WatermarkLayout::isLightColor(colorHex) ? 245.0 / 255.0 : 20.0 / 255.0;
}

} // namespace quorvenda::GlyphPaths
