// One DSP parameter block of a card (or one channel of it): the block's DSP
// message as an array of words, the control identifiers of its class that
// read and change those words, and the post of the message to the card's
// message generator when the item is flushed.
//
// Items form the card's control chain. A derived class per DSP block embeds
// its message words, keeps its stored parameter values and converts values
// into words.
#pragma once

#include <cstdint>

#include "quen/control_id.h"

namespace quenalto {

class MessageGenerator;

// Codes passed along the chain by notify.
inline constexpr uint32_t NOTIFY_FLUSH = 1;
inline constexpr uint32_t NOTIFY_ENABLE = 3;
inline constexpr uint32_t NOTIFY_MARK_DIRTY = 4;
inline constexpr uint32_t NOTIFY_MAIN_BLOCK_ENABLE = 5;
inline constexpr uint32_t NOTIFY_MAIN_BLOCK_MARK_DIRTY = 6;

// The notify codes an item acts on. Ordinary items are refreshed with the
// chain; the main block only when it is sent on its own.
struct NotifyCodes {
  uint32_t flush = NOTIFY_FLUSH;
  uint32_t enable = NOTIFY_ENABLE;
  uint32_t mark_dirty = NOTIFY_MARK_DIRTY;
};
inline constexpr NotifyCodes MAIN_BLOCK_NOTIFY_CODES{NOTIFY_FLUSH, NOTIFY_MAIN_BLOCK_ENABLE,
                                                    NOTIFY_MAIN_BLOCK_MARK_DIRTY};

class ControlItem {
 public:
  virtual ~ControlItem() = default;
  ControlItem(const ControlItem&) = delete;
  ControlItem& operator=(const ControlItem&) = delete;

  // Acts on the code, then passes it to the next item; the last item returns 0.
  virtual uint32_t notify(uint32_t code);
  // 13 for an identifier of another class, 11 for an item without words, 12
  // for a parameter past the message; else the word at the parameter, 0.
  virtual uint32_t get(quen::ControlId id, uint32_t& value);
  // As get for the refusals. An equal value changes nothing (0), but posts a
  // message left dirty by a refused post. Otherwise the word changes, the item
  // becomes dirty and the result is 1. Parameter 0 is the header: only its
  // low 16 bits change.
  virtual uint32_t set(quen::ControlId id, uint32_t value);
  // Posts the message when the item is enabled and dirty; clean once taken.
  virtual void flush();
  // The item answers the identifiers of this class from now on.
  virtual void set_identifier_class(quen::ControlId id);

  ControlItem* next() const { return next_; }
  void set_next(ControlItem* next) { next_ = next; }
  uint32_t word_count() const { return word_count_; }
  const uint32_t* words() const { return words_; }
  quen::ControlId identifier_class() const { return identifier_class_; }
  uint32_t message_code() const { return message_code_; }
  bool dirty() const { return dirty_; }
  bool enabled() const { return enabled_; }

 protected:
  // `words` is the derived class's embedded message (word 0 the header), or
  // null for an item without a message.
  ControlItem(MessageGenerator* generator, uint32_t word_count, uint32_t* words, quen::ControlId identifier_class,
              uint32_t message_code, NotifyCodes notify_codes = {});

  uint32_t notify_next(uint32_t code);
  bool answers_class(quen::ControlId id) const { return quen::control_class(id) == identifier_class_; }
  void mark_dirty() { dirty_ = true; }

  MessageGenerator* generator_;
  uint32_t word_count_;
  uint32_t* words_;
  quen::ControlId identifier_class_;
  uint32_t message_code_;

 private:
  ControlItem* next_ = nullptr;
  NotifyCodes notify_codes_;
  bool dirty_ = false;
  bool enabled_ = false;
};

}  // namespace quenalto
