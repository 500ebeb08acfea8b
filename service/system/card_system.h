// The cards as the service owns them: finding them through the driver,
// negotiating each card's buffer block, choosing (for a 0x7F32 card by a
// probe) and downloading its firmware, opening its mailboxes, building and
// starting its control chain, and making its card objects; after the last
// card the driver learns the card types, the request ring is mapped and the
// 1 ms tick starts. Destroying the system takes all of it down again and
// resets every card that runs firmware.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "card_family.h"
#include "card_object.h"
#include "card_system_driver.h"
#include "control_store.h"
#include "firmware_download.h"
#include "message_generator.h"
#include "midi_card_object.h"
#include "pm_super.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"
#include "tick_source.h"

namespace quenalto {

// Creation results besides the firmware's and the driver's.
inline constexpr uint32_t SYSTEM_NO_CARD = 10;
inline constexpr uint32_t SYSTEM_NO_MEMORY = 11;
inline constexpr uint32_t SYSTEM_MIB_LATE = 12;
inline constexpr uint32_t SYSTEM_BUFFERS_NOT_READY = 9;  // from the driver: the service goes on without the card

class CardSystem {
 public:
  static constexpr uint32_t kMibWaitMs = 3000;
  static constexpr uint32_t kProbeWaitMs = 3000;

  struct Card {
    quen::CardPciInfo pci{};  // after creation the subsystem id word holds the card type
    quen::CardBufferMap map{};
    std::string image;
    uint32_t type = 0;
    uint32_t sub_type = 0;
    uint32_t dsp_version = 0;
    bool firmware_loaded = false;
    std::unique_ptr<MessageGenerator> generator;
    std::unique_ptr<CardFamily> family;
    std::unique_ptr<CardObject> object;
    std::unique_ptr<MidiCardObject> midi;
  };

  CardSystem(CardSystemDriver& driver, PMSuper& manager, ControlStore& store, TickSource& ticks,
             HandshakeClock clock, Report report);
  ~CardSystem();
  CardSystem(const CardSystem&) = delete;
  CardSystem& operator=(const CardSystem&) = delete;

  // 0; SYSTEM_BUFFERS_NOT_READY with the cards before the one that was not
  // ready running; else the result that ended the creation, with what was
  // made left for destroy().
  uint32_t create();
  // Stops the tick, posts the routing reset to every card, resets the cards
  // that run firmware and unmaps the ring. Safe to call more than once.
  void destroy();

  // Called as each card's set-up begins (start-up reports its progress).
  void on_progress(std::function<void()> progress) { progress_ = std::move(progress); }

  uint32_t card_count() const { return created_; }
  const Card& card(uint32_t index) const { return cards_[index]; }
  bool ring_mapped() const { return ring_mapped_; }

 private:
  uint32_t create_card(uint32_t index, uint32_t count);
  uint32_t choose_and_download(uint32_t index);
  void finish(uint32_t count);

  CardSystemDriver& driver_;
  PMSuper& manager_;
  ControlStore& store_;
  TickSource& ticks_;
  HandshakeClock clock_;
  Report report_;
  std::function<void()> progress_;
  FirmwareLoader loader_;
  Card cards_[quen::MAX_CARDS];
  uint32_t created_ = 0;
  bool ring_mapped_ = false;
  bool ticking_ = false;
  uint32_t ticks_result_ = 0;
};

}  // namespace quenalto
