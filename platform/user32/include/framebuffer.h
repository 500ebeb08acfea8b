// Framebuffers of top-level windows in files the whole machine can map:
// ROOT/run/screen/<window>-<serial>.fb, a 64-byte header and then the pixels
// (0x00RRGGBB, `stride` per row, top row first). The owner of the window makes
// the file, draws into it and deletes it; a file is never resized: a window
// of a new size gets a new file (a new serial, recorded in the window table),
// so a reader's mapping always stays valid.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace user32::fb {

inline constexpr uint32_t kMagic = 0x31424651;  // "QFB1"
inline constexpr size_t kHeaderSize = 64;

struct Header {
  uint32_t magic;
  uint32_t window;    // the top-level window's handle
  int32_t width;
  int32_t height;
  uint32_t stride;    // pixels per row
  uint32_t sequence;  // bumped each time a drawing on it is finished
  uint8_t reserved[40];
};
static_assert(sizeof(Header) == kHeaderSize);

// Where the framebuffer file of a window lies (empty outside a machine).
std::filesystem::path file_of(uint32_t window, uint32_t serial);

// A framebuffer mapped for reading (presenters, screenshots).
class View {
 public:
  // Nullopt when the file is gone or does not hold a framebuffer.
  static std::optional<View> open(uint32_t window, uint32_t serial);
  ~View();
  View(View&& o) noexcept;
  View& operator=(View&&) = delete;
  View(const View&) = delete;

  int width() const { return header_->width; }
  int height() const { return header_->height; }
  int stride() const { return static_cast<int>(header_->stride); }
  uint32_t sequence() const { return __atomic_load_n(&header_->sequence, __ATOMIC_ACQUIRE); }
  const uint32_t* pixels() const;

 private:
  View() = default;
  void* base_ = nullptr;
  size_t size_ = 0;
  const Header* header_ = nullptr;
};

}  // namespace user32::fb
