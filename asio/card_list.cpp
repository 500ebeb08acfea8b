/*
 * Builds the list of cards for one client. A pair is tried by allocating it and releasing it at
 * once, the free ones are flagged under one number that runs on across the cards, and a node with
 * the card's mapped block is kept for each card. The master is then looked up through a control of
 * card 0. A node works out ring and counter addresses from its block, so init_card must succeed
 * before a place is asked for. It also translates between the card's sync modes and the driver's
 * clock codes.
 */
#include "card_list.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "driver_controls.h"

namespace quenasio {

using namespace quen;

// A type not listed counts as five pairs, so kMaxCards cards give at most 4 * 5 = 20 pairs, the
// size of the availability arrays.
int pairs_of_type(uint32_t type) {
  switch (type) {
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2:
      return 4;
    case CARD_VIREO_DUO:
    case CARD_VIREO_KAPPA:
      return 3;
    default:
      return 5;
  }
}

namespace {

bool is_vireo(uint32_t type) { return type == CARD_VIREO_DUO || type == CARD_VIREO_KAPPA || type == CARD_VIREO_NOVA; }

// Time a card needs to settle on a new clock.
constexpr DWORD kClockSettleMs = 3000;

}  // namespace

bool CardNode::init_card(std::string& error) {
  if (input_pairs_ <= 0) {
    error = "QuenAsio init_card: Unreasonable Number of input channels.";
    return false;
  }
  if (!kx_get_shared_memory(0, card_, &smi_)) {
    error = "QuenAsio init_cardlist: Failure to init card node.";
    return false;
  }
  return true;
}

// The block holds addresses as plain words, cast here to pointers. `pair` must lie below the
// card's pair count, as nothing here checks it.
PairPlace CardNode::input_place(int pair) const {
  PairPlace p;
  p.ring = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(smi_.words[SMI_INPUT_RING + pair]));
  p.ring_bytes = smi_.words[SMI_INPUT_RING_SIZE];
  p.counter = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi_.words[SMI_POSITIONS])) + pair;
  return p;
}

PairPlace CardNode::output_place(int pair) const {
  PairPlace p;
  p.ring = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(smi_.words[SMI_OUTPUT_RING + pair]));
  p.ring_bytes = smi_.words[SMI_OUTPUT_RING_SIZE];
  // The output counters start six words into the same table: output pair 2 reads word 8.
  p.counter =
      reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi_.words[SMI_POSITIONS])) + 6 + pair;
  return p;
}

// Reverses the mapping of set_card_rate_and_sync. Modes 0, 1, 2, 4 and 9 are its fixed internal
// rates, so they report the internal clock, as does a control that cannot be read.
int CardNode::clock_index(int client) const {
  int mode = 0;
  if (!kx_get_control(client, card_, SET_CARD_SYNC_MODE, &mode)) return kClockInternal;
  switch (mode) {
    case 0: case 1: case 2: case 4: case 9:
      return kClockInternal;
    case 3: return kClockSpdif;
    case 5: return kClockAdat;
    case 6: return kClockWord;
    case 7: return kClockWord96k;
    case 8: return kClockWord2x;
    default: return mode;
  }
}

std::string CardNode::card_name(int card_count) const {
  std::string name;
  if (card_count > 1) name = std::to_string(card_ + 1) + ":";
  switch (type_) {
    case CARD_QUEN_ALTO: name += " Quen Alto"; break;
    case CARD_QUEN_MIRA: case CARD_MIRA_V2: name += " Quen Mira"; break;
    case CARD_QUEN_ALTO_PLUS: name += " Quen Alto+"; break;
    case CARD_VIREO_DUO: name += " Vireo Duo"; break;
    case CARD_QUEN_SOLA: name += " Quen Sola"; break;
    case CARD_VIREO_KAPPA: name += " Vireo Kappa"; break;
    case CARD_VIREO_NOVA: name += " Vireo Nova"; break;
    default: break;
  }
  return name;
}

bool CardNode::set_card_rate_and_sync(int client, double rate, int code, std::string& error) {
  int refuse = 0;
  if (kx_get_control(client, card_, ASIO_REFUSE_SYNC_CHANGE, &refuse) && refuse == 1) {
    error = "setSampleRate: active channels";
    return false;
  }
  ControlId id = SET_CARD_SYNC_MODE;
  int value = -1;
  // The Mira types take mode 6 whatever clock code is asked for, and `rate` plays no part on this
  // path.
  if (code == kClockWord || type_ == CARD_QUEN_MIRA || type_ == CARD_MIRA_V2) {
    value = 6;
  } else if (code == kClockInternal) {
    const long hz = std::lround(rate);
    const bool any_rate = is_vireo(type_);
    // Vireo types take any rate in the range, the others three fixed ones after rounding, so
    // 44100.3 passes as 44100. The 88200 and 96000 cases below are therefore reached by Vireo
    // types only.
    if (any_rate ? (rate < 16000 || rate > 96000) : (hz != 32000 && hz != 44100 && hz != 48000)) {
      error = "setSampleRate: active channels";
      return false;
    }
    switch (hz) {
      case 32000: value = 0; break;
      case 44100: value = 1; break;
      case 48000: value = 2; break;
      case 88200: value = 9; break;
      case 96000: value = 4; break;
      default:
        // A rate without a mode of its own goes through another control in tenths of a hertz:
        // 22050 Hz is written as 220500.
        id = SET_CARD_SAMPLE_RATE;
        value = static_cast<int>(std::lround(rate * 10));
    }
  } else if (code == kClockSpdif) {
    value = 3;
  } else if (code == kClockAdat) {
    value = 5;
  } else if (code == kClockWord96k) {
    value = 7;
  } else if (code == kClockWord2x) {
    value = 8;
  }
  if (value >= 0 && kx_set_control(client, card_, id, value) == 0) {
    error = "QuenAsio set_card_rate_and_sync: SET_CARD_SYNC_MODE failed.";
    return false;
  }
  Sleep(kClockSettleMs);
  return true;
}

void CardList::clear() {
  nodes_.clear();
  master_ = 0;
  input_available_.fill(false);
  output_available_.fill(false);
  input_count_ = output_count_ = 0;
}

bool CardList::init_cardlist(int client, const std::vector<kx_card_type>& types, int input_limit, int output_limit,
                             std::string& error) {
  clear();
  if (types.empty()) {
    error = "QuenAsio init_cardlist: No Quen Cards Found.";
    return false;
  }
  int global = 0;
  for (size_t card = 0; card < types.size(); ++card) {
    const int pairs = pairs_of_type(types[card].type);
    // `global` counts taken pairs too, so it names a fixed place: after a card with 4 pairs, pair
    // 0 of the next card is 4.
    for (int p = 0; p < pairs; ++p, ++global) {
      const int c = static_cast<int>(card);
      // Here 0 means the pair was granted, while 0 from kx_set_control means failure. The probe
      // keeps nothing reserved.
      if (kx_allocate_channels(client, c, nullptr, 1u << p, 0) == 0) {
        kx_release_channels(client, c, 1u << p, 0);
        // Pairs beyond the limit are probed but not flagged: with a limit of 2 and pairs 0, 1 and
        // 3 free, 0 and 1 are offered.
        if (global < kMaxPairs && input_count_ < input_limit) {
          input_available_[global] = true;
          ++input_count_;
        }
      }
      if (kx_allocate_channels(client, c, nullptr, 0, 1u << p) == 0) {
        kx_release_channels(client, c, 0, 1u << p);
        if (global < kMaxPairs && output_count_ < output_limit) {
          output_available_[global] = true;
          ++output_count_;
        }
      }
    }
    auto node = std::make_unique<CardNode>(static_cast<int>(card), types[card].type, pairs, pairs);
    if (!node->init_card(error)) return false;
    nodes_.push_back(std::move(node));
  }
  if (!update_master(client, error)) {
    error = "QuenAsio init_cardlist: Failure to update master card.";
    return false;
  }
  return true;
}

bool CardList::update_master(int client, std::string& error) {
  if (nodes_.empty()) {
    error = "QuenAsio update_master: No Quen Cards Found.";
    return false;
  }
  int wanted = 0;
  // Index 0 stands unless the control can be read and names a card in the list.
  master_ = 0;
  if (kx_get_control(client, 0, SET_PANEL_CARD, &wanted))
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i]->card() == wanted) master_ = i;
  return true;
}

}  // namespace quenasio
