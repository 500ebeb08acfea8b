// Small control items and a card family built from them, standing in for
// the real DSP block classes.
#pragma once

#include <memory>

#include "control_item.h"
#include "persistence_object.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"
#include "settings_store.h"

namespace quenalto::test {

// A DSP block of `count` words whose identifiers write its words directly.
class BlockItem : public ControlItem {
 public:
  BlockItem(MessageGenerator* generator, uint32_t code, uint32_t count, quen::ControlId identifier_class,
            NotifyCodes codes = {})
      : ControlItem(generator, count, storage_, identifier_class, code, codes) {
    storage_[0] = quen::dsp_header(code, count);
  }

 private:
  uint32_t storage_[quen::MAX_MESSAGE_WORDS] = {};
};

// Like the main block: 63 words sent on their own, raw words through
// 0xFFC0nn, and a clock identifier that writes word 25 as well. A change
// refreshes the whole chain.
class MainBlockItem : public BlockItem {
 public:
  static constexpr quen::ControlId kClock = quen::SET_CARD_SYNC_MODE;
  static constexpr uint32_t kClockWord = 25;

  explicit MainBlockItem(MessageGenerator* generator)
      : BlockItem(generator, quen::MSG_MAIN_BLOCK, quen::MAIN_BLOCK_POSTED_WORDS, quen::MAIN_BLOCK_WORDS,
                  MAIN_BLOCK_NOTIFY_CODES) {
    words_[0] = quen::MAIN_BLOCK_HEADER;
  }

  uint32_t get(quen::ControlId id, uint32_t& value) override {
    if (id != kClock) return BlockItem::get(id, value);
    value = words_[kClockWord] & 0xFF;
    return quen::PMS_UNCHANGED;
  }
  uint32_t set(quen::ControlId id, uint32_t value) override {
    if (id == kClock) id = quen::MAIN_BLOCK_WORDS | kClockWord, value = 0x100 | (value & 0xFF);
    const uint32_t result = BlockItem::set(id, value);
    return result == quen::PMS_CHANGED ? quen::PMS_CHANGED_REFRESH : result;
  }
};

inline constexpr quen::ControlId kFaderClass = 0x010400;  // a 3-word block of input 1
inline constexpr uint32_t kFaderCode = 0xCD;
inline constexpr quen::ControlId kOptionClass = quen::OPTION_BITS;  // a one-word message

class TestFamily : public PersistenceObject {
 public:
  using PersistenceObject::PersistenceObject;

  uint32_t build_chain() override {
    clear_chain();
    main_block = static_cast<MainBlockItem*>(append(std::make_unique<MainBlockItem>(generator_)));
    append(std::make_unique<SettingsStore>(generator_));
    fader = append(std::make_unique<BlockItem>(generator_, kFaderCode, 3, kFaderClass));
    option = append(std::make_unique<BlockItem>(generator_, quen::MSG_OPTIONS, 1, kOptionClass));
    return 0;
  }

  // What a card does at start: send the main block, then every other item.
  void start() {
    notify(NOTIFY_MAIN_BLOCK_MARK_DIRTY);
    notify(NOTIFY_MAIN_BLOCK_ENABLE);
    notify(NOTIFY_FLUSH);
    refresh();
  }

  MainBlockItem* main_block = nullptr;
  ControlItem* fader = nullptr;
  ControlItem* option = nullptr;
};

}  // namespace quenalto::test
