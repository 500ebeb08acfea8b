// The machine's screen and the classic metrics (GetSystemMetrics).
#pragma once

namespace user32::metrics {

struct Screen {
  int width = 1024;
  int height = 768;
  int bits_per_pixel = 32;
  int dpi = 96;
};
Screen screen();

int get(int index);  // GetSystemMetrics
// The heights of a caption bar (its 1-pixel line below not counted), a tool
// window's caption bar, and a menu bar, at a DPI.
int caption_bar(int dpi);
int small_caption_bar(int dpi);
int menu_bar(int dpi);

inline constexpr unsigned kDoubleClickMs = 500;

// Records the machine's DPI in the registry (once per process).
void publish_dpi();

}  // namespace user32::metrics
