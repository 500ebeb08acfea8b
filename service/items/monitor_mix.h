// The monitor mix (message 0xC4, 26 words): one word per source, its left
// gain byte << 8 | its right gain byte. Inputs 1-10 use words 1-10, playback
// channels 0x41-0x4A words 13-22, monitor bus 1 (0x81) word 25.
//
// Per source the item keeps a gain (0-255, default 239), a pan (0 left, 50
// centre, 100 right; by default odd sources left, even right, the bus
// centred) and an on switch (default on). A source switched off has the
// word 0 and keeps its gain and pan.
//
// Identifiers: 0xNNC401 gain, 0xNNC402 pan, 0xNNC403 on, 0xFFC4nn word nn.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class MonitorMix : public DspItem {
 public:
  static constexpr uint32_t kWords = 26;

  explicit MonitorMix(MessageGenerator* generator);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

  // The word of a source with gain g and pan p: the left and right bytes
  // fall 52 below the gain at the centre and move 156/50 per pan step.
  static uint32_t mix(uint32_t gain, uint32_t pan, bool bus);

 private:
  struct Source {
    uint32_t gain, pan, on;
  };
  static constexpr uint32_t kSources = 21;  // 10 inputs, 10 playback channels, bus 1
  // Index into sources_ and the message word of a source channel; false for
  // a channel that is not a source.
  static bool source_of(uint32_t channel, uint32_t& index, uint32_t& word);
  uint32_t word_of(const Source& s, bool bus) const { return s.on != 0 ? mix(s.gain, s.pan, bus) : 0; }

  uint32_t message_[kWords] = {};
  Source sources_[kSources] = {};
};

}  // namespace quenalto
