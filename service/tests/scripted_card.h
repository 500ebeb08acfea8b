// A card's DSP side, scripted by the test: it holds the two mailboxes in
// memory, toggles the status bits the host waits on, records every message
// committed to it, and publishes a MIB when the test says so.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "driver_access.h"
#include "message_generator.h"
#include "quen/mailbox.h"

namespace quenalto::test {

class ScriptedCard : public DriverAccess {
 public:
  static constexpr uint32_t kMibAddress = 0x40000000;
  static constexpr uint32_t kMobAddress = kMibAddress + quen::MAILBOX_BYTES;

  // What the card does.
  bool answers_command_61 = true;    // toggles status bit 3
  bool answers_announcement = true;  // toggles status bit 4
  bool holds_mob = false;            // reads a committed MOB only on consume_mob()
  uint32_t command_63_status = 0;
  uint32_t command_77_status = 0;
  // Command 63 may be posted, as the driver takes it on the ring's page: the
  // card carries a posted one out at once, or only on carry_out_posted().
  bool takes_posted_command_63 = false;
  bool carries_out_posted_at_once = true;
  std::function<void()> on_status_read;  // called as the host reads status bit 4

  // What the host did.
  std::vector<std::vector<uint32_t>> messages;  // every message received, in order
  std::vector<uint32_t> commit_sizes;           // message words of each commit taken
  int command_61_calls = 0;
  int announcements = 0;
  int command_63_calls = 0;  // issued or carried out when posted
  int command_63_posts = 0;

  quen::CardBufferMap buffer_map() const {
    quen::CardBufferMap map{};
    map.words[quen::MAP_MIB_SIZE] = quen::MAILBOX_BYTES;
    map.words[quen::MAP_MOB_SIZE] = quen::MAILBOX_BYTES;
    map.words[quen::MAP_MIB_ADDRESS] = kMibAddress;
    map.words[quen::MAP_MOB_ADDRESS] = kMobAddress;
    return map;
  }

  // The DSP writes a new MIB (words 0-63 as DSP words) and releases it. Word
  // 16 bit 0 says whether the last committed MOB has been read.
  void publish_mib(std::array<uint32_t, 64> words = {}) {
    words[quen::MIB_STATUS_WORD] &= ~quen::MIB_STATUS_MOB_CONSUMED;
    if (!mob_pending_) words[quen::MIB_STATUS_WORD] |= quen::MIB_STATUS_MOB_CONSUMED;
    for (uint32_t i = 0; i < 64; ++i) mib_[i] = quen::to_mailbox_word(words[i]);
    bit4_ ^= 0x10;
  }

  // The driver issues the command 63 posted last, before the card's next period.
  void carry_out_posted() {
    if (!posted_waiting_) return;
    posted_waiting_ = false;
    posted_status_ = command_63(0);
  }

  void consume_mob() {
    if (mob_pending_) read_mob();
  }

  // Raw mailbox words as the host left them.
  uint32_t mob_word(uint32_t i) const { return mob_[i]; }

  // ---- DriverAccess ----
  uint32_t status_bit3(uint32_t) override { return bit3_; }
  uint32_t status_bit4(uint32_t) override {
    if (on_status_read) on_status_read();
    return bit4_;
  }
  void command_61(uint32_t) override {
    ++command_61_calls;
    if (answers_command_61) bit3_ ^= 0x08;
  }
  void announce_buffers(uint32_t) override {
    ++announcements;
    if (answers_announcement) bit4_ ^= 0x10;
  }
  uint32_t command_63(uint32_t) override {
    ++command_63_calls;
    return command_63_status;
  }
  bool post_command_63(uint32_t) override {
    if (!takes_posted_command_63) return false;
    ++command_63_posts;
    posted_waiting_ = true;
    if (carries_out_posted_at_once) carry_out_posted();
    return true;
  }
  std::optional<uint32_t> posted_command_63(uint32_t) override {
    if (posted_waiting_) return std::nullopt;
    return posted_status_;
  }
  uint32_t command_77(uint32_t) override {
    if (command_77_status != 0) return command_77_status;
    mob_pending_ = true;
    if (!holds_mob) read_mob();
    return 0;
  }
  void* mapped_address(uint32_t address) override {
    if (address == kMibAddress) return mib_.data();
    if (address == kMobAddress) return mob_.data();
    return nullptr;
  }

 private:
  // Reads messages header by header up to the 0 word or the 63rd word.
  void read_mob() {
    mob_pending_ = false;
    uint32_t i = 0;
    while (i < quen::MAX_MESSAGE_WORDS) {
      const uint32_t header = quen::from_mailbox_word(mob_[i]);
      const uint32_t length = quen::message_length(header);
      if (length == 0 || i + length > quen::MAX_MESSAGE_WORDS) break;
      std::vector<uint32_t> message;
      for (uint32_t k = 0; k < length; ++k) message.push_back(quen::from_mailbox_word(mob_[i + k]));
      messages.push_back(std::move(message));
      i += length;
    }
    commit_sizes.push_back(i);
  }

  std::array<uint32_t, 1024> mib_{};
  std::array<uint32_t, 1024> mob_{};
  uint32_t bit3_ = 0;
  uint32_t bit4_ = 0;
  bool mob_pending_ = false;
  bool posted_waiting_ = false;
  uint32_t posted_status_ = 0;
};

// A handshake clock on which every reading is one second later than the last.
inline HandshakeClock seconds_per_read_clock() {
  auto now = std::make_shared<uint32_t>(0);
  return {[now] { return *now += 1000; }, [] {}};
}

// What the service tick does with a card: on a released MIB, flush when the
// MOB is free, then hand the MIB back.
inline void tick(MessageGenerator& generator) {
  if (!generator.mib_released()) return;
  if (generator.mob_free()) generator.flush_to_mob();
  generator.hand_back_mib();
}

}  // namespace quenalto::test
