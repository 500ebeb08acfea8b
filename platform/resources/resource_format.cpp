/*
 * Checks a resource block and looks entries up in it, and builds such blocks. Directory::open
 * tests the header and then each entry against the block's stated size, so later lookups can use
 * the data spans without further checks. Those spans point into the bytes given to open, which
 * must outlive the Directory. Writer works the other way: add validates and collects items, and
 * finish lays out header, entries, names and data. Writer::add and Directory::find both fold
 * string names through Name::string, which is what makes matching ignore case.
 */
#include "resource_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace resources {
namespace {

// Neither reader checks bounds, so callers test the range first. Joining single bytes also lets
// `at` be unaligned and keeps the result the same on any host byte order.
uint16_t u16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t u32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Rounds up to a multiple of 4: 37 becomes 40, while 40 stays 40.
size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

template <class T>
T fail(std::string* error, std::string text, T result) {
  if (error) *error = std::move(text);
  return result;
}

}  // namespace

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold above 127.
Name Name::string(std::string_view s) {
  Name n;
  n.text.reserve(s.size());
  for (char c : s) n.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return n;
}

std::string Name::describe() const { return ordinal ? std::to_string(ordinal) : "\"" + text + "\""; }

std::optional<Directory> Directory::open(std::span<const uint8_t> block, std::string* error) {
  using R = std::optional<Directory>;
  if (block.size() < kHeaderSize) return fail(error, "a resource block is at least 16 bytes", R{});
  if (std::memcmp(block.data(), kMagic, 4) != 0) return fail(error, "not a resource block (no QRES mark)", R{});
  if (u32(block, 4) != kVersion) return fail(error, "resource block version " + std::to_string(u32(block, 4)), R{});
  size_t total = u32(block, 8);
  // A block may be followed by extra bytes, which are cut off below. From there on, offsets are
  // measured against the stated total, not the buffer's size.
  if (total > block.size() || total < kHeaderSize) return fail(error, "resource block truncated", R{});
  block = block.first(total);
  size_t count = u32(block, 12);
  // Dividing the room avoids a product that could wrap in a 32-bit size_t. A total of 124 leaves
  // 108 bytes after the header, so at most 6 entries.
  if (count > (total - kHeaderSize) / kEntrySize) return fail(error, "resource entries run past the block", R{});
  Directory d;
  d.entries_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t at = kHeaderSize + i * kEntrySize;
    Entry e;
    e.type = u16(block, at);
    e.name.ordinal = u16(block, at + 2);
    size_t name_at = u32(block, at + 4);
    size_t data_at = u32(block, at + 8);
    size_t data_size = u32(block, at + 12);
    std::string where = "resource entry " + std::to_string(i);
    if (e.type == 0) return fail(error, where + " has no type", R{});
    if (e.name.ordinal == 0) {
      // `total - 2` cannot wrap, since having an entry at all means the total is at least 32. It
      // also leaves room for the length field read next.
      if (name_at < kHeaderSize || name_at > total - 2) return fail(error, where + ": name outside the block", R{});
      size_t length = u16(block, name_at);
      if (length == 0 || length > kMaxNameLength || length > total - name_at - 2)
        return fail(error, where + ": bad name length", R{});
      // The name is kept as stored, and find folds only the name asked for, so a block has to
      // store its names in upper case, as Writer does.
      e.name.text.assign(reinterpret_cast<const char*>(block.data() + name_at + 2), length);
    } else if (name_at != 0) {
      return fail(error, where + ": both an ordinal and a string name", R{});
    }
    // Subtracting after the first test avoids an overflowing sum. An offset equal to the total
    // passes when the size is 0, which is how an empty last resource looks.
    if (data_at > total || data_size > total - data_at) return fail(error, where + ": data outside the block", R{});
    e.data = block.subspan(data_at, data_size);
    d.entries_.push_back(std::move(e));
  }
  return d;
}

const Entry* Directory::find(uint16_t type, const Name& name) const {
  Name wanted = name.ordinal ? name : Name::string(name.text);
  for (const Entry& e : entries_)
    if (e.type == type && e.name == wanted) return &e;
  return nullptr;
}

bool Directory::has_type(uint16_t type) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.type == type; });
}

bool Writer::add(uint16_t type, const Name& name, std::vector<uint8_t> data, std::string* error) {
  if (type == 0) return fail(error, "a resource needs a type", false);
  Name n = name.ordinal ? Name::id(name.ordinal) : Name::string(name.text);
  if (n.ordinal == 0 && (n.text.empty() || n.text.size() > kMaxNameLength))
    return fail(error, "a resource name is 1 to 255 characters or an id from 1 to 65535", false);
  if (items_.size() >= kMaxEntries) return fail(error, "too many resources", false);
  // Names are compared after folding, so "x" and "X" clash. The same name under another type is
  // accepted.
  for (const Item& i : items_)
    if (i.type == type && i.name == n) return fail(error, "resource " + n.describe() + " is defined twice", false);
  items_.push_back(Item{type, std::move(n), std::move(data)});
  return true;
}

// Offsets are settled before any byte is written. One item named "ABC" with 5 data bytes: the
// entry ends at 32, the name takes 32 to 37, data starts at 40 and ends at 45, and the block is 48
// bytes.
std::vector<uint8_t> Writer::finish() const {
  size_t at = kHeaderSize + items_.size() * kEntrySize;
  std::vector<size_t> name_at(items_.size(), 0), data_at(items_.size(), 0);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].name.ordinal) continue;
    name_at[i] = at;
    at = align4(at + 2 + items_[i].name.text.size());
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    data_at[i] = at;
    at = align4(at + items_[i].data.size());
  }
  // Zero filling supplies the padding between the aligned pieces.
  std::vector<uint8_t> out(at, 0);
  std::memcpy(out.data(), kMagic, 4);
  put32(out, 4, kVersion);
  put32(out, 8, static_cast<uint32_t>(out.size()));
  put32(out, 12, static_cast<uint32_t>(items_.size()));
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    size_t e = kHeaderSize + i * kEntrySize;
    put16(out, e, item.type);
    put16(out, e + 2, item.name.ordinal);
    put32(out, e + 4, static_cast<uint32_t>(name_at[i]));
    put32(out, e + 8, static_cast<uint32_t>(data_at[i]));
    put32(out, e + 12, static_cast<uint32_t>(item.data.size()));
    // Offset 0 marks an ordinal name; a string name always lies after the header and entries, so
    // it never gets 0.
    if (name_at[i]) {
      put16(out, name_at[i], static_cast<uint16_t>(item.name.text.size()));
      std::memcpy(out.data() + name_at[i] + 2, item.name.text.data(), item.name.text.size());
    }
    // An empty vector's data() may be null, which memcpy must not be given even for a length of 0.
    if (!item.data.empty()) std::memcpy(out.data() + data_at[i], item.data.data(), item.data.size());
  }
  return out;
}

}  // namespace resources
