// The DSP's boot loader: takes firmware blocks word by word from the data
// register and judges each block at its last word. The block format is the
// one of firmware_image.h.
#pragma once

#include <cstdint>
#include <optional>

#include "firmware_image.h"

namespace sim {

class BlockLoader {
 public:
  enum class Verdict { None, Accepted, Rejected };

  // One data word (bits 0-23 count). Returns the verdict when the word ended a block.
  Verdict feed(uint32_t word);
  // Forget everything loaded so far.
  void reset();
  // The next block that ends is rejected whatever it holds (once).
  void reject_next_block() { reject_next_ = true; }

  // The family of a completely loaded image.
  std::optional<firmware::Family> image() const { return complete_; }
  unsigned accepted_blocks() const { return accepted_; }
  unsigned rejected_blocks() const { return rejected_; }

 private:
  enum class State { Header, Tag, Payload, Check, Resync, ResyncTag };
  void begin_block(uint32_t header, uint32_t payload_words);
  bool continues_image(uint32_t tag) const;
  Verdict finish(bool good);

  State state_ = State::Header;
  uint32_t remaining_ = 0;  // payload words still to come
  uint32_t tag_ = 0;
  uint32_t resync_header_ = 0;
  firmware::Crc24 crc_;

  std::optional<firmware::Family> family_;  // of the image being loaded (block 0)
  unsigned next_index_ = 0;
  std::optional<firmware::Family> complete_;
  bool reject_next_ = false;
  unsigned accepted_ = 0;
  unsigned rejected_ = 0;
};

}  // namespace sim
