// A small card for the kernel host's tests: an identity, a scratch
// register, a counter the card thread advances, and a window onto the host
// memory attached to it (what its DMA sees).
#include <atomic>
#include <cstring>

#include "machine.h"
#include "ntos/pci_card.h"
#include "test_device.h"

namespace {

// Plays the hardware for the tests: configuration space and registers are plain member variables,
// and host memory is reached through the pointer the host attaches. Writing the offset register
// picks a word, which the memory register then reads or writes. The settings decide how many cards
// fake_cards() makes, and the registration at the end hands that function to the kernel host.
class FakeCard final : public ntos::PciCard {
 public:
  explicit FakeCard(unsigned slot) {
    put16(0x00, testdev::kVendor);
    put16(0x02, testdev::kDevice);
    put16(0x04, 0x0002);
    config_[0x08] = 0x02;                // revision
    config_[0x0B] = 0x04;                // multimedia
    config_[0x0A] = 0x01;                // audio
    // The first base address register; windows lie 4 KB apart, so slot 1 gets 0xFE001000.
    put32(0x10, 0xFE000000u + slot * 0x1000);
    put16(0x2C, testdev::kSubsystemVendor);
    put16(0x2E, testdev::kSubsystem);
  }

  uint32_t config_read(unsigned offset, unsigned size) override {
    // All ones is what a PCI read returns when nothing answers.
    if (offset + size > sizeof config_) return 0xFFFFFFFFu;
    uint32_t v = 0;
    std::memcpy(&v, config_ + offset, size);
    return v;
  }
  void config_write(unsigned offset, unsigned size, uint32_t value) override {
    // Writes that start in the identity bytes or the revision and class bytes are dropped, as
    // those are read-only.
    if (offset + size > sizeof config_ || offset < 0x04 || (offset >= 0x08 && offset < 0x0C)) return;
    std::memcpy(config_ + offset, &value, size);
  }
  uint32_t register_window_size() const override { return testdev::kWindowSize; }
  uint32_t register_read(uint32_t offset) override {
    switch (offset) {
      case testdev::kRegId: return testdev::kCardId;
      case testdev::kRegScratch: return scratch_;
      case testdev::kRegTicks: return ticks_;
      case testdev::kRegOffset: return memory_offset_;
      case testdev::kRegMemory: {
        uint32_t v = 0xFFFFFFFFu;
        if (host_ && memory_offset_ + 4 <= length_) std::memcpy(&v, host_ + memory_offset_, 4);
        return v;
      }
      case testdev::kRegBusLow: return host_ ? static_cast<uint32_t>(bus_) : 0;
      default: return 0xFFFFFFFFu;
    }
  }
  void register_write(uint32_t offset, uint32_t value) override {
    if (offset == testdev::kRegScratch) scratch_ = value;
    // Rounds down to a whole word: 18 becomes 16.
    if (offset == testdev::kRegOffset) memory_offset_ = value & ~3u;
    if (offset == testdev::kRegMemory && host_ && memory_offset_ + 4 <= length_)
      std::memcpy(host_ + memory_offset_, &value, 4);
  }
  void attach_host_memory(void* host, uint64_t bus_address, size_t length) override {
    host_ = static_cast<uint8_t*>(host);
    bus_ = bus_address;
    length_ = length;
  }
  // Clearing the pointer is enough, because each access tests it before using the offset or
  // length.
  void detach_host_memory() override { host_ = nullptr; }
  void run_until(uint64_t now_us) override {
    // Counts distinct times, not calls: a repeated time adds no tick.
    if (now_us != last_) ++ticks_;
    last_ = now_us;
  }

 private:
  void put16(unsigned at, uint16_t v) { std::memcpy(config_ + at, &v, 2); }
  void put32(unsigned at, uint32_t v) { std::memcpy(config_ + at, &v, 4); }

  uint8_t config_[256] = {};
  uint32_t scratch_ = 0;
  uint32_t ticks_ = 0;
  uint64_t last_ = 0;
  uint32_t memory_offset_ = 0;
  uint8_t* host_ = nullptr;
  uint64_t bus_ = 0;
  size_t length_ = 0;
};

std::vector<ntos::SlotCard> fake_cards() {
  long long count = machine::settings().get_int("fakecards", "count", 0);
  std::vector<ntos::SlotCard> cards;
  // At most 4 cards are made; a missing or negative count gives none.
  for (long long i = 0; i < count && i < 4; ++i)
    cards.push_back({static_cast<unsigned>(i), std::make_unique<FakeCard>(static_cast<unsigned>(i))});
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("fake cards", fake_cards);
