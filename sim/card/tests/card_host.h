// A host for one simulated card in a test: a card buffer block in plain
// memory at a bus address with a non-zero top byte, a hand-driven clock, and
// the register sequences of the driver (download, handshakes, mailboxes).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "card.h"
#include "card_config.h"
#include "firmware_image.h"

namespace sim::testing {

inline constexpr size_t kBlockBytes = 0xC2000;
inline constexpr uint64_t kBus = 0x9A000000;
inline constexpr uint32_t kMib = 0x0;
inline constexpr uint32_t kMob = 0x1000;
inline uint32_t input_ring(unsigned pair) { return 0x2000 + pair * 0x10000; }
inline uint32_t output_ring(unsigned pair) { return 0x62000 + pair * 0x10000; }

enum class BlockResult { Accepted, Rejected, NoVerdict };

class CardHost {
 public:
  explicit CardHost(const CardConfig& config)
      : memory_(static_cast<uint8_t*>(std::aligned_alloc(4096, kBlockBytes))), card_(config) {
    std::memset(memory_.get(), 0, kBlockBytes);
    card_.attach_host_memory(memory_.get(), kBus, kBlockBytes);
    card_.run_until(now_);
  }

  Card& card() { return card_; }
  uint8_t* memory() { return memory_.get(); }
  uint64_t now() const { return now_; }

  void run(uint64_t us) {
    now_ += us;
    card_.run_until(now_);
  }

  uint32_t status() { return card_.register_read(Card::kStatus); }
  bool status_bit(unsigned bit) { return status() >> bit & 1; }
  void command(uint32_t c) { card_.register_write(Card::kCommand, c); }
  void data(uint32_t w) { card_.register_write(Card::kData, w); }
  void host_port_mode() {
    uint32_t c = card_.register_read(Card::kControl);
    card_.register_write(Card::kControl, (c & ~0x200u) | 0x100u);
  }

  // One block as the driver sends it: word by word while the data bits are set,
  // then the verdict from status bits 4 and 3.
  BlockResult send_block(std::span<const uint32_t> words) {
    const uint32_t before = status();
    for (uint32_t w : words) {
      if ((status() & 3) != 3) return BlockResult::NoVerdict;
      data(w);
    }
    const uint32_t after = status();
    if ((after ^ before) & 0x10) return BlockResult::Rejected;
    if ((after ^ before) & 0x08) return BlockResult::Accepted;
    return BlockResult::NoVerdict;
  }

  // The whole image, each refused block sent again (a few times at most).
  bool download(const std::vector<uint32_t>& image) {
    host_port_mode();
    for (const auto& block : firmware::split_blocks(image)) {
      int tries = 0;
      while (send_block(block) != BlockResult::Accepted)
        if (++tries == 3) return false;
    }
    return true;
  }
  bool download(firmware::Family family) { return download(firmware::build_image(family)); }

  // Download, start, command 61 and the buffer announcement with 79; the host
  // then holds the MIB. Returns false when a step went unanswered.
  bool bring_up(firmware::Family family) {
    if (!download(family)) return false;
    command(0x8001);
    if (!card_.running_firmware()) return false;
    host_port_mode();
    bool bit3 = status_bit(3);
    command(61);
    if (status_bit(3) == bit3) return false;
    bool bit4 = status_bit(4);
    announce(kBus + kMib, kBus + kMob);
    command(79);
    return status_bit(4) != bit4;
  }

  void announce(uint64_t mib, uint64_t mob) {
    const uint32_t words[6] = {0x20514E4C,
                               static_cast<uint32_t>(1024 << 8 | (mib >> 24 & 0xFF)),
                               static_cast<uint32_t>(mib),
                               static_cast<uint32_t>(1024 << 8 | (mob >> 24 & 0xFF)),
                               static_cast<uint32_t>(mob),
                               0x204C544F};
    for (uint32_t w : words) data(w);
  }

  uint32_t word(uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, memory_.get() + offset, 4);
    return w;
  }
  void put_word(uint32_t offset, uint32_t w) { std::memcpy(memory_.get() + offset, &w, 4); }
  uint32_t mib_word(unsigned i) { return word(kMib + 4 * i) >> 8; }
  uint32_t counter(bool output, unsigned pair) { return word(kMib + 2048 + (output ? 24 : 0) + 4 * pair); }

  // Writes messages (DSP words) into the MOB, a 0 word after them, and commits.
  void post(const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size() && i < 64; ++i) put_word(kMob + 4 * i, words[i] << 8);
    if (words.size() < 64) put_word(kMob + 4 * words.size(), 0);
    command(77);
  }

  // The main block with the block's ring addresses and `clock` as word 25.
  std::vector<uint32_t> main_block(uint32_t clock = 8, uint32_t rate = 0) {
    std::vector<uint32_t> w(63, 0);
    w[0] = 0xC0001B;
    for (unsigned n = 0; n < 6; ++n) {
      for (bool output : {false, true}) {
        uint64_t phys = kBus + (output ? output_ring(n) : input_ring(n));
        w[(output ? 13 : 1) + 2 * n] = 0x10000 | (phys >> 24 & 0xFF);
        w[(output ? 14 : 2) + 2 * n] = phys & 0xFFFFFF;
      }
    }
    w[25] = clock;
    w[26] = rate;
    return w;
  }
  void start_pairs(unsigned inputs, unsigned outputs) { post({0xD00003, inputs << 8 | outputs, 0}); }
  void stop_pairs(unsigned inputs, unsigned outputs) { post({0x830000 | inputs << 8 | outputs}); }

  // Hands the MIB back and runs until the DSP hands over the next one;
  // false when none came within `limit_us`.
  bool next_mib(uint64_t limit_us = 100'000) {
    bool bit4 = status_bit(4);
    command(63);
    for (uint64_t t = 0; t < limit_us; t += 100) {
      run(100);
      if (status_bit(4) != bit4) return true;
    }
    return false;
  }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> memory_;
  Card card_;
  uint64_t now_ = 1'000'000;
};

}  // namespace sim::testing
