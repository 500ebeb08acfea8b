// asiohost: plays a WAV file to chosen ASIO output channels and records
// chosen inputs into a WAV file through an ASIO driver, printing what the
// driver reports; --list prints the driver's channels.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "host.h"

namespace {

const char kUsage[] =
    "usage: asiohost [--driver NAME] [--list]\n"
    "                [--play FILE --outputs N,N...] [--record FILE --inputs N,N...]\n"
    "                [--switches N] [--rate HZ] [--clock-source N [--clock-source-delay MS]]\n"
    "                [--clock-capacity N] [--no-output-ready] [--no-time-info] [--quiet]\n"
    "                [--wait-for-go] [--control-panel] [--max-resets N] [--stall-at N --stall-ms MS]\n"
    "                [--dispose-without-stop | --release-while-running]\n";

// Accepts a whole decimal number with nothing after it: "12x", an empty text and values outside
// min..max are refused, and errno catches what a long long cannot hold. `out` is written only on
// success.
bool parse_number(const char* text, long long& out, long long min, long long max) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno || end == text || *end || v < min || v > max) return false;
  out = v;
  return true;
}

// Appends to `out` in the order given, so repeating --outputs or --inputs adds to the earlier
// list, and a channel named twice stays in it twice. On a bad word the channels before it are
// already in `out`; main ends the program then.
bool parse_channels(const char* text, std::vector<int>& out) {
  std::string s = text;
  size_t at = 0;
  // The position just past the text still counts as the start of a word, so a trailing comma
  // leaves an empty word that parse_number refuses: for "1," the second round starts at 2, the
  // length of the text.
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    std::string word = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    long long v;
    if (!parse_number(word.c_str(), v, 0, 39)) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  asiohost::Options o;
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "asiohost: %s\n%s", why.c_str(), kUsage);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value, so the loop does not read it as an option next. It gives null at
    // the end of the command line, and whatever follows is taken, even a text that starts with
    // "--".
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n;
    if (a == "--help") {
      std::printf("%s", kUsage);
      return 0;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--no-output-ready") {
      o.output_ready = false;
    } else if (a == "--no-time-info") {
      o.time_info = false;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--wait-for-go") {
      o.wait_for_go = true;
    } else if (a == "--control-panel") {
      o.control_panel = true;
    } else if (a == "--dispose-without-stop") {
      o.dispose_without_stop = true;
    } else if (a == "--release-while-running") {
      o.release_while_running = true;
    } else if (a == "--driver" || a == "--play" || a == "--record") {
      const char* v = value();
      if (!v || !*v) return fail(a + " needs a value");
      (a == "--driver" ? o.driver : a == "--play" ? o.play : o.record) = v;
    } else if (a == "--outputs" || a == "--inputs") {
      const char* v = value();
      if (!v || !parse_channels(v, a == "--outputs" ? o.outputs : o.inputs))
        return fail(a + " takes channel numbers 0-39 separated by commas");
    } else if (a == "--switches" || a == "--clock-capacity" || a == "--clock-source" || a == "--max-resets" ||
               a == "--clock-source-delay" || a == "--stall-at" || a == "--stall-ms") {
      const char* v = value();
      // The upper limit fits both int and DWORD, so the casts below lose nothing. A negative
      // number is refused, so the -1 defaults in Options can be had only by leaving the option
      // out.
      if (!v || !parse_number(v, n, 0, 100000000)) return fail(a + " takes a whole number");
      if (a == "--switches") o.switches = n;
      // A larger capacity is lowered without an error: 100 becomes 64, while 0 stays 0.
      if (a == "--clock-capacity") o.clock_capacity = static_cast<int>(std::min<long long>(n, 64));
      if (a == "--clock-source") o.clock_source = static_cast<int>(n);
      if (a == "--max-resets") o.max_resets = static_cast<int>(n);
      if (a == "--clock-source-delay") o.clock_source_delay_ms = static_cast<DWORD>(n);
      if (a == "--stall-at") o.stall_at = n;
      if (a == "--stall-ms") o.stall_ms = static_cast<DWORD>(n);
    } else if (a == "--rate") {
      const char* v = value();
      // Starts at 1 because a rate of 0 in Options means that the rate is not set.
      if (!v || !parse_number(v, n, 1, 1000000)) return fail("--rate takes a rate in Hz");
      o.rate = static_cast<double>(n);
    } else {
      return fail("unknown argument " + a);
    }
  }
  // Checked after the loop, so the options of a pair may come in either order.
  if (!o.play.empty() && o.outputs.empty()) return fail("--play needs --outputs");
  if (!o.record.empty() && o.inputs.empty()) return fail("--record needs --inputs");
  if (o.dispose_without_stop && o.release_while_running) return fail("one faulty ending at a time");
  return asiohost::Host(o).run();
}
