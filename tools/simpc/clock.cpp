// simpc clock: the machine's clock, one for all its processes. Without words
// it prints the mode (running or manual) and the machine time in
// milliseconds; `stop` holds the clock at the time it shows (manual mode),
// `step MS` moves a stopped clock on, waking every sleep, wait and timer of
// the machine that is due by then, and `run` lets it go on from the time it
// stands at. Each prints the clock as it is afterwards.
#include <cstdint>
#include <cstdio>
#include <string>

#include "clock.h"
#include "commands.h"

namespace simpc {
namespace {

// A step of at most a DWORD of milliseconds, as Sleep takes.
constexpr uint64_t kMaxStepMs = 0xFFFFFFFFu;

uint64_t step_ms(const std::string& word) {
  bool digits = !word.empty() && word.size() <= 10 && word.find_first_not_of("0123456789") == std::string::npos;
  uint64_t ms = digits ? std::stoull(word) : 0;
  if (ms == 0 || ms > kMaxStepMs)
    throw UsageError("step takes a whole number of milliseconds from 1 to " + std::to_string(kMaxStepMs) + ", not '" +
                     word + "'");
  return ms;
}

void print_clock() {
  std::printf("%s %llu\n", k32::clock::is_manual() ? "manual" : "running",
              static_cast<unsigned long long>(k32::clock::now_us() / 1000));
}

}  // namespace

int cmd_clock(const Args& args) {
  if (args.empty()) {
    print_clock();
    return 0;
  }
  const std::string& what = args[0];
  if (what == "step") {
    if (args.size() != 2) throw UsageError("step takes the milliseconds to move the clock on");
    uint64_t ms = step_ms(args[1]);
    if (!k32::clock::advance_us(ms * 1000))
      throw Failure("the clock is running; only a stopped clock steps (simpc clock stop stops it)");
  } else if (what == "stop" || what == "run") {
    if (args.size() != 1) throw UsageError(what + " takes no arguments");
    k32::clock::set_manual(what == "stop");
  } else {
    throw UsageError("unknown clock command '" + what + "'");
  }
  print_clock();
  return 0;
}

}  // namespace simpc
