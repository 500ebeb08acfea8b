/*
 * Keeps the whole routing message in memory and serves reads and writes from it, one word at a
 * time. Auxiliary codes go through a table of pairs and fill a full word, while a single
 * destination is first turned into a word and a half, and the other half is kept. Other
 * identifiers fall to the base class's word handling.
 */
#include "routing.h"

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

constexpr ControlId kAuxClass = 0x0800;     // 0x0801-0x0803
constexpr ControlId kDestinationClass = 0x6000;  // 0x60dd

// The pair of sources each auxiliary source code 0-7 routes.
constexpr uint32_t kAuxPairs[] = {0x0001, 0x0203, 0x0C0D, 0x0E0F, 0x1011, 0x1819, 0x1C1D, 0x1A1B};

// The reverse of kAuxPairs, judged by the low byte alone: code 6 writes 0x1C1D, whose low byte 29
// reads back as 6. Unlisted bytes read as 0.
uint32_t aux_code_of(uint32_t word) {
  switch (word & 0xFF) {
    case 3: return 1;
    case 13: return 2;
    case 15: return 3;
    case 17: return 4;
    case 25: return 5;
    case 27: return 7;
    case 29: return 6;
    default: return 0;
  }
}

bool is_source(uint32_t s) { return s <= 9 || (s >= 12 && s <= 21) || (s >= 24 && s <= 29); }

}  // namespace

Routing::Routing(MessageGenerator* generator) : DspItem(generator, kWords, message_, ROUTING_WORDS, MSG_ROUTING) {
  // message_ is zeroed only after the base constructor has run, so the header has to be written
  // here in the body.
  message_[0] = dsp_header(MSG_ROUTING, kWords);
}

// On false, place is left unset, so callers must test the result first. An output at offset 3
// gives word 3 / 2 + 1 = 2 and, being odd, its low byte.
bool Routing::destination_place(uint32_t destination, Place& place) {
  if (destination == 9 || destination == 10) {
    place = {11, destination == 9};
  } else if (is_output_channel(destination)) {
    place = {(destination - CHANNEL_FIRST_OUTPUT) / 2 + 1, (destination - CHANNEL_FIRST_OUTPUT) % 2 == 0};
  } else if (is_monitor_bus(destination)) {
    place = {5, destination == CHANNEL_MONITOR_BUS_1};
  } else {
    return false;
  }
  return true;
}

uint32_t Routing::get(ControlId id, uint32_t& value) {
  const uint32_t parameter = control_parameter(id);
  if (control_class(id) == kAuxClass) {
    if (parameter < 1 || parameter > 3) return PMS_BAD_PARAMETER_ERROR;
    value = aux_code_of(message_[parameter]);
    return PMS_UNCHANGED;
  }
  if (control_class(id) == kDestinationClass) {
    Place place;
    if (!destination_place(parameter, place)) return PMS_BAD_VALUE_ERROR;
    value = place.high ? message_[place.word] >> 8 & 0xFF : message_[place.word] & 0xFF;
    return PMS_UNCHANGED;
  }
  return DspItem::get(id, value);
}

uint32_t Routing::set(ControlId id, uint32_t value) {
  const uint32_t parameter = control_parameter(id);
  if (control_class(id) == kAuxClass) {
    if (parameter < 1 || parameter > 3) return PMS_BAD_PARAMETER_ERROR;
    if (value > 7) return PMS_BAD_VALUE_ERROR;
    return outcome(false, put(parameter, kAuxPairs[value]));
  }
  if (control_class(id) == kDestinationClass) {
    Place place;
    if (!is_source(value) || !destination_place(parameter, place)) return PMS_BAD_VALUE_ERROR;
    const uint32_t word = message_[place.word];
    // Source 12 for the low half of 0x0203 gives 0x0200 | 0x0C = 0x020C.
    return outcome(false, put(place.word, place.high ? (word & 0x00FF) | value << 8 : (word & 0xFF00) | value));
  }
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  return set_raw_word(parameter, value);
}

}  // namespace quenalto
