// A process works in the machine it first used: its window table, named
// objects and service connection are that machine's for the rest of its life.
// A test process that points itself at a second machine (a fixture made
// again by the next test of the same run) would find none of the second
// machine's windows; this names the earlier machine instead.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// A shared table of a machine other than the one at `root` that this
// process has mapped ("" when there is none).
inline std::string earlier_machine_in_use(const std::filesystem::path& root) {
  const std::string own = (root / "run").string() + "/";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t path_at = line.find('/');
    if (path_at == std::string::npos) continue;
    std::string path = line.substr(path_at);
    size_t run = path.rfind("/run/");
    if (run == std::string::npos || path.rfind(own, 0) == 0) continue;
    std::filesystem::path machine = path.substr(0, run);
    bool gone = path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0;
    std::error_code ec;
    if (gone || std::filesystem::exists(machine / "machine.ini", ec)) return path;
  }
  return "";
}

}  // namespace test_support
