// The simulated PC a process belongs to: its root folder, its settings
// (machine.ini) and its logs. Every program of a machine finds the root
// through one environment variable, set by simpc for the programs it starts.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

inline constexpr const char* kRootVariable = "SIMPC_ROOT";

// The root of this process's machine, from the environment; empty when unset.
std::filesystem::path root();
// The same, or a clear error when the process runs outside any machine or the
// root is not a machine (no machine.ini).
std::filesystem::path require_root();
// Tests that make machines of their own point the process at one.
void set_root(const std::filesystem::path& dir);

std::filesystem::path drive_c();
std::filesystem::path run_dir();
std::filesystem::path log_dir();

// A machine.ini style file: [section] headers, key = value lines, ';' or '#'
// comments. Section and key names are case-insensitive.
class Ini {
 public:
  struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  static Ini parse(std::string_view text, const std::string& origin = "ini");
  static Ini load(const std::filesystem::path& file);  // throws Error naming the file and line

  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  std::string get_or(std::string_view section, std::string_view key, std::string fallback) const;
  // A whole number in decimal or 0x hex; throws Error for a value that is not one.
  long long get_int(std::string_view section, std::string_view key, long long fallback) const;
  double get_double(std::string_view section, std::string_view key, double fallback) const;
  bool has_section(std::string_view section) const;
  std::vector<std::string> sections() const;  // in file order, as written

 private:
  struct Section {
    std::string name;
    std::map<std::string, std::string> values;  // lower-case key -> value
  };
  const Section* find(std::string_view section) const;
  std::vector<Section> sections_;
  std::string origin_;
};

// The machine's settings (root/machine.ini), loaded once per process.
const Ini& settings();

// Appends one line to log/<channel>.log, prefixed with the machine time,
// process id and program name. Safe from many processes at once.
void log(std::string_view channel, std::string_view text);

std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace machine
