#include "time_code.h"

#include <cstdio>

#include "quen/mailbox.h"

namespace quenlink {
namespace {

constexpr int kPeriodAtCreation = 50;
constexpr int kPeriodIdle = 250;
constexpr int kPeriodLocking = 25;
constexpr int kPeriodSending = 50;
constexpr uint32_t kMostFramesPerSecond = 1000;

bool running(uint8_t b9) { return b9 == 4 || b9 == 7; }

}  // namespace

std::string time_code_trigger_name(int device) {
  char name[64];
  std::snprintf(name, sizeof name, "QuendaltoMidiMTCTrigger%d", device);
  return name;
}

// The four bytes of V, most significant first and each least significant bit
// first, make a 32-bit stream cut into 7-bit groups (b15 holds the last 4).
uint32_t report_value(const uint8_t* b) {
  return uint32_t(b[0] & 0x7F) << 24 | uint32_t(b[1] & 1) << 31 | uint32_t(b[1] >> 1 & 0x3F) << 16 |
         uint32_t(b[2] & 3) << 22 | uint32_t(b[2] >> 2 & 0x1F) << 8 | uint32_t(b[3] & 7) << 13 |
         uint32_t(b[3] >> 3 & 0xF) | uint32_t(b[4] & 0xF) << 4;
}

TimeCodeGenerator::TimeCodeGenerator(std::function<uint32_t()> time_counter, std::function<bool()> trigger)
    : time_counter_(std::move(time_counter)), trigger_(std::move(trigger)), period_(kPeriodAtCreation) {}

void TimeCodeGenerator::set(int control, int value) {
  switch (control) {
    case quen::MTC_ENABLE:
      if (value == 0) {
        state_ = OFF;
        matched_ = 0;
      } else if (state_ == OFF) {
        state_ = IDLE;
      }
      break;
    case quen::MTC_SAMPLE_RATE:
      // Hz x 100: 4,410,000 is 44.1 kHz. A rate below 1 Hz is not taken.
      if (value >= 100) rate_ = static_cast<uint32_t>(value / 100);
      break;
    case quen::MTC_FRAME_RATE:
      if (value < 1 || static_cast<uint32_t>(value) > kMostFramesPerSecond) break;
      fps_ = static_cast<uint32_t>(value);
      if (value == 24) rate_code_ = 0;
      if (value == 25) rate_code_ = 2;
      if (value == 30) rate_code_ = drop_frame_ ? 4 : 6;
      break;
    case quen::MTC_DROP_FRAME:
      drop_frame_ = value != 0;
      if (drop_frame_ && rate_code_ == 6) rate_code_ = 4;
      if (!drop_frame_ && rate_code_ == 4) rate_code_ = 6;
      break;
    default:
      break;
  }
}

TimeCodeGenerator::Offer TimeCodeGenerator::give_back(uint8_t) {
  Offer o{Offer::GIVE_BACK, held_, matched_ + 1};
  matched_ = 0;
  return o;
}

TimeCodeGenerator::Offer TimeCodeGenerator::offer(uint8_t b) {
  if (state_ == OFF) return {};
  const size_t at = matched_;
  held_[at] = b;
  bool fits;
  if (at < 6) {
    fits = b == quen::MIDI_POSITION_REPORT_HEAD[at];
  } else if (at == 6) {
    fits = b == 0x48 || b == 0x0E;
    echo_ = b == 0x0E;
  } else if (at == 7) {
    fits = b == 0x01;
  } else if (echo_) {
    fits = b == 0xF7;  // position 8 of an echoed request
    if (fits) {
      matched_ = 0;
      return {Offer::CONSUMED};
    }
  } else if (at == 10) {
    fits = b == 1 || b == 2;
  } else if (at == 16) {
    fits = b == 0xF7;
    if (fits) {
      matched_ = 0;
      on_report(held_[9], report_position(report_value(&held_[11]), rate_));
      if (pending_.count > 0) {
        Offer o{Offer::QUARTER_FRAME};
        o.quarters = pending_;
        pending_ = {};
        return o;
      }
      return {Offer::CONSUMED};
    }
  } else {
    fits = b != 0xF7;
  }
  if (!fits) {
    if (at == 0) return {};
    return give_back(b);
  }
  ++matched_;
  return {Offer::HELD};
}

void TimeCodeGenerator::on_report(uint8_t b9, uint32_t position) {
  if (b9 >= 1 && b9 <= 3) compute(position);  // standing still: the time as reported
  switch (state_) {
    case IDLE:
      if (running(b9)) {
        state_ = WAITING;
        period_ = kPeriodLocking;
        waiting_ticks_ = 0;
      }
      break;
    case WAITING:
      if (position < last_report_) waiting_ticks_ = 0;
      state_ = LOCKED;
      lock(position);
      break;
    case LOCKED:
      if (!running(b9)) {
        state_ = IDLE;
        period_ = kPeriodIdle;
      } else if (advance() && frames_went_even()) {
        start_sending(pending_);
      }
      break;
    case SENDING:
      if (!running(b9)) {
        state_ = IDLE;
        period_ = kPeriodIdle;
      } else if (advance()) {
        due_quarter_frames(pending_);
      }
      break;
    case OFF:
      break;
  }
  last_report_ = position;
}

TimeCodeGenerator::QuarterFrames TimeCodeGenerator::tick() {
  QuarterFrames out;
  if (state_ == OFF) return out;
  if (++ticks_ > period_) {
    ticks_ = 0;
    trigger_();  // without an output port yet, again at the next period
  }
  switch (state_) {
    case WAITING:
      ++waiting_ticks_;
      break;
    case LOCKED:
      if (advance() && frames_went_even()) start_sending(out);
      break;
    case SENDING:
      if (advance()) due_quarter_frames(out);
      break;
    default:
      break;
  }
  return out;
}

// At an even frame the quarter frames start, with the piece due now.
void TimeCodeGenerator::start_sending(QuarterFrames& out) {
  state_ = SENDING;
  period_ = kPeriodSending;
  sent_count_ = quarter_count_ - 1;
  due_quarter_frames(out);
}

void TimeCodeGenerator::due_quarter_frames(QuarterFrames& out) {
  // A jump back, or more than a cycle missed: on from the piece due now.
  if (quarter_count_ < sent_count_ || quarter_count_ - sent_count_ > out.bytes.size()) sent_count_ = quarter_count_ - 1;
  while (sent_count_ < quarter_count_ && out.count < out.bytes.size())
    out.bytes[out.count++] = quarter_frame(static_cast<uint32_t>(++sent_count_ & 7));
}

void TimeCodeGenerator::lock(uint32_t position) {
  previous_frames_ = frames_;
  counter_last_ = time_counter_();
  position_ = position;
  compute(position);
  period_ = kPeriodLocking;
}

// Follows the card's time counter; false when it has not moved.
bool TimeCodeGenerator::advance() {
  const uint32_t c = time_counter_() & 0xFFFFFF;
  const uint32_t d = (c - counter_last_) & 0xFFFFFF;
  if (d == 0) return false;
  counter_last_ = c;
  previous_frames_ = frames_;
  position_ += d * 32;
  compute(position_);
  return true;
}

void TimeCodeGenerator::compute(uint32_t p) {
  const uint32_t s = p / rate_;
  hours_ = (s / 3600) % 24;
  minutes_ = (s % 3600) / 60;
  seconds_ = s % 60;
  frames_ = static_cast<uint32_t>(uint64_t{p - rate_ * s} * fps_ / rate_);
  // Quarter frames counted from position 0, so the cycle of eight runs on
  // across seconds at frame rates (25) whose quarter frames a second are not
  // a multiple of eight.
  quarter_count_ = uint64_t{p} * fps_ * 4 / rate_;
}

uint8_t TimeCodeGenerator::quarter_frame(uint32_t piece) const {
  uint32_t nibble = 0;
  switch (piece) {
    case 0: nibble = frames_ & 0xF; break;
    case 1: nibble = frames_ >> 4; break;
    case 2: nibble = seconds_ & 0xF; break;
    case 3: nibble = seconds_ >> 4; break;
    case 4: nibble = minutes_ & 0xF; break;
    case 5: nibble = minutes_ >> 4; break;
    case 6: nibble = hours_ & 0xF; break;
    default: nibble = hours_ >> 4 | static_cast<uint32_t>(rate_code_); break;
  }
  return static_cast<uint8_t>(piece << 4 | (nibble & 0xF));
}

}  // namespace quenlink
