/*
 * Wraps the driver's control codes in typed calls over a single handle. Each code goes through
 * call, which zeroes the output and records a failure in last_error_; word_call and plain_call
 * build on it for one-word and empty answers. open comes first; then map_buffers fills blocks_ for
 * mapped_address, and map_ring gives ring_reader_ the shared page that kept_status_bit4 and the
 * posted command 63 use. close unmaps the ring, drops the handle and forgets the blocks.
 */
#include "driver_device.h"

#include <cstring>

namespace quenalto {

DriverDevice::~DriverDevice() { close(); }

uint32_t DriverDevice::open() {
  if (is_open()) return 0;
  handle_.reset(CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr));
  if (!handle_) return last_error_ = GetLastError();
  return 0;
}

void DriverDevice::close() {
  if (!is_open()) return;
  // The ring is unmapped through the handle, so this must precede the reset. Clearing the blocks
  // afterwards makes mapped_address return null for addresses of the closed device.
  unmap_ring();
  handle_.reset();
  for (Block& b : blocks_) b = Block{};
}

DriverDevice::Answer DriverDevice::call(uint32_t code, const void* in, DWORD in_length, void* out, DWORD out_length) {
  // Done before the open check, so the caller sees zeros and no stale data on a closed device too.
  if (out_length) std::memset(out, 0, out_length);
  Answer a;
  if (!is_open()) {
    last_error_ = ERROR_INVALID_HANDLE;
    return a;
  }
  a.ok = DeviceIoControl(handle_.get(), code, const_cast<void*>(in), in_length, out, out_length, &a.bytes, nullptr) != FALSE;
  if (!a.ok) {
    last_error_ = GetLastError();
    a.bytes = 0;
  }
  return a;
}

std::optional<uint32_t> DriverDevice::word_call(uint32_t code, uint32_t card) {
  uint32_t word = 0;
  Answer a = call(code, &card, sizeof card, &word, sizeof word);
  if (!a.ok) return std::nullopt;
  // A short answer sets last_error_ as well, so command_63 and command_77 have an error to return
  // when there is no word.
  if (a.bytes != sizeof word) {
    last_error_ = ERROR_INVALID_DATA;
    return std::nullopt;
  }
  return word;
}

uint32_t DriverDevice::plain_call(uint32_t code, uint32_t card) {
  return call(code, &card, sizeof card, nullptr, 0).ok ? 0 : last_error_;
}

uint32_t DriverDevice::card_count() {
  uint32_t count = 0;
  Answer a = call(quen::IOCTL_GET_CARD_COUNT, nullptr, 0, &count, sizeof count);
  return a.ok && a.bytes == sizeof count ? count : 0;
}

std::optional<quen::CardPciInfo> DriverDevice::pci_info(uint32_t card) {
  quen::CardPciInfo info{};
  Answer a = call(quen::IOCTL_GET_PCI_INFO, &card, sizeof card, &info, sizeof info);
  if (!a.ok || a.bytes != sizeof info) return std::nullopt;
  return info;
}

bool DriverDevice::set_card_info(uint32_t card, const quen::CardPciInfo& info) {
  quen::CardInfoInput input{card, info};
  return call(quen::IOCTL_SET_CARD_INFO, &input, sizeof input, nullptr, 0).ok;
}

uint32_t DriverDevice::map_buffers(uint32_t card, quen::CardBufferMap* map) {
  uint32_t result = 0;
  // The second code is tried when the first fails or answers with a nonzero result; it takes the
  // card number alone. The result kept is that of the last attempt.
  for (uint32_t code : {quen::IOCTL_MAP_BUFFERS_B, quen::IOCTL_MAP_BUFFERS}) {
    quen::CardBufferMap in{};
    in.words[0] = card;
    DWORD in_length = code == quen::IOCTL_MAP_BUFFERS_B ? sizeof in : sizeof(uint32_t);
    Answer a = call(code, &in, in_length, map, sizeof *map);
    if (!a.ok) {
      result = last_error_;
      continue;
    }
    // One word is enough to read a refusal, but a result of 0 counts only with the whole map
    // behind it.
    result = a.bytes >= sizeof(uint32_t) ? map->words[quen::MAP_RESULT] : ERROR_INVALID_DATA;
    if (result == 0 && a.bytes != sizeof *map) result = ERROR_INVALID_DATA;
    if (result == 0) break;
  }
  if (result == 0 && card < quen::MAX_CARDS) {
    const uint32_t* w = map->words;
    // Summed in 64 bits: two sizes of 0x90000000 give 0x120000000, where 32 bits would wrap to
    // 0x20000000. A sum past 32 bits is stored as length 0, which mapped_address skips.
    uint64_t length = uint64_t{w[quen::MAP_MIB_SIZE]} + w[quen::MAP_MOB_SIZE] +
                      quen::RING_PAIRS * (uint64_t{w[quen::MAP_INPUT_RING_SIZE]} + w[quen::MAP_OUTPUT_RING_SIZE]);
    blocks_[card] = Block{w[quen::MAP_MIB_ADDRESS], length > UINT32_MAX ? 0 : static_cast<uint32_t>(length)};
  } else {
    std::memset(map, 0, sizeof *map);
  }
  return result;
}

uint32_t DriverDevice::status_bit3(uint32_t card) { return word_call(quen::IOCTL_STATUS_BIT3, card).value_or(0); }
uint32_t DriverDevice::status_bit4(uint32_t card) { return word_call(quen::IOCTL_STATUS_BIT4, card).value_or(0); }
uint32_t DriverDevice::kept_status_bit4(uint32_t card) {
  if (std::optional<uint32_t> kept = ring_reader_.card_status(card)) return *kept & 0x10;
  return status_bit4(card);
}
uint32_t DriverDevice::status_bit5(uint32_t card) { return word_call(quen::IOCTL_STATUS_BIT5, card).value_or(0); }

void DriverDevice::command_61(uint32_t card) { plain_call(quen::IOCTL_CMD_61, card); }
void DriverDevice::announce_buffers(uint32_t card) { plain_call(quen::IOCTL_ANNOUNCE_BUFFERS, card); }
// value_or reads last_error_ after word_call has run, so the fallback is this call's own error.
uint32_t DriverDevice::command_63(uint32_t card) { return word_call(quen::IOCTL_CMD_63, card).value_or(last_error_); }
uint32_t DriverDevice::command_77(uint32_t card) { return word_call(quen::IOCTL_CMD_77, card).value_or(last_error_); }

bool DriverDevice::post_command_63(uint32_t card) {
  // The next number of the page's own sequence: a service started again
  // never posts the number the driver carried out last.
  const std::optional<uint32_t> last = ring_reader_.hand_back_posted(card);
  if (!last || !ring_reader_.post_hand_back(card, *last + 1)) return false;
  posted_[card] = *last + 1;
  return true;
}

std::optional<uint32_t> DriverDevice::posted_command_63(uint32_t card) {
  const std::optional<RequestRingReader::HandBack> answer = ring_reader_.hand_back_answer(card);
  // A different number belongs to another post: with 8 posted, 7 done still means waiting, and 8
  // done gives the status.
  if (!answer || answer->done != posted_[card]) return std::nullopt;
  return answer->status;
}

void* DriverDevice::mapped_address(uint32_t address) {
  // Subtracting the start avoids the wrap of start + length: for a block at 0xFFFFF000 of 0x2000
  // bytes that sum would be 0x1000.
  for (const Block& b : blocks_)
    if (b.length && address >= b.start && address - b.start < b.length)
      return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
  return nullptr;
}

uint32_t DriverDevice::reset_card(uint32_t card) { return plain_call(quen::IOCTL_CMD_805B, card); }
uint32_t DriverDevice::select_download_card(uint32_t card) {
  return plain_call(quen::IOCTL_SELECT_DOWNLOAD_CARD, card);
}
uint32_t DriverDevice::start_firmware(uint32_t card) { return plain_call(quen::IOCTL_CMD_8001, card); }

uint32_t DriverDevice::download_block(std::span<const uint32_t> words) {
  if (words.size() > quen::MAX_DOWNLOAD_WORDS) return ERROR_INVALID_PARAMETER;
  uint32_t result = 0;
  Answer a = call(quen::IOCTL_DOWNLOAD_BLOCK, words.data(), static_cast<DWORD>(words.size_bytes()), &result,
                  sizeof result);
  if (!a.ok) return last_error_;
  return a.bytes == sizeof result ? result : ERROR_INVALID_DATA;
}

bool DriverDevice::set_state_b(uint32_t value) {
  return call(quen::IOCTL_SET_STATE_B, &value, sizeof value, nullptr, 0).ok;
}

bool DriverDevice::map_ring() {
  if (ring_address_) return true;
  uint32_t address = 0;
  Answer a = call(quen::IOCTL_MAP_RING, nullptr, 0, &address, sizeof address);
  if (!a.ok || a.bytes != sizeof address || address == 0) return false;
  // Set before the header check because unmap_ring does nothing without an address; a page that is
  // not a ring is thus unmapped again.
  ring_address_ = address;
  ring_reader_ = RequestRingReader(reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
  if (ring_reader_.header_valid()) return true;
  unmap_ring();
  return false;
}

void DriverDevice::unmap_ring() {
  if (!ring_address_) return;
  uint32_t address = ring_address_;
  // The reader lets go of the page before the driver takes it away; the local copy keeps the
  // address for the call.
  ring_reader_ = RequestRingReader();
  ring_address_ = 0;
  call(quen::IOCTL_UNMAP_RING, &address, sizeof address, nullptr, 0);
}

bool DriverDevice::signal_event(uint32_t token) {
  return call(quen::IOCTL_SIGNAL_EVENT, &token, sizeof token, nullptr, 0).ok;
}

bool DriverDevice::answer(const quen::DriverRequest& request, bool succeeded) {
  return signal_event(succeeded ? request.success_token : request.failure_token);
}

// True means the tick was issued or was not due, so it does not show that the driver processed a
// period.
bool DriverDevice::gsif_tick() {
  // Without started GSIF pairs the driver's period processing has nothing to do.
  if (!gsif_tick_due()) return true;
  uint32_t unused = 0;
  return call(quen::IOCTL_GSIF_TICK, &unused, sizeof unused, nullptr, 0).ok;
}

}  // namespace quenalto
