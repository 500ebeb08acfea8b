// Fonts and text: CreateFont, TextOut, ExtTextOut, text metrics and DrawText.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "font_engine.h"
#include "objects.h"
#include "raster.h"

namespace gdi {
namespace {

// Turns strings into painted pixels for a device context and reports how large text would be. The
// font is realized at the context's scale, so layout runs in device pixels: advances gives a width
// per character, and render turns glyph bits into spans and paints them in the text colour.
// ExtTextOutA places a single run while DrawTextA first splits its text into lines, but both end
// in render. The measuring calls divide pixel sizes by the scale before returning them. Handles
// and arguments are checked before a DrawScope is opened.
std::shared_ptr<RealizedFont> dc_font(Dc& dc) { return realize_font(dc.state.font->log, dc.scale_x(), dc.scale_y()); }

// Adds the context's origin after the logical mapping, so the result addresses the surface itself.
// Going back through to_logical needs the origin taken off first, as DT_CALCRECT does.
POINT to_surface(Dc& dc, POINT logical) {
  POINT p = dc.to_device(logical);
  return POINT{p.x + dc.origin.x, p.y + dc.origin.y};
}

// For lengths, not positions: it divides by the scale and applies no origin. At a scale of 2, 15
// pixels is 7.5 and rounds to 8.
int to_logical_x(Dc& dc, int device) { return static_cast<int>(std::lround(device / dc.scale_x())); }
int to_logical_y(Dc& dc, int device) { return static_cast<int>(std::lround(device / dc.scale_y())); }

// With the defaults a tab takes the font's own width for that character. ExtTextOutA keeps them;
// DrawTextA fills both fields from its format flags.
struct Layout {
  bool expand_tabs = false;
  int tab = 64;  // pixels between tab stops
};

// Advance of each character from pen position `x0`, with tabs to the next stop.
std::vector<int> advances(RealizedFont& f, std::string_view text, const Layout& layout, const INT* dx = nullptr,
                          double dx_scale = 1) {
  std::vector<int> out(text.size());
  int pos = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int a;
    // Caller spacing wins over tabs and font widths. It is rounded per character, so three steps
    // of 5 at scale 1.5 take 8 pixels each, 24 in total. Without it, an expanded tab runs to the
    // next multiple of layout.tab counted from the start of the text: from 70 with stops at 64 it
    // is 2 * 64 - 70 = 58, and exactly on a stop it is a full 64.
    if (dx)
      a = static_cast<int>(std::lround(dx[i] * dx_scale));
    else if (c == '\t' && layout.expand_tabs && layout.tab > 0)
      a = (pos / layout.tab + 1) * layout.tab - pos;
    else
      a = f.char_width(c);
    out[i] = a;
    pos += a;
  }
  return out;
}

int sum(const std::vector<int>& v) {
  int s = 0;
  for (int a : v) s += a;
  return s;
}

// Draws one line of text with its top-left cell corner at (x, top), surface
// coordinates. `clip` (surface coordinates) limits it further when given.
void render(Dc& dc, RealizedFont& f, int x, int top, std::string_view text, const std::vector<int>& adv,
            const RECT* clip, bool opaque, int underline_from = -1, int underline_to = -1, bool glyphs = true) {
  int width = sum(adv);
  int baseline = top + f.ascent;
  // Intersects spans with the clip, whose right and bottom edges are exclusive: a span from 10 to
  // 40 under a clip from 20 to 30 becomes 20 to 30.
  auto clipped = [&](Coverage& c) {
    if (!clip) return;
    Coverage keep;
    for (const Span& s : c.spans()) {
      if (s.y < clip->top || s.y >= clip->bottom) continue;
      keep.add(s.y, std::max<int>(s.x0, clip->left), std::min<int>(s.x1, clip->right));
    }
    c = keep;
  };
  // The cell background must go down before the ink or it would cover the glyphs. It spans the
  // summed advances and the full font height, so blanks are filled too.
  if (opaque) {
    Coverage bg;
    bg.add_rect(RECT{x, top, x + width, top + f.height});
    clipped(bg);
    paint_copy(dc, bg, to_pixel(dc.state.bk_color));
  }
  Coverage ink;
  int pen = x;
  if (glyphs) {
    for (size_t i = 0; i < text.size(); ++i) {
      const Glyph& g = f.glyph(static_cast<unsigned char>(text[i]));
      // The glyph's left bearing shifts it from the pen, and its top is measured upward from the
      // baseline, hence the subtraction.
      int gx = pen + g.left, gy = baseline - g.top;
      for (int r = 0; r < g.height; ++r) {
        // Glyph bitmaps hold one byte per pixel with no padding between rows.
        const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.width;
        int run = -1;
        // The loop goes one column past the glyph so that a run touching the right edge is closed.
        // A row 0 1 1 of width 3 opens a run at 1 and closes it at 3; the width test comes first
        // so row[3] is not read.
        for (int c = 0; c <= g.width; ++c) {
          bool on = c < g.width && row[c];
          if (on && run < 0) run = c;
          if (!on && run >= 0) {
            ink.add(gy + r, gx + run, gx + c);
            run = -1;
          }
        }
      }
      // The pen follows the given advance, not the bitmap width, so adv needs an entry for every
      // character of text.
      pen += adv[i];
    }
  }
  if (f.underline && glyphs)
    for (int t = 0; t < f.underline_thickness; ++t) ink.add(baseline + f.underline_offset + t, x, x + width);
  if (f.strikeout && glyphs)
    for (int t = 0; t < f.strikeout_thickness; ++t) ink.add(baseline - f.strikeout_offset + t, x, x + width);
  // This is the mark under a prefix character, one pixel thick and independent of the font's own
  // underline. It is drawn even when glyphs is false, which is how DT_PREFIXONLY works.
  if (underline_from >= 0 && underline_to > underline_from)
    ink.add(baseline + f.underline_offset, underline_from, underline_to);
  // Ink arrives glyph by glyph, so rows repeat and line spans can cross glyph spans. Normalizing
  // waits until everything has been added.
  ink.normalize();
  clipped(ink);
  paint_copy(dc, ink, to_pixel(dc.state.text_color));
}

// ---- DrawText ----

struct Line {
  std::string text;
  int prefix = -1;  // index of the character underlined by '&'
};

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line strip_prefix(std::string_view s, bool prefixes) {
  Line l;
  if (!prefixes) {
    l.text = s;
    return l;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // A single '&' at the very end has nothing to underline and is dropped.
      if (i + 1 >= s.size()) break;
      ++i;
      // The index refers to the stripped text, where the next character is about to land. A later
      // mark replaces an earlier one: "a&b&c" gives "abc" with prefix 2.
      if (s[i] != '&') l.prefix = static_cast<int>(l.text.size());
    }
    l.text += s[i];
  }
  return l;
}

// Tab stops count from the start of s, so a piece measured alone can differ from the same piece
// inside a line. Callers therefore measure the whole candidate line.
int measure(RealizedFont& f, std::string_view s, const Layout& layout) { return sum(advances(f, s, layout)); }

// Breaks a paragraph into lines no wider than `width` at blanks; a word wider
// than the line stays whole on a line of its own.
std::vector<std::string> word_break(RealizedFont& f, std::string_view para, int width, const Layout& layout,
                                    bool prefixes) {
  std::vector<std::string> lines;
  std::string current;
  size_t i = 0;
  // Marks do not take up room, so they are removed for measuring. The returned lines still contain
  // them, and DrawTextA strips them later.
  auto visible_width = [&](const std::string& s) { return measure(f, strip_prefix(s, prefixes).text, layout); };
  while (i < para.size()) {
    // The next word with the blanks before it.
    size_t start = i;
    while (i < para.size() && (para[i] == ' ' || para[i] == '\t')) ++i;
    while (i < para.size() && para[i] != ' ' && para[i] != '\t') ++i;
    std::string piece(para.substr(start, i - start));
    std::string candidate = current + piece;
    // An empty line accepts its first piece at whatever width, which is what keeps an overlong
    // word whole. With room for "one two", the text "one two three" gives the pieces "one", " two"
    // and " three", and the third starts a new line.
    if (current.empty() || visible_width(candidate) <= width) {
      current = candidate;
      continue;
    }
    lines.push_back(current);
    // The blanks at a break are dropped so the new line starts at its word. Blanks that open a
    // paragraph are kept, since they enter through the empty-line case.
    size_t word = piece.find_first_not_of(" \t");
    current = word == std::string::npos ? std::string() : piece.substr(word);
  }
  // An empty paragraph also reaches this line and yields one empty line, so blank lines keep their
  // height.
  lines.push_back(current);
  return lines;
}

// Removes characters from the end until the text and its dots fit. If the dots alone are too wide
// they are returned anyway, so the result can exceed width.
std::string with_end_ellipsis(RealizedFont& f, const std::string& s, int width, const Layout& layout) {
  if (measure(f, s, layout) <= width) return s;
  std::string t = s;
  while (!t.empty() && measure(f, t + "...", layout) > width) t.pop_back();
  return t + "...";
}

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectA(CONST LOGFONTA* lplf) {
  if (!lplf) return fail(ERROR_INVALID_PARAMETER, HFONT(nullptr));
  auto f = std::make_shared<Font>();
  f->log = *lplf;
  // The caller's array may lack a terminator; forcing one keeps later reads of the name inside the
  // field.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  HGDIOBJ h = insert(f);
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HFONT(nullptr));
  return static_cast<HFONT>(h);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                         DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  // Zeroing the structure supplies the terminator that strncpy leaves out for a long face name,
  // and leaves the name empty when face is null.
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Flags are reduced to 0 or 1 before narrowing, because a plain cast to BYTE would turn 0x100
  // into 0.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out != 0);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, CONST RECT* lprect, LPCSTR text, UINT count,
                        CONST INT* lpDx) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  // Null text is accepted with a zero count, which lets a caller fill a rectangle with ETO_OPAQUE
  // and draw no text.
  if (count && !text) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (count > 0x10000) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DrawScope scope(*dc);
  auto f = dc_font(*dc);
  std::string_view s(text ? text : "", count);
  RECT box{};
  bool has_box = lprect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (has_box) {
    POINT a = to_surface(*dc, POINT{lprect->left, lprect->top}), b = to_surface(*dc, POINT{lprect->right, lprect->bottom});
    box = rect_normalized(RECT{a.x, a.y, b.x, b.y});
    if (options & ETO_OPAQUE) {
      Coverage bg;
      bg.add_rect(box);
      paint_copy(*dc, bg, to_pixel(dc->state.bk_color));
    }
  }
  Layout layout;
  std::vector<int> adv = advances(*f, s, layout, lpDx, dc->scale_x());
  int width = sum(adv);
  UINT align = dc->state.text_align;
  // With TA_UPDATECP the x and y arguments are ignored and the current position is the reference
  // point.
  POINT ref = (align & TA_UPDATECP) ? dc->state.position : POINT{x, y};
  POINT p = to_surface(*dc, ref);
  int left = p.x;
  // TA_CENTER contains the TA_RIGHT bit, so the full mask has to be tested first. For a width of
  // 100 at 300, centring starts at 250 and right alignment at 200. TA_BASELINE and TA_BOTTOM
  // overlap in the same way below.
  if ((align & TA_CENTER) == TA_CENTER)
    left = p.x - width / 2;
  else if (align & TA_RIGHT)
    left = p.x - width;
  int top = p.y;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = p.y - f->ascent;
  else if (align & TA_BOTTOM)
    top = p.y - f->height;
  // The current position advances by the width for left-aligned text, goes back by it for
  // right-aligned text and stays put for centred text.
  if (align & TA_UPDATECP) {
    int move = to_logical_x(*dc, width);
    if ((align & TA_CENTER) == TA_CENTER) move = 0;
    else if (align & TA_RIGHT) move = -move;
    dc->state.position.x += move;
  }
  // When ETO_OPAQUE has already filled the rectangle, the cell background is left out so it cannot
  // spill beyond that rectangle.
  bool opaque = dc->state.bk_mode == OPAQUE && !(options & ETO_OPAQUE);
  render(*dc, *f, left, top, s, adv, (options & ETO_CLIPPED) && lprect ? &box : nullptr, opaque);
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // Checked before the cast, which would turn -1 into 4294967295.
  if (count < 0) return fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!size || count < 0 || (count && !text)) return fail(ERROR_INVALID_PARAMETER, FALSE);
  auto f = dc_font(*dc);
  // The string is treated as one line with font widths: no tab expansion and no caller spacing
  // enter the result.
  int w = f->text_width(std::string_view(text ? text : "", count));
  size->cx = to_logical_x(*dc, w);
  size->cy = to_logical_y(*dc, f->height);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!tm) return fail(ERROR_INVALID_PARAMETER, FALSE);
  auto f = dc_font(*dc);
  *tm = TEXTMETRICA{};
  // Sizes are converted back to logical units one by one, so rounding can leave them a unit apart
  // from their sum.
  tm->tmHeight = to_logical_y(*dc, f->height);
  tm->tmAscent = to_logical_y(*dc, f->ascent);
  tm->tmDescent = to_logical_y(*dc, f->descent);
  tm->tmInternalLeading = to_logical_y(*dc, f->internal_leading);
  tm->tmExternalLeading = to_logical_y(*dc, f->external_leading);
  tm->tmAveCharWidth = to_logical_x(*dc, f->ave_char_width);
  tm->tmMaxCharWidth = to_logical_x(*dc, f->max_char_width);
  tm->tmWeight = f->weight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->italic ? 255 : 0;
  tm->tmUnderlined = f->underline ? 255 : 0;
  tm->tmStruckOut = f->strikeout ? 255 : 0;
  tm->tmPitchAndFamily = f->pitch_and_family;
  tm->tmCharSet = f->charset;
  return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR name) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  auto f = dc_font(*dc);
  int needed = static_cast<int>(f->face_name.size()) + 1;
  if (!name) return needed;
  if (c <= 0) return fail(ERROR_INVALID_PARAMETER, 0);
  // Leaves room for the terminator: a five-letter name with c of 4 copies 3 letters and returns 4.
  // A null name asks for the full size instead.
  int n = std::min(c - 1, needed - 1);
  std::memcpy(name, f->face_name.data(), n);
  name[n] = 0;
  return n + 1;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  if (!rect || (count != 0 && !text)) return fail(ERROR_INVALID_PARAMETER, 0);
  // A negative count means the text is null-terminated. The check above has already rejected null
  // text for that case.
  size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  std::string_view s(text ? text : "", length);
  DrawScope scope(*dc, !(format & DT_CALCRECT));
  auto f = dc_font(*dc);
  Layout layout;
  layout.expand_tabs = format & DT_EXPANDTABS;
  int tab_chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
  // A tab count of 0 is raised to 1. With the default 8 and an average width of 7 pixels, stops
  // lie 56 apart.
  layout.tab = std::max(1, tab_chars) * f->ave_char_width;
  bool prefixes = !(format & DT_NOPREFIX);
  int line_height = f->height + ((format & DT_EXTERNALLEADING) ? f->external_leading : 0);

  POINT a = to_surface(*dc, POINT{rect->left, rect->top}), b = to_surface(*dc, POINT{rect->right, rect->bottom});
  RECT box{a.x, a.y, b.x, b.y};
  int box_width = box.right - box.left;

  // Paragraphs, then lines.
  std::vector<std::string> raw;
  // Line ends are removed without a replacement, so "a\nb" becomes "ab". Word breaking is not
  // consulted on this path.
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char c : s)
      if (c != '\r' && c != '\n') one += c;
    raw.push_back(one);
  } else {
    std::string para;
    // The extra pass at i == s.size() flushes the last paragraph, which has no line end of its
    // own. A CR LF pair counts as one break.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '\n' || s[i] == '\r') {
        if (format & DT_WORDBREAK) {
          for (auto& l : word_break(*f, para, box_width, layout, prefixes)) raw.push_back(l);
        } else {
          raw.push_back(para);
        }
        para.clear();
        if (i < s.size() && s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        if (i == s.size()) break;
        continue;
      }
      para += s[i];
    }
  }
  std::vector<Line> lines;
  for (auto& r : raw) {
    Line l = strip_prefix(r, prefixes);
    if (format & DT_END_ELLIPSIS) {
      std::string cut = with_end_ellipsis(*f, l.text, box_width, layout);
      // Once the cut reaches the marked character, its index points at a dot or past the end, so
      // the mark is dropped. For "abc..." that means index 3 or higher.
      if (cut != l.text && l.prefix >= static_cast<int>(cut.size()) - 3) l.prefix = -1;
      l.text = cut;
    }
    lines.push_back(l);
  }

  int total = static_cast<int>(lines.size()) * line_height;
  int y = box.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = (box.top + box.bottom - line_height) / 2;
    else if (format & DT_BOTTOM)
      y = box.bottom - line_height;
  }

  // Measures without painting and changes just the right and bottom of the rectangle.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, measure(*f, l.text, layout));
    POINT end = dc->to_logical(POINT{box.left + widest - dc->origin.x, box.top + total - dc->origin.y});
    rect->right = end.x;
    rect->bottom = end.y;
    return to_logical_y(*dc, total);
  }

  RECT clip = box;
  bool opaque = dc->state.bk_mode == OPAQUE;
  for (auto& l : lines) {
    std::vector<int> adv = advances(*f, l.text, layout);
    int w = sum(adv);
    int x = box.left;
    if (format & DT_CENTER)
      x = (box.left + box.right - w) / 2;
    else if (format & DT_RIGHT)
      x = box.right - w;
    int ux0 = -1, ux1 = -1;
    if (l.prefix >= 0 && !(format & DT_HIDEPREFIX)) {
      // The mark starts after the advances before it: with x = 10, advances 8, 6, 7 and prefix 1
      // it runs from 18 to 24.
      ux0 = x;
      for (int i = 0; i < l.prefix; ++i) ux0 += adv[i];
      ux1 = ux0 + adv[l.prefix];
    }
    // An expanded tab is room, not a character to draw.
    std::string shown = l.text;
    if (layout.expand_tabs) std::replace(shown.begin(), shown.end(), '\t', ' ');
    render(*dc, *f, x, y, shown, adv, (format & DT_NOCLIP) ? nullptr : &clip, opaque && !(format & DT_PREFIXONLY),
           ux0, ux1, !(format & DT_PREFIXONLY));
    y += line_height;
  }
  // For a vertically placed line the result reaches from the top of the box to the bottom of the
  // text: a 16-pixel line centred in a 40-pixel box starts at 12 and gives 28.
  int drawn = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - box.top : total;
  return to_logical_y(*dc, drawn);
}

}  // extern "C"
