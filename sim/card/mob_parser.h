// Framing of the messages in the outbound mailbox. The host writes up to 63
// words from word 0 and a 0 word after them; each message starts with a header
// `code << 16 | low 16 bits`:
//   code 0xC0 (main block)   63 words, whatever its header says;
//   code 0xD0 (start)        3 words;
//   codes 0x80 to 0xBF       one word, data in the low 16 bits;
//   any other code           the low 16 bits give the word count, header included.
// A 0 header ends the mailbox; a header of another code with a count of 0
// ends it too (nothing after it can be framed).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "card.h"

namespace sim {

inline constexpr unsigned kMailboxWords = 64;

namespace dsp_code {
inline constexpr uint32_t kMainBlock = 0xC0;
inline constexpr uint32_t kStart = 0xD0;
inline constexpr uint32_t kStop = 0x83;
}  // namespace dsp_code

// `words` are the mailbox's first 64 words as DSP words (each shifted right by 8).
std::vector<DspMessage> parse_mob(std::span<const uint32_t, kMailboxWords> words, uint64_t time_us);

}  // namespace sim
