/*
 * Cuts the mailbox into messages, taking each one's length from its header, and copies them out
 * stamped with the caller's time.
 */
#include "mob_parser.h"

#include <algorithm>

namespace sim {

std::vector<DspMessage> parse_mob(std::span<const uint32_t, kMailboxWords> words, uint64_t time_us) {
  std::vector<DspMessage> out;
  size_t i = 0;
  while (i < kMailboxWords) {
    const uint32_t header = words[i];
    if (header == 0) break;
    const uint32_t code = header >> 16 & 0xFF;
    size_t length;
    if (code == dsp_code::kMainBlock)
      length = 63;
    else if (code == dsp_code::kStart)
      length = 3;
    else if (code >= 0x80 && code < 0xC0)
      length = 1;
    else
      length = header & 0xFFFF;
    const bool unframed = length == 0;
    // A count that overruns the mailbox is cut: at word 62 a count of 5 becomes 2. A count of 0
    // becomes 1, so the header is still reported.
    length = std::clamp<size_t>(length, 1, kMailboxWords - i);
    out.push_back({code, std::vector<uint32_t>(words.begin() + i, words.begin() + i + length), time_us});
    if (unframed) break;
    i += length;
  }
  return out;
}

}  // namespace sim
