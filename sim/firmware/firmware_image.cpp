/*
 * Builds and takes apart the 24-bit block format that carries a DSP program to the card.
 * build_image makes each block from a header, a tag, payload and a CRC, and sets marks above bit
 * 23 for the end of a block and of the image. to_bytes and from_bytes carry these words to a file
 * and back, and split_blocks uses the marks to cut the list into blocks and then drops them. The
 * parse functions undo the make functions and return nothing for a word that does not fit.
 */
#include "firmware_image.h"

namespace sim::firmware {

std::string_view file_name(Family family) {
  switch (family) {
    case Family::Host: return "quenhost.301";
    case Family::Mira: return "quenmira.301";
    case Family::Plus: return "quenplus.301";
    case Family::Vire: return "quenvire.301";
    case Family::Vnov: return "quenvnov.301";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "";
}

std::optional<Family> family_from_code(uint32_t code) {
  // The bounds are the first and last enumerator and have to move with the enum.
  if (code >= 1 && code <= 5) return static_cast<Family>(code);
  return std::nullopt;
}

// 1500 payload words give 0x5B05DC. A length above 0xFFFF would lose its upper bits; the largest
// allowed, 37,997, fits.
uint32_t make_header(uint32_t payload_words) { return kBlockMagic << 16 | (payload_words & 0xFFFF); }

std::optional<uint32_t> parse_header(uint32_t word) {
  word &= kWordMask;
  if (word >> 16 != kBlockMagic) return std::nullopt;
  uint32_t n = word & 0xFFFF;
  // A longer claim cannot belong to a block that fits the host's buffer. Zero payload words are
  // accepted.
  if (n > kMaxPayloadWords) return std::nullopt;
  return n;
}

// Host, last block, index 2 gives 0x010000 | 0x800000 | 2 = 0x810002.
uint32_t make_tag(const BlockTag& tag) {
  return static_cast<uint32_t>(tag.family) << 16 | (tag.last ? kLastBlockFlag : 0) | tag.index;
}

std::optional<BlockTag> parse_tag(uint32_t word) {
  word &= kWordMask;
  if (word & 0x600000) return std::nullopt;  // reserved bits
  // Five bits are kept, so bit 23, the last-block flag, does not get into the family code.
  auto family = family_from_code(word >> 16 & 0x1F);
  if (!family) return std::nullopt;
  return BlockTag{*family, (word & kLastBlockFlag) != 0, static_cast<uint16_t>(word & 0xFFFF)};
}

void Crc24::add(uint32_t word) {
  for (int shift = 16; shift >= 0; shift -= 8) {
    crc_ ^= (word >> shift & 0xFF) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc_ <<= 1;
      // Bit 24 is the one just shifted out. It stays set, because the constant leaves out the
      // polynomial's top bit, but only moves further up and is never tested again.
      if (crc_ & 0x1000000) crc_ ^= 0x864CFB;
    }
  }
  // Removes the bits that piled up above bit 23, so value() is a clean 24-bit word.
  crc_ &= kWordMask;
}

uint32_t crc24(std::span<const uint32_t> words) {
  Crc24 crc;
  for (uint32_t w : words) crc.add(w & kWordMask);
  return crc.value();
}

namespace {

// Filler for the payload: a xorshift generator, so images are reproducible.
class Filler {
 public:
  // A xorshift state of 0 would stay 0 for good, so it is replaced.
  explicit Filler(uint32_t seed) : state_(seed ? seed : 0x2545F491u) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Only the output is cut to 24 bits, so filler cannot look like an end mark; the state keeps
    // all 32.
    return state_ & kWordMask;
  }

 private:
  uint32_t state_;
};

// Three characters to one 24-bit word.
void pack_text(std::string_view text, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < text.size(); i += 3) {
    uint32_t w = 0;
    // "que" becomes 0x717565, and a short last group is filled up with zero bytes.
    for (size_t j = 0; j < 3; ++j) w = w << 8 | (i + j < text.size() ? static_cast<uint8_t>(text[i + j]) : 0);
    out.push_back(w);
  }
}

}  // namespace

std::vector<uint32_t> build_image(Family family, const ImageOptions& options) {
  std::vector<uint32_t> image;
  const unsigned blocks = options.blocks == 0 ? 1 : options.blocks;
  for (unsigned index = 0; index < blocks; ++index) {
    std::vector<uint32_t> block;
    // With the defaults the blocks carry 1500, 1537, 1574 and 1611 words, so no two have the same
    // length.
    uint32_t payload = options.payload_words + 37 * index;
    if (payload > kMaxPayloadWords) payload = kMaxPayloadWords;
    std::vector<uint32_t> data;
    if (index == 0) pack_text(file_name(family), data);
    Filler filler(options.seed * 2654435761u ^ static_cast<uint32_t>(family) << 20 ^ index);
    while (data.size() < payload) data.push_back(filler.next());
    // Cuts the file name in block 0 when the payload is shorter than its 4 words.
    data.resize(payload);

    block.push_back(make_header(payload));
    block.push_back(make_tag({family, index + 1 == blocks, static_cast<uint16_t>(index)}));
    block.insert(block.end(), data.begin(), data.end());
    // The CRC covers header, tag and payload, so it comes after them and before the mark is set in
    // bit 30.
    block.push_back(crc24(block));
    block.back() |= kEndOfBlock;
    image.insert(image.end(), block.begin(), block.end());
  }
  image.push_back(kEndOfImage);
  return image;
}

std::vector<uint8_t> to_bytes(std::span<const uint32_t> words) {
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 4);
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

std::vector<uint32_t> from_bytes(std::span<const uint8_t> bytes) {
  std::vector<uint32_t> words;
  words.reserve(bytes.size() / 4);
  // Adding to i instead of subtracting from size() avoids a wrap when there are fewer than 4
  // bytes.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    words.push_back(uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
                    uint32_t{bytes[i + 3]} << 24);
  return words;
}

std::vector<std::vector<uint32_t>> split_blocks(std::span<const uint32_t> image) {
  std::vector<std::vector<uint32_t>> blocks;
  std::vector<uint32_t> block;
  for (uint32_t w : image) {
    if (w & kEndOfImage) break;
    if (w & kEndOfBlock) {
      block.push_back(w & kWordMask);
      blocks.push_back(std::move(block));
      // A moved-from vector has no guaranteed content, so it is emptied before the next block.
      block.clear();
    } else {
      block.push_back(w);
    }
  }
  return blocks;
}

}  // namespace sim::firmware
