// A card's channel pairs and what the service collects from its MIBs: which
// client holds which stereo pairs, their names, the stream commands that
// start, stop and pause them, the sample-rate switch the audio drivers ask
// for, and the banks of clock, meter and status values the service tick
// fills from every MIB.
//
// Not thread-safe: the service holds its lock over every card object.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "clock_table.h"
#include "quen/control_id.h"

namespace quenalto {

class MessageGenerator;
class PersistenceObject;

// What a sample-rate request comes to.
struct RateSwitch {
  enum Kind { AtRate, Refused, Set } kind = Refused;
  quen::ControlId id = 0;  // for Set: the control to set, and its value
  uint32_t value = 0;
};

class CardObject {
 public:
  static constexpr uint32_t kStatusValues = 26;  // s1 to s26
  static constexpr uint32_t kGroupValues = 6;    // signal states of 6 pairs per direction
  static constexpr uint32_t kPeakChannels = 10;

  struct Allocation {
    uint32_t callback;  // kept only
    uint32_t client;
    uint32_t inputs;
    uint32_t outputs;
  };

  // What one bank collects between two status hand-outs.
  struct Bank {
    uint32_t group_a[kGroupValues] = {};  // MIB words 1-6 (input pairs)
    uint32_t group_b[kGroupValues] = {};  // MIB words 7-12 (output pairs)
    uint32_t status[kStatusValues] = {};  // s1..s26 at index 0..25
  };

  struct PeakHolds {
    uint32_t buses[2] = {};
    uint32_t inputs[kPeakChannels] = {};
    uint32_t outputs[kPeakChannels] = {};
  };

  CardObject(uint32_t card, uint32_t type, uint32_t card_count, MessageGenerator& generator,
             PersistenceObject& family);

  // --- Channel pairs ---
  // The pair's name: "%d,%d %s" on a one-card system, else "%d:%d,%d %s"
  // with the card's number first. 45 for a pair at or past the count.
  uint32_t pair_name(uint32_t pair, bool input, std::string& name) const;
  uint32_t allocate(uint32_t client, uint32_t callback, uint32_t inputs, uint32_t outputs);  // 0, 45, 47, 50
  uint32_t release(uint32_t client, uint32_t inputs, uint32_t outputs);                      // 0, 45, 52
  // 45 for a mask wider than the card's pairs, like an allocation.
  uint32_t start(uint32_t inputs, uint32_t outputs, uint32_t flag1, uint32_t flag2);         // 0, 11 or 45
  uint32_t stop(uint32_t inputs, uint32_t outputs);                                          // 0, 11 or 45
  uint32_t pause(uint32_t inputs, uint32_t outputs);                                         // 0 or 45
  // Whether a client may start, stop or pause the pairs of the masks: 0, 45
  // for a mask wider than the card's pairs, 52 for a pair it does not hold.
  uint32_t may_command(uint32_t client, uint32_t inputs, uint32_t outputs) const;
  // Stops every pair the client holds; `release` also gives them up.
  void stop_all_of_client(uint32_t client, bool release);
  const std::list<Allocation>& allocations() const { return allocations_; }

  // --- Sample rate (all rates in 0.1 Hz) ---
  RateSwitch set_rate(uint32_t rate, uint32_t lowest, uint32_t highest);

  // --- Collection from the MIB ---
  // Takes one MIB (64 words): clock, bank values and peak holds. True when
  // the measured rate changed.
  bool collect(const uint32_t* mib);
  // Counts a collected MIB; true on every 101st, when the status is due.
  bool count_mib();
  // Counts a tick without a released MIB; true at the 3000th in a row (the
  // count starts again).
  bool count_miss();
  void clear_misses() { misses_ = 0; }
  // After a status hand-out: the other bank is filled next, from zero.
  void switch_bank();
  const Bank& current_bank() const { return banks_[bank_]; }
  PeakHolds& peak_holds() { return holds_; }
  bool rate_changed() const { return rate_changed_; }

  uint32_t card() const { return card_; }
  uint32_t type() const { return type_; }
  const std::string& model() const { return model_; }
  uint32_t input_pairs() const { return input_pairs_; }
  uint32_t output_pairs() const { return output_pairs_; }
  uint32_t measured_rate() const { return measured_rate_; }
  void set_measured_rate(uint32_t rate) { measured_rate_ = rate; }
  uint32_t period_count() const { return period_count_; }
  uint32_t status_word() const { return status_word_; }
  MessageGenerator& generator() const { return generator_; }

  static constexpr uint32_t kStatusPeriod = 100;  // a hand-out when the count exceeds this
  static constexpr uint32_t kMissLimit = 3000;

 private:
  Allocation* record_of(uint32_t client);
  bool masks_fit(uint32_t inputs, uint32_t outputs) const;

  uint32_t card_;
  uint32_t type_;
  uint32_t card_count_;
  MessageGenerator& generator_;
  PersistenceObject& family_;
  std::string model_;
  uint32_t input_pairs_;
  uint32_t output_pairs_;
  std::list<Allocation> allocations_;  // newest first
  Bank banks_[2];
  uint32_t bank_ = 0;
  uint32_t mib_count_ = 0;
  uint32_t misses_ = 0;
  uint32_t period_count_ = 0;
  uint32_t status_word_ = 0;
  uint32_t measured_rate_ = 0;
  bool rate_changed_ = false;
  const ClockTable& clock_table_;
  PeakHolds holds_;
};

}  // namespace quenalto
