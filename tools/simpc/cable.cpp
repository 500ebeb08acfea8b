// simpc cable: what the digital inputs of the machine's cards receive and
// what is plugged into their guitar jacks, as if cables were plugged in or
// pulled out while the machine runs. Without words it prints, per card slot,
// what each input receives; `SLOT INPUT RATE|none` (INPUT spdif, adat or
// wordclock, RATE in Hz) changes one input of the card in that slot, and
// `SLOT guitar7|guitar8 in|out` one of its guitar jacks. The card takes it
// within a few milliseconds of machine time.
#include <cstdio>
#include <optional>
#include <string>

#include "cables.h"
#include "commands.h"
#include "machine.h"
#include "machine_description.h"

namespace simpc {
namespace {

std::vector<sim::CardConfig> cards() {
  try {
    return sim::load_machine_description(machine::root() / "machine.ini").cards;
  } catch (const sim::DescriptionError& e) {
    throw Failure(e.what());
  }
}

// What a card's inputs receive now: its cable file, else its description.
sim::Cables received(const sim::CardConfig& card) {
  return sim::read_cables(sim::cable_file(machine::root(), card.slot)).value_or(sim::described_cables(card));
}

// "guitar7" -> 0, "guitar8" -> 1; nullopt for another word.
std::optional<unsigned> guitar_jack_named(const std::string& word) {
  for (unsigned j = 0; j < sim::kGuitarJacks; ++j)
    if (word == "guitar" + std::to_string(sim::kFirstGuitarJackInput + j)) return j;
  return std::nullopt;
}

void print(const sim::CardConfig& card) {
  const sim::Cables cables = received(card);
  std::printf("slot %u", card.slot);
  for (unsigned i = 0; i < sim::kDigitalInputs; ++i) {
    const std::string rate = cables.digital[i] ? std::to_string(cables.digital[i]) : "none";
    std::printf(" %s %s", std::string(sim::digital_input_name(static_cast<sim::DigitalInput>(i))).c_str(), rate.c_str());
  }
  for (unsigned j = 0; j < sim::kGuitarJacks; ++j)
    std::printf(" guitar%u %s", sim::kFirstGuitarJackInput + j, cables.guitars[j] ? "in" : "out");
  std::printf("\n");
}

}  // namespace

int cmd_cable(const Args& args) {
  const std::vector<sim::CardConfig> all = cards();
  if (args.empty()) {
    for (const auto& card : all) print(card);
    return 0;
  }
  if (args.size() != 3)
    throw UsageError("cable takes a slot, an input (spdif, adat, wordclock) and a rate or none, "
                     "or a slot, a guitar jack (guitar7, guitar8) and in or out");
  const sim::CardConfig* card = nullptr;
  for (const auto& c : all)
    if (std::to_string(c.slot) == args[0]) card = &c;
  if (!card) throw Failure("no card in slot '" + args[0] + "'");
  sim::Cables cables = received(*card);
  if (const auto jack = guitar_jack_named(args[1])) {
    if (args[2] != "in" && args[2] != "out") throw UsageError("a guitar jack is in or out, not '" + args[2] + "'");
    cables.guitars[*jack] = args[2] == "in";
  } else {
    const auto input = sim::digital_input_named(args[1]);
    if (!input) throw UsageError("no input '" + args[1] + "' (spdif, adat, wordclock, guitar7 or guitar8)");
    const auto rate = sim::digital_rate(args[2]);
    if (!rate) throw UsageError("a rate is none or 8000 to 192000 Hz, not '" + args[2] + "'");
    cables.digital[static_cast<unsigned>(*input)] = *rate;
  }
  try {
    sim::write_cables(sim::cable_file(machine::root(), card->slot), cables);
  } catch (const std::runtime_error& e) {
    throw Failure(e.what());
  }
  print(*card);
  return 0;
}

}  // namespace simpc
