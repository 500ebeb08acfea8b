// A card of a test run through its creation and start against a scripted
// DSP side, with what the DSP makes of every message it received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "card_family.h"
#include "control_store.h"
#include "dsp_messages.h"
#include "families.h"
#include "message_generator.h"
#include "scripted_card.h"

namespace quenalto::test {

struct StartedCard {
  ScriptedCard card;
  MessageGenerator generator{card, seconds_per_read_clock()};
  std::unique_ptr<CardFamily> family;
  sim::dsp::DspState dsp;
  size_t seen = 0;

  // Posts what is queued; the DSP takes it. Returns the block names of the
  // messages it received since the last call (every one must parse).
  std::vector<std::string> drain() {
    while (generator.queued() != 0) generator.flush_to_mob();
    std::vector<std::string> names;
    for (; seen < card.messages.size(); ++seen) {
      const auto& words = card.messages[seen];
      const sim::dsp::ParseResult parsed = sim::dsp::parse_message(words);
      if (!parsed.message) {
        ADD_FAILURE() << "the DSP refused message " << seen << ": " << parsed.refusal;
        continue;
      }
      names.push_back(sim::dsp::block_name(*parsed.message));
      dsp.apply(words);
    }
    return names;
  }
};

inline quen::CardBufferMap ring_map(const ScriptedCard& card) {
  quen::CardBufferMap map = card.buffer_map();
  map.words[quen::MAP_INPUT_RING_SIZE] = quen::RING_BYTES;
  map.words[quen::MAP_OUTPUT_RING_SIZE] = quen::RING_BYTES;
  for (uint32_t n = 0; n < quen::RING_PAIRS; ++n) {
    map.words[quen::MAP_INPUT_RING_PHYSICAL + n] = 0x1F000000 + quen::input_ring_offset(n);
    map.words[quen::MAP_OUTPUT_RING_PHYSICAL + n] = 0x1F000000 + quen::output_ring_offset(n);
  }
  return map;
}

// Creates the family of `type` on card `index`, initialises its chain and
// starts it with the same type.
inline std::unique_ptr<StartedCard> start_card(uint32_t type, uint32_t index, ControlStore* store,
                                               std::span<const ControlSetting> facts = {}) {
  auto c = std::make_unique<StartedCard>();
  EXPECT_EQ(c->generator.initialise(index, c->card.buffer_map()), 0u);
  c->family = make_card_family(type, &c->generator, index, store);
  EXPECT_EQ(c->family->initialise(type, ring_map(c->card)), 0u);
  EXPECT_EQ(c->family->start(type, facts), 0u);
  return c;
}

}  // namespace quenalto::test
