// A process of a booted machine that issues device requests for a test
// (bin/kernel_device_child), as the service or as an ordinary user.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "booted_machine.h"

namespace quenphys_test {

struct Reply {
  bool ok = false;
  uint32_t error = 0;  // the last error of a failed call
  uint32_t bytes = 0;  // bytes returned
  uint32_t ms = 0;     // machine time the call took
  std::vector<uint32_t> words;
  std::string text;  // the whole line, for messages
  uint32_t word(size_t i) const { return i < words.size() ? words[i] : 0xDEADDEAD; }
};

inline std::ostream& operator<<(std::ostream& out, const Reply& r) { return out << r.text; }

class Console {
 public:
  Console(const BootedMachine& machine, bool service)
      : child_(service ? Child(machine.as_service(), "kernel_device_child", {}, machine.root() / "console.stderr")
                       : Child("kernel_device_child", {}, machine.environment(), machine.root() / "console.stderr")) {
    auto first = child_.read_line();
    opened_ = first && *first == "ok";
  }

  // True when the console process opened "\\.\QuenPhysDevice0".
  bool opened() const { return opened_; }
  pid_t pid() const { return child_.pid(); }

  // How many views of kernel memory named `name` (a common buffer:
  // "common-buffer") the console process has mapped now.
  int views_of(const std::string& name) const {
    std::ifstream maps("/proc/" + std::to_string(child_.pid()) + "/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
      if (line.find("/memfd:" + name + " ") != std::string::npos) ++n;
    return n;
  }

  // DeviceIoControl with the words as input (in_bytes, when given, may cut or pad them).
  Reply ioctl(uint32_t code, const std::vector<uint32_t>& words, uint32_t out_bytes,
              std::optional<uint32_t> in_bytes = std::nullopt) {
    return parse(command(request("ioctl", code, words, out_bytes, in_bytes)));
  }

  // The same on a thread of the console's own; its reply comes with done(id).
  bool start(uint32_t id, uint32_t code, const std::vector<uint32_t>& words, uint32_t out_bytes) {
    return command("async " + std::to_string(id) + " " + request("", code, words, out_bytes, std::nullopt)) == "ok";
  }
  std::optional<Reply> done(uint32_t id, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!finished_.count(id)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto line = child_.read_line(left);
      if (!line) return std::nullopt;
      take(*line);
    }
    Reply r = finished_[id];
    finished_.erase(id);
    return r;
  }
  // Whether the async request `id` has finished, without waiting.
  bool has_finished(uint32_t id) {
    while (auto line = child_.read_line(std::chrono::milliseconds(0))) take(*line);
    return finished_.count(id) != 0;
  }

  std::optional<uint32_t> peek(uint32_t address) {
    std::istringstream in(command("peek " + std::to_string(address)));
    std::string ok, value;
    in >> ok >> value;
    if (ok != "ok") return std::nullopt;
    return static_cast<uint32_t>(std::stoul(value, nullptr, 0));
  }
  bool poke(uint32_t address, uint32_t value) {
    return command("poke " + std::to_string(address) + " " + std::to_string(value)) == "ok";
  }

  // Downloads `family`'s image to `card` (block `damaged` sent damaged once):
  // the result of every block sent, in order; nothing when a call failed.
  std::optional<std::vector<uint32_t>> download(uint32_t card, uint32_t family, int damaged = -1) {
    std::istringstream in(command("download " + std::to_string(card) + " " + std::to_string(family) + " " +
                                  std::to_string(damaged)));
    std::string ok;
    in >> ok;
    if (ok != "ok") return std::nullopt;
    std::vector<uint32_t> results;
    for (uint32_t r; in >> r;) results.push_back(r);
    return results;
  }

  bool close_device() { return command("close") == "ok"; }
  bool open_device(const std::string& name) { return command("open " + name) == "ok"; }

  // Ends the console: its exit code.
  int finish() {
    child_.write_line("exit");
    child_.close_input();
    return child_.wait();
  }

  std::string command(const std::string& line) {
    if (!child_.write_line(line)) return "fail console-gone";
    for (;;) {
      auto reply = child_.read_line();
      if (!reply) return "fail no-answer";
      if (!take(*reply)) return *reply;
    }
  }

 private:
  static std::string request(const std::string& verb, uint32_t code, const std::vector<uint32_t>& words,
                             uint32_t out_bytes, std::optional<uint32_t> in_bytes) {
    std::string line = verb.empty() ? "" : verb + " ";
    line += std::to_string(code) + " " + std::to_string(in_bytes.value_or(4 * words.size())) + " " +
            std::to_string(out_bytes);
    for (uint32_t w : words) line += " " + std::to_string(w);
    return line;
  }

  static Reply parse(const std::string& line) {
    Reply r;
    r.text = line;
    std::istringstream in(line);
    std::string verdict;
    in >> verdict;
    r.ok = verdict == "ok";
    if (r.ok) {
      in >> r.bytes >> r.ms;
      for (std::string w; in >> w;) r.words.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 0)));
    } else {
      in >> r.error >> r.ms;
    }
    return r;
  }

  // Keeps an async completion; false for any other line.
  bool take(const std::string& line) {
    if (line.rfind("done ", 0) != 0) return false;
    std::istringstream in(line.substr(5));
    uint32_t id = 0;
    in >> id;
    std::string rest;
    std::getline(in >> std::ws, rest);
    finished_[id] = parse(rest);
    return true;
  }

  Child child_;
  bool opened_ = false;
  std::map<uint32_t, Reply> finished_;
};

}  // namespace quenphys_test
