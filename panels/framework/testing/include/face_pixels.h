// A panel's face on the screen against its skins: a skin's pixels as its
// bitmap file holds them, the face cut out of a screenshot of the frame's
// client area, the share of pixels two faces agree on, and tint list 0 of
// the backgrounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "panel_pc.h"

namespace panel_test {

struct FaceSize {
  int width, height;
};

// The bits of a pixel a display of 16 bits (5-6-5) keeps, and of 24 or 32.
inline constexpr uint32_t k16BitPixel = 0xF8FCF8;
inline constexpr uint32_t kFullPixel = 0xFFFFFF;

// Skin `name` of panel `panel` ("nova", "vir", ...) as drawn for the panel
// (a 24-bit bitmap of the face's size), as 0x00RRGGBB, top row first; empty
// when the file is not that.
inline std::vector<uint32_t> read_skin(const std::string& panel, const std::string& name, FaceSize size) {
  const std::string bytes =
      read_file(test_support::bin_dir().parent_path() / "panels" / "art" / panel / (name + ".bmp"));
  std::vector<uint32_t> out;
  const size_t row = static_cast<size_t>(size.width) * 3;
  if (bytes.size() < 54 + row * size.height) return out;
  const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.data()) + 54;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const unsigned char* p = pixels + (size.height - 1 - y) * row + x * 3;
      out.push_back(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]);
    }
  return out;
}

// The face as the screen shows window `title`, inside the view's edge; the
// screenshot is kept as `name`.png. Empty when there is no picture.
inline std::vector<uint32_t> face_on_screen(PanelPc& pc, const std::string& title, const std::string& name,
                                            FaceSize size) {
  auto shown = display::read_png(pc.screenshot(title, name, true));
  std::vector<uint32_t> out;
  if (!shown || shown->width < size.width) return out;
  const int edge = (shown->width - size.width) / 2;
  if (shown->height < size.height + edge) return out;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) out.push_back(shown->at(x + edge, y + edge));
  return out;
}

// The share of pixels where two faces agree in the bits `kept`.
inline double share_equal(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                          uint32_t kept = kFullPixel) {
  if (a.size() != b.size() || a.empty()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += (a[i] & kept) == (b[i] & kept);
  return static_cast<double>(same) / a.size();
}

// Tint list 0 of the backgrounds: red doubled, green doubled, then grey. On
// a display that keeps fewer bits (`kept`) each transform goes over the
// whole face in turn, and every pixel is narrowed to the display's after
// each.
inline uint32_t tint_list_0(uint32_t rgb, uint32_t kept = kFullPixel) {
  rgb &= kept;
  int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  r = (r >= 128 ? 255 : 2 * r) & static_cast<int>(kept >> 16 & 0xFF);
  g = (g >= 128 ? 255 : 2 * g) & static_cast<int>(kept >> 8 & 0xFF);
  const int grey = (b + g + r) / 3;
  return static_cast<uint32_t>(grey << 16 | grey << 8 | grey) & kept;
}

// A skin with tint list 0 gone over it.
inline std::vector<uint32_t> tinted_0(std::vector<uint32_t> skin, uint32_t kept = kFullPixel) {
  for (uint32_t& px : skin) px = tint_list_0(px, kept);
  return skin;
}

}  // namespace panel_test
