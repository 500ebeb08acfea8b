// The cards as the ASIO driver sees them: which of their stereo pairs are
// free, their buffer blocks, the master card whose clock the driver follows,
// and the switch of a card's sample rate and sync source.
#pragma once

#include <quenthk.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "asio_channel.h"

namespace quenasio {

// Clock codes of the driver's clock sources.
enum ClockCode : int { kClockInternal = 0, kClockSpdif = 1, kClockAdat = 2, kClockWord = 3, kClockWord96k = 4,
                       kClockWord2x = 5 };

inline constexpr int kMaxCards = 4;
inline constexpr int kMaxPairs = 20;  // of all cards together, per direction

// Stereo pairs per card type.
int pairs_of_type(uint32_t type);

class CardNode {
 public:
  CardNode(int card, uint32_t type, int input_pairs, int output_pairs)
      : card_(card), type_(type), input_pairs_(input_pairs), output_pairs_(output_pairs) {}

  // Maps the card's buffer block; the error text when it cannot be used.
  bool init_card(std::string& error);
  // Switches the card to `rate` (Hz) on the clock `code`; waits 3 s after a
  // change. False, with the error text, when the card refuses or fails.
  bool set_card_rate_and_sync(int client, double rate, int code, std::string& error);
  // The clock code of the card's current sync mode (control 0x2601).
  int clock_index(int client) const;
  // "2: Quen Alto+", or " Vireo Nova" when there is only one card.
  std::string card_name(int card_count) const;

  int card() const { return card_; }
  uint32_t type() const { return type_; }
  int input_pairs() const { return input_pairs_; }
  int output_pairs() const { return output_pairs_; }
  // Where pair `pair` of the card lies in this process.
  PairPlace input_place(int pair) const;
  PairPlace output_place(int pair) const;

 private:
  int card_;
  uint32_t type_;
  int input_pairs_;
  int output_pairs_;
  SharedMemoryInfo smi_{};
};

class CardList {
 public:
  // Probes every pair of every card (a pair another client holds is not
  // offered), maps the cards' blocks and finds the master. False with the
  // error text on failure.
  bool init_cardlist(int client, const std::vector<kx_card_type>& types, int input_limit, int output_limit,
                     std::string& error);
  // The master is the card whose index control 0x2901 of card 0 holds (card 0
  // when none does).
  bool update_master(int client, std::string& error);
  void clear();

  CardNode* master() const { return master_ < nodes_.size() ? nodes_[master_].get() : nullptr; }
  CardNode* card(int n) const { return n >= 0 && n < static_cast<int>(nodes_.size()) ? nodes_[n].get() : nullptr; }
  int card_count() const { return static_cast<int>(nodes_.size()); }
  int input_pair_count() const { return input_count_; }
  int output_pair_count() const { return output_count_; }
  // Availability of pair `global` (pairs of all cards in card order).
  bool input_available(int global) const { return global < kMaxPairs && input_available_[global]; }
  bool output_available(int global) const { return global < kMaxPairs && output_available_[global]; }

 private:
  std::vector<std::unique_ptr<CardNode>> nodes_;
  size_t master_ = 0;
  std::array<bool, kMaxPairs> input_available_{};
  std::array<bool, kMaxPairs> output_available_{};
  int input_count_ = 0;
  int output_count_ = 0;
};

}  // namespace quenasio
