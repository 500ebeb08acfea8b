/*
 * Turns dialogs, menus and accelerator tables into packed bytes and back. An encoder starts a
 * Writer with its magic, appends the fields in stored order and lets finish() patch the total size
 * into the header. A decoder opens a Reader, which checks the header and then refuses reads past
 * the stated length; it takes the same fields in the same order, so a change on one side needs its
 * match on the other. Faults stick in the Reader, so decoders can read on without testing each
 * value, and the shared finish() template turns a fault into an empty optional.
 */
#include "resource_templates.h"

#include <cstring>

namespace user32::res {
namespace {

constexpr uint16_t kEnd = 0x0080;    // MF_END: the last item of its level
constexpr uint16_t kPopup = 0x0010;  // MF_POPUP

class Writer {
 public:
  explicit Writer(uint32_t magic) {
    u32(magic);
    u32(0);  // total size, filled in by finish()
  }
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Text past 4096 bytes is cut without a report, which keeps the result within what Reader::str()
  // accepts.
  void str(const std::string& s) {
    size_t n = s.size() < kMaxString ? s.size() : kMaxString;
    u16(static_cast<uint16_t>(n));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<ptrdiff_t>(n));
  }
  void name(const Name& n) {
    // Both fields are written in either case, so ordinal 5 becomes 05 00 00 00: the number, then
    // an empty string.
    u16(n.ordinal);
    str(n.ordinal ? std::string() : n.text);
  }
  std::vector<uint8_t> finish() {
    uint32_t size = static_cast<uint32_t>(bytes_.size());
    // Bytes 4 to 7 hold the size, low byte first: 300 bytes gives 2C 01 00 00. The buffer is then
    // moved out, so a Writer is used up after this.
    for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads a template within its bounds; the first fault is kept and every read
// after it gives zeros.
class Reader {
 public:
  Reader(const void* data, size_t size, uint32_t magic, std::string* error) : error_(error) {
    p_ = static_cast<const uint8_t*>(data);
    if (p_ == nullptr || size < 8) {
      fault("shorter than a template header");
      return;
    }
    // Only the header is readable until its length has been checked; then the end moves to the
    // stated total, counted from the start since p_ has already advanced by 8.
    end_ = p_ + 8;
    uint32_t m = u32();
    uint32_t total = u32();
    if (m != magic) {
      fault("not a template of this kind");
      return;
    }
    if (total < 8 || total > size || total > kMaxTemplateBytes) {
      fault("template length out of bounds");
      return;
    }
    end_ = p_ - 8 + total;
  }
  bool ok() const { return ok_; }
  void fault(const char* what) {
    if (ok_ && error_) *error_ = what;
    ok_ = false;
  }
  uint8_t u8() {
    if (!ok_ || p_ >= end_) {
      fault("template ends too early");
      return 0;
    }
    return *p_++;
  }
  uint16_t u16() {
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | (u8() << 8));
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
  std::string str() {
    uint16_t n = u16();
    if (!ok_) return {};
    if (n > kMaxString || n > static_cast<size_t>(end_ - p_)) {
      fault("string runs past the template");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    if (s.find('\0') != std::string::npos) {
      fault("string holds a NUL");
      return {};
    }
    return s;
  }
  Name name() {
    Name n;
    n.ordinal = u16();
    n.text = str();
    if (n.ordinal) n.text.clear();
    return n;
  }
  bool at_end() const { return p_ == end_; }

 private:
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool ok_ = true;
  std::string* error_;
};

void write_menu_level(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    // Both structural bits are worked out afresh: MF_END from the position in the list, MF_POPUP
    // from the children or the item's own flag.
    uint16_t flags = static_cast<uint16_t>(item.flags & ~(kEnd | kPopup));
    if (!item.children.empty() || (item.flags & kPopup)) flags |= kPopup;
    if (i + 1 == items.size()) flags |= kEnd;
    w.u16(flags);
    w.u16(item.id);
    w.str(item.text);
    if (flags & kPopup) write_menu_level(w, item.children);
  }
}

bool read_menu_level(Reader& r, std::vector<MenuItem>* out, int depth, size_t* count) {
  if (depth > kMaxMenuDepth) {
    r.fault("menu nested too deep");
    return false;
  }
  for (;;) {
    // The count runs across all levels of one menu, while depth follows the nesting: the top level
    // is 0, so depth 16 is accepted and 17 is refused.
    if (++*count > kMaxMenuItems) {
      r.fault("too many menu items");
      return false;
    }
    MenuItem item;
    uint16_t flags = r.u16();
    item.id = r.u16();
    item.text = r.str();
    if (!r.ok()) return false;
    item.flags = static_cast<uint16_t>(flags & ~kEnd);
    if ((flags & kPopup) && !read_menu_level(r, &item.children, depth + 1, count)) return false;
    out->push_back(std::move(item));
    // The end bit of a popup is acted on only after its children have been read, as they are
    // stored between it and whatever follows.
    if (flags & kEnd) return true;
  }
}

template <class T>
std::optional<T> finish(Reader& r, T value) {
  // Only bytes inside the stated total count here; a buffer longer than the template is accepted.
  if (r.ok() && !r.at_end()) r.fault("bytes after the end of the template");
  if (!r.ok()) return std::nullopt;
  return value;
}

// p[3] is widened first, since shifting a byte of 0x80 or more by 24 would not fit a signed int.
uint32_t read_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

std::vector<uint8_t> encode(const Dialog& d) {
  Writer w(kDialogMagic);
  w.u32(d.style);
  w.u32(d.ex_style);
  w.i16(d.x);
  w.i16(d.y);
  w.i16(d.cx);
  w.i16(d.cy);
  w.u16(d.point_size);
  w.str(d.face);
  w.name(d.menu);
  w.str(d.class_name);
  w.str(d.title);
  w.u16(static_cast<uint16_t>(d.items.size()));
  for (const DialogItem& item : d.items) {
    w.u32(item.style);
    w.u32(item.ex_style);
    w.i16(item.x);
    w.i16(item.y);
    w.i16(item.cx);
    w.i16(item.cy);
    w.u16(item.id);
    w.str(item.class_name);
    w.name(item.text);
    w.u16(static_cast<uint16_t>(item.list.size()));
    for (const std::string& s : item.list) w.str(s);
  }
  return w.finish();
}

std::vector<uint8_t> encode_menu(const std::vector<MenuItem>& items) {
  Writer w(kMenuMagic);
  write_menu_level(w, items);
  return w.finish();
}

std::vector<uint8_t> encode(const std::vector<Accelerator>& table) {
  Writer w(kAccelMagic);
  w.u32(static_cast<uint32_t>(table.size()));
  for (const Accelerator& a : table) {
    w.u8(a.virt);
    w.u8(0);
    w.u16(a.key);
    w.u16(a.cmd);
  }
  return w.finish();
}

std::optional<Dialog> decode_dialog(const void* data, size_t size, std::string* error) {
  Reader r(data, size, kDialogMagic, error);
  Dialog d;
  d.style = r.u32();
  d.ex_style = r.u32();
  d.x = r.i16();
  d.y = r.i16();
  d.cx = r.i16();
  d.cy = r.i16();
  d.point_size = r.u16();
  d.face = r.str();
  d.menu = r.name();
  d.class_name = r.str();
  d.title = r.str();
  uint16_t count = r.u16();
  if (count > kMaxDialogItems) r.fault("too many dialog items");
  for (uint16_t i = 0; r.ok() && i < count; ++i) {
    DialogItem item;
    item.style = r.u32();
    item.ex_style = r.u32();
    item.x = r.i16();
    item.y = r.i16();
    item.cx = r.i16();
    item.cy = r.i16();
    item.id = r.u16();
    item.class_name = r.str();
    item.text = r.name();
    uint16_t n = r.u16();
    if (n > kMaxListItems) r.fault("too many list items");
    for (uint16_t k = 0; r.ok() && k < n; ++k) item.list.push_back(r.str());
    if (r.ok() && item.class_name.empty()) r.fault("dialog item without a class");
    d.items.push_back(std::move(item));
  }
  if (r.ok() && (d.cx < 0 || d.cy < 0)) r.fault("negative dialog size");
  return finish(r, std::move(d));
}

std::optional<std::vector<MenuItem>> decode_menu(const void* data, size_t size, std::string* error) {
  Reader r(data, size, kMenuMagic, error);
  std::vector<MenuItem> items;
  size_t count = 0;
  // A level needs at least one item to carry MF_END, so a menu without items is the bare 8-byte
  // header and must be caught before reading.
  if (r.ok() && r.at_end()) return items;  // an empty menu
  // The result can be ignored: a false return comes with a fault held by the reader, which
  // finish() checks.
  read_menu_level(r, &items, 0, &count);
  return finish(r, std::move(items));
}

std::optional<std::vector<Accelerator>> decode_accelerators(const void* data, size_t size, std::string* error) {
  Reader r(data, size, kAccelMagic, error);
  uint32_t count = r.u32();
  if (count > kMaxAccelerators) r.fault("too many accelerators");
  std::vector<Accelerator> table;
  for (uint32_t i = 0; r.ok() && i < count; ++i) {
    Accelerator a;
    a.virt = r.u8();
    r.u8();
    a.key = r.u16();
    a.cmd = r.u16();
    table.push_back(a);
  }
  return finish(r, std::move(table));
}

// The caller must supply at least 8 readable bytes, as nothing here can check that. The length is
// only what the header claims.
size_t template_size(const void* data) {
  if (data == nullptr) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t magic = read_u32(p);
  if (magic != kDialogMagic && magic != kMenuMagic && magic != kAccelMagic) return 0;
  uint32_t size = read_u32(p + 4);
  return size >= 8 && size <= kMaxTemplateBytes ? size : 0;
}

}  // namespace user32::res
