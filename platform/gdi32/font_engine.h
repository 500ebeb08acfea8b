// Fonts realised at a pixel size with FreeType: monochrome glyphs (no
// anti-aliasing, as on a classic screen) and the metrics GDI reports.
// Arial and the other sans-serif faces are drawn with Liberation Sans, which
// has Arial's metrics; unknown faces fall back to it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

struct Glyph {
  int advance = 0;  // pixels to the next character
  int left = 0;     // from the pen position to the bitmap's first column
  int top = 0;      // from the baseline up to the bitmap's first row
  int width = 0, height = 0;
  std::vector<uint8_t> bits;  // width x height, 1 = ink
};

class RealizedFont {
 public:
  ~RealizedFont();
  // Metrics in device pixels.
  int height = 0, ascent = 0, descent = 0;
  int internal_leading = 0, external_leading = 0;
  int ave_char_width = 0, max_char_width = 0;
  int weight = FW_NORMAL;
  bool italic = false, underline = false, strikeout = false;
  BYTE charset = ANSI_CHARSET;
  BYTE pitch_and_family = VARIABLE_PITCH | FF_SWISS;
  std::string face_name;  // as GetTextFace reports it
  int underline_offset = 1, underline_thickness = 1;  // below the baseline
  int strikeout_offset = 3, strikeout_thickness = 1;  // above the baseline

  // The glyph of a character of the ANSI code page.
  const Glyph& glyph(unsigned char c);
  int char_width(unsigned char c) { return glyph(c).advance; }
  int text_width(std::string_view text);

  struct Face;  // an opened font file (engine internal)

 private:
  friend std::shared_ptr<RealizedFont> realize_font(const LOGFONTA& log, double scale_x, double scale_y);
  Face* face_ = nullptr;  // shared, owned by the engine
  int ppem_x_ = 0, ppem_y_ = 0;
  std::mutex mutex_;
  std::unique_ptr<Glyph> glyphs_[256];
};

// The font a LOGFONT gives on a device whose logical units are scale_x and
// scale_y pixels. Cached; never null (without any font file the glyphs are
// blank but the metrics still hold).
std::shared_ptr<RealizedFont> realize_font(const LOGFONTA& log, double scale_x = 1.0, double scale_y = 1.0);

// The font file that would draw a face, or empty when there is none.
std::string font_file_for(const LOGFONTA& log);

}  // namespace gdi
