#include "pm_super.h"

#include <algorithm>
#include <cstring>

#include "card_family.h"
#include "card_object.h"
#include "machine.h"
#include "message_generator.h"
#include "midi_card_object.h"
#include "quen/client_protocol.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// Words of a request read from the data block.
constexpr uint32_t kArgumentWords = 6;

// The card-wide controls a set copies to every other card first.
bool copied_to_every_card(ControlId id) {
  return id == SET_PANEL_CARD || (id >= SET_DSP_BUFFER_SIZE && id <= ASIO_OPTION_LAST) || id == PANEL_OPTION_2B01 ||
         id == SHOW_RATE_ERRORS;
}

// The card-wide controls whose change is posted to clients of every card.
bool announced_for_every_card(ControlId id) {
  return id == SET_PANEL_CARD || (id >= SET_DSP_BUFFER_SIZE && id <= MTC_FRAME_RATE) ||
         (id >= PANEL_OPTION_FIRST && id <= PANEL_OPTION_LAST) || id == PANEL_OPTION_2B01 ||
         id == PANEL_OPTION_2B02 || id == SHOW_RATE_ERRORS;
}

// The word 0 a request gives for a card it cannot use (and for an id that
// belongs to another process).
uint32_t refusal_of(uint32_t code) {
  switch (code) {
    case code_kx_get_input_device_name:
    case code_kx_get_output_device_name:
    case code_kx_allocate_channels:
    case code_kx_release_channels:
    case code_kx_start_channels:
    case code_kx_stop_channels:
    case code_kx_pause_channels:
    case code_kx_get_midi_input_device_name:
    case code_kx_get_midi_output_device_name:
    case code_kx_allocate_midi_input:
    case code_kx_release_midi_input:
    case code_kx_allocate_midi_output:
    case code_kx_release_midi_output: return PMS_BAD_CARD_INDEX_ERROR;
    default: return 0;
  }
}

bool is_served(uint32_t code) {
  switch (code) {
    case code_kx_close:
    case code_kx_open:
    case code_kx_get_num_quen_cards:
    case code_kx_get_quen_card_info:
    case code_kx_get_control:
    case code_kx_set_control:
    case code_kx_get_number_input_devices:
    case code_kx_get_input_device_name:
    case code_kx_get_number_output_devices:
    case code_kx_get_output_device_name:
    case code_kx_allocate_channels:
    case code_kx_release_channels:
    case code_kx_start_channels:
    case code_kx_stop_channels:
    case code_kx_pause_channels:
    case code_kx_get_input_audio_position:
    case code_kx_get_input_buffer_position:
    case code_kx_get_output_audio_position:
    case code_kx_get_output_buffer_position:
    case code_kx_set_sample_rate:
    case code_kx_get_number_midi_input_devices:
    case code_kx_get_midi_input_device_name:
    case code_kx_allocate_midi_input:
    case code_kx_release_midi_input:
    case code_kx_get_number_midi_output_devices:
    case code_kx_get_midi_output_device_name:
    case code_kx_allocate_midi_output:
    case code_kx_release_midi_output:
    case code_kx_get_mib_value:
    case code_kx_get_mib_copy: return true;
    default: return false;
  }
}

// Writes a name reply: NUL-terminated within its 30 bytes from byte 4.
void write_name(volatile uint32_t* block, const std::string& name) {
  char text[REPLY_NAME_BYTES] = {};
  std::memcpy(text, name.data(), std::min<size_t>(name.size(), REPLY_NAME_BYTES - 1));
  volatile char* bytes = reinterpret_cast<volatile char*>(block) + REPLY_NAME_OFFSET;
  for (uint32_t i = 0; i < REPLY_NAME_BYTES; ++i) bytes[i] = text[i];
}

}  // namespace

PMSuper::PMSuper(DriverAccess& driver, ClientPlatform& platform, Report report)
    : driver_(driver), platform_(platform), report_(std::move(report)) {}

void PMSuper::report(const std::string& text) {
  if (report_) report_(text);
  else machine::log("quenalto", text);
}

void PMSuper::register_card(uint32_t index, const CardSlot& slot) {
  if (index < kCards) cards_[index] = slot;
}

void PMSuper::clear_cards() {
  for (CardSlot& slot : cards_) slot = CardSlot{};
  card_count_ = 0;
}

void PMSuper::restore_show_rate_errors() {
  for (uint32_t c = 0; c < card_count_; ++c) {
    uint32_t value = 0;
    if (cards_[c].family && is_control_success(cards_[c].family->get_control(SHOW_RATE_ERRORS, value))) {
      show_rate_errors_ = value;
      return;
    }
  }
}

// ---- Clients -------------------------------------------------------------------------

bool PMSuper::may_use(uint32_t id, const Requester& who, ClientRecord** record) {
  ClientRecord* r = clients_.find(id);
  *record = r;
  if (r == nullptr || !r->owner) return true;
  return who.process && *who.process == *r->owner;
}

void PMSuper::unregister(uint32_t id) {
  for (uint32_t c = 0; c < kCards; ++c) {
    if (cards_[c].card) cards_[c].card->stop_all_of_client(id, true);
    if (cards_[c].midi) cards_[c].midi->release_all_of_client(id);
  }
  clients_.remove(id);
}

void PMSuper::sweep_clients() {
  std::vector<uint32_t> ended;
  for (const ClientRecord& r : clients_.records())
    if (r.owner && !platform_.alive(*r.owner)) ended.push_back(r.id);
  for (uint32_t id : ended) {
    report("client " + std::to_string(id) + " ended without closing; its pairs and ports are released");
    unregister(id);
  }
}

void PMSuper::post_to(const ClientRecord& record, uint32_t card, ControlId id) {
  // Only to a window that is still the registering process's own.
  if (record.window == 0) return;
  auto owner = platform_.window_owner(record.window);
  if (!owner || (record.owner && *owner != record.owner->pid)) return;
  platform_.post(record.window, record.message, card, id);
}

void PMSuper::notify(uint32_t originator, uint32_t card, ControlId id) {
  if (originator == 0) return;
  const bool every_card = announced_for_every_card(id);
  for (const ClientRecord& r : clients_.records()) {
    if (r.id == originator) continue;
    if (r.current_card == card) {
      post_to(r, card, id);
    } else if (every_card) {
      for (uint32_t c = 0; c < card_count_; ++c) post_to(r, c, id);
    }
  }
}

// ---- Controls ------------------------------------------------------------------------

uint32_t PMSuper::set_control_rules(uint32_t client, uint32_t card, ControlId id, uint32_t value) {
  if (!card_ok(card)) return 0;
  ClientRecord* record = clients_.find(client);
  if (id == SELECT_CLIENT_CARD && record != nullptr) {
    record->current_card = value;
    record->clear_meters();
    return 1;
  }
  if (id == CLEAR_STATUS || id == STATUS_HOLD) {
    if (record == nullptr) return 0;
    if (id == CLEAR_STATUS || value == 0) {
      record->clear_extremes();
      if (id == STATUS_HOLD) {
        record->hold = 0;
        record->armed = false;
      }
      return 1;
    }
    record->hold = value;
    return record->armed ? 1 : 0;
  }

  ++busy_;
  if (copied_to_every_card(id))
    for (uint32_t c = 0; c < card_count_; ++c)
      if (c != card && cards_[c].family) cards_[c].family->set_control(id, value);
  const uint32_t result = cards_[card].family->set_control(id, value);
  if (result == PMS_CHANGED || result == PMS_CHANGED_REFRESH) {
    if (id == SHOW_RATE_ERRORS) show_rate_errors_ = value;
    if (id == MTC_ENABLE) cards_[card].family->set_control(OPTION_BITS | 4, value);
    // A client that names no registered id is still heard by the others.
    notify(client != 0 ? client : kServiceAnnouncer, card, id);
  }
  --busy_;
  return result < 3 ? 1 : 0;
}

uint32_t PMSuper::get_control_rules(ClientRecord* record, uint32_t card, ControlId id, uint32_t& value) {
  const uint32_t channel = control_channel(id);
  const uint32_t block = control_block(id);
  const uint32_t parameter = control_parameter(id);
  if (record != nullptr && is_well_formed(id)) {
    // Peaks since the client's last read.
    uint32_t* peak = nullptr;
    if (block == BLOCK_PEAK && parameter == 1) {
      if (is_input_channel(channel)) peak = &record->input_peaks[channel - CHANNEL_FIRST_INPUT];
      else if (is_output_channel(channel)) peak = &record->output_peaks[channel - CHANNEL_FIRST_OUTPUT];
    } else if (block == BLOCK_BUS_PEAK && parameter == 1 && is_monitor_bus(channel)) {
      peak = &record->bus_peaks[channel - CHANNEL_MONITOR_BUS_1];
    }
    if (peak != nullptr) {
      value = *peak << 8;
      *peak = 0;
      return 0;
    }
    // Status blocks; a read also makes the card the client's current one.
    if (channel == 0 && block == 0x58) {
      uint32_t* word = nullptr;
      bool clears = false;
      if (parameter >= 0x01 && parameter <= 0x1B) {
        word = &record->block_a[parameter];
        clears = parameter != 1 && parameter != 15 && parameter != 16 && parameter != 17;
      } else if (parameter >= 0x21 && parameter <= 0x3B) {
        word = &record->block_b[parameter - 0x20];
      } else if (parameter >= 0x61 && parameter <= 0x7B) {
        word = &record->block_c[parameter - 0x60];
      }
      if (word != nullptr) {
        value = *word;
        if (clears) *word = 0;
        record->current_card = card;
        return 0;
      }
    }
  }
  if (!card_ok(card)) return PMS_BAD_CARD_INDEX_ERROR;
  if (id == GET_MEASURED_RATE) {
    value = cards_[card].card->measured_rate();
    return 0;
  }
  if (id == GET_CLOCK_PERIOD_COUNT) {
    value = cards_[card].card->period_count();
    return 0;
  }
  if (id == GET_DRIVER_VERSION) {
    value = DRIVER_VERSION;
    return 0;
  }
  return cards_[card].family->get_control(id, value);
}

uint32_t PMSuper::set_rate(uint32_t client, uint32_t card, uint32_t rate, uint32_t lowest, uint32_t highest) {
  if (!card_ok(card)) return 0;
  const RateSwitch decision = cards_[card].card->set_rate(rate, lowest, highest);
  uint32_t taken = decision.kind == RateSwitch::AtRate ? 1 : 0;
  // The switch is made for the client that asked, so every other client hears of it.
  if (decision.kind == RateSwitch::Set) taken = set_control_rules(client, card, decision.id, decision.value);
  if (taken == 0 && show_rate_errors_ != 0) report("Unable to switch sample rate");
  return taken;
}

// ---- Requests ------------------------------------------------------------------------

PMSuper::Outcome PMSuper::run_request(uint32_t code, volatile uint32_t* block, const Requester& who) {
  uint32_t w[kArgumentWords];
  for (uint32_t i = 0; i < kArgumentWords; ++i) w[i] = block[i];

  if (code == code_kx_set_control && w[2] == STOP_SERVICE) {
    if (who.service_account) return Outcome::Stop;
    report("a stop request from a client that does not run as the service is refused");
    block[0] = 0;
    return Outcome::Reply;
  }
  if (!is_served(code)) return Outcome::Reply;  // the block goes back as it was written

  if (code == code_kx_open) {
    uint32_t id = 0;
    if (!who.process) {
      report("a registration whose process cannot be told is refused");
    } else if (w[0] != 0 && platform_.window_owner(w[0]) != who.process->pid) {
      report("a registration for a window of another process is refused");
    } else {
      id = clients_.add(w[0], w[1], who.process);
    }
    block[0] = id;
    return Outcome::Reply;
  }

  const uint32_t client = w[0];
  const uint32_t card = w[1];
  ClientRecord* record = nullptr;
  if (!may_use(client, who, &record)) {
    report("client " + std::to_string(client) + " named by another process; request " + std::to_string(code) +
           " refused");
    block[0] = refusal_of(code);
    return Outcome::Reply;
  }

  if (code == code_kx_close) {
    block[0] = record != nullptr ? 1 : 0;
    if (record != nullptr) unregister(client);
    return Outcome::Reply;
  }
  if (code == code_kx_get_num_quen_cards) {
    block[0] = card_count_;
    return Outcome::Reply;
  }
  if (code == code_kx_set_control) {
    block[0] = set_control_rules(client, card, w[2], w[3]);
    return Outcome::Reply;
  }
  if (code == code_kx_get_control) {
    uint32_t value = 0;
    const bool ok = is_control_success(get_control_rules(record, card, w[2], value));
    if (ok) block[1] = value;
    block[0] = ok ? 1 : 0;
    return Outcome::Reply;
  }

  if (!card_ok(card)) {
    block[0] = refusal_of(code);
    return Outcome::Reply;
  }
  CardObject& object = *cards_[card].card;
  MidiCardObject* midi = cards_[card].midi;
  std::string name;
  uint32_t result = 0;
  switch (code) {
    case code_kx_get_quen_card_info: {
      uint32_t sub_type = 0;
      if (!is_control_success(get_control_rules(record, card, CARD_SUB_TYPE, sub_type))) break;
      block[1] = object.type();
      block[2] = sub_type;
      result = 1;
      break;
    }
    case code_kx_get_number_input_devices: result = object.input_pairs(); break;
    case code_kx_get_number_output_devices: result = object.output_pairs(); break;
    case code_kx_get_input_device_name:
    case code_kx_get_output_device_name:
      result = object.pair_name(w[2], code == code_kx_get_input_device_name, name);
      if (result == 0) write_name(block, name);
      break;
    case code_kx_allocate_channels: result = object.allocate(client, w[2], w[3], w[4]); break;
    case code_kx_release_channels: result = object.release(client, w[2], w[3]); break;
    // A client starts, stops and pauses only the pairs it holds (the driver's
    // ring requests, for client 0, go straight to the card).
    case code_kx_start_channels:
      result = object.may_command(client, w[2], w[3]);
      if (result == 0) result = object.start(w[2], w[3], w[4], w[5]);
      break;
    case code_kx_stop_channels:
      result = object.may_command(client, w[2], w[3]);
      if (result == 0) result = object.stop(w[2], w[3]);
      break;
    case code_kx_pause_channels:
      result = object.may_command(client, w[2], w[3]);
      if (result == 0) result = object.pause(w[2], w[3]);
      break;
    case code_kx_set_sample_rate: result = set_rate(client, card, w[2], w[3], w[4]); break;
    case code_kx_get_number_midi_input_devices:
    case code_kx_get_number_midi_output_devices: result = midi != nullptr ? midi->port_count() : 0; break;
    case code_kx_get_midi_input_device_name:
    case code_kx_get_midi_output_device_name:
      result = midi != nullptr ? midi->port_name(w[2], name) : HM_BAD_DEVICE_ID_ERROR;
      if (result == 0) write_name(block, name);
      break;
    case code_kx_allocate_midi_input:
      result = midi != nullptr ? midi->allocate_input(client, w[3]) : HM_BAD_DEVICE_ID_ERROR;
      break;
    case code_kx_release_midi_input:
      result = midi != nullptr ? midi->release_input(client, w[2]) : HM_BAD_DEVICE_ID_ERROR;
      break;
    case code_kx_allocate_midi_output:
      result = midi != nullptr ? midi->allocate_output(client, w[2]) : HM_BAD_DEVICE_ID_ERROR;
      break;
    case code_kx_release_midi_output:
      result = midi != nullptr ? midi->release_output(client, w[2]) : HM_BAD_DEVICE_ID_ERROR;
      break;
    case code_kx_get_mib_value: result = cards_[card].generator->mib_word(w[2]); break;
    case code_kx_get_mib_copy: {
      uint32_t words[MAILBOX_MESSAGE_WORDS];
      result = cards_[card].generator->mib_copy(words, w[2]);
      for (uint32_t i = 0; i < result; ++i) block[REPLY_MIB_COPY_WORD + i] = words[i];
      break;
    }
    default: result = 0; break;  // the position requests
  }
  block[0] = result;
  return Outcome::Reply;
}

}  // namespace quenalto
