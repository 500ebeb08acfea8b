/*
 * Runs client requests against up to four cards and keeps the registered clients told of each
 * other's changes. run_request copies the arguments, finds the request's row in a table, checks
 * the client id and, where the row asks for it, the card, then calls the row's handler. Control
 * handlers go through set_control_rules and get_control_rules, which answer some identifiers from
 * the client's own record and pass the rest to the card; audio and MIDI handlers call the card's
 * objects directly. A changed control is posted to the other clients through notify and post_to.
 * Everything works on shared state without locking here, so the caller must hold the lock.
 */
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
  // This list is narrower than the announced one below: PANEL_OPTION_2B02, for example, is
  // announced on its own account there but is not named here.
  return id == SET_PANEL_CARD || (id >= SET_DSP_BUFFER_SIZE && id <= ASIO_OPTION_LAST) || id == PANEL_OPTION_2B01 ||
         id == SHOW_RATE_ERRORS;
}

// The card-wide controls whose change is posted to clients of every card.
bool announced_for_every_card(ControlId id) {
  return id == SET_PANEL_CARD || (id >= SET_DSP_BUFFER_SIZE && id <= MTC_FRAME_RATE) ||
         (id >= PANEL_OPTION_FIRST && id <= PANEL_OPTION_LAST) || id == PANEL_OPTION_2B01 ||
         id == PANEL_OPTION_2B02 || id == SHOW_RATE_ERRORS;
}

// Writes a name reply: NUL-terminated within its 30 bytes from byte 4.
void write_name(volatile uint32_t* block, const std::string& name) {
  char text[REPLY_NAME_BYTES] = {};
  // At most 29 characters are copied into the zeroed buffer, so the last byte stays NUL; a
  // 40-character name is cut to its first 29.
  std::memcpy(text, name.data(), std::min<size_t>(name.size(), REPLY_NAME_BYTES - 1));
  volatile char* bytes = reinterpret_cast<volatile char*>(block) + REPLY_NAME_OFFSET;
  // All 30 bytes go out, not just the name, so nothing of the request's words remains behind a
  // short name. The block is volatile, which memcpy does not accept, hence the byte loop.
  for (uint32_t i = 0; i < REPLY_NAME_BYTES; ++i) bytes[i] = text[i];
}

}  // namespace

// The driver and the platform are held by reference and must outlive this object. An empty report
// function is allowed and sends texts to the log.
PMSuper::PMSuper(DriverAccess& driver, ClientPlatform& platform, Report report)
    : driver_(driver), platform_(platform), report_(std::move(report)) {}

void PMSuper::report(const std::string& text) {
  if (report_) report_(text);
  else machine::log("quenalto", text);
}

void PMSuper::register_card(uint32_t index, const CardSlot& slot) {
  // An index of 4 or more is ignored. The slot's pointers are copied and not owned, and the card
  // count is left alone: card_ok refuses the card until set_card_count covers its index too.
  if (index < kCards) cards_[index] = slot;
}

void PMSuper::clear_cards() {
  // Only the pointers are dropped; the objects behind them are not destroyed and the clients stay
  // registered. With the count at 0, card_ok refuses every index.
  for (CardSlot& slot : cards_) slot = CardSlot{};
  card_count_ = 0;
}

void PMSuper::restore_show_rate_errors() {
  // The first card that answers successfully decides and later cards are not asked. When none
  // answers, the present value stays.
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
  // An id that is not registered passes with a null record, so handlers must cope with a null one.
  // A record without an owner is open to any requester; one with an owner refuses a requester
  // whose process could not be told.
  ClientRecord* r = clients_.find(id);
  *record = r;
  if (r == nullptr || !r->owner) return true;
  return who.process && *who.process == *r->owner;
}

void PMSuper::unregister(uint32_t id) {
  // Goes over all four slots, not just the counted ones. The card's pairs and ports are released
  // before the record is removed, because removal frees the id and the next registration may
  // receive it.
  for (uint32_t c = 0; c < kCards; ++c) {
    if (cards_[c].card) cards_[c].card->stop_all_of_client(id, true);
    if (cards_[c].midi) cards_[c].midi->release_all_of_client(id);
  }
  clients_.remove(id);
}

void PMSuper::sweep_clients() {
  // The ids are gathered first because unregister erases from the very list this loop walks.
  // Records without an owner are never swept.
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
  // A window number can pass to another process once its window is gone, so the owner is asked
  // anew before each post. For a record without an owner it is enough that the window exists.
  auto owner = platform_.window_owner(record.window);
  if (!owner || (record.owner && *owner != record.owner->pid)) return;
  // The message carries the card and the identifier but not the new value; the client has to read
  // that with a get-control request.
  platform_.post(record.window, record.message, card, id);
}

void PMSuper::notify(uint32_t originator, uint32_t card, ControlId id) {
  if (originator == 0) return;
  const bool every_card = announced_for_every_card(id);
  for (const ClientRecord& r : clients_.records()) {
    // The client that made the change already has its result in the reply. kServiceAnnouncer
    // matches no record, so a change made under it reaches every client the card rules allow.
    if (r.id == originator) continue;
    if (r.current_card == card) {
      post_to(r, card, id);
    } else if (every_card) {
      // The client is shown the change once per card, its own included. With three cards, a change
      // of SHOW_RATE_ERRORS on card 0 gives a client showing card 2 three posts, for cards 0, 1
      // and 2.
      for (uint32_t c = 0; c < card_count_; ++c) post_to(r, c, id);
    }
  }
}

// ---- Controls ------------------------------------------------------------------------

uint32_t PMSuper::set_control_rules(uint32_t client, uint32_t card, ControlId id, uint32_t value) {
  // Checked here because the set-control row asks only for a client id. It comes before the
  // identifier is looked at, so even a control that touches only the client's record needs a
  // usable card.
  if (!card_ok(card)) return 0;
  ClientRecord* record = clients_.find(client);
  // The meters restart because what they hold was gathered for the card shown before. Without a
  // record the identifier goes on to the card family like any other.
  if (id == SELECT_CLIENT_CARD && record != nullptr) {
    record->current_card = value;
    record->clear_meters();
    return 1;
  }
  if (id == CLEAR_STATUS || id == STATUS_HOLD) {
    if (record == nullptr) return 0;
    // Both a clear and a hold of 0 reset the maxima and minima; only the hold of 0 also ends the
    // hold itself. A clear leaves a running hold in place.
    if (id == CLEAR_STATUS || value == 0) {
      record->clear_extremes();
      if (id == STATUS_HOLD) {
        record->hold = 0;
        record->armed = false;
      }
      return 1;
    }
    // The hold value is stored whether or not the record is armed; the reply tells which it was.
    // Nothing in this function arms a record.
    record->hold = value;
    return record->armed ? 1 : 0;
  }

  // Each path from here on reaches the decrement below; a return added in between would leave
  // busy_ raised for good.
  ++busy_;
  // The results of the other cards are dropped: the addressed card alone decides the reply and
  // whether anyone is notified. The others need their own null test, since card_ok looked only at
  // the addressed one.
  if (copied_to_every_card(id))
    for (uint32_t c = 0; c < card_count_; ++c)
      if (c != card && cards_[c].family) cards_[c].family->set_control(id, value);
  const uint32_t result = cards_[card].family->set_control(id, value);
  // Any other result posts nothing, even when it counts as a success and the client is answered 1.
  // Setting a control to a value that changes nothing therefore need not disturb the other
  // clients.
  if (result == PMS_CHANGED || result == PMS_CHANGED_REFRESH) {
    if (id == SHOW_RATE_ERRORS) show_rate_errors_ = value;
    // The family gets the same value under a second identifier. That result is not looked at, and
    // only MTC_ENABLE is announced.
    if (id == MTC_ENABLE) cards_[card].family->set_control(OPTION_BITS | 4, value);
    // A client that names no registered id is still heard by the others.
    notify(client != 0 ? client : kServiceAnnouncer, card, id);
  }
  --busy_;
  return is_control_success(result) ? 1 : 0;
}

uint32_t PMSuper::get_control_rules(ClientRecord* record, uint32_t card, ControlId id, uint32_t& value) {
  const uint32_t channel = control_channel(id);
  const uint32_t block = control_block(id);
  const uint32_t parameter = control_parameter(id);
  // Peaks and status words live in the client's record, so they are answered before the card is
  // checked. Without a record, or with an identifier that is not well formed, the request goes on
  // to the card.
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
      // The peak is returned shifted up by eight bits: a stored 0x1234 reads as 0x123400. The read
      // empties it, so a second read before new peaks arrive gives 0. Each client has its own copy
      // and cannot empty another's.
      value = *peak << 8;
      *peak = 0;
      return 0;
    }
    // Status blocks; a read also makes the card the client's current one.
    if (channel == 0 && block == 0x58) {
      uint32_t* word = nullptr;
      bool clears = false;
      // Three ranges of 27 parameters map to indexes 1-27 of the three blocks: 0x3B - 0x20 and
      // 0x7B - 0x60 both give 27, the last element. A parameter between the ranges, such as 0x1C,
      // leaves word null and goes on to the card.
      if (parameter >= 0x01 && parameter <= 0x1B) {
        word = &record->block_a[parameter];
        // Words 1, 15, 16 and 17 keep their value when read; the other words of block A start
        // again from 0. Blocks B and C are not cleared by reading, only through CLEAR_STATUS,
        // STATUS_HOLD 0 or a new card selection.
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
  // This identifier and the two after it are answered here and never reach the card family.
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
  // The card only decides; the switch itself is made below by setting the control it names. AtRate
  // counts as taken with nothing set or announced, and a decision of any other kind leaves taken
  // at 0.
  const RateSwitch decision = cards_[card].card->set_rate(rate, lowest, highest);
  uint32_t taken = decision.kind == RateSwitch::AtRate ? 1 : 0;
  // The switch is made for the client that asked, so every other client hears of it.
  if (decision.kind == RateSwitch::Set) taken = set_control_rules(client, card, decision.id, decision.value);
  // A refused switch is reported only while show_rate_errors_ is on. A card that fails card_ok
  // returned earlier and is not reported.
  if (taken == 0 && show_rate_errors_ != 0) report("Unable to switch sample rate");
  return taken;
}

// ---- Requests ------------------------------------------------------------------------

// The client requests: one table row per code with what it needs before its
// handler runs (nothing, a client id the requester may use, or also a card in
// range), the word 0 it answers when it cannot have that, and its handler.
// A handler returns the reply's word 0 and writes any further words itself.
struct PMSuper::Requests {
  struct Call {
    PMSuper& pm;
    uint32_t code;
    // Word 0 is the client id and word 1 the card, with the request's own arguments from word 2;
    // open is the exception, with the window in word 0 and the message in word 1.
    uint32_t w[kArgumentWords];
    volatile uint32_t* block;
    const Requester& who;
    ClientRecord* record = nullptr;

    uint32_t client() const { return w[0]; }
    uint32_t card() const { return w[1]; }
    // Dereferences without a test, so it may be used only by handlers whose row says Needs::Card,
    // where card_ok has already passed.
    CardObject& object() const { return *pm.cards_[card()].card; }
    MidiCardObject* midi() const { return pm.cards_[card()].midi; }
  };

  // Card includes the client check: run_request tests the id for every row that is not Nothing.
  enum class Needs { Nothing, Client, Card };

  struct Row {
    uint32_t code;
    Needs needs;
    uint32_t refusal;  // word 0 for a client id of another process or a card it cannot use
    uint32_t (*handler)(Call&);
  };

  static constexpr uint32_t kBadCard = PMS_BAD_CARD_INDEX_ERROR;
  static const Row kRows[];

  static const Row* find(uint32_t code);

  // --- Clients and controls ---

  static uint32_t open(Call& c) {
    if (!c.who.process) {
      c.pm.report("a registration whose process cannot be told is refused");
      return 0;
    }
    // An empty answer from window_owner also compares unequal to the pid, so a window that does
    // not exist is refused too. Window 0 is accepted and registers a client that gets no posts.
    if (c.w[0] != 0 && c.pm.platform_.window_owner(c.w[0]) != c.who.process->pid) {
      c.pm.report("a registration for a window of another process is refused");
      return 0;
    }
    return c.pm.clients_.add(c.w[0], c.w[1], c.who.process);
  }

  static uint32_t close(Call& c) {
    if (c.record == nullptr) return 0;
    // This erases the entry c.record points to; the pointer must not be used afterwards.
    c.pm.unregister(c.client());
    return 1;
  }

  static uint32_t card_count(Call& c) { return c.pm.card_count_; }

  static uint32_t set_control(Call& c) { return c.pm.set_control_rules(c.client(), c.card(), c.w[2], c.w[3]); }

  static uint32_t get_control(Call& c) {
    uint32_t value = 0;
    // Every failure becomes a plain 0 in word 0, the error code is not passed on, and word 1 keeps
    // what the client wrote.
    if (!is_control_success(c.pm.get_control_rules(c.record, c.card(), c.w[2], value))) return 0;
    c.block[1] = value;
    return 1;
  }

  // --- Cards ---

  static uint32_t card_info(Call& c) {
    // The sub type is fetched first, so a failure leaves words 1 and 2 unwritten.
    uint32_t sub_type = 0;
    if (!is_control_success(c.pm.get_control_rules(c.record, c.card(), CARD_SUB_TYPE, sub_type))) return 0;
    c.block[1] = c.object().type();
    c.block[2] = sub_type;
    return 1;
  }

  static uint32_t set_sample_rate(Call& c) { return c.pm.set_rate(c.client(), c.card(), c.w[2], c.w[3], c.w[4]); }

  static uint32_t mib_value(Call& c) { return c.pm.cards_[c.card()].generator->mib_word(c.w[2]); }

  static uint32_t mib_copy(Call& c) {
    uint32_t words[MAILBOX_MESSAGE_WORDS];
    const uint32_t count = c.pm.cards_[c.card()].generator->mib_copy(words, c.w[2]);
    for (uint32_t i = 0; i < count; ++i) c.block[REPLY_MIB_COPY_WORD + i] = words[i];
    return count;
  }

  // The position requests answer 0.
  static uint32_t position(Call&) { return 0; }

  // --- Audio pairs ---

  static uint32_t input_pairs(Call& c) { return c.object().input_pairs(); }
  static uint32_t output_pairs(Call& c) { return c.object().output_pairs(); }

  static uint32_t pair_name(Call& c) {
    std::string name;
    // One handler serves both name requests and tells them apart by the code. Here 0 means
    // success, the reverse of the control requests, and the name is written only then.
    const uint32_t result = c.object().pair_name(c.w[2], c.code == code_kx_get_input_device_name, name);
    if (result == 0) write_name(c.block, name);
    return result;
  }

  static uint32_t allocate_pairs(Call& c) { return c.object().allocate(c.client(), c.w[2], c.w[3], c.w[4]); }
  static uint32_t release_pairs(Call& c) { return c.object().release(c.client(), c.w[2], c.w[3]); }

  // A client starts, stops and pauses only the pairs it holds (the driver's
  // ring requests, for client 0, go straight to the card).
  static uint32_t start_pairs(Call& c) {
    // start, stop and pause take no client id, so the card is asked first; its non-zero refusal
    // becomes the reply's word 0. allocate and release hand the id to the card themselves.
    if (uint32_t refused = c.object().may_command(c.client(), c.w[2], c.w[3])) return refused;
    return c.object().start(c.w[2], c.w[3], c.w[4], c.w[5]);
  }
  static uint32_t stop_pairs(Call& c) {
    if (uint32_t refused = c.object().may_command(c.client(), c.w[2], c.w[3])) return refused;
    return c.object().stop(c.w[2], c.w[3]);
  }
  static uint32_t pause_pairs(Call& c) {
    if (uint32_t refused = c.object().may_command(c.client(), c.w[2], c.w[3])) return refused;
    return c.object().pause(c.w[2], c.w[3]);
  }

  // --- MIDI ports (a card without a MIDI port has none) ---

  static uint32_t midi_ports(Call& c) { return c.midi() != nullptr ? c.midi()->port_count() : 0; }

  static uint32_t midi_port_name(Call& c) {
    if (c.midi() == nullptr) return HM_BAD_DEVICE_ID_ERROR;
    std::string name;
    const uint32_t result = c.midi()->port_name(c.w[2], name);
    if (result == 0) write_name(c.block, name);
    return result;
  }

  static uint32_t allocate_midi_input(Call& c) {
    return c.midi() != nullptr ? c.midi()->allocate_input(c.client(), c.w[3]) : HM_BAD_DEVICE_ID_ERROR;
  }
  static uint32_t release_midi_input(Call& c) {
    return c.midi() != nullptr ? c.midi()->release_input(c.client(), c.w[2]) : HM_BAD_DEVICE_ID_ERROR;
  }
  static uint32_t allocate_midi_output(Call& c) {
    return c.midi() != nullptr ? c.midi()->allocate_output(c.client(), c.w[2]) : HM_BAD_DEVICE_ID_ERROR;
  }
  static uint32_t release_midi_output(Call& c) {
    return c.midi() != nullptr ? c.midi()->release_output(c.client(), c.w[2]) : HM_BAD_DEVICE_ID_ERROR;
  }
};

// clang-format off
const PMSuper::Requests::Row PMSuper::Requests::kRows[] = {
    // code                                  needs          refusal   handler
    {code_kx_open,                           Needs::Nothing, 0,        open},
    {code_kx_close,                          Needs::Client,  0,        close},
    {code_kx_get_num_quen_cards,             Needs::Client,  0,        card_count},
    {code_kx_set_control,                    Needs::Client,  0,        set_control},
    {code_kx_get_control,                    Needs::Client,  0,        get_control},
    {code_kx_get_quen_card_info,             Needs::Card,    0,        card_info},
    {code_kx_get_number_input_devices,       Needs::Card,    0,        input_pairs},
    {code_kx_get_input_device_name,          Needs::Card,    kBadCard, pair_name},
    {code_kx_get_number_output_devices,      Needs::Card,    0,        output_pairs},
    {code_kx_get_output_device_name,         Needs::Card,    kBadCard, pair_name},
    {code_kx_allocate_channels,              Needs::Card,    kBadCard, allocate_pairs},
    {code_kx_release_channels,               Needs::Card,    kBadCard, release_pairs},
    {code_kx_start_channels,                 Needs::Card,    kBadCard, start_pairs},
    {code_kx_stop_channels,                  Needs::Card,    kBadCard, stop_pairs},
    {code_kx_pause_channels,                 Needs::Card,    kBadCard, pause_pairs},
    {code_kx_get_input_audio_position,       Needs::Card,    0,        position},
    {code_kx_get_input_buffer_position,      Needs::Card,    0,        position},
    {code_kx_get_output_audio_position,      Needs::Card,    0,        position},
    {code_kx_get_output_buffer_position,     Needs::Card,    0,        position},
    {code_kx_set_sample_rate,                Needs::Card,    0,        set_sample_rate},
    {code_kx_get_number_midi_input_devices,  Needs::Card,    0,        midi_ports},
    {code_kx_get_midi_input_device_name,     Needs::Card,    kBadCard, midi_port_name},
    {code_kx_allocate_midi_input,            Needs::Card,    kBadCard, allocate_midi_input},
    {code_kx_release_midi_input,             Needs::Card,    kBadCard, release_midi_input},
    {code_kx_get_number_midi_output_devices, Needs::Card,    0,        midi_ports},
    {code_kx_get_midi_output_device_name,    Needs::Card,    kBadCard, midi_port_name},
    {code_kx_allocate_midi_output,           Needs::Card,    kBadCard, allocate_midi_output},
    {code_kx_release_midi_output,            Needs::Card,    kBadCard, release_midi_output},
    {code_kx_get_mib_value,                  Needs::Card,    0,        mib_value},
    {code_kx_get_mib_copy,                   Needs::Card,    0,        mib_copy},
};
// clang-format on

const PMSuper::Requests::Row* PMSuper::Requests::find(uint32_t code) {
  // kRows has no known size until its definition above, so this loop over it has to stand below
  // the table.
  for (const Row& row : kRows)
    if (row.code == code) return &row;
  return nullptr;
}

PMSuper::Outcome PMSuper::run_request(uint32_t code, volatile uint32_t* block, const Requester& who) {
  Requests::Call call{*this, code, {}, block, who};
  // All six words are read whatever the request, so the block must be at least that long. The copy
  // keeps the checks and the handler on the same values, even though replies are written over the
  // same block.
  for (uint32_t i = 0; i < kArgumentWords; ++i) call.w[i] = block[i];

  // Handled ahead of the table, so neither the client id nor the card named in the request
  // matters; only the requester's account decides.
  if (code == code_kx_set_control && call.w[2] == STOP_SERVICE) {
    if (who.service_account) return Outcome::Stop;
    report("a stop request from a client that does not run as the service is refused");
    block[0] = 0;
    return Outcome::Reply;
  }
  const Requests::Row* row = Requests::find(code);
  if (row == nullptr) return Outcome::Reply;  // the block goes back as it was written

  // may_use also fills in call.record for the handler. For rows that need nothing it is not called
  // and the record stays null.
  if (row->needs != Requests::Needs::Nothing && !may_use(call.client(), who, &call.record)) {
    report("client " + std::to_string(call.client()) + " named by another process; request " +
           std::to_string(code) + " refused");
    block[0] = row->refusal;
    return Outcome::Reply;
  }
  // The refusal depends on the row: for a card index of 4, which is never in range, allocating
  // pairs answers kBadCard while asking for the number of pairs answers 0.
  if (row->needs == Requests::Needs::Card && !card_ok(call.card())) {
    block[0] = row->refusal;
    return Outcome::Reply;
  }
  // Word 0 is stored after the handler has returned, and so after any further words it wrote.
  block[0] = row->handler(call);
  return Outcome::Reply;
}

}  // namespace quenalto
