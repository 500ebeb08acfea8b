/*
 * Turns a LOGFONTA into a font of fixed pixel size, with GDI-style metrics and one-bit glyphs
 * drawn by FreeType. realize_font picks a family, finds and opens a file, computes the metrics and
 * caches the result; glyph renders each character on first use and keeps it. One process-wide
 * Engine holds the library, the opened faces and the realized fonts under its mutex, while every
 * font guards its own glyph table. Fonts of different sizes share one FT_Face per file, so the
 * pixel size is set again before each glyph is loaded.
 */
#include "font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <tuple>

#include <machine.h>

namespace gdi {

namespace {

enum class Family { sans, serif, mono };

struct FaceInfo {
  Family family;
  const char* reported;  // what GetTextFace says
  bool raster = false;   // a face Windows has only as a bitmap font, at its own cell heights
};

// MS Sans Serif is a bitmap font: its sizes have their own line heights
// (8 points at 96 dpi is an 11-pixel character in a 13-pixel cell), and the
// dialog units of every template in that face follow from them.
int raster_cell_height(int em) {
  static const std::pair<int, int> sizes[] = {{11, 13}, {13, 16}, {16, 20}, {19, 24}, {24, 29}, {32, 37}};
  for (auto [e, cell] : sizes)
    if (e == em) return cell;
  // Sizes outside the table get a cell of 1.2 em: an em of 12 gives 14.4, rounded to 14.
  return static_cast<int>(std::lround(em * 1.2));
}

// Faces the programs ask for, and the family that draws them.
FaceInfo classify(const LOGFONTA& log) {
  // A name that fills all LF_FACESIZE bytes has no terminator, hence the bounded length.
  std::string name(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
  std::string lower = machine::lower(name);
  static const std::pair<const char*, Family> known[] = {
      {"arial", Family::sans},         {"ms sans serif", Family::sans},   {"ms shell dlg", Family::sans},
      {"ms shell dlg 2", Family::sans}, {"tahoma", Family::sans},          {"verdana", Family::sans},
      {"helvetica", Family::sans},     {"system", Family::sans},          {"small fonts", Family::sans},
      {"microsoft sans serif", Family::sans},
      {"times new roman", Family::serif}, {"times", Family::serif},      {"ms serif", Family::serif},
      {"courier new", Family::mono},   {"courier", Family::mono},         {"fixedsys", Family::mono},
      {"terminal", Family::mono},      {"lucida console", Family::mono},
  };
  // A known name leaves `reported` null, so realize_font reports the name the program asked for,
  // even though another face draws it.
  for (auto& [n, f] : known)
    if (lower == n) return FaceInfo{f, nullptr, lower == "ms sans serif"};
  // Unknown or empty faces: chosen by pitch and family.
  int family = log.lfPitchAndFamily & 0xF0;
  // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first, so
  // FIXED_PITCH with FF_ROMAN still gives the mono family.
  if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN) return FaceInfo{Family::mono, "Courier New"};
  if (family == FF_ROMAN) return FaceInfo{Family::serif, "Times New Roman"};
  return FaceInfo{Family::sans, "Arial"};
}

const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/liberation",
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/dejavu",
};

// Names run from best to worst match, and each is tried in every directory before the next name. A
// LiberationMono-Bold in the last directory therefore beats a LiberationMono-Regular in the first.
// The wanted style is given up before the wanted family.
std::string find_file(Family family, bool bold, bool italic) {
  namespace fs = std::filesystem;
  const char* base = family == Family::mono ? "LiberationMono" : family == Family::serif ? "LiberationSerif" : "LiberationSans";
  const char* style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  std::vector<std::string> names = {std::string(base) + "-" + style + ".ttf", std::string(base) + "-Regular.ttf",
                                    "LiberationSans-" + std::string(style) + ".ttf", "LiberationSans-Regular.ttf",
                                    bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", "DejaVuSans.ttf"};
  // With an error_code, a missing or unreadable directory counts as "not a file" instead of
  // throwing.
  std::error_code ec;
  for (const std::string& n : names)
    for (const char* dir : kFontDirs) {
      fs::path p = fs::path(dir) / n;
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  return {};
}

// Characters 0x80..0x9F of the Windows ANSI code page.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code 0x80 takes entry 0, U+20AC. Codes outside 0x80..0x9F, such as 0xE9, equal their Unicode
// values and pass through.
char32_t ansi_to_unicode(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c; }

// Converts design units to pixels, rounding to nearest for non-negative values: 1854 units at 16
// pixels per em of 2048 is 14.48, giving 14.
long scaled(long units, int ppem, int upem) { return (units * ppem + upem / 2) / upem; }

}  // namespace

// One opened font file with the design metrics that sizing needs.
struct RealizedFont::Face {
  // The initial values serve as a complete set of metrics when no file opens. Both descents are
  // stored as positive distances below the baseline, but underline_position keeps the font's sign,
  // negative below it.
  FT_Face ft = nullptr;
  int upem = 2048;
  int win_ascent = 1854, win_descent = 434;
  int line_gap = 67, hhea_ascent = 1854, hhea_descent = 434;
  int avg_width = 904;  // weighted average of the lower-case letters and space
  int max_advance = 2048;
  int underline_position = -217, underline_thickness = 150;
  int strikeout_position = 530, strikeout_size = 102;
};

namespace {

struct Engine {
  std::mutex mutex;  // FreeType faces are used by one thread at a time
  FT_Library library = nullptr;
  std::map<std::string, RealizedFont::Face*> faces;
  // The map holds a reference to each font, so a realized font stays alive after its callers let
  // go.
  std::map<std::tuple<std::string, int, int, int, int, int, int, int, BYTE>, std::shared_ptr<RealizedFont>> fonts;
};

Engine& engine() {
  static Engine* e = [] {
    auto* en = new Engine;  // never destroyed: fonts may be used from atexit paths
    // A null library makes open_face fail for each path, which leaves blank glyphs with nominal
    // metrics.
    if (FT_Init_FreeType(&en->library)) en->library = nullptr;
    return en;
  }();
  return *e;
}

// The average width as the original OS/2 table defined it: lower-case letters
// and space weighted by their frequency in English text.
int weighted_average_width(FT_Face f) {
  static const int weights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                  56, 56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2};
  long sum = 0;
  for (int i = 0; i < 26; ++i) {
    // FT_LOAD_NO_SCALE gives advances in design units, whatever pixel size the shared face was
    // last set to.
    if (FT_Load_Char(f, 'a' + i, FT_LOAD_NO_SCALE)) return 0;
    sum += weights[i] * f->glyph->metrics.horiAdvance;
  }
  if (FT_Load_Char(f, ' ', FT_LOAD_NO_SCALE)) return 0;
  sum += 166 * f->glyph->metrics.horiAdvance;
  return static_cast<int>(sum / 1000);
}

// The caller must hold the engine's mutex, since this changes the face map and uses FreeType.
RealizedFont::Face* open_face(Engine& e, const std::string& path) {
  auto it = e.faces.find(path);
  if (it != e.faces.end()) return it->second;
  RealizedFont::Face* face = nullptr;
  FT_Face ft = nullptr;
  if (e.library && !path.empty() && !FT_New_Face(e.library, path.c_str(), 0, &ft)) {
    face = new RealizedFont::Face;
    face->ft = ft;
    // FreeType reports 0 units per em for fonts that are not scalable; later divisions need a
    // non-zero value.
    face->upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    // An OS/2 table with a zero ascent is passed over for FreeType's general ascender and
    // descender. The descender is negative below the baseline, so its sign is turned.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
      face->win_ascent = os2->usWinAscent;
      face->win_descent = os2->usWinDescent;
      face->strikeout_position = os2->yStrikeoutPosition;
      face->strikeout_size = os2->yStrikeoutSize;
    } else {
      face->win_ascent = ft->ascender;
      face->win_descent = -ft->descender;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
      face->line_gap = hhea->Line_Gap;
      face->hhea_ascent = hhea->Ascender;
      face->hhea_descent = -hhea->Descender;
    }
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST))) {
      face->underline_position = post->underlinePosition;
      face->underline_thickness = post->underlineThickness;
    }
    face->max_advance = ft->max_advance_width;
    int avg = weighted_average_width(ft);
    if (avg > 0) face->avg_width = avg;
  }
  e.faces[path] = face;  // a file that does not open is remembered as null
  return face;
}

}  // namespace

// face_ is only borrowed: the engine keeps the face open for other fonts of the same file.
RealizedFont::~RealizedFont() = default;

// Uses the same bold and italic tests as realize_font, so both arrive at the same file.
std::string font_file_for(const LOGFONTA& log) {
  FaceInfo info = classify(log);
  return find_file(info.family, log.lfWeight > 550, log.lfItalic != 0);
}

std::shared_ptr<RealizedFont> realize_font(const LOGFONTA& log, double scale_x, double scale_y) {
  // The negated test also catches NaN, which would pass a plain `<= 0` check.
  if (!(scale_x > 0) || scale_x > 1000) scale_x = 1;
  if (!(scale_y > 0) || scale_y > 1000) scale_y = 1;
  std::string face_name(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
  // Everything that affects the result belongs in the key. Names are lowered, so "Arial" and
  // "ARIAL" share a font, and scales count to a thousandth. The pitch byte is shifted by two to
  // keep it clear of the underline and strikeout bits.
  auto key = std::make_tuple(machine::lower(face_name), static_cast<int>(log.lfHeight), static_cast<int>(log.lfWidth),
                             static_cast<int>(log.lfWeight), log.lfItalic ? 1 : 0,
                             (log.lfUnderline ? 1 : 0) | (log.lfStrikeOut ? 2 : 0) | (log.lfPitchAndFamily << 2),
                             static_cast<int>(std::lround(scale_x * 1000)), static_cast<int>(std::lround(scale_y * 1000)),
                             log.lfCharSet);
  Engine& e = engine();
  // Held to the end: open_face requires it, and two threads asking for the same font cannot both
  // build it.
  std::lock_guard lock(e.mutex);
  if (auto it = e.fonts.find(key); it != e.fonts.end()) return it->second;

  FaceInfo info = classify(log);
  bool bold = log.lfWeight > 550;
  auto font = std::make_shared<RealizedFont>();
  RealizedFont::Face* face = open_face(e, find_file(info.family, bold, log.lfItalic != 0));
  RealizedFont::Face nominal;  // design metrics when no font file exists
  const RealizedFont::Face& m = face ? *face : nominal;
  font->face_ = face;

  // Negative heights ask for the character (em) height, positive ones for the
  // cell height (ascent + descent); 0 for the default.
  long long h = log.lfHeight == std::numeric_limits<LONG>::min() ? 0 : log.lfHeight;
  double cell = 0;
  int ppem_y;
  if (h < 0) {
    ppem_y = static_cast<int>(std::lround(-h * scale_y));
    // For the bitmap face an em of 11 sets a cell of 13. For other faces cell stays 0, and the
    // height follows from the design metrics below.
    if (info.raster) cell = raster_cell_height(ppem_y);
  } else {
    cell = (h == 0 ? 16 : h) * scale_y;
    // Ascent plus descent exceeds the em, so the em is smaller than the cell: with the nominal
    // metrics a 16-pixel cell gives 16 * 2048 / 2288 = 14.3, so 14.
    ppem_y = static_cast<int>(std::lround(cell * m.upem / (m.win_ascent + m.win_descent)));
  }
  ppem_y = std::clamp(ppem_y, 1, 2048);
  int ppem_x = static_cast<int>(std::lround(ppem_y * scale_x / scale_y));
  long long w = log.lfWidth < 0 ? -static_cast<long long>(log.lfWidth) : log.lfWidth;
  // lfWidth asks for an average character width, so the horizontal em is worked back from it:
  // width 8 gives 8 * 2048 / 904 = 18.1, so 18. Its sign is ignored, and 0 keeps the design's
  // proportions.
  if (w > 0) ppem_x = static_cast<int>(std::lround(w * scale_x * m.upem / m.avg_width));
  ppem_x = std::clamp(ppem_x, 1, 4096);
  font->ppem_x_ = ppem_x;
  font->ppem_y_ = ppem_y;

  if (cell > 0) {
    // A cell height is kept exactly, split in the design's proportions.
    font->height = std::max(1, static_cast<int>(std::lround(cell)));
    font->ascent = static_cast<int>(std::lround(cell * m.win_ascent / (m.win_ascent + m.win_descent)));
    // The descent is the remainder, so rounding cannot break ascent + descent == height. A nominal
    // cell of 13 splits into 11 and 2.
    font->descent = font->height - font->ascent;
  } else {
    font->ascent = static_cast<int>(scaled(m.win_ascent, ppem_y, m.upem));
    font->descent = static_cast<int>(scaled(m.win_descent, ppem_y, m.upem));
    font->height = font->ascent + font->descent;
  }
  font->internal_leading = std::max(0, font->height - ppem_y);
  // The line gap counts only as far as the Windows ascent and descent do not already cover it.
  // Nominally 67 units remain, 1 pixel at an em of 16; a negative result becomes 0.
  long gap = m.line_gap - ((m.win_ascent + m.win_descent) - (m.hhea_ascent + m.hhea_descent));
  font->external_leading = static_cast<int>(std::max(0L, scaled(gap, ppem_y, m.upem)));
  font->ave_char_width = std::max(1, static_cast<int>(scaled(m.avg_width, ppem_x, m.upem)));
  font->max_char_width = std::max(font->ave_char_width, static_cast<int>(scaled(m.max_advance, ppem_x, m.upem)));
  font->weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : log.lfWeight;
  font->italic = log.lfItalic != 0;
  font->underline = log.lfUnderline != 0;
  font->strikeout = log.lfStrikeOut != 0;
  font->charset = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
  // TMPF_FIXED_PITCH has the reverse of its name's meaning in GDI: set means variable pitch, so
  // the mono family leaves it clear.
  font->pitch_and_family = static_cast<BYTE>(
      (info.family == Family::mono ? FF_MODERN : info.family == Family::serif ? FF_ROMAN : FF_SWISS) |
      (info.family == Family::mono ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  font->face_name = info.reported ? info.reported : face_name;
  // The position is negative below the baseline, so it is negated. The lower bound of 1 keeps the
  // lines visible at small sizes.
  font->underline_offset = std::max(1, static_cast<int>(scaled(-m.underline_position, ppem_y, m.upem)));
  font->underline_thickness = std::max(1, static_cast<int>(scaled(m.underline_thickness, ppem_y, m.upem)));
  font->strikeout_offset = std::max(1, static_cast<int>(scaled(m.strikeout_position, ppem_y, m.upem)));
  font->strikeout_thickness = std::max(1, static_cast<int>(scaled(m.strikeout_size, ppem_y, m.upem)));
  // Stored once fully filled in. Later callers get this same object, so its metrics must not be
  // changed for one of them.
  e.fonts.emplace(key, font);
  return font;
}

// The reference stays valid as long as the font lives, because a filled slot is never replaced.
// mutex_ is released before the engine's mutex is taken, so the two are never held together and
// cannot deadlock.
const Glyph& RealizedFont::glyph(unsigned char c) {
  {
    std::lock_guard lock(mutex_);
    if (glyphs_[c]) return *glyphs_[c];
  }
  auto g = std::make_unique<Glyph>();
  // Without a face, or when loading fails, the glyph stays blank but still moves the pen by the
  // average width.
  g->advance = ave_char_width;
  if (face_) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    FT_Face ft = face_->ft;
    if (!FT_Set_Pixel_Sizes(ft, ppem_x_, ppem_y_) &&
        !FT_Load_Char(ft, ansi_to_unicode(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
      FT_GlyphSlot slot = ft->glyph;
      // FreeType advances are in 1/64 pixel; adding 32 rounds to nearest, so 460 (7.19 pixels)
      // gives 7.
      g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
      g->left = slot->bitmap_left;
      g->top = slot->bitmap_top;
      const FT_Bitmap& bm = slot->bitmap;
      // A space has no bitmap: its width and height stay 0 and only the advance counts.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.width > 0 && bm.rows > 0) {
        g->width = static_cast<int>(bm.width);
        g->height = static_cast<int>(bm.rows);
        g->bits.resize(static_cast<size_t>(g->width) * g->height);
        for (int y = 0; y < g->height; ++y) {
          // The pitch is signed and may exceed the packed width, so rows are found by it and not
          // by width / 8.
          const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
          // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
          for (int x = 0; x < g->width; ++x) g->bits[static_cast<size_t>(y) * g->width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
      }
    }
  }
  std::lock_guard lock(mutex_);
  // Another thread may have rendered the same character meanwhile. The first one stored wins,
  // which keeps references already handed out valid.
  if (!glyphs_[c]) glyphs_[c] = std::move(g);
  return *glyphs_[c];
}

// Sums the advances without kerning, rendering characters not yet cached; empty text gives 0.
int RealizedFont::text_width(std::string_view text) {
  int w = 0;
  for (unsigned char c : text) w += char_width(c);
  return w;
}

}  // namespace gdi
