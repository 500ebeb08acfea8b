// A persistence manager over scripted cards, with a client platform of the
// test's own: which process owns which window, which processes have ended,
// and every notification posted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "card_object.h"
#include "card_start.h"
#include "client_platform.h"
#include "control_store.h"
#include "midi_card_object.h"
#include "pm_super.h"
#include "quen/client_protocol.h"
#include "test_machine.h"

namespace quenalto::test {

class FakePlatform : public ClientPlatform {
 public:
  struct Post {
    uint32_t window, message, card, id;
    bool operator==(const Post&) const = default;
  };

  bool post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override {
    posts.push_back({window, message, wparam, lparam});
    return true;
  }
  std::optional<int32_t> window_owner(uint32_t window) override {
    auto it = windows.find(window);
    if (it == windows.end()) return std::nullopt;
    return it->second;
  }
  bool alive(const ProcessId& process) override { return ended.count(process.pid) == 0; }

  std::vector<Post> posts_to(uint32_t window) const {
    std::vector<Post> mine;
    for (const Post& p : posts)
      if (p.window == window) mine.push_back(p);
    return mine;
  }

  std::vector<Post> posts;
  std::map<uint32_t, int32_t> windows;  // window -> pid of its process
  std::set<int32_t> ended;
};

// The DSP port of several scripted cards, by card index.
class CardPorts : public DriverAccess {
 public:
  std::vector<ScriptedCard*> cards;
  uint32_t status_bit3(uint32_t c) override { return cards.at(c)->status_bit3(c); }
  uint32_t status_bit4(uint32_t c) override { return cards.at(c)->status_bit4(c); }
  void command_61(uint32_t c) override { cards.at(c)->command_61(c); }
  void announce_buffers(uint32_t c) override { cards.at(c)->announce_buffers(c); }
  uint32_t command_63(uint32_t c) override { return cards.at(c)->command_63(c); }
  uint32_t command_77(uint32_t c) override { return cards.at(c)->command_77(c); }
  bool post_command_63(uint32_t c) override { return cards.at(c)->post_command_63(c); }
  std::optional<uint32_t> posted_command_63(uint32_t c) override { return cards.at(c)->posted_command_63(c); }
  void* mapped_address(uint32_t) override { return nullptr; }
};

inline Requester process(int32_t pid) { return Requester{ProcessId{pid, 1}, false}; }

class Manager : public TestMachine {
 protected:
  struct Card {
    std::unique_ptr<StartedCard> started;
    std::unique_ptr<CardObject> object;
    std::unique_ptr<MidiCardObject> midi;
  };

  // Starts a card of `type` as the next card; `count` is the card count the
  // card objects are made for.
  Card& add_card(uint32_t type, uint32_t count = 1) {
    const uint32_t index = static_cast<uint32_t>(cards_.size());
    Card card;
    card.started = start_card(type, index, &store_);
    card.started->drain();
    // The tick hands MIBs back as it does against the driver: posted.
    card.started->card.takes_posted_command_63 = true;
    card.object = std::make_unique<CardObject>(index, type, count, card.started->generator, *card.started->family);
    if (MidiCardObject::has_port(type)) card.midi = std::make_unique<MidiCardObject>(index, type, count, nullptr);
    ports_.cards.push_back(&card.started->card);
    pm_.register_card(index, {card.started->family.get(), card.object.get(), card.midi.get(),
                              &card.started->generator});
    cards_.push_back(std::move(card));
    pm_.set_card_count(static_cast<uint32_t>(cards_.size()));
    return cards_.back();
  }

  // Runs a request with the given words in the data block (the rest as the
  // last request left it) and returns the block.
  const std::array<uint32_t, quen::SERVICE_DATA_WORDS>& request(uint32_t code, std::initializer_list<uint32_t> words,
                                                               const Requester& who = process(kPid)) {
    std::copy(words.begin(), words.end(), block_.begin());
    last_outcome_ = pm_.run_request(code, block_.data(), who);
    return block_;
  }
  uint32_t word0(uint32_t code, std::initializer_list<uint32_t> words, const Requester& who = process(kPid)) {
    return request(code, words, who)[0];
  }
  std::string name_reply() const { return reinterpret_cast<const char*>(block_.data()) + quen::REPLY_NAME_OFFSET; }

  // Registers a window of process `pid`; the client id.
  uint32_t open(uint32_t window, int32_t pid = kPid, uint32_t message = 0x4000) {
    if (window != 0) platform_.windows[window] = pid;
    return word0(quen::code_kx_open, {window, message}, process(pid));
  }
  uint32_t set(uint32_t client, uint32_t card, quen::ControlId id, uint32_t value, int32_t pid = kPid) {
    return word0(quen::code_kx_set_control, {client, card, id, value}, process(pid));
  }
  // 1 and the value, or 0.
  std::pair<uint32_t, uint32_t> get(uint32_t client, uint32_t card, quen::ControlId id, int32_t pid = kPid) {
    const auto& b = request(quen::code_kx_get_control, {client, card, id}, process(pid));
    return {b[0], b[1]};
  }

  static constexpr int32_t kPid = 1000;

  ControlStore store_;
  FakePlatform platform_;
  CardPorts ports_;
  std::vector<std::string> reports_;
  PMSuper pm_{ports_, platform_, [this](const std::string& text) { reports_.push_back(text); }};
  std::vector<Card> cards_;
  std::array<uint32_t, quen::SERVICE_DATA_WORDS> block_{};
  PMSuper::Outcome last_outcome_ = PMSuper::Outcome::Reply;
};

}  // namespace quenalto::test
