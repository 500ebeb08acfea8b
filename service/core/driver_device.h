// The service's access to the kernel driver: one handle on
// "\\.\QuenPhysDevice0", every control code the service issues, and the
// driver request ring mapped into the service.
//
// Answers are never taken on trust: every output is zeroed before the call,
// and an answer shorter than the code's record counts as a failure (a status
// read as 0, a record as absent, a result as ERROR_INVALID_DATA).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

#include "driver_access.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"
#include "quen/request_ring.h"
#include "request_ring_reader.h"
#include "unique_handle.h"

namespace quenalto {

class DriverDevice final : public DriverAccess {
 public:
  DriverDevice() = default;
  ~DriverDevice() override;
  DriverDevice(const DriverDevice&) = delete;
  DriverDevice& operator=(const DriverDevice&) = delete;

  // Opens the device; 0, or the system's last error.
  uint32_t open();
  // Unmaps the ring (when mapped) and closes the handle.
  void close();
  bool is_open() const { return static_cast<bool>(handle_); }

  // --- The cards ---
  // The card count; 0 when the call fails.
  uint32_t card_count();
  // The card's PCI record; nothing when the driver gave none.
  std::optional<quen::CardPciInfo> pci_info(uint32_t card);
  // The record with the card type code in place of the subsystem id.
  bool set_card_info(uint32_t card, const quen::CardPciInfo& info);
  // Maps the card buffer block (IOCTL_MAP_BUFFERS_B, then IOCTL_MAP_BUFFERS):
  // 0 with `map` filled, else the driver's result word or the last error.
  uint32_t map_buffers(uint32_t card, quen::CardBufferMap* map);

  // --- The DSP port (DriverAccess) ---
  uint32_t status_bit3(uint32_t card) override;
  uint32_t status_bit4(uint32_t card) override;
  // From the ring's page once the ring is mapped and the driver keeps the words there.
  uint32_t kept_status_bit4(uint32_t card) override;
  uint32_t status_bit5(uint32_t card);
  void command_61(uint32_t card) override;
  void announce_buffers(uint32_t card) override;
  uint32_t command_63(uint32_t card) override;
  uint32_t command_77(uint32_t card) override;
  // On the ring's page once the ring is mapped and the driver keeps the words there.
  bool post_command_63(uint32_t card) override;
  std::optional<uint32_t> posted_command_63(uint32_t card) override;
  void* mapped_address(uint32_t address) override;

  // --- Firmware ---
  // The DSP reset, the download selection and the firmware start: 0 when the
  // call succeeded, else the last error. (The driver reports a bad card or a
  // busy DSP through a success status, which a caller cannot see.)
  uint32_t reset_card(uint32_t card);
  uint32_t select_download_card(uint32_t card);
  uint32_t start_firmware(uint32_t card);
  // One block to the download card: 0 accepted, else 7, 17, 18, 19, or the last error.
  uint32_t download_block(std::span<const uint32_t> words);

  // --- The service's registration and the request ring ---
  bool set_state_b(uint32_t value);
  // Maps the ring once; false when the driver has none, or its header is not a ring's.
  bool map_ring();
  void unmap_ring();
  RequestRingReader& ring() { return ring_reader_; }
  // Answers a ring request: its success token when it succeeded, else its failure token.
  bool answer(const quen::DriverRequest& request, bool succeeded);
  bool signal_event(uint32_t token);
  // The GSIF tick; not issued while the ring is mapped and the driver's
  // status words say it has no periods to process (true then).
  bool gsif_tick();
  // Whether gsif_tick would issue the tick (a word of the ring's page; any thread).
  bool gsif_tick_due() const { return ring_reader_.gsif_periods() != false; }

  // The last error of the last call that failed.
  uint32_t last_error() const { return last_error_; }

 private:
  struct Answer {
    bool ok = false;
    DWORD bytes = 0;
  };
  Answer call(uint32_t code, const void* in, DWORD in_length, void* out, DWORD out_length);
  // A code whose answer is one word: the word; nothing when the call failed
  // or answered short (last_error_ says which).
  std::optional<uint32_t> word_call(uint32_t code, uint32_t card);
  // A code that answers nothing: 0, or the last error.
  uint32_t plain_call(uint32_t code, uint32_t card);

  k32::UniqueHandle handle_;
  uint32_t last_error_ = 0;
  uint32_t ring_address_ = 0;
  RequestRingReader ring_reader_;
  // Where each card's block lies in this process (map words 5 and 1-4).
  struct Block {
    uint32_t start = 0;
    uint32_t length = 0;
  };
  Block blocks_[quen::MAX_CARDS];
  // The number of each card's hand-back posted last.
  uint32_t posted_[quen::MAX_CARDS] = {};
};

}  // namespace quenalto
