/*
 * Builds the list of control settings with which a card of a given type begins. family_defaults
 * starts an empty list, hands it by reference to the builder its switch picks, closes it with
 * common_tail and returns it. Builders share entries by nesting: alto_plus puts its own ahead of
 * those of alto, and vireo_kappa puts two stereo links ahead of those of vireo. No card is touched
 * here, so the list is the whole result, and moving an entry changes when its reader meets it.
 */
#include "family_defaults.h"

#include "quen/card_types.h"
#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

using List = std::vector<ControlSetting>;

constexpr ControlId routing_word(uint32_t n) { return ROUTING_WORDS | n; }
constexpr ControlId input_id(uint32_t channel, uint32_t block, uint32_t parameter) {
  return control_id(channel, block, parameter);
}

// Every type ends with these.
void common_tail(List& l) {
  l.push_back({DIRECTSOUND_BUFFER, 640});
  l.push_back({SET_DSP_BUFFER_SIZE, DSP_BUFFER_SIZE_DEFAULT});
  l.push_back({DIAGNOSTICS, 0});
}

void alto(List& l) {
  constexpr uint32_t kRouting[] = {0x0C0D, 0x0E0F, 0x1011, 0x1213, 0x1415, 3, 1, 0x0203, 0x0405, 0x0607, 0x0809, 0x1819};
  // Routing words count from 1 and the table from 0, so word 1 gets 0x0C0D and word 12 gets
  // 0x1819. A further word needs both a table entry and a higher loop limit.
  for (uint32_t n = 1; n <= 12; ++n) l.push_back({routing_word(n), kRouting[n - 1]});
  l.push_back({SET_CARD_SYNC_MODE, CLOCK_44K1});
}

void alto_plus(List& l) {
  l.push_back({OUTPUT_LEVEL_BITS, 0});
  l.push_back({OPTION_BITS | 1, 1});
  l.push_back({OPTION_BITS | 3, 1});
  l.push_back({OPTION_BITS | 2, 0});
  l.push_back({MTC_ENABLE, 0});
  l.push_back({MTC_SAMPLE_RATE, 4800000});
  l.push_back({MTC_DROP_FRAME, 0});
  l.push_back({MTC_FRAME_RATE, 30});
  // Comes last, so that the clock mode alto appends follows the option and MTC entries.
  alto(l);
}

// Vireo Duo, and with `kappa` the Vireo Kappa's variant of the same list.
void vireo(List& l, bool kappa) {
  l.push_back({SET_OUTPUT_LEVELS, 1});
  for (uint32_t ch = 1; ch <= 4; ++ch) {
    l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_REFERENCE_LEVEL), 2});
    l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_GAIN), 28});
    if (kappa) {
      l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_OPTION), 0});
      // Must follow INPUT_GAIN: both set the gain byte in word 2 of the input section, so the
      // later one stands, here 24 + 128 = 152 over 28 + 178 = 206.
      l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_ALT_GAIN), 24});
    }
  }
  // Trim moves in half decibels around 24, so 28 starts inputs 3 and 4 at +2 dB. Inputs 1 and 2
  // get no trim entry.
  l.push_back({input_id(3, BLOCK_INPUT_SECTION, INPUT_TRIM), 28});
  l.push_back({input_id(4, BLOCK_INPUT_SECTION, INPUT_TRIM), 28});
  l.push_back({routing_word(7), 1});
  l.push_back({routing_word(8), 0x0203});
  l.push_back({routing_word(9), 0x1819});
  l.push_back({routing_word(12), 0x1819});
  for (uint32_t k = 1; k <= 3; ++k) l.push_back({control_id(0, BLOCK_AUX_SOURCE, k), 5});
  // Odd inputs get 1 and even ones 126, so 1 and 2, and likewise 3 and 4, start panned as
  // opposites.
  for (uint32_t ch = 1; ch <= 4; ++ch) l.push_back({input_id(ch, BLOCK_PAN, 1), ch % 2 == 1 ? 1u : 126u});
  // Visits twelve channels, 4 inputs, 6 playback channels and 2 buses, in the order in which
  // VireoPersistenceObject::build_chain adds their level items.
  auto each_fader = [&](auto&& f) {
    for (uint32_t ch = 1; ch <= 4; ++ch) f(ch);
    for (uint32_t n = 1; n <= 6; ++n) f(output_channel(n));
    f(CHANNEL_MONITOR_BUS_1);
    f(CHANNEL_MONITOR_BUS_2);
  };
  // 55 is 0 dB (55 / 2 - 27.5). A new ChannelLevel has its fader at 0, which is off, so a channel
  // left out here would stay silent until someone moved it.
  each_fader([&](uint32_t ch) { l.push_back({control_id(ch, BLOCK_FADER, 1), 55}); });
  for (uint32_t ch = 1; ch <= 4; ++ch) {
    l.push_back({input_id(ch, BLOCK_COMPRESSOR, COMPRESSOR_BYPASS), 1});
    l.push_back({input_id(ch, BLOCK_EQUALISER, EQ_BYPASS), 1});
  }
  for (uint32_t ch = 1; ch <= 4; ++ch) l.push_back({control_id(ch, BLOCK_REVERB_SEND, 1), 0});
  for (uint32_t n = 1; n <= 6; ++n) l.push_back({control_id(output_channel(n), BLOCK_REVERB_SEND, 1), 0});
  l.push_back({control_id(0, BLOCK_REVERB, REVERB_BYPASS), kappa ? 1u : 0u});
  // Only the Kappa gets a clock entry; for the Duo neither this list nor the tail sets one.
  if (kappa) {
    l.push_back({SET_CARD_SYNC_MODE, CLOCK_44K1});
    l.push_back({HIGH_RATE_FLAG, 0});
  }
}

void vireo_kappa(List& l) {
  // Both links go in ahead of the input entries, so those are made with the links already set.
  l.push_back({control_id(1, BLOCK_STEREO_LINK, 1), 1});
  l.push_back({control_id(3, BLOCK_STEREO_LINK, 1), 1});
  vireo(l, true);
}

void vireo_nova(List& l) {
  // A link is addressed by the odd channel of its pair: 1, 3, 5, 7 and 9 cover the ten inputs.
  for (uint32_t ch = 1; ch <= 9; ch += 2) l.push_back({control_id(ch, BLOCK_STEREO_LINK, 1), 0});
  l.push_back({SET_OUTPUT_LEVELS, 1});
  for (uint32_t ch = 1; ch <= 10; ++ch) {
    l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_REFERENCE_LEVEL), 2});
    l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_GAIN), 28});
    l.push_back({input_id(ch, BLOCK_INPUT_SECTION, INPUT_OPTION), 0});
  }
  l.push_back({input_id(9, BLOCK_INPUT_SECTION, INPUT_TRIM), 28});
  l.push_back({input_id(10, BLOCK_INPUT_SECTION, INPUT_TRIM), 28});
  l.push_back({routing_word(7), 1});
  l.push_back({routing_word(8), 0x0203});
  l.push_back({routing_word(9), 0x0405});
  l.push_back({routing_word(10), 0x0607});
  l.push_back({routing_word(11), 0x0809});
  l.push_back({routing_word(13), 0x1819});
  // Every output and bus destination from the monitor mix pair (0x18 left, 0x19 right).
  for (uint32_t n = 1; n <= 10; ++n)
    l.push_back({control_id(0, BLOCK_ROUTING, output_channel(n)), n % 2 == 1 ? 0x18u : 0x19u});
  l.push_back({control_id(0, BLOCK_ROUTING, CHANNEL_MONITOR_BUS_1), 0x18});
  l.push_back({control_id(0, BLOCK_ROUTING, CHANNEL_MONITOR_BUS_2), 0x19});
  for (uint32_t ch = 1; ch <= 10; ++ch) l.push_back({input_id(ch, BLOCK_PAN, 1), ch % 2 == 1 ? 1u : 126u});
  for (uint32_t ch = 1; ch <= 10; ++ch) l.push_back({control_id(ch, BLOCK_FADER, 1), 55});
  for (uint32_t n = 1; n <= 10; ++n) l.push_back({control_id(output_channel(n), BLOCK_FADER, 1), 55});
  l.push_back({control_id(CHANNEL_MONITOR_BUS_1, BLOCK_FADER, 1), 55});
  l.push_back({control_id(CHANNEL_MONITOR_BUS_2, BLOCK_FADER, 1), 55});
  l.push_back({SET_CARD_SYNC_MODE, CLOCK_44K1});
}

}  // namespace

std::vector<ControlSetting> family_defaults(uint32_t type) {
  List l;
  switch (type) {
    // A Mira list is the shortest: this clock entry and the three of the tail.
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2: l.push_back({SET_CARD_SYNC_MODE, CLOCK_WORD}); break;
    case CARD_QUEN_ALTO_PLUS:
    case CARD_QUEN_SOLA: alto_plus(l); break;
    case CARD_VIREO_DUO: vireo(l, false); break;
    case CARD_VIREO_KAPPA: vireo_kappa(l); break;
    case CARD_VIREO_NOVA: vireo_nova(l); break;
    default: alto(l); break;
  }
  common_tail(l);
  return l;
}

}  // namespace quenalto
