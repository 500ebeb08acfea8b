/*
 * Brings the cards up one after another and takes them down again. create() reads the PCI records
 * and runs create_card() card by card, which maps buffers, loads firmware, waits for the DSP's
 * first mailbox and builds the card's objects. finish() then passes the settled types to the
 * driver, maps the request ring and starts the tick. The manager holds plain pointers to what each
 * Card owns, so it is changed under its lock and cleared before those objects go. A failed
 * creation leaves its pieces in cards_ for destroy().
 */
#include "card_system.h"

#include <cstdio>
#include <iterator>

#include "card_type.h"
#include "families.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// The type a card's family is built for, from its subsystem id word (8 once
// the probe found a Vireo Nova).
uint32_t initial_type(uint32_t subsystem) {
  switch (subsystem) {
    case SUBSYSTEM_MIRA_V2: return CARD_MIRA_V2;
    case CARD_VIREO_NOVA: return CARD_VIREO_NOVA;
    case SUBSYSTEM_QUEN_MIRA: return CARD_QUEN_MIRA;
    // Two boards share this id. The probe has already rewritten the word of a Nova, so an id still
    // unchanged here means the Plus image was chosen.
    case SUBSYSTEM_ALTO_PLUS_OR_NOVA: return CARD_QUEN_ALTO_PLUS;
    case SUBSYSTEM_VIREO_A: return CARD_VIREO_DUO;
    case SUBSYSTEM_VIREO_B: return CARD_VIREO_KAPPA;
    default: return CARD_QUEN_ALTO;
  }
}

const char* clock_name(uint32_t code) {
  static const char* const kNames[] = {"32 kHz",     "44.1 kHz",       "48 kHz",         "S/PDIF", "96 kHz",
                                       "ADAT",       "word clock",     "word clock 96K", "word clock 2X", "88.2 kHz"};
  // Codes 0 to 9 index the table: 4 gives "96 kHz", 10 gives "unknown".
  return code < std::size(kNames) ? kNames[code] : "unknown";
}

// What the service found on a card and set it to, for its log.
std::string found_text(uint32_t index, const CardSystem::Card& card) {
  const CardTypeInfo* info = card_type_info(card.type);
  uint32_t clock = 0;
  const bool known = is_control_success(card.family->get_control(SET_CARD_SYNC_MODE, clock));
  char text[192];
  // The two low bytes of the version word are major and minor, so 0x010A prints as 1.10.
  std::snprintf(text, sizeof text, "card %u: %s, type %u, sub-type %u, firmware %s, DSP version %u.%u, clock %s", index,
                info ? info->model : "unknown", card.type, card.sub_type, card.image.c_str(),
                (card.dsp_version >> 8) & 0xFF, card.dsp_version & 0xFF, known ? clock_name(clock) : "unknown");
  return text;
}

}  // namespace

// The referenced objects must outlive this one, since the destructor still calls the driver, the
// manager and the tick source.
CardSystem::CardSystem(CardSystemDriver& driver, PMSuper& manager, ControlStore& store, TickSource& ticks,
                       HandshakeClock clock, Report report)
    : driver_(driver),
      manager_(manager),
      store_(store),
      ticks_(ticks),
      clock_(clock),
      report_(report),
      loader_(driver, clock, report) {}

CardSystem::~CardSystem() { destroy(); }

uint32_t CardSystem::create() {
  uint32_t count = driver_.card_count();
  if (count > MAX_CARDS) {
    report_("the driver reports " + std::to_string(count) + " cards; the service takes " +
            std::to_string(MAX_CARDS));
    count = MAX_CARDS;
  }
  for (uint32_t c = 0; c < MAX_CARDS; ++c) cards_[c].pci = driver_.pci_info(c).value_or(CardPciInfo{});
  if (count == 0) {
    report_("Initialization Error " + std::to_string(SYSTEM_NO_CARD));
    return SYSTEM_NO_CARD;
  }
  report_("cards found: " + std::to_string(count));
  for (uint32_t c = 0; c < count; ++c) {
    report_("Set up card " + std::to_string(c));
    if (progress_) progress_();
    const uint32_t result = create_card(c, count);
    // Here c doubles as the number of finished cards: if card 2 is not ready, finish(2) sets cards
    // 0 and 1 running, and 9 is still returned.
    if (result == SYSTEM_BUFFERS_NOT_READY) {
      // The cards before it run; the service goes on with them.
      report_("Initialization Error " + std::to_string(result) + " at card " + std::to_string(c));
      finish(c);
      return result;
    }
    if (result != 0) {
      report_("Initialization Error " + std::to_string(result) + " at card " + std::to_string(c));
      // Without finish() the ring stays unmapped and the tick unstarted; the cards made so far
      // wait for destroy().
      return result;
    }
    created_ = c + 1;
  }
  finish(count);
  if (!ticking_) return ticks_result_;
  return 0;
}

uint32_t CardSystem::choose_and_download(uint32_t c) {
  Card& card = cards_[c];
  const uint32_t subsystem = card.pci.subsystem_id;
  if (subsystem != SUBSYSTEM_ALTO_PLUS_OR_NOVA) {
    card.image = firmware_image_for(subsystem);
  } else {
    // The Nova firmware runs only on a Nova board; an Alto+ board never answers it.
    if (const uint32_t result = loader_.download(c, IMAGE_VIREO_NOVA)) return result;
    // Set before the second download, so destroy() resets the card even if that one fails.
    card.firmware_loaded = true;
    // Running out of time is no error; the two status bits decide either way. The unsigned
    // difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t start = clock_.now_ms();
    while (driver_.status_bit5(c) == 0 && clock_.now_ms() - start < kProbeWaitMs) clock_.pause();
    if (driver_.status_bit3(c) == 0 && driver_.status_bit4(c) == 0) {
      card.image = IMAGE_QUEN_PLUS;
    } else {
      card.image = IMAGE_VIREO_NOVA;
      // initial_type() reads this word later, so rewriting it is what makes the card a Nova from
      // here on.
      card.pci.subsystem_id = CARD_VIREO_NOVA;
    }
    report_("Resetting hardware...");
    // The probe image has been started, so the card is reset before the chosen image goes down,
    // even when that is the Nova image again.
    driver_.reset_card(c);
  }
  if (const uint32_t result = loader_.download(c, card.image.c_str())) return result;
  card.firmware_loaded = true;
  return 0;
}

uint32_t CardSystem::create_card(uint32_t c, uint32_t count) {
  Card& card = cards_[c];
  card.map = CardBufferMap{};
  card.map.words[MAP_MIB_SIZE] = MAILBOX_BYTES;
  card.map.words[MAP_MOB_SIZE] = MAILBOX_BYTES;
  card.map.words[MAP_INPUT_RING_SIZE] = RING_BYTES;
  card.map.words[MAP_OUTPUT_RING_SIZE] = RING_BYTES;
  if (const uint32_t result = driver_.map_buffers(c, &card.map)) {
    report_("card " + std::to_string(c) + ": the buffer block cannot be mapped (" + std::to_string(result) + ")");
    return result;
  }
  if (const uint32_t result = choose_and_download(c)) return result;

  try {
    card.generator = std::make_unique<MessageGenerator>(driver_, clock_);
  } catch (const std::bad_alloc&) {
    return SYSTEM_NO_MEMORY;
  }
  if (card.generator->initialise(c, card.map) != 0) return SYSTEM_NO_MEMORY;

  const uint32_t type = initial_type(card.pci.subsystem_id);
  card.family = make_card_family(type, card.generator.get(), c, &store_);
  if (!card.family) return SYSTEM_NO_MEMORY;
  if (const uint32_t result = card.family->initialise(type, card.map)) return result;

  const uint32_t start = clock_.now_ms();
  while (!card.generator->mib_released()) {
    if (clock_.now_ms() - start >= kMibWaitMs) {
      report_("card " + std::to_string(c) + ": the DSP did not release its first MIB");
      return SYSTEM_MIB_LATE;
    }
    clock_.pause();
  }
  // The type so far was a guess from the subsystem id; the mailbox status word settles it. Both
  // words are read before hand_back_mib() gives the mailbox up.
  card.dsp_version = card.generator->mib_word(MIB_DSP_VERSION);
  const SettledCardType settled = settle_card_type(type, card.generator->mib_word(MIB_STATUS_WORD));
  std::vector<ControlSetting> facts{{GET_DSP_VERSION, card.dsp_version}};
  if (settled.sub_type) facts.push_back({CARD_SUB_TYPE, 1});
  card.sub_type = settled.sub_type ? 1 : 0;
  if (settled.no_adat_port) facts.push_back({OPTION_BITS | 2, 1});
  card.type = settled.type;
  card.family->start(card.type, facts);
  report_(found_text(c, card));
  card.generator->hand_back_mib();

  try {
    card.object = std::make_unique<CardObject>(c, card.type, count, *card.generator, *card.family);
    if (MidiCardObject::has_port(card.type)) {
      auto* mob = static_cast<volatile uint32_t*>(driver_.mapped_address(card.map.words[MAP_MOB_ADDRESS]));
      card.midi = std::make_unique<MidiCardObject>(c, card.type, count, mob);
    }
  } catch (const std::bad_alloc&) {
    return SYSTEM_NO_MEMORY;
  }
  {
    std::lock_guard lock(manager_.lock());
    // Card keeps the ownership; the MIDI pointer is null for a type without a port.
    manager_.register_card(c, {card.family.get(), card.object.get(), card.midi.get(), card.generator.get()});
  }
  card.pci.subsystem_id = card.type;
  return 0;
}

void CardSystem::finish(uint32_t count) {
  created_ = count;
  for (uint32_t c = 0; c < count; ++c) driver_.set_card_info(c, cards_[c].pci);
  report_("All systems ready");
  ring_mapped_ = driver_.map_ring();
  if (!ring_mapped_) report_("the driver request ring cannot be mapped; its requests go unanswered");
  {
    std::lock_guard lock(manager_.lock());
    manager_.set_card_count(count);
    manager_.set_ring(ring_mapped_ ? &driver_.ring() : nullptr);
    manager_.restore_show_rate_errors();
  }
  // Started last, because the tick can run on another thread at once and works on the cards, count
  // and ring set above.
  ticks_result_ = ticks_.start([this] { manager_.tick(); });
  ticking_ = ticks_result_ == 0;
  if (!ticking_) report_("the 1 ms timer cannot be started (" + std::to_string(ticks_result_) + ")");
  else report_("All systems started");
}

void CardSystem::destroy() {
  // The tick stops before the manager loses its ring and cards, and the flag makes a repeated call
  // skip this step.
  if (ticking_) {
    ticks_.stop();
    ticking_ = false;
  }
  {
    std::lock_guard lock(manager_.lock());
    manager_.set_ring(nullptr);
    manager_.clear_cards();
  }
  for (uint32_t c = 0; c < MAX_CARDS; ++c) {
    Card& card = cards_[c];
    if (card.generator && card.object) {
      card.generator->reset_routing();
      // Bounded by the slot count, so a queue that never empties cannot keep this loop going.
      for (uint32_t n = 0; n < MessageGenerator::kRingSlots && card.generator->queued() != 0; ++n)
        card.generator->flush_to_mob();
    }
    // Users go before what they use: the card object refers to the family and the generator, and
    // the family to the generator.
    card.midi.reset();
    card.object.reset();
    card.family.reset();
    card.generator.reset();
    if (card.firmware_loaded) {
      driver_.reset_card(c);
      card.firmware_loaded = false;
    }
  }
  created_ = 0;
  if (ring_mapped_) {
    driver_.unmap_ring();
    ring_mapped_ = false;
  }
}

}  // namespace quenalto
