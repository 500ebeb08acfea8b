// Dialog templates, menu templates and accelerator tables as they are stored
// in resources: a small binary form of our own, little-endian and packed,
// that says its own length so a reader never goes past it.
//
//   every template    u32 magic, u32 total size in bytes (header included)
//   string            u16 length, then that many bytes (no terminator)
//   name              u16 ordinal (0: none), then a string (used when the ordinal is 0)
//
//   dialog ('DLG1')   u32 style, u32 ex_style, i16 x, y, cx, cy, u16 point size
//                     (0: no font of its own), string face, name menu,
//                     string class, string title, u16 item count, items:
//   dialog item       u32 style, u32 ex_style, i16 x, y, cx, cy, u16 id,
//                     string class, name text (an ordinal names an image
//                     resource), u16 list count, strings (the items of a
//                     combo box or list box, added in order; for any other
//                     class its creation data, each string NUL-ended)
//   menu ('MNU1')     items until one with MF_END, each: u16 flags, u16 id,
//                     string text; an MF_POPUP item is followed by its own
//                     items (to their MF_END)
//   accelerators      u32 count, then per entry u8 fVirt, u8 0, u16 key, u16 cmd
//   ('ACC1')
//
// Sizes and positions of dialogs are in dialog units; the dialog manager
// turns them into pixels from the dialog font.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace user32::res {

inline constexpr uint32_t kDialogMagic = 0x31474C44;  // "DLG1"
inline constexpr uint32_t kMenuMagic = 0x31554E4D;    // "MNU1"
inline constexpr uint32_t kAccelMagic = 0x31434341;   // "ACC1"

// Limits a reader enforces; a template past them is damaged.
inline constexpr size_t kMaxTemplateBytes = 1u << 20;
inline constexpr size_t kMaxString = 4096;
inline constexpr size_t kMaxDialogItems = 1024;
inline constexpr size_t kMaxListItems = 4096;
inline constexpr size_t kMaxMenuItems = 4096;  // in the whole menu
inline constexpr int kMaxMenuDepth = 16;
inline constexpr size_t kMaxAccelerators = 4096;

// A string, or a resource ordinal standing for one.
struct Name {
  uint16_t ordinal = 0;
  std::string text;
  bool empty() const { return ordinal == 0 && text.empty(); }
};

struct DialogItem {
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  std::string class_name;
  Name text;
  std::vector<std::string> list;  // initial items of a combo box or list box; another class's creation data
};

struct Dialog {
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t point_size = 0;
  std::string face;
  Name menu;
  std::string class_name;
  std::string title;
  std::vector<DialogItem> items;
};

struct MenuItem {
  uint16_t flags = 0;  // MF_ bits: MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, breaks, MF_HELP
  uint16_t id = 0;
  std::string text;
  std::vector<MenuItem> children;  // MF_POPUP
};

struct Accelerator {
  uint8_t virt = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
  uint16_t key = 0;
  uint16_t cmd = 0;
};

std::vector<uint8_t> encode(const Dialog& dialog);
std::vector<uint8_t> encode_menu(const std::vector<MenuItem>& items);
std::vector<uint8_t> encode(const std::vector<Accelerator>& table);

// The decoders take at most `size` bytes (and never more than the template
// says it has). On damage they give nothing and say what is wrong.
std::optional<Dialog> decode_dialog(const void* data, size_t size, std::string* error = nullptr);
std::optional<std::vector<MenuItem>> decode_menu(const void* data, size_t size, std::string* error = nullptr);
std::optional<std::vector<Accelerator>> decode_accelerators(const void* data, size_t size,
                                                            std::string* error = nullptr);

// The length a template says it has, or 0 when `data` does not start one of
// the three kinds (for calls that are handed a template without its size).
size_t template_size(const void* data);

}  // namespace user32::res
