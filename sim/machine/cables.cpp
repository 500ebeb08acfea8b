/*
 * Stores a card's cable state as text, one name and value per line, and reads it back strictly.
 * Reading needs every input and jack exactly once, in any order; one bad, blank, repeated or
 * missing line makes the whole file count as damaged, so no half-filled state gets out. Writing
 * goes to a temporary file that is then renamed over the old one.
 */
#include "cables.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace sim {

std::filesystem::path cable_file(const std::filesystem::path& root, unsigned slot) {
  return root / "run" / ("cables-slot" + std::to_string(slot));
}

namespace {

// Jack 0 gives guitar7, jack 1 guitar8.
std::string guitar_jack_name(unsigned jack) { return "guitar" + std::to_string(kFirstGuitarJackInput + jack); }

}  // namespace

Cables described_cables(const CardConfig& card) { return {card.digital_inputs, guitar_jacks_of(card.status_bits)}; }

std::optional<Cables> read_cables(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  Cables cables;
  // Slots 0 to 2 stand for the digital inputs, 3 and 4 for the jacks.
  std::array<bool, kDigitalInputs + kGuitarJacks> seen{};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, value, extra;
    if (!(words >> name >> value) || (words >> extra)) return std::nullopt;
    unsigned slot = 0;
    if (const auto input = digital_input_named(name)) {
      const auto hz = digital_rate(value);
      if (!hz) return std::nullopt;
      slot = static_cast<unsigned>(*input);
      cables.digital[slot] = *hz;
    } else {
      unsigned jack = 0;
      while (jack < kGuitarJacks && guitar_jack_name(jack) != name) ++jack;
      if (jack == kGuitarJacks || (value != "in" && value != "out")) return std::nullopt;
      slot = kDigitalInputs + jack;
      cables.guitars[jack] = value == "in";
    }
    if (seen[slot]) return std::nullopt;
    seen[slot] = true;
  }
  for (bool s : seen)
    if (!s) return std::nullopt;
  return cables;
}

void write_cables(const std::filesystem::path& file, const Cables& cables) {
  // The process id keeps two writing processes apart; staying in the same directory lets the
  // rename replace the file in one step.
  const std::filesystem::path temporary = file.string() + ".new" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (unsigned i = 0; i < kDigitalInputs; ++i) {
      out << digital_input_name(static_cast<DigitalInput>(i)) << ' ';
      if (cables.digital[i]) out << cables.digital[i] << '\n';
      else out << "none\n";
    }
    for (unsigned j = 0; j < kGuitarJacks; ++j) out << guitar_jack_name(j) << (cables.guitars[j] ? " in\n" : " out\n");
    // A failed open or write leaves the stream in error, so this one check covers them all.
    if (!out.flush()) throw std::runtime_error(temporary.string() + " cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error(file.string() + " cannot be written");
  }
}

}  // namespace sim
