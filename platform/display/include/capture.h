// Pictures of the machine's windows, from their framebuffers, and PNG files of them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace display {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The window as it is drawn now: all of it (its frame included), or its
// client area only. Nullopt with the reason when it has no picture (it was
// never shown, or it is gone).
std::optional<Picture> capture(HWND top, bool client_only, std::string* error = nullptr);

bool write_png(const Picture& picture, const std::filesystem::path& file, std::string* error = nullptr);
std::optional<Picture> read_png(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace display
