/*
 * Holds the PCI configuration header as a little-endian byte image. The constructor fills in the
 * state after power-up, reads assemble bytes from it, and writes are split into bytes so that each
 * register's rule applies whatever the access size. A scramble clears the command word, so memory
 * decoding and bus mastering stay off until the host writes it again.
 */
#include "pci_config.h"

#include "card.h"
#include "card_config.h"

namespace sim {
namespace {

constexpr uint32_t kBarBase = 0xFEB00000;  // where the PC's firmware put the register windows
// Works as an address mask only while the window size is a power of two.
constexpr uint32_t kBarSizeMask = ~(Card::kRegisterWindowSize - 1);

void put16(std::array<uint8_t, PciConfig::kSize>& b, unsigned off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::array<uint8_t, PciConfig::kSize>& b, unsigned off, uint32_t v) {
  put16(b, off, static_cast<uint16_t>(v));
  put16(b, off + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

PciConfig::PciConfig(const CardConfig& config) {
  put16(bytes_, 0x00, config.vendor_id);
  put16(bytes_, 0x02, config.device_id);
  put16(bytes_, 0x04, kMemorySpace | kBusMaster);
  put16(bytes_, 0x06, 0x0200);  // medium DEVSEL timing
  bytes_[0x08] = config.revision;
  bytes_[0x09] = 0x00;  // class: multimedia audio
  bytes_[0x0A] = 0x01;
  bytes_[0x0B] = 0x04;
  bytes_[0x0D] = 0x40;
  put32(bytes_, 0x10, kBarBase + config.slot * 0x1000);  // 32-bit, non-prefetchable memory
  put16(bytes_, 0x2C, config.subsystem_vendor_id);
  put16(bytes_, 0x2E, config.subsystem_id);
  bytes_[0x3C] = static_cast<uint8_t>(16 + config.slot % 4);
  bytes_[0x3D] = 1;  // INTA#
  bytes_[0x3E] = 0x02;
  bytes_[0x3F] = 0x08;
}

uint32_t PciConfig::read(unsigned offset, unsigned size) const {
  if (size != 1 && size != 2 && size != 4) return 0xFFFFFFFFu;
  // Out of range reads as all ones. Four bytes are a separate case because shifting a 32-bit 1 by
  // 32 is undefined. Testing the offset first keeps kSize - offset from wrapping.
  if (offset >= kSize || size > kSize - offset) return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  uint32_t v = 0;
  for (unsigned i = 0; i < size; ++i) v |= uint32_t{bytes_[offset + i]} << (8 * i);
  return v;
}

void PciConfig::write(unsigned offset, unsigned size, uint32_t value) {
  if ((size != 1 && size != 2 && size != 4) || offset >= kSize || size > kSize - offset) return;
  for (unsigned i = 0; i < size; ++i) write_byte(offset + i, static_cast<uint8_t>(value >> (8 * i)));
}

void PciConfig::write_byte(unsigned offset, uint8_t value) {
  switch (offset) {
    case 0x04: bytes_[offset] = value & 0x47; break;  // I/O, memory, master, parity
    case 0x05: bytes_[offset] = value & 0x01; break;  // SERR#
    case 0x0C:                                        // cache line size
    case 0x0D:                                        // latency timer
    case 0x3C:                                        // interrupt line
      bytes_[offset] = value;
      break;
    case 0x10: case 0x11: case 0x12: case 0x13: {
      bytes_[offset] = value;
      // The whole register is masked again after each byte, so a host that writes all ones reads
      // back the size mask.
      uint32_t bar = read(0x10, 4) & kBarSizeMask;  // size bits read as 0, type bits are fixed
      put32(bytes_, 0x10, bar);
      break;
    }
    default: break;  // read-only
  }
}

void PciConfig::scramble() {
  put16(bytes_, 0x04, 0);
  put32(bytes_, 0x10, 0);
  bytes_[0x0C] = 0;
  bytes_[0x0D] = 0;
  bytes_[0x3C] = 0xFF;
}

}  // namespace sim
