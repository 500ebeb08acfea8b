// The card's main block (message 0xC0): where the DSP finds the twelve audio
// rings, and the clock. It travels as 63 words (its header says 27) and
// alone in a mailbox; a change refreshes the whole chain (result 2).
//
//   words 1-24   per ring (six input rings, then six output rings) the size
//                with its low 8 bits clear ORed with the bus address >> 24,
//                then the bus address & 0xFFFFFF
//   word 25      clock: bits 0-3 the source, bit 7 professional S/PDIF status
//   word 26      rate: 96000 or 88200 (Hz) for the two high clock codes, a
//                rate in 0.1 Hz for a rate of its own, 0-2 the word-clock mode
//
// Identifiers: 0x2601 clock code, 0x2602 rate of its own, 0x2801
// professional status, 0xFFC0nn word nn. The ring words are the service's
// alone (place_rings): a client cannot aim the card's DMA, so writes of
// 0xFFC001-0xFFC018 and changes of the header are refused with 12.
#pragma once

#include <cstdint>

#include "dsp_item.h"
#include "quen/mailbox.h"

namespace quenalto {

class MainBlock : public DspItem {
 public:
  static constexpr uint32_t kWords = quen::MAIN_BLOCK_POSTED_WORDS;
  static constexpr uint32_t kClockWord = 25;
  static constexpr uint32_t kRateWord = 26;
  static constexpr uint32_t kInitialClockWord = 20;
  // A clock code for a rate of its own (set through 0x2602).
  static constexpr uint32_t kOwnRate = 12;

  explicit MainBlock(MessageGenerator* generator);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

  // Words 1-24 from the card buffer map. Nothing is posted.
  void place_rings(const quen::CardBufferMap& map);

  // The clock as a clock code 0-9, or kOwnRate for a rate set through 0x2602.
  uint32_t clock_code() const;
  // The sample rate in 0.1 Hz of an internal clock (codes 0, 1, 2, 4, 9 and
  // rates of its own); 0 for an external clock.
  uint32_t internal_rate() const;

 private:
  uint32_t message_[kWords] = {};
};

}  // namespace quenalto
