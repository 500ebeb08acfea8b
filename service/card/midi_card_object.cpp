/*
 * Tracks who owns the single MIDI port of a card, with input and output held independently by one
 * client each. Ownership is a flag plus a client number, so client 0 can own a port like any
 * other. It is not counted: a second allocation by the owner succeeds, and one release ends it.
 */
#include "midi_card_object.h"

#include <windows.h>

#include <cstdio>

#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// The default covers just the types for which has_port is false, so a new type with a port must be
// added in both places.
const char* port_model(uint32_t type) {
  switch (type) {
    case CARD_QUEN_ALTO_PLUS: return "Quen Alto+";
    case CARD_VIREO_DUO: return "Vireo Duo";
    case CARD_QUEN_SOLA: return "Quen Sola";
    case CARD_VIREO_KAPPA: return "Vireo Kappa";
    case CARD_VIREO_NOVA: return "Vireo Nova";
    default: return "Invalid Quenalto";
  }
}

}  // namespace

bool MidiCardObject::has_port(uint32_t type) {
  return type == CARD_QUEN_ALTO_PLUS || type == CARD_VIREO_DUO || type == CARD_QUEN_SOLA ||
         type == CARD_VIREO_KAPPA || type == CARD_VIREO_NOVA;
}

MidiCardObject::MidiCardObject(uint32_t card, uint32_t type, uint32_t card_count, volatile uint32_t* mob)
    : card_(card), type_(type), card_count_(card_count) {
  // The bounds are byte offsets with the end excluded, while mob is indexed in 32-bit words, hence
  // the division by 4. A null mob skips the clearing.
  if (mob != nullptr)
    for (uint32_t byte = kMobMidiFirst; byte < kMobMidiEnd; byte += 4) mob[byte / 4] = 0;
}

uint32_t MidiCardObject::port_name(uint32_t port, std::string& name) const {
  // Port 0 is the only one. The card number counts from 1: card_ 1 of two gives "2:Quen Sola". On
  // an error, name stays as it was.
  if (port != 0) return HM_BAD_DEVICE_ID_ERROR;
  char text[48];
  if (card_count_ >= 2)
    std::snprintf(text, sizeof text, "%u:%s", card_ + 1, port_model(type_));
  else
    std::snprintf(text, sizeof text, "%s", port_model(type_));
  name = text;
  return 0;
}

uint32_t MidiCardObject::allocate_input(uint32_t client, uint32_t port) {
  if (port != 0) return HM_BAD_DEVICE_ID_ERROR;
  if (input_owned_) return input_owner_ == client ? 0 : HM_ALREADY_ALLOCATED_ERROR;
  input_owned_ = true;
  input_owner_ = client;
  return 0;
}

uint32_t MidiCardObject::release_input(uint32_t client, uint32_t port) {
  if (port != 0) return HM_BAD_DEVICE_ID_ERROR;
  // Only a port held by another client is refused; releasing a free one succeeds.
  if (input_owned_ && input_owner_ != client) return HM_NOT_ALLOCATED_ERROR;
  input_owned_ = false;
  input_owner_ = 0;
  return 0;
}

uint32_t MidiCardObject::allocate_output(uint32_t client, uint32_t port) {
  // The rules are those of the input side, with a debug line for each refusal.
  if (port != 0) {
    OutputDebugStringA("hm_allocate_midi_output returns  HM_BAD_DEVICE_ID_ERROR\n");
    return HM_BAD_DEVICE_ID_ERROR;
  }
  if (output_owned_) {
    if (output_owner_ == client) return 0;
    OutputDebugStringA("hm_allocate_midi_output returns HM_ALREADY_ALLOCATED_ERROR\n");
    return HM_ALREADY_ALLOCATED_ERROR;
  }
  output_owned_ = true;
  output_owner_ = client;
  return 0;
}

uint32_t MidiCardObject::release_output(uint32_t client, uint32_t port) {
  if (port != 0) {
    OutputDebugStringA("hm_release_midi_output returns  HM_BAD_DEVICE_ID_ERROR\n");
    return HM_BAD_DEVICE_ID_ERROR;
  }
  if (output_owned_ && output_owner_ != client) return HM_NOT_ALLOCATED_ERROR;
  output_owned_ = false;
  output_owner_ = 0;
  return 0;
}

void MidiCardObject::release_all_of_client(uint32_t client) {
  // Comparing the owner first leaves another client's port alone, and either direction may be held
  // without the other.
  if (input_owned_ && input_owner_ == client) release_input(client, 0);
  if (output_owned_ && output_owner_ == client) release_output(client, 0);
}

}  // namespace quenalto
