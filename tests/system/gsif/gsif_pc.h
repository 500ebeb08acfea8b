// A simulated PC of one test's own, booted by simpc with the service and the
// GsifHost stand-in driver, whose clock the test stops and steps; the
// gsifhost tool and simpc run as programs of it. The test process joins the
// machine, so it is also a client of the service.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kx_pc.h"
#include "machine.h"
#include "quenthk.h"
#include "service_child.h"
#include "test_processes.h"

namespace gsif_test {

namespace fs = std::filesystem;
using test_support::bin_dir;
using test_support::ChildProcess;

constexpr auto kRealBound = std::chrono::seconds(120);

// The GsifHost stand-in driver's service entries, made before the boot.
inline const std::vector<std::vector<std::string>> kGsifHostEntries = {
    {"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\GsifHost", "/v", "Type", "/t", "REG_DWORD", "/d", "1", "/f"},
    {"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\GsifHost", "/v", "Start", "/t", "REG_DWORD", "/d", "2", "/f"},
};

class GsifPc : public kx_system_test::KxPc {
 public:
  // `cards`: the [cardN] sections. The machine boots with a running clock
  // (four times real time) and is stopped once the services are up.
  explicit GsifPc(const std::string& cards) : KxPc(cards, 4, kGsifHostEntries) {}

  // simpc inside the machine: its exit code.
  int simpc(const std::vector<std::string>& args) { return run_simpc(args); }
  bool stop_clock() { return simpc({"clock", "stop"}) == 0; }
  bool run_clock() { return simpc({"clock", "run"}) == 0; }
  bool step(int ms) { return simpc({"clock", "step", std::to_string(ms)}) == 0; }

  // gsifhost with `args`: its answer line ("" when it printed none).
  std::string host(const std::vector<std::string>& args) {
    ChildProcess child(bin_dir() / "gsifhost", args, {{"SIMPC_ROOT", root().string()}}, true);
    std::string line = child.read_line();
    child.wait();
    return line;
  }

  // gsifhost with `args` while the clock is stepped by `step_ms` until it
  // answers: its answer line.
  std::string host_stepping(const std::vector<std::string>& args, int step_ms) {
    ChildProcess child(bin_dir() / "gsifhost", args, {{"SIMPC_ROOT", root().string()}}, true);
    std::atomic<bool> answered{false};
    std::string line;
    std::thread reader([&] {
      line = child.read_line();
      answered = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + kRealBound;
    while (!answered && std::chrono::steady_clock::now() < give_up) step(step_ms);
    if (!answered) child.kill_hard();
    reader.join();
    child.wait();
    return line;
  }

};

// A program run as a service of the machine (the system account, as the
// service's own access to the driver is), whose standard input takes the
// test's lines and whose answers come back a line at a time.
class LineChild {
 public:
  LineChild(const fs::path& root, const std::string& program) : child_(root, program, {}) {}

  std::string ask(const std::string& line) { return child_.write_line(line) ? read_line() : ""; }
  std::string read_line() { return child_.read_line().value_or(""); }
  test_support::ServiceChild& child() { return child_; }

 private:
  test_support::ServiceChild child_;
};

// Runs `program` as a service of the machine with `input` as its standard
// input to its end: what it printed.
inline std::string run_with_input(const fs::path& root, const std::string& program, const std::string& input) {
  LineChild run(root, program);
  if (!run.child().write_line(input)) return "";
  run.child().close_input();
  std::string text;
  while (auto line = run.child().read_line()) text += *line + "\n";
  run.child().wait();
  return text;
}

// The number after `key` in a line of words ("key value ..."); -1 when absent.
inline long long field(const std::string& line, const std::string& key) {
  std::istringstream words(line);
  for (std::string w; words >> w;)
    if (w == key) {
      std::string v;
      if (!(words >> v)) return -1;
      return std::stoll(v, nullptr, 0);
    }
  return -1;
}

// The numbers after `key` to the end of the line.
inline std::vector<long long> fields_after(const std::string& line, const std::string& key) {
  std::istringstream words(line);
  std::vector<long long> values;
  bool seen = false;
  for (std::string w; words >> w;) {
    if (seen) values.push_back(std::stoll(w, nullptr, 0));
    if (w == key) seen = true;
  }
  return values;
}

// 24-bit stereo PCM WAV frames: each sample the 24-bit value in the low bits.
struct Frames {
  uint32_t rate = 0;
  std::vector<uint32_t> samples;  // left, right, left, ...
  size_t count() const { return samples.size() / 2; }
};

inline void write_wav24(const fs::path& path, const Frames& f) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = static_cast<uint32_t>(f.samples.size() * 3);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(f.rate);
  u32(f.rate * 6);
  u16(6);
  u16(24);
  out.write("data", 4);
  u32(data);
  for (uint32_t s : f.samples) out.write(reinterpret_cast<const char*>(&s), 3);
}

// Reads a 24-bit stereo PCM WAV; an empty result when it is not one.
inline Frames read_wav24(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Frames f;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(u32(at) & 0xFFFF); };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return f;
  bool stereo24 = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      stereo24 = u16(body + 2) == 2 && u16(body + 14) == 24;
      f.rate = u32(body + 4);
    } else if (id == "data" && stereo24) {
      const size_t end = std::min(bytes.size(), body + size);
      for (size_t s = body; s + 3 <= end; s += 3)
        f.samples.push_back(static_cast<uint8_t>(bytes[s]) | static_cast<uint8_t>(bytes[s + 1]) << 8 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[s + 2])) << 16);
      if (f.samples.size() % 2) f.samples.pop_back();
      return f;
    }
    at = body + size + (size & 1);
  }
  return f;
}

}  // namespace gsif_test
