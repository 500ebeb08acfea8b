// The DSP firmware images (*.301) of the card families and their block format.
//
// An image is a sequence of 32-bit little-endian words:
//   bit 31 set      the end of the image; the word carries nothing else;
//   bit 30 set      the last word of a download block; bits 0-23 are that word;
//   otherwise       one word of the current block (bits 0-23; 24-29 stay clear).
//
// The host never tells the DSP where a block ends, so each block says it itself:
//   word 0          kBlockMagic << 16 | n, the number of payload words;
//   word 1          the tag: family << 16 | last-block flag (bit 23) | block index;
//   words 2..n+1    payload;
//   word n+2        check word: CRC-24 of words 0..n+1.
// A loader takes blocks in index order; the block with the last-block flag
// completes the image. All words here are 24-bit DSP words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim::firmware {

enum class Family : uint8_t { Host = 1, Mira = 2, Plus = 3, Vire = 4, Vnov = 5 };
inline constexpr Family kFamilies[] = {Family::Host, Family::Mira, Family::Plus, Family::Vire, Family::Vnov};

// "quenhost.301", "quenmira.301", "quenplus.301", "quenvire.301", "quenvnov.301".
std::string_view file_name(Family family);
std::optional<Family> family_from_code(uint32_t code);

inline constexpr uint32_t kEndOfImage = 0x80000000u;
inline constexpr uint32_t kEndOfBlock = 0x40000000u;
inline constexpr uint32_t kWordMask = 0x00FFFFFFu;

inline constexpr uint32_t kBlockMagic = 0x5B;
// A whole block fits the host's 38,000-word block buffer.
inline constexpr uint32_t kMaxBlockWords = 38000;
inline constexpr uint32_t kMaxPayloadWords = kMaxBlockWords - 3;
inline constexpr uint32_t kLastBlockFlag = 0x800000u;

struct BlockTag {
  Family family;
  bool last;
  uint16_t index;
};
uint32_t make_header(uint32_t payload_words);
// The payload length of a block header, or nothing when the word is no header.
std::optional<uint32_t> parse_header(uint32_t word);
uint32_t make_tag(const BlockTag& tag);
std::optional<BlockTag> parse_tag(uint32_t word);

// CRC-24 (polynomial 0x864CFB, initial value 0xB704CE) over the three bytes of
// each 24-bit word, most significant byte first.
class Crc24 {
 public:
  void add(uint32_t word);
  uint32_t value() const { return crc_; }

 private:
  uint32_t crc_ = 0xB704CEu;
};
uint32_t crc24(std::span<const uint32_t> words);

struct ImageOptions {
  unsigned blocks = 4;
  unsigned payload_words = 1500;  // per block; block i carries payload_words + 37 * i
  uint32_t seed = 0;              // varies the filler
};

// The words of a complete image of `family`, end mark included.
std::vector<uint32_t> build_image(Family family, const ImageOptions& options = {});
// The same as file bytes (little-endian).
std::vector<uint8_t> to_bytes(std::span<const uint32_t> words);
// File bytes back to words; a trailing partial word is dropped.
std::vector<uint32_t> from_bytes(std::span<const uint8_t> bytes);

// The blocks as a host sends them to the data register: each block's words,
// with the last word reduced to its bits 0-23. Stops at the end mark; a final
// block without its end word is left out.
std::vector<std::vector<uint32_t>> split_blocks(std::span<const uint32_t> image);

}  // namespace sim::firmware
