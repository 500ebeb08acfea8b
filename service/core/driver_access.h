// What a card's message generator asks of the kernel driver: the mailbox
// handshakes, the two status bits that say who owns the inbound mailbox, and
// where the driver mapped the card buffer block into this process. The
// service's device class implements it over DeviceIoControl; tests implement
// it with a scripted card.
#pragma once

#include <cstdint>
#include <optional>

namespace quenalto {

class DriverAccess {
 public:
  virtual ~DriverAccess() = default;

  // Status bits 3 and 4 of the card (0x08 and 0x10 when set, else 0); a call
  // that fails reads as 0.
  virtual uint32_t status_bit3(uint32_t card) = 0;
  virtual uint32_t status_bit4(uint32_t card) = 0;
  // Status bit 4 as the driver keeps it in memory shared with this process,
  // without a request; never older than the last status_bit4 or command
  // answer. A driver that keeps none is asked.
  virtual uint32_t kept_status_bit4(uint32_t card) { return status_bit4(card); }

  // The first mailbox handshake (DSP command 61) and the buffer announcement.
  // The driver reports nothing; the DSP answers by toggling status bit 3, then 4.
  virtual void command_61(uint32_t card) = 0;
  virtual void announce_buffers(uint32_t card) = 0;

  // Command 63 hands the inbound mailbox back to the DSP; command 77 commits
  // the outbound mailbox. Result: the driver's status word (0 done, 17 DSP
  // busy), or the system's last error when the call itself fails.
  virtual uint32_t command_63(uint32_t card) = 0;
  virtual uint32_t command_77(uint32_t card) = 0;

  // Command 63 without waiting for it: the driver issues it right before the
  // card's next period. False when the driver takes none this way (nothing
  // is posted; command_63 then). At most one posted at a time.
  virtual bool post_command_63(uint32_t /*card*/) { return false; }
  // The status of the command 63 posted last, once the driver issued it;
  // nothing while it waits (or when none was posted).
  virtual std::optional<uint32_t> posted_command_63(uint32_t /*card*/) { return std::nullopt; }

  // The process address behind a 32-bit address of the card buffer map
  // (words 5 to 18); null when the address is not mapped here.
  virtual void* mapped_address(uint32_t address) = 0;
};

}  // namespace quenalto
