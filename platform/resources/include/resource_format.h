// The resource block a program compiles in: every bitmap, icon, cursor,
// string, dialog template, menu and accelerator table of the program, each
// found by its type and name. Little-endian, 4-byte aligned:
//
//   header   char magic[4] "QRES", u32 version (1), u32 total size in bytes
//            (header included), u32 entry count
//   entry    u16 type (RT_BITMAP, RT_ICON, ...), u16 name ordinal (0: the
//            name is a string), u32 offset of the string name (0 for an
//            ordinal; a string is u16 length, then that many bytes, upper
//            case), u32 data offset, u32 data size
//   names and data follow the entries; every offset is from the block's start
//   and every byte of an entry lies inside the block.
//
// What each type's data holds:
//   RT_BITMAP       a BMP file or a packed DIB
//   RT_ICON         an .ico file (one or more images of one picture)
//   RT_CURSOR       a .cur file
//   RT_STRING       one string of a string table, named by its id: its bytes
//                   in the ANSI code page, without a terminator
//   RT_DIALOG, RT_MENU, RT_ACCELERATOR
//                   templates in the window manager's own binary forms
//   RT_RCDATA       any bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// Resource types, with their Windows numbers.
inline constexpr uint16_t kCursor = 1;
inline constexpr uint16_t kBitmap = 2;
inline constexpr uint16_t kIcon = 3;
inline constexpr uint16_t kMenu = 4;
inline constexpr uint16_t kDialog = 5;
inline constexpr uint16_t kString = 6;
inline constexpr uint16_t kAccelerator = 9;
inline constexpr uint16_t kData = 10;

inline constexpr char kMagic[4] = {'Q', 'R', 'E', 'S'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kEntrySize = 16;
inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kMaxEntries = 65535;
inline constexpr size_t kMaxBlockSize = 1u << 30;

// A resource's name: an ordinal (1..65535), or a string kept in upper case
// (names are matched without regard to case, as on Windows).
struct Name {
  uint16_t ordinal = 0;
  std::string text;

  static Name id(uint16_t n) { return Name{n, {}}; }
  static Name string(std::string_view s);
  bool operator==(const Name& o) const { return ordinal == o.ordinal && text == o.text; }
  std::string describe() const;  // "139" or "\"SKIN\"" for messages
};

struct Entry {
  uint16_t type = 0;
  Name name;
  std::span<const uint8_t> data;
};

// A resource block, checked once when opened; it views the bytes it was given.
class Directory {
 public:
  // Nullopt, with the reason in `error`, for a block that is damaged,
  // truncated or not a resource block at all.
  static std::optional<Directory> open(std::span<const uint8_t> block, std::string* error = nullptr);

  const std::vector<Entry>& entries() const { return entries_; }
  // The first entry of `type` named `name`, or nullptr.
  const Entry* find(uint16_t type, const Name& name) const;
  bool has_type(uint16_t type) const;

 private:
  std::vector<Entry> entries_;
};

// Builds a block. add() refuses a second entry of the same type and name.
class Writer {
 public:
  bool add(uint16_t type, const Name& name, std::vector<uint8_t> data, std::string* error = nullptr);
  std::vector<uint8_t> finish() const;
  size_t size() const { return items_.size(); }

 private:
  struct Item {
    uint16_t type;
    Name name;
    std::vector<uint8_t> data;
  };
  std::vector<Item> items_;
};

}  // namespace resources
