// Framebuffers: made by the window's own process in a file of the machine
// (private memory outside a machine), mapped by anyone who draws into the
// window or shows it.
#include "framebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "machine.h"
#include "state.h"
#include "window_layer.h"

namespace user32::fb {

namespace fs = std::filesystem;

// The window is written as eight hex digits and the serial in decimal, so window 0x10003 with
// serial 7 gives run/screen/00010003-7.fb. An empty path means there is no machine root, and
// make_mapping then falls back to private memory.
fs::path file_of(uint32_t window, uint32_t serial) {
  fs::path root = machine::root();
  if (root.empty()) return {};
  char name[48];
  std::snprintf(name, sizeof name, "%08x-%u.fb", window, serial);
  return root / "run" / "screen" / name;
}

std::optional<View> View::open(uint32_t window, uint32_t serial) {
  fs::path file = file_of(window, serial);
  if (file.empty() || serial == 0) return std::nullopt;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // A file shorter than the header is refused before it is mapped, because the checks below read
  // header fields straight from the mapping.
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderSize)) {
    ::close(fd);
    return std::nullopt;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (base == MAP_FAILED) return std::nullopt;
  const auto* h = static_cast<const Header*>(base);
  // The acquire load pairs with the release store in make_mapping: once the magic is seen, the
  // other header fields are visible too. The size is summed in 64 bits, so a large stride and
  // height cannot wrap: 100 by 50 pixels need 64 + 100 * 50 * 4 = 20064 bytes.
  bool sane = __atomic_load_n(&h->magic, __ATOMIC_ACQUIRE) == kMagic && h->window == window && h->width > 0 &&
              h->height > 0 && h->stride >= static_cast<uint32_t>(h->width) &&
              kHeaderSize + static_cast<uint64_t>(h->stride) * h->height * 4 <= size;
  if (!sane) {
    munmap(base, size);
    return std::nullopt;
  }
  View v;
  v.base_ = base;
  v.size_ = size;
  v.header_ = h;
  return v;
}

// The source gives up its base, so its destructor unmaps nothing and the pages are released once.
View::View(View&& o) noexcept : base_(o.base_), size_(o.size_), header_(o.header_) {
  o.base_ = nullptr;
  o.header_ = nullptr;
}

View::~View() {
  if (base_) munmap(base_, size_);
}

const uint32_t* View::pixels() const {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(base_) + kHeaderSize);
}

}  // namespace user32::fb

namespace user32 {

// Removing the name leaves existing mappings usable until they are unmapped, so a reader still
// showing the old buffer is not disturbed.
void unlink_framebuffer_file(uint32_t hwnd, uint32_t serial) {
  std::filesystem::path file = fb::file_of(hwnd, serial);
  if (!file.empty()) ::unlink(file.c_str());
}

}  // namespace user32

namespace user32::layer {
namespace {

// A plain value: copying it copies the pointer, and going out of scope unmaps nothing. A null base
// means there is no buffer, and releasing the pages takes an explicit unmap.
struct Mapping {
  uint32_t serial = 0;
  void* base = nullptr;
  size_t size = 0;
  bool owner = false;  // made by this process
  fb::Header* header() const { return static_cast<fb::Header*>(base); }
  Pixels pixels() const {
    fb::Header* h = header();
    return Pixels{reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(base) + fb::kHeaderSize), h->width, h->height,
                  static_cast<int>(h->stride)};
  }
};

struct WindowMappings {
  Mapping current;
  std::vector<Mapping> retired;  // older buffers, kept a little while for DCs that still point at them
};

// This process's mappings by top-level handle. Where both locks are held, the table's Lock is
// taken before this mutex, as in fit_framebuffer; the opposite order could deadlock.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint32_t, WindowMappings> windows;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: threads may draw while the process exits
  return *r;
}

void unmap(Mapping& m) {
  if (m.base) munmap(m.base, m.size);
  m.base = nullptr;
}

size_t bytes_for(int width, int height) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: with 4096-byte pages, 100 by 50 pixels need 20064 bytes and get
  // 20480.
  size_t n = fb::kHeaderSize + static_cast<size_t>(width) * height * 4;
  return (n + page - 1) / page * page;
}

// A new buffer, in a file of the machine or in private memory.
Mapping make_mapping(uint32_t hwnd, uint32_t serial, int width, int height) {
  Mapping m;
  m.serial = serial;
  m.size = bytes_for(width, height);
  m.owner = true;
  std::filesystem::path file = fb::file_of(hwnd, serial);
  if (file.empty()) {
    void* p = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m.base = p == MAP_FAILED ? nullptr : p;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Growing the empty file fills it with zeros, so the picture starts black and the magic stays
    // 0 until the header is complete.
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(m.size)) == 0) {
      void* p = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      m.base = p == MAP_FAILED ? nullptr : p;
    }
    if (fd >= 0) ::close(fd);
    if (m.base == nullptr) {
      machine::log("user32", "cannot make the framebuffer " + file.string() + ": " + std::strerror(errno));
      ::unlink(file.c_str());
    }
  }
  if (m.base == nullptr) return Mapping{};
  fb::Header* h = m.header();
  h->window = hwnd;
  h->width = width;
  h->height = height;
  h->stride = static_cast<uint32_t>(width);
  // The magic is written last and with release order, so a View that finds it also finds the
  // finished size and stride.
  __atomic_store_n(&h->magic, fb::kMagic, __ATOMIC_RELEASE);
  return m;
}

// Maps another process's buffer (or this process's after a fork) for drawing.
Mapping map_existing(uint32_t hwnd, uint32_t serial) {
  // A private buffer has no file to open, so the result then has a null base. The owner flag stays
  // false here, which keeps fit_framebuffer and drop_framebuffer from deleting a file through this
  // mapping.
  Mapping m;
  std::filesystem::path file = fb::file_of(hwnd, serial);
  if (file.empty()) return m;
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return m;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(fb::kHeaderSize)) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      m.base = p;
      m.size = static_cast<size_t>(st.st_size);
      m.serial = serial;
    }
  }
  ::close(fd);
  if (m.base) {
    fb::Header* h = m.header();
    bool sane = h->magic == fb::kMagic && h->width > 0 && h->height > 0 &&
                h->stride >= static_cast<uint32_t>(h->width) &&
                fb::kHeaderSize + static_cast<uint64_t>(h->stride) * h->height * 4 <= m.size;
    if (!sane) unmap(m);
  }
  return m;
}

// The size a top-level window's buffer has: the window, or where a minimized one goes back to.
SIZE wanted_size(const WindowRecord& w) {
  // A minimized window sits in a small rectangle off the screen, so its restore size is used
  // instead. Both sides are at least 1, since a header with a zero side is refused when mapped.
  const RECT& r = (w.style & WS_MINIMIZE) ? w.restore_rect : w.window_rect;
  return SIZE{std::clamp<LONG>(r.right - r.left, 1, kMaxFramebufferSide),
              std::clamp<LONG>(r.bottom - r.top, 1, kMaxFramebufferSide)};
}

}  // namespace

uint32_t* scratch_pixel() {
  // Each thread gets its own four pixels, so threads writing here at once do not touch each
  // other's memory.
  static thread_local uint32_t pixel[4];
  return pixel;
}

// The serial is copied under the table's Lock, which is released before the registry mutex is
// taken. A mapping with that serial is reused; otherwise the file is mapped now and the older
// mapping retired, since DCs may still point into it.
Pixels framebuffer(uint32_t top) {
  uint32_t serial;
  {
    Lock lock;
    WindowRecord* w = find_window(top);
    if (w == nullptr || (w->flags & kWindowChild)) return Pixels{};
    serial = w->framebuffer;
  }
  if (serial == 0) return Pixels{};
  Registry& r = registry();
  std::lock_guard guard(r.mutex);
  WindowMappings& wm = r.windows[top];
  if (wm.current.base && wm.current.serial == serial) return wm.current.pixels();
  Mapping m = map_existing(top, serial);
  if (!m.base) return Pixels{};
  if (wm.current.base) wm.retired.push_back(wm.current);
  wm.current = m;
  return m.pixels();
}

// Gives a top-level window a buffer of its present size; it acts just in the owner's thread and
// must be entered without Lock. If the new buffer cannot be made, the old one and its serial stay
// in use.
void fit_framebuffer(uint32_t top) {
  SIZE size;
  uint32_t serial;
  {
    Lock lock;
    WindowRecord* w = find_window(top);
    if (w == nullptr || (w->flags & kWindowChild) || !owned_by_this_thread(*w)) return;
    size = wanted_size(*w);
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    auto it = r.windows.find(top);
    if (it != r.windows.end() && it->second.current.base && it->second.current.serial == w->framebuffer &&
        w->framebuffer != 0) {
      fb::Header* h = it->second.current.header();
      if (h->width == size.cx && h->height == size.cy) return;
    }
    serial = ++table().header.framebuffer_serial;
    // Serial 0 stands for no framebuffer, so a counter that wraps from 0xFFFFFFFF to 0 is stepped
    // on to 1.
    if (serial == 0) serial = ++table().header.framebuffer_serial;
  }
  start_screen_if_wanted();
  Mapping m = make_mapping(top, serial, size.cx, size.cy);
  if (!m.base) return;
  Registry& r = registry();
  uint32_t old_serial = 0;
  {
    std::lock_guard guard(r.mutex);
    WindowMappings& wm = r.windows[top];
    if (wm.current.base) {
      // The old picture is kept where it still fits, until the window repaints.
      Pixels from = wm.current.pixels(), to = m.pixels();
      // Rows are copied one by one because the strides may differ: going from 300 by 200 to 400 by
      // 150 copies 150 rows of 300 pixels.
      int cw = std::min(from.width, to.width), ch = std::min(from.height, to.height);
      for (int y = 0; y < ch; ++y)
        std::memcpy(to.base + static_cast<size_t>(y) * to.stride, from.base + static_cast<size_t>(y) * from.stride,
                    static_cast<size_t>(cw) * 4);
      old_serial = wm.current.owner ? wm.current.serial : 0;
      wm.retired.push_back(wm.current);
      // At most two retired buffers remain, and the oldest goes first. A DC that still used an
      // unmapped one would write to memory that is gone, so DCs have to be refreshed after a
      // resize.
      while (wm.retired.size() > 2) {
        unmap(wm.retired.front());
        wm.retired.erase(wm.retired.begin());
      }
    }
    wm.current = m;
  }
  {
    Lock lock;
    // The serial is published once the buffer is complete, and the old file is removed after that,
    // so the table does not name a file that is not ready.
    if (WindowRecord* w = find_window(top)) w->framebuffer = serial;
  }
  if (old_serial) unlink_framebuffer_file(top, old_serial);
}

// The release increment pairs with the acquire load in View::sequence: a reader that sees the new
// count also sees the pixels drawn before it.
void framebuffer_drawn(uint32_t top) {
  Registry& r = registry();
  std::lock_guard guard(r.mutex);
  auto it = r.windows.find(top);
  if (it != r.windows.end() && it->second.current.base)
    __atomic_add_fetch(&it->second.current.header()->sequence, 1, __ATOMIC_RELEASE);
}

// The file is deleted just when this process made it, while the mappings are released in any case,
// retired ones included. Pixels pointers taken from them are dead afterwards.
void drop_framebuffer(uint32_t top) {
  Registry& r = registry();
  std::lock_guard guard(r.mutex);
  auto it = r.windows.find(top);
  if (it == r.windows.end()) return;
  if (it->second.current.owner && it->second.current.serial) unlink_framebuffer_file(top, it->second.current.serial);
  unmap(it->second.current);
  for (Mapping& m : it->second.retired) unmap(m);
  r.windows.erase(it);
}

}  // namespace user32::layer
