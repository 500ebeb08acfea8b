// MIDI time code for a card's MIDI input: the generator takes the card's
// position reports out of the input stream, follows the card's time counter
// between them, and produces quarter frames (0xF1 and a data byte) that spell
// the card's time. Requests for a report go out through the card's MIDI
// output port, which the generator wakes through a named event; the output
// port may be open in another process.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quen/control_id.h"

namespace quenlink {

// The settings' defaults (controls quen::MTC_ENABLE to quen::MTC_FRAME_RATE).
inline constexpr int kTimeCodeSampleRateDefault = 4800000;
inline constexpr int kTimeCodeFrameRateDefault = 30;

// "QuendaltoMidiMTCTrigger%d" of a MIDI device.
std::string time_code_trigger_name(int device);

// The 17-byte position report: F0 00 00 0E 08 00 48 01, b8 .. b15, F7. V from
// its bytes b11 to b15, and the position P = V + rate x 86400 - 5,760,000.
uint32_t report_value(const uint8_t* b11_to_b15);
inline uint32_t report_position(uint32_t v, uint32_t rate) { return v + rate * 86400u - 5760000u; }

class TimeCodeGenerator {
 public:
  enum State { OFF = 0, IDLE = 1, WAITING = 2, LOCKED = 3, SENDING = 4 };

  // Quarter frames' data bytes, in order: the pieces due since the last
  // ones (a late tick catches up on what it missed, up to a whole cycle).
  struct QuarterFrames {
    std::array<uint8_t, 8> bytes{};
    size_t count = 0;
  };

  // What a MIDI-in byte becomes.
  struct Offer {
    enum Kind { PASS, HELD, GIVE_BACK, CONSUMED, QUARTER_FRAME } kind = PASS;
    // GIVE_BACK: the bytes held and this one, in order.
    std::array<uint8_t, 17> bytes{};
    size_t count = 0;
    QuarterFrames quarters;  // QUARTER_FRAME
  };

  // `time_counter` reads the card's 24-bit counter of 32-frame units;
  // `trigger` wakes the output port (false when there is none yet).
  TimeCodeGenerator(std::function<uint32_t()> time_counter, std::function<bool()> trigger);

  // The settings, as the controls give them.
  void set(int control, int value);

  Offer offer(uint8_t byte);
  // Once a poll of the started input: the quarter frames due, if any.
  QuarterFrames tick();

  State state() const { return state_; }
  int request_period() const { return period_; }
  struct Time {
    uint32_t hours, minutes, seconds, frames;
  };
  Time time() const { return {hours_, minutes_, seconds_, frames_}; }
  int rate_code() const { return rate_code_; }

 private:
  void on_report(uint8_t b9, uint32_t position);
  void lock(uint32_t position);
  bool advance();
  void compute(uint32_t position);
  bool frames_went_even() const { return (previous_frames_ & 1) && !(frames_ & 1); }
  void start_sending(QuarterFrames& out);
  void due_quarter_frames(QuarterFrames& out);
  uint8_t quarter_frame(uint32_t piece) const;
  Offer give_back(uint8_t byte);
  QuarterFrames pending_;  // produced by the report being completed

  std::function<uint32_t()> time_counter_;
  std::function<bool()> trigger_;
  State state_ = OFF;
  int period_ = 50;
  int ticks_ = 0;
  int waiting_ticks_ = 0;
  uint32_t last_report_ = 0;
  uint32_t position_ = 0;
  uint32_t counter_last_ = 0;
  uint32_t hours_ = 0, minutes_ = 0, seconds_ = 0, frames_ = 0, previous_frames_ = 0;
  uint64_t quarter_count_ = 0;  // quarter frames from position 0
  uint64_t sent_count_ = 0;     // the last one sent

  // The clock.
  uint32_t rate_ = 48000;
  uint32_t fps_ = 30;
  bool drop_frame_ = false;
  int rate_code_ = 6;

  // The report matcher: the bytes held so far.
  std::array<uint8_t, 17> held_{};
  size_t matched_ = 0;
  bool echo_ = false;
};

}  // namespace quenlink
