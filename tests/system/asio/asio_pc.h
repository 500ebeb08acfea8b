// A booted machine for the ASIO tests, and asiohost run in it: its lines
// read one at a time, a line sent to it, and the machine's clock stepped in
// lockstep with its buffer switches.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clock.h"
#include "kx_pc.h"
#include "quenthk.h"
#include "spawn_words.h"
#include "test_processes.h"

namespace asio_test {

namespace fs = std::filesystem;

// asiohost in the test's machine, its standard input and output piped to the test.
class Host {
 public:
  explicit Host(const std::vector<std::string>& args)
      : child_(test_support::bin_dir() / "asiohost", args, {}, true, true) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The next line into `line`; false once the host has ended. Every line is kept.
  bool next(std::string& line) {
    const bool any = child_.next_line(line);
    if (any) lines_.push_back(line);
    return any;
  }
  // Reads on until a line that starts with `prefix`; "" when the host ends first.
  std::string read_until(const std::string& prefix) {
    std::string line;
    while (next(line))
      if (line.rfind(prefix, 0) == 0) return line;
    return "";
  }
  void send(const std::string& line) { EXPECT_TRUE(child_.send(line)) << line; }
  // Reads to the end; the exit code.
  int wait() {
    std::string line;
    while (next(line)) {
    }
    return child_.wait();
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // Every line so far that starts with `prefix`.
  std::vector<std::string> lines_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  std::string all() const {
    std::string s;
    for (const auto& l : lines_) s += l + "\n";
    return s;
  }

 private:
  test_support::ChildProcess child_;
  std::vector<std::string> lines_;
};

// The value of "key V" inside a line of words.
inline long long word_after(const std::string& line, const std::string& key) {
  const std::string padded = " " + line + " ";
  const size_t at = padded.find(" " + key + " ");
  if (at == std::string::npos) return -1;
  return std::atoll(padded.c_str() + at + key.size() + 2);
}

// Waits until `done()` holds: yields first, then polls gently, so a test
// waiting on a busy machine does not take a core from it.
template <class Done>
bool wait_for(Done&& done) {
  for (long looks = 0; !done(); ++looks) {
    if (looks > 20'000'000) return false;
    if (looks < 1000)
      sched_yield();
    else
      ::usleep(50);
  }
  return true;
}

// Waits until `word` differs from `before`.
inline bool wait_change(const volatile uint32_t* word, uint32_t before) {
  return wait_for([&] { return *word != before; });
}

// With the clock stopped: one more millisecond, once every card has played
// it. The cards' thread then sleeps until the next step, so pairs that the
// host starts now all start in the same pass of it.
inline bool settle_cards(const std::vector<const volatile uint32_t*>& card_times) {
  std::vector<uint32_t> before;
  for (auto* t : card_times) before.push_back(static_cast<uint32_t>(*t));
  k32::clock::advance_us(1000);
  for (size_t i = 0; i < card_times.size(); ++i)
    if (!wait_change(card_times[i], before[i])) return false;
  return true;
}

// Steps a stopped machine clock while the host streams, never further than
// the host has followed: after each step the card has played up to the new
// time, and the host has made every switch due at the card position of the
// step before (its timer may have looked just before the card moved, but not
// twice). So the host is never late by more than two steps of card time,
// however slowly this machine runs.
class Lockstep {
 public:
  // `references`: the position counter of one streaming pair of each card
  // (the driver switches when all have reached the switch point);
  // `card_time`: the time counter of the card its thread runs last;
  // `frames`: the buffer size; `rate`: the cards' sample rate.
  Lockstep(Host& host, std::vector<const volatile uint32_t*> references, const volatile uint32_t* card_time,
           int frames, int rate)
      : host_(host), references_(std::move(references)), card_time_(card_time), frames_(frames), rate_(rate),
        positions_(references_.size()), last_units_(references_.size()), last_card_units_(card_units_word()) {}

  // Runs until the host has made `switches` switches (it then says "stopping"),
  // a millisecond a step, the card's own period.
  // A host that says "stalling" holds the driver's thread for `stall_ms`:
  // the clock goes on meanwhile, without waiting for its switches.
  bool run(int64_t switches, uint64_t stall_ms = 0) {
    int64_t seen = 0;
    int64_t pending = 0;  // due once the host's timer has run after the next step
    for (;;) {
      if (!step()) return false;
      const int64_t needed = std::min(pending, switches);
      std::string line;
      while (seen < needed) {
        if (!host_.next(line)) return fail("the host ended");
        if (line.rfind("switch ", 0) == 0) seen = word_after(line, "switch");
        if (line.rfind("error", 0) == 0 || line == "reset request") return fail(line);
        if (line == "stalling")
          for (uint64_t i = 0; i < stall_ms; ++i)
            if (!step()) return false;
      }
      if (seen >= switches) return true;
      // The pairs' positions, as the driver follows them (units of 32 frames, wrapping).
      int64_t position = INT64_MAX;
      for (size_t i = 0; i < references_.size(); ++i) {
        const uint32_t units = (*references_[i] >> 8) & 0x1FFFF;
        positions_[i] += ((units - last_units_[i]) & 0x1FFFF) * 32;
        last_units_[i] = units;
        position = std::min(position, positions_[i]);
      }
      // The first pair started when its card had played this position before now.
      if (started_us_ < 0 && positions_[0] > 0)
        started_us_ = static_cast<double>(k32::clock::now_us()) - static_cast<double>(positions_[0]) * 1e6 / rate_;
      pending = position / frames_ + 1;
    }
  }
  const std::string& failure() const { return failure_; }
  // The machine time in microseconds at which the first reference pair
  // played its first frame (within a unit of 32 frames); -1 until it has.
  double started_us() const { return started_us_; }

 private:
  // One millisecond on, once the card has played up to it. Its time counter
  // moving is not enough: a card thread that fell behind the clock plays
  // the time it owes a millisecond at a time, moving the counter each time,
  // and would stay behind a clock stepped on each move. So the counter must
  // reach what the rate gives for the time stepped since the start, less
  // the most the card was seen short of that (the counter's units cut the
  // frames of the start and of each step).
  bool step() {
    const uint32_t before = *card_time_;
    k32::clock::advance_us(1000);
    stepped_us_ += 1000;
    const int64_t due_units = stepped_us_ * rate_ / 1'000'000 / 32;
    if (!wait_change(card_time_, before) ||
        !wait_for([&] { return card_units() >= due_units + shortfall_; }))
      return fail("the card does not follow the clock");
    shortfall_ = std::max(shortfall_, card_units() - due_units - 2);
    return true;
  }
  // The card's time counter in units of 32 frames since the start (24 bits, wrapping).
  uint32_t card_units_word() const { return (*card_time_ >> 8) & 0xFFFFFF; }
  int64_t card_units() {
    const uint32_t now = card_units_word();
    card_units_ += (now - last_card_units_) & 0xFFFFFF;
    last_card_units_ = now;
    return card_units_;
  }
  bool fail(const std::string& why) {
    failure_ = why;
    return false;
  }
  Host& host_;
  std::vector<const volatile uint32_t*> references_;
  const volatile uint32_t* card_time_;
  int frames_;
  int64_t rate_;
  std::vector<int64_t> positions_;
  std::vector<uint32_t> last_units_;
  uint32_t last_card_units_;
  int64_t card_units_ = 0;
  int64_t stepped_us_ = 0;
  int64_t shortfall_ = 0;
  double started_us_ = -1;
  std::string failure_;
};

}  // namespace asio_test
