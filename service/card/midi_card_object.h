// A card's one MIDI input and one MIDI output port (Quen Alto+, Quen Sola
// and the Vireo cards), each handed to one client at a time.
//
// Not thread-safe: the service holds its lock over every card object.
#pragma once

#include <cstdint>
#include <string>

#include "quen/mailbox.h"

namespace quenalto {

class MidiCardObject {
 public:
  // Bytes of the MOB the MIDI output ring and the host's ring indices use;
  // cleared when the object is made.
  static constexpr uint32_t kMobMidiFirst = quen::MOB_MIDI_FIRST;
  static constexpr uint32_t kMobMidiEnd = quen::MOB_MIDI_END;

  // `mob` is the card's outbound mailbox in this process, or null.
  MidiCardObject(uint32_t card, uint32_t type, uint32_t card_count, volatile uint32_t* mob);

  static bool has_port(uint32_t type);
  uint32_t port_count() const { return 1; }

  // "%d:%s" of the card's number and model with two or more cards, else the model alone.
  uint32_t port_name(uint32_t port, std::string& name) const;                // 0 or 45
  uint32_t allocate_input(uint32_t client, uint32_t port);                   // 0, 45, 47
  // A release by a client that does not own the port: 52, and the port stays its owner's.
  uint32_t release_input(uint32_t client, uint32_t port);                    // 0, 45, 52
  uint32_t allocate_output(uint32_t client, uint32_t port);                  // 0, 45, 47
  uint32_t release_output(uint32_t client, uint32_t port);                   // 0, 45, 52
  void release_all_of_client(uint32_t client);

  uint32_t input_owner() const { return input_owner_; }
  uint32_t output_owner() const { return output_owner_; }

 private:
  uint32_t card_;
  uint32_t type_;
  uint32_t card_count_;
  bool input_owned_ = false;
  bool output_owned_ = false;
  uint32_t input_owner_ = 0;
  uint32_t output_owner_ = 0;
};

}  // namespace quenalto
