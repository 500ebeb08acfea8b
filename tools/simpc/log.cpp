// simpc log: the machine's logs, all of them or one channel.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "commands.h"
#include "machine.h"

namespace simpc {
namespace {

namespace fs = std::filesystem;

void print_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure(file.string() + ": cannot be read");
  std::cout << in.rdbuf();
  std::cout.flush();
}

// Lists the stems of the regular .log files directly in the folder, sorted. Using the error code
// overload, a folder that cannot be opened gives an empty list instead of an exception, which
// cmd_log then reports as "no logs yet".
std::vector<std::string> channels(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".log") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The leading dot rule turns away ".." and hidden names; the character set has no slash, so a
// channel cannot name a path outside the log folder.
bool plain_name(const std::string& s) {
  return !s.empty() && s[0] != '.' && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

}  // namespace

int cmd_log(const Args& args) {
  if (args.size() > 1) throw UsageError("one channel at most");
  fs::path dir = machine::log_dir();
  std::vector<std::string> all = channels(dir);
  if (args.empty()) {
    for (const auto& c : all) {
      // The heading appears only when several logs are printed, so a lone log comes out unchanged.
      if (all.size() > 1) std::cout << "==> " << c << " <==\n";
      print_file(dir / (c + ".log"));
    }
    return 0;
  }
  std::string channel = args[0];
  // "boot.log" becomes "boot". A bare ".log" stays as it is and fails plain_name on its leading
  // dot.
  if (channel.size() > 4 && channel.ends_with(".log")) channel.resize(channel.size() - 4);
  if (!plain_name(channel)) throw UsageError("not a log channel: " + args[0]);
  if (std::find(all.begin(), all.end(), channel) == all.end()) {
    std::string known;
    for (const auto& c : all) known += (known.empty() ? "" : ", ") + c;
    throw Failure("no log '" + channel + "' in " + dir.string() + (known.empty() ? " (no logs yet)" : " (there are: " + known + ")"));
  }
  print_file(dir / (channel + ".log"));
  return 0;
}

}  // namespace simpc
