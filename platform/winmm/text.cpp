/*
 * Turns UTF-16 text into zero-terminated UTF-8 that fits the caller's buffer.
 */
#include "text.h"

#include <string>

namespace winmm {

void narrow_copy(const WCHAR* from, size_t from_length, char* to, size_t size) {
  if (size == 0) return;
  std::string out;
  for (size_t i = 0; i < from_length && from[i]; ++i) {
    uint32_t c = from[i];
    // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
    // surrogate without its partner becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < from_length && from[i + 1] >= 0xDC00 && from[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (from[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    std::string one;
    if (c < 0x80) {
      one = static_cast<char>(c);
    } else if (c < 0x800) {
      one = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      one = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      one = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
             static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    // Stops before a character that would not fit whole, so no sequence is cut in half. One byte
    // stays free for the terminator.
    if (out.size() + one.size() > size - 1) break;
    out += one;
  }
  out.copy(to, out.size());
  to[out.size()] = 0;
}

}  // namespace winmm
