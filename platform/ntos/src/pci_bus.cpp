// The simulated PCI bus and its card thread.
#include "pci_bus.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "clock.h"

namespace ntos {
namespace {

// Registered sources are called by enumerate, which turns the cards they return into slots, and
// one thread then runs those cards period by period. Each slot's lock keeps configuration accesses
// apart from the card's run. The slot list has no lock of its own, so it may change only while the
// card thread is not running: enumerate comes before start_card_thread, and release_cards after
// stop_card_thread.
struct CardSources {
  std::vector<std::pair<std::string, CardSource>> list;
};
CardSources& card_sources() {
  // Created on first use, so a source can register from a static initializer in whatever order
  // those run. It is not destroyed at exit.
  static CardSources* s = new CardSources;
  return *s;
}

}  // namespace

// Sources are called in the order they register, which decides who gets a slot that two of them
// claim. The constant result lets a static variable be initialized by the call.
bool register_card_source(const char* name, CardSource source) {
  card_sources().list.emplace_back(name, source);
  return true;
}

namespace pci {
namespace {

constexpr unsigned kMaxSlots = 32;
constexpr uint64_t kCardPeriodUs = 1000;

std::vector<Slot*>& slot_list() {
  static std::vector<Slot*>* s = new std::vector<Slot*>;
  return *s;
}

std::atomic<bool> g_card_thread_running{false};
std::thread* g_card_thread = nullptr;

std::string hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

void card_thread() {
  uint64_t next = k32::clock::now_us();
  while (g_card_thread_running.load(std::memory_order_acquire)) {
    // What a driver hands the cards before their period takes effect in it.
    timers::clock_tick(timers::Side::BeforeCards);
    // One time is read for the whole pass, so all cards are run up to the same moment.
    uint64_t now = k32::clock::now_us();
    for (Slot* s : slot_list()) {
      std::lock_guard lock(s->lock);
      s->card->run_until(now);
    }
    // The other timers follow the cards' period, as a driver's timer DPC
    // follows the hardware it looks at.
    timers::clock_tick(timers::Side::AfterCards);
    next += kCardPeriodUs;
    // With next at 5000 and now at 9000, the following period is set to 10000 and the missed ones
    // are dropped.
    if (next < now) next = now + kCardPeriodUs;  // fell behind: do not try to catch up in a burst
    k32::clock::sleep_until_us(next);
  }
}

}  // namespace

std::string Slot::hardware_id() const {
  // The subsystem id is widened before the shift so that values from 0x8000 up do not overflow a
  // signed int. Ids 0x7F30 and 0xDF1C give 7F30DF1C.
  return "PCI\\VEN_" + hex(vendor_id, 4) + "&DEV_" + hex(device_id, 4) + "&SUBSYS_" +
         hex((uint32_t{subsystem_id} << 16) | subsystem_vendor_id, 8) + "&REV_" + hex(revision, 2);
}

std::vector<std::string> Slot::hardware_ids() const {
  std::string base = "PCI\\VEN_" + hex(vendor_id, 4) + "&DEV_" + hex(device_id, 4);
  std::string subsys = "&SUBSYS_" + hex((uint32_t{subsystem_id} << 16) | subsystem_vendor_id, 8);
  // The last entry drops the programming interface byte: class code 0x040100 gives CC_040100 and
  // then CC_0401.
  return {hardware_id(), base + subsys, base + "&CC_" + hex(class_code, 6), base + "&CC_" + hex(class_code >> 8, 4)};
}

std::vector<std::string> Slot::compatible_ids() const {
  std::string base = "PCI\\VEN_" + hex(vendor_id, 4) + "&DEV_" + hex(device_id, 4);
  return {base + "&REV_" + hex(revision, 2), base, "PCI\\VEN_" + hex(vendor_id, 4) + "&CC_" + hex(class_code, 6),
          "PCI\\CC_" + hex(class_code, 6), "PCI\\CC_" + hex(class_code >> 8, 4)};
}

// The device number sits above three function bits, so slot 5 ends in 28.
std::string Slot::instance_path() const { return hardware_id() + "\\3&0&0&" + hex(number << 3, 2); }

uint32_t Slot::config_read(unsigned offset, unsigned size) {
  std::lock_guard l(lock);
  return card->config_read(offset, size);
}

void Slot::config_write(unsigned offset, unsigned size, uint32_t value) {
  std::lock_guard l(lock);
  card->config_write(offset, size, value);
}

ULONG Slot::read_config(void* buffer, ULONG offset, ULONG length) {
  if (offset >= 256) return 0;
  // Subtracting from 256 avoids the overflow that offset + length could have. Offset 250 with
  // length 10 moves 6 bytes.
  if (length > 256 - offset) length = 256 - offset;
  auto* out = static_cast<uint8_t*>(buffer);
  std::lock_guard l(lock);
  for (ULONG at = offset; at < offset + length;) {
    // Takes the widest aligned access that still fits. Offset 1 with length 7 becomes one byte at
    // 1, two at 2 and four at 4. The lock is held over the whole range, so the card does not run
    // between the pieces.
    unsigned size = (at % 4 == 0 && offset + length - at >= 4) ? 4 : (at % 2 == 0 && offset + length - at >= 2) ? 2 : 1;
    uint32_t v = card->config_read(at, size);
    std::memcpy(out + (at - offset), &v, size);
    at += size;
  }
  return length;
}

ULONG Slot::write_config(const void* buffer, ULONG offset, ULONG length) {
  if (offset >= 256) return 0;
  if (length > 256 - offset) length = 256 - offset;
  auto* in = static_cast<const uint8_t*>(buffer);
  std::lock_guard l(lock);
  // Splits the range as read_config does: offset 4 with length 6 writes four bytes at 4 and two at
  // 8.
  for (ULONG at = offset; at < offset + length;) {
    unsigned size = (at % 4 == 0 && offset + length - at >= 4) ? 4 : (at % 2 == 0 && offset + length - at >= 2) ? 2 : 1;
    uint32_t v = 0;
    std::memcpy(&v, in + (at - offset), size);
    card->config_write(at, size, v);
    at += size;
  }
  return length;
}

void enumerate() {
  std::vector<Slot*>& list = slot_list();
  for (auto& [name, source] : card_sources().list) {
    std::vector<SlotCard> cards;
    try {
      cards = source();
    } catch (const std::exception& e) {
      logf("card source %s: %s", name.c_str(), e.what());
      // A source that throws costs only its own cards; the others are still asked.
      continue;
    }
    for (SlotCard& sc : cards) {
      bool taken = false;
      for (Slot* s : list) taken |= s->number == sc.slot;
      if (!sc.card || sc.slot >= kMaxSlots || taken) {
        logf("PCI: slot %u of card source %s is taken or out of range; card left out", sc.slot, name.c_str());
        continue;
      }
      auto* s = new Slot;
      s->number = sc.slot;
      s->card = std::move(sc.card);
      // The cards are read without the slot lock, as the card thread is not running yet. An id
      // register of 0x0301DF1C holds vendor DF1C in its low half and device 0301 in its high half.
      uint32_t id = s->card->config_read(0x00, 4);
      s->vendor_id = static_cast<uint16_t>(id);
      s->device_id = static_cast<uint16_t>(id >> 16);
      uint32_t rev_class = s->card->config_read(0x08, 4);
      s->revision = static_cast<uint8_t>(rev_class);
      s->class_code = rev_class >> 8;
      uint32_t sub = s->card->config_read(0x2C, 4);
      s->subsystem_vendor_id = static_cast<uint16_t>(sub);
      s->subsystem_id = static_cast<uint16_t>(sub >> 16);
      // The low four bits of a memory base address register are flags, so 0xF0000008 means a
      // window at 0xF0000000.
      s->window_base = s->card->config_read(0x10, 4) & ~0xFu;
      s->window_length = s->card->register_window_size();
      list.push_back(s);
      logf("PCI: slot %u: %s, register window 0x%08llX (%u bytes)", s->number, s->hardware_id().c_str(),
           static_cast<unsigned long long>(s->window_base), s->window_length);
    }
  }
  std::sort(list.begin(), list.end(), [](Slot* a, Slot* b) { return a->number < b->number; });
}

const std::vector<Slot*>& slots() { return slot_list(); }

Slot* slot_with_window(uint64_t physical, uint64_t length) {
  for (Slot* s : slot_list())
    if (s->window_base && physical >= s->window_base && length <= s->window_length &&
        physical - s->window_base <= s->window_length - length)
      return s;
  return nullptr;
}

void start_card_thread() {
  if (g_card_thread) return;
  g_card_thread_running = true;
  g_card_thread = new std::thread(card_thread);
}

void stop_card_thread() {
  if (!g_card_thread) return;
  g_card_thread_running = false;
  // The thread checks the flag once per period, so the join waits for the current pass and its
  // sleep to end. After it no card is being run.
  g_card_thread->join();
  delete g_card_thread;
  g_card_thread = nullptr;
}

void release_cards() {
  for (Slot* s : slot_list()) delete s;
  slot_list().clear();
}

}  // namespace pci
}  // namespace ntos
