#include "dsp_port.h"

namespace quenphys::dsp {
namespace {

constexpr LONGLONG kPollInterval = 10'000;  // 1 ms between reads while waiting
constexpr ULONG kAnnounceFirst = 0x20514E4C;
constexpr ULONG kAnnounceLast = 0x204C544F;

LONGLONG system_time() {
  LARGE_INTEGER now;
  KeQuerySystemTime(&now);
  return now.QuadPart;
}

void sleep_for(LONGLONG duration) {
  LARGE_INTEGER interval;
  // A negative interval is relative to now; a positive one would be taken as an absolute time.
  interval.QuadPart = -duration;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// Tests `condition` and the clock in turn until the condition holds or the
// deadline passed; the condition is tested at least once.
template <class Condition>
bool timed_wait(LONGLONG limit, Condition condition) {
  // With a 100 ms limit and 1 ms sleeps, the condition is tested about 100 times at most.
  const LONGLONG deadline = system_time() + limit;
  for (;;) {
    if (condition()) return true;
    if (system_time() > deadline) return false;
    sleep_for(kPollInterval);
  }
}

bool wait_not_busy(CardSlot& card, LONGLONG limit) {
  return timed_wait(limit, [&] { return !busy(card); });
}

void host_port_mode(CardSlot& card) {
  ULONG control = READ_REGISTER_ULONG(card.control);
  // Clears bit 9, sets bit 8 and keeps the rest: 0x203 becomes 0x103.
  WRITE_REGISTER_ULONG(card.control, (control & ~0x200u) | 0x100u);
}

}  // namespace

void pause(LONGLONG duration) {
  const LONGLONG until = system_time() + duration;
  // Reads the clock again after each sleep and sleeps off the remainder, so waking early does not
  // shorten the pause.
  for (LONGLONG now = system_time(); now < until; now = system_time()) sleep_for(until - now);
}

ULONG read_status(CardSlot& card) { return READ_REGISTER_ULONG(card.status); }

bool busy(CardSlot& card) { return (READ_REGISTER_ULONG(card.command) & 1) != 0; }

void mib_handshake(CardSlot& card) {
  if (!wait_not_busy(card, k100ms)) return;
  host_port_mode(card);
  if (wait_not_busy(card, k100ms)) WRITE_REGISTER_ULONG(card.command, kMibHandshake);
}

void announce_buffers(CardSlot& card) {
  // Each size word holds the length in 32-bit units above the address's top byte: size 0x1000 at
  // 0x12345678 gives 0x40012, followed by the full address.
  const ULONG words[6] = {
      kAnnounceFirst,
      (card.mib_size / 4) << 8 | card.mib_physical >> 24,
      card.mib_physical,
      (card.mob_size / 4) << 8 | card.mob_physical >> 24,
      card.mob_physical,
      kAnnounceLast,
  };
  if ((read_status(card) & kDataReady) != kDataReady) return;
  for (ULONG w : words) WRITE_REGISTER_ULONG(card.data, w);
  if (wait_not_busy(card, k100ms)) WRITE_REGISTER_ULONG(card.command, kEndOfAnnouncement);
}

ULONG command_unless_busy(CardSlot& card, ULONG command) {
  if (busy(card)) return quen::DRIVER_DSP_BUSY;
  WRITE_REGISTER_ULONG(card.command, command);
  return quen::DRIVER_OK;
}

ULONG command_unless_busy(ULONG card, ULONG command) {
  switch (card_access(card)) {
    case CardAccess::BadIndex: return quen::DRIVER_BAD_CARD;
    case CardAccess::Stopped: return quen::DRIVER_DSP_BUSY;
    case CardAccess::Ready: break;
  }
  return command_unless_busy(card_slot(card), command);
}

ULONG reset(CardSlot& card) {
  if (!wait_not_busy(card, k100ms)) return quen::DRIVER_DSP_BUSY;
  // The reset loses the card's configuration header; it is put back after.
  UCHAR header[PCI_COMMON_HDR_LENGTH];
  ULONG saved = 0;
  if (card.bus_obtained)
    saved = card.bus.GetBusData(card.bus.Context, PCI_WHICHSPACE_CONFIG, header, 0, PCI_COMMON_HDR_LENGTH);
  WRITE_REGISTER_ULONG(card.command, kReset);
  pause(k1s);
  // Only a completely read header is written back; otherwise part of the array would be
  // uninitialised.
  if (saved == PCI_COMMON_HDR_LENGTH)
    card.bus.SetBusData(card.bus.Context, PCI_WHICHSPACE_CONFIG, header, 0, PCI_COMMON_HDR_LENGTH);
  else
    trace("card reset without its configuration header saved");
  return quen::DRIVER_OK;
}

void select_download(CardSlot& card) { host_port_mode(card); }

ULONG download_block(CardSlot& card, const ULONG* words, ULONG count) {
  // Taken before the first word, because the verdict shows as a change of a status bit and not as
  // its level: 0x0B turning into 0x03 means accepted.
  const ULONG before = read_status(card);
  for (ULONG i = 0; i < count; ++i) {
    if (!timed_wait(k200ms, [&] { return (read_status(card) & kDataReady) == kDataReady; }))
      return quen::DRIVER_DSP_NOT_READY;
    WRITE_REGISTER_ULONG(card.data, words[i]);
  }
  ULONG result = quen::DRIVER_DSP_BUSY;
  timed_wait(k100ms, [&] {
    ULONG changed = read_status(card) ^ before;
    // Rejection is tested first, so it wins if both bits changed. If neither changes in time, the
    // result stays DRIVER_DSP_BUSY.
    if (changed & kBit4) {
      result = quen::DRIVER_BLOCK_REJECTED;
    } else if (changed & kBit3) {
      result = quen::DRIVER_OK;
    }
    return result != quen::DRIVER_DSP_BUSY;
  });
  return result;
}

void start_firmware(CardSlot& card) {
  WRITE_REGISTER_ULONG(card.command, kStartFirmware);
  pause(k100ms);
}

}  // namespace quenphys::dsp
