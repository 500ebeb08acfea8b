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

std::optional<DigitalInputs> read_cables(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  DigitalInputs inputs{};
  std::array<bool, kDigitalInputs> seen{};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, rate, extra;
    if (!(words >> name >> rate) || (words >> extra)) return std::nullopt;
    const auto input = digital_input_named(name);
    const auto hz = digital_rate(rate);
    if (!input || !hz || seen[static_cast<unsigned>(*input)]) return std::nullopt;
    seen[static_cast<unsigned>(*input)] = true;
    inputs[static_cast<unsigned>(*input)] = *hz;
  }
  for (bool s : seen)
    if (!s) return std::nullopt;
  return inputs;
}

void write_cables(const std::filesystem::path& file, const DigitalInputs& inputs) {
  const std::filesystem::path temporary = file.string() + ".new" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (unsigned i = 0; i < kDigitalInputs; ++i) {
      out << digital_input_name(static_cast<DigitalInput>(i)) << ' ';
      if (inputs[i]) out << inputs[i] << '\n';
      else out << "none\n";
    }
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
