// Client request blocks from outside: any request code with any words in the
// data block, from a client's process or from a process without a client, to
// a manager over a Vireo Nova and a Quen Alto+. After each one the manager
// must still serve a well-formed client: open, set a fader, read it back and
// close, with the right answers.
//
// An input: word 0 the request code, byte 4 the requesting process (one of
// four), then the data block's words (the rest of the block as the inputs
// before left it, as the service's own block is).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "manager_fixture.h"
#include "quen/card_types.h"

namespace {

using namespace quenalto;
using namespace quenalto::test;

constexpr int32_t kFirstPid = 2000;
constexpr int32_t kChecker = 3000;
constexpr quen::ControlId kFader = 0x010401;

class World {
 public:
  World() {
    char dir[] = "/tmp/request-fuzz.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\n";
    machine::set_root(root_);
    add_card(quen::CARD_VIREO_NOVA);
    add_card(quen::CARD_QUEN_ALTO_PLUS);
    for (int32_t p = 0; p < 4; ++p) platform_.windows[0x100 + static_cast<uint32_t>(p)] = kFirstPid + p;
    platform_.windows[0x900] = kChecker;
  }
  ~World() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void run(uint32_t code, int32_t pid, const uint32_t* words, size_t count) {
    std::memcpy(block_.data(), words, count * 4);
    pm_.run_request(code, block_.data(), process(pid));
  }

  // The processes of the input end: their clients go, as after a crash.
  void end_processes() {
    for (int32_t p = 0; p < 4; ++p) platform_.ended.insert(kFirstPid + p);
    pm_.sweep_clients();
    platform_.ended.clear();
  }

  bool serves_a_client(uint32_t value) {
    block_ = {};
    block_[0] = 0x900;
    block_[1] = 0x4000;
    pm_.run_request(quen::code_kx_open, block_.data(), process(kChecker));
    const uint32_t client = block_[0];
    if (client == 0) return false;
    block_ = {};
    block_[0] = client;
    block_[1] = 0;
    block_[2] = kFader;
    block_[3] = value;
    pm_.run_request(quen::code_kx_set_control, block_.data(), process(kChecker));
    const bool set = block_[0] == 1;
    block_ = {};
    block_[0] = client;
    block_[1] = 0;
    block_[2] = kFader;
    pm_.run_request(quen::code_kx_get_control, block_.data(), process(kChecker));
    const bool read_back = block_[0] == 1 && block_[1] == value;
    block_ = {};
    block_[0] = client;
    pm_.run_request(quen::code_kx_close, block_.data(), process(kChecker));
    return set && read_back;
  }

 private:
  void add_card(uint32_t type) {
    const uint32_t index = static_cast<uint32_t>(cards_.size());
    Card card;
    card.started = start_card(type, index, &store_);
    card.started->drain();
    card.object = std::make_unique<CardObject>(index, type, 2, card.started->generator, *card.started->family);
    if (MidiCardObject::has_port(type)) card.midi = std::make_unique<MidiCardObject>(index, type, 2, nullptr);
    ports_.cards.push_back(&card.started->card);
    pm_.register_card(index, {card.started->family.get(), card.object.get(), card.midi.get(),
                              &card.started->generator});
    cards_.push_back(std::move(card));
    pm_.set_card_count(static_cast<uint32_t>(cards_.size()));
  }

  struct Card {
    std::unique_ptr<StartedCard> started;
    std::unique_ptr<CardObject> object;
    std::unique_ptr<MidiCardObject> midi;
  };
  std::filesystem::path root_;
  ControlStore store_;
  FakePlatform platform_;
  CardPorts ports_;
  PMSuper pm_{ports_, platform_, [](const std::string&) {}};
  std::vector<Card> cards_;
  std::array<uint32_t, quen::SERVICE_DATA_WORDS> block_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;
  if (size < 5) return 0;
  uint32_t code;
  std::memcpy(&code, data, 4);
  const int32_t pid = kFirstPid + data[4] % 4;
  uint32_t words[quen::SERVICE_DATA_WORDS] = {};
  const size_t count = std::min<size_t>((size - 5) / 4, quen::SERVICE_DATA_WORDS);
  std::memcpy(words, data + 5, count * 4);
  world->run(code, pid, words, count);
  world->end_processes();
  // A fader value within its range, from the input, so the check often sets a new one.
  if (!world->serves_a_client(size % 64)) std::abort();
  return 0;
}
