// Random host traffic against one card: config-space and register accesses,
// firmware downloads (generated, damaged or random), mailbox handshakes, MOB
// messages, MIDI ring traffic, test hooks and time steps. The card must never
// crash, hang or touch memory outside what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "card.h"
#include "card_config.h"
#include "firmware_image.h"

namespace {

// Twelve rings of 0x10000 bytes from offset 0x2000 end exactly here: 0x2000 + 12 * 0x10000 =
// 0xC2000. It is also a whole number of 4096-byte pages, as aligned_alloc needs.
constexpr size_t kBlockBytes = 0xC2000;
constexpr uint64_t kBus = 0x8F000000;
constexpr uint32_t kMob = 0x1000;

// Deals the fuzz data out front to back. Past the end it yields zeros and short vectors, so an
// operation cut off midway still gets operands.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t{byte()} << (8 * i);
    return w;
  }
  std::vector<uint8_t> bytes(size_t n) {
    // The inner min keeps the subtraction from wrapping, and the outer one trims the request to
    // what is left.
    n = std::min(n, size_ - std::min(pos_, size_));
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// One card and the memory it shares with the host. The methods write messages into that memory or
// words to the registers, as a driver would.
struct Host {
  uint8_t* memory = nullptr;
  std::unique_ptr<sim::Card> card;
  uint64_t now = 1'000'000;

  explicit Host(Input& in) {
    memory = static_cast<uint8_t*>(std::aligned_alloc(4096, kBlockBytes));
    std::memset(memory, 0, kBlockBytes);
    sim::CardConfig c;
    // One byte shapes the card: bits 0-2 the subsystem ID, bit 3 the board (for 0x7F32 alone), bit
    // 4 the digital inputs, bit 5 MIDI loopback. 0x0A gives 0x7F32 with Nova, 0x02 the same ID
    // with AltoPlus.
    uint8_t shape = in.byte();
    c.subsystem_id = static_cast<uint16_t>(0x7F30 + (shape & 7));
    c.board = c.subsystem_id == 0x7F32 ? (shape & 8 ? sim::Board::Nova : sim::Board::AltoPlus) : sim::Board::Standard;
    c.digital_inputs.fill(shape & 0x10 ? 0 : 44100);
    if (shape & 0x20) c.midi_in.kind = sim::MidiSource::Kind::Loopback;
    c.inputs[0] = {sim::InputSource::Kind::Tone, 997, -3, {}, 0};
    c.inputs[1] = {sim::InputSource::Kind::Loopback, 0, 0, {}, 0};
    c.inputs[2] = {sim::InputSource::Kind::Loopback, 0, 0, {}, 5};
    card = std::make_unique<sim::Card>(c);
    card->attach_host_memory(memory, kBus, kBlockBytes);
    card->run_until(now);
  }
  ~Host() {
    // Members outlive the destructor body, so the card must go first or it would still be attached
    // to freed memory.
    card.reset();
    std::free(memory);
  }

  // Any offset is folded into the block and aligned down. The largest result is 0xC1FFC, whose
  // four bytes end at the block's end.
  void put(uint32_t offset, uint32_t value) { std::memcpy(memory + offset % (kBlockBytes - 3) / 4 * 4, &value, 4); }
  // A 24-bit word sits in the upper three bytes of its 32-bit slot: 0xD00003 is stored as
  // 0xD0000300.
  void dsp_word(uint32_t offset, uint32_t word) { put(offset, word << 8); }
  void command(uint32_t c) { card->register_write(sim::Card::kCommand, c); }
  void data(uint32_t w) { card->register_write(sim::Card::kData, w); }
  void download_mode() { card->register_write(sim::Card::kControl, 0x100); }

  void download(const std::vector<uint32_t>& image, Input& in) {
    download_mode();
    for (const auto& block : sim::firmware::split_blocks(image))
      for (uint32_t w : block) data(w);
    if (in.byte() & 1) command(0x8001);
  }

  // Bits 0 and 1 of the first byte swap the MIB and MOB addresses for random, possibly unaligned
  // ones inside the block; bit 2 randomizes the last word. By default the MOB pair is 0x0004008F,
  // 0x8F001000.
  void announce(Input& in) {
    uint8_t how = in.byte();
    uint64_t mib = how & 1 ? kBus + in.word() % kBlockBytes : kBus;
    uint64_t mob = how & 2 ? kBus + in.word() % kBlockBytes : kBus + kMob;
    uint32_t words[6] = {0x20514E4C,
                         static_cast<uint32_t>(1024 << 8 | (mib >> 24 & 0xFF)),
                         static_cast<uint32_t>(mib),
                         static_cast<uint32_t>(1024 << 8 | (mob >> 24 & 0xFF)),
                         static_cast<uint32_t>(mob),
                         how & 4 ? in.word() : 0x204C544F};
    for (uint32_t w : words) data(w);
    command(79);
  }

  // Writes a message at kMob, then issues command 77. Kinds 0 to 3 put zero after their counted
  // words, so leftovers of an earlier message do not follow on.
  void mob_message(Input& in) {
    uint8_t kind = in.byte() % 5;
    if (kind == 0) {  // main block with the real ring addresses and a random clock
      dsp_word(kMob, 0xC0001B);
      for (unsigned n = 0; n < 12; ++n) {
        uint64_t ring = kBus + 0x2000 + n * 0x10000;
        // Each address is split into its top byte and low 24 bits: ring 0 at 0x8F002000 gives
        // 0x1008F and 0x002000.
        dsp_word(kMob + 4 * (1 + 2 * n), 0x10000 | (ring >> 24 & 0xFF));
        dsp_word(kMob + 4 * (2 + 2 * n), ring & 0xFFFFFF);
      }
      dsp_word(kMob + 4 * 25, in.byte());
      dsp_word(kMob + 4 * 26, in.word() & 0xFFFFFF);
      for (unsigned i = 27; i < 64; ++i) dsp_word(kMob + 4 * i, 0);
    } else if (kind == 1) {
      dsp_word(kMob, 0xD00003);
      dsp_word(kMob + 4, in.word() & 0xFFFF);
      dsp_word(kMob + 8, 0);
      dsp_word(kMob + 12, 0);
    } else if (kind == 2) {
      dsp_word(kMob, 0x830000 | (in.word() & 0xFFFF));
      dsp_word(kMob + 4, 0);
    } else if (kind == 3) {
      // A mixer or effect block with a fitting header and channel, its other words random.
      struct Block {
        uint32_t code, words;
      };
      constexpr Block kBlocks[] = {{0xC4, 26}, {0xC5, 14}, {0xC7, 6}, {0xC8, 17}, {0xCA, 53},
                                   {0xCB, 11}, {0xCC, 4},  {0xCD, 3}, {0xCE, 3},  {0xCF, 4}};
      const Block b = kBlocks[in.byte() % std::size(kBlocks)];
      dsp_word(kMob, b.code << 16 | b.words);
      const uint32_t channel = in.byte() % 10;
      const bool whole_word = b.code == 0xCC || b.code == 0xCE || b.code == 0xCF;
      // These three codes carry the channel in the low bits, the others from bit 8 up: channel 3
      // is 3 or 0x300.
      dsp_word(kMob + 4, whole_word ? channel : channel << 8);
      for (unsigned i = 2; i < b.words; ++i) dsp_word(kMob + 4 * i, in.word() & 0xFFFFFF);
      // This and the next line overwrite the block's last word, so they must come after the random
      // fill.
      if (b.code == 0xCB) dsp_word(kMob + 40, in.byte() & 1);
      if (b.code == 0xCA) dsp_word(kMob + 4 * 52, 0);
      dsp_word(kMob + 4 * b.words, 0);
    } else {
      // Uses put, not dsp_word, so the low byte of each slot is random too.
      for (unsigned i = 0; i < 64; ++i) put(kMob + 4 * i, in.word());
    }
    command(77);
  }
};

}  // namespace

// The first byte builds the card; after that each pass takes one byte to choose an operation and
// further bytes as its operands. Every pass uses up input, so the loop ends. Card time advances
// only through case 9.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Host host(in);
  sim::Card& card = *host.card;
  while (!in.empty()) {
    switch (in.byte() % 16) {
      case 0: card.config_write(in.byte(), in.byte() % 5, in.word()); break;
      case 1: (void)card.config_read(in.byte() * 2u, in.byte() % 5); break;
      case 2: card.register_write(in.byte() % 0x24, in.word()); break;
      case 3: (void)card.register_read(in.byte() % 0x24); break;
      case 4: {
        static constexpr uint32_t kCommands[] = {61, 63, 77, 79, 0x805B, 0x8001};
        uint8_t b = in.byte();
        // Three quarters of the byte values pick a listed command, 32 values each: 9 gives 79.
        // From 192 up the command is a random word.
        host.command(b < 192 ? kCommands[b % 6] : in.word());
        break;
      }
      case 5: host.data(in.word()); break;
      case 6: {
        uint8_t f = in.byte();
        // f sets family and block count: 7 gives Plus with two blocks. Payloads start at 16 to 271
        // words.
        auto image = sim::firmware::build_image(static_cast<sim::firmware::Family>(1 + f % 5),
                                                {1u + f / 5 % 3, 16u + in.byte(), in.byte()});
        // With bit 7 of f set, one bit flips anywhere in the image, end marks included, which can
        // also change where split_blocks cuts.
        if (f & 0x80) image[in.word() % image.size()] ^= 1u << (in.byte() % 32);
        host.download(image, in);
        break;
      }
      case 7: host.announce(in); break;
      case 8: host.mob_message(in); break;
      case 9: {
        uint8_t step = in.byte();
        // Steps are 0 to 12,700, with 255 as one long jump; time never runs backwards.
        host.now += step == 255 ? 11'000'000 : step * 50u;
        card.run_until(host.now);
        break;
      }
      case 10: {  // MIDI-out bytes, host indices and MIDI input
        host.memory[kMob + 2048 + in.byte() % 12] = in.byte();
        host.memory[kMob + 2061] = in.byte() % 10;
        host.memory[kMob + 2062] = in.byte() % 34;
        auto bytes = in.bytes(in.byte() % 16);
        card.midi_receive(bytes);
        break;
      }
      case 11: {
        uint8_t h = in.byte();
        // Bit 0 decides whether the call is made and bit 1 its argument, so 1 passes false and 3
        // true. Bits 3 and 4 pair up likewise.
        if (h & 1) card.hold_command_busy(h & 2);
        if (h & 4) card.reject_next_block();
        if (h & 8) card.stop_answering(h & 16);
        break;
      }
      case 12: host.put(in.word(), in.word()); break;
      case 13: {
        uint8_t a = in.byte();
        if (a & 1)
          card.detach_host_memory();
        else
          card.attach_host_memory(host.memory, kBus + (a & 2 ? 0x1000 : 0), kBlockBytes - (a & 4 ? 0x80000 : 0));
        break;
      }
      case 14: {  // random image bytes
        auto words = sim::firmware::from_bytes(in.bytes(in.byte() * 4u));
        host.download(words, in);
        break;
      }
      case 15: {  // the full start-up: download, start, handshakes
        uint8_t f = in.byte();
        // A small undamaged image, so that the handshakes after it are tried on a complete
        // download. download may already have sent 0x8001, which then arrives twice.
        host.download(sim::firmware::build_image(static_cast<sim::firmware::Family>(1 + f % 5), {1, 8, 0}), in);
        host.command(0x8001);
        host.command(61);
        host.announce(in);
        host.command(63);
        break;
      }
    }
  }
  (void)card.messages();
  (void)card.midi_sent();
  return 0;
}
