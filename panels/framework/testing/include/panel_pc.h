// A booted simulated PC with a mixer panel running on it, for the panels'
// system tests: the machine's card sections are given, the panel is
// started as a process of the machine, its "panel: " lines are read from
// the debug log and it is worked through the screen with simpc.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control_state.h"
#include "eventually.h"
#include "machine.h"
#include "machine_binding.h"
#include "quenthk.h"
#include "test_processes.h"

namespace panel_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using test_support::eventually;

// "key=value" lines as a map.
inline std::map<std::string, std::string> key_values(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> out;
  for (const std::string& line : lines)
    if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  return out;
}

// simpc is told the machine by its --root, never by the test's environment.
inline const test_support::Environment kOutside = {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}};

// The n-th space-separated word of a text.
inline std::string word(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string w;
  for (size_t i = 0; i <= n && (in >> w); ++i) {
  }
  return w;
}

// As PcOptions::cards: the cards of the machine `simpc create` makes.
inline constexpr const char* kMachineCards = "machine's own";

struct PcOptions {
  std::string cards = kMachineCards;  // the [cardN] sections
  std::string machine = "clock_rate = 1\n";
  std::string screen = "width = 1024\nheight = 768\nbpp = 32\ndpi = 96\n";
};

class PanelPc {
 public:
  PanelPc(std::string program, const PcOptions& o) : program_(std::move(program)) {
    char dir[] = "/tmp/panel-test.XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    root_ = dir_ / "pc";
    EXPECT_EQ(simpc({"create", root_.string()}, false), 0);
    std::string cards = o.cards;
    if (cards == kMachineCards) {
      std::string given = read_file(root_ / "machine.ini");
      cards = given.substr(std::min(given.find("[card"), given.size()));
    }
    std::ofstream(root_ / "machine.ini") << "[machine]\n" << o.machine << "[screen]\n" << o.screen << "\n" << cards;
    EXPECT_EQ(simpc({"boot", "--owner", std::to_string(::getpid())}), 0);
    machine::set_root(root_);
    EXPECT_EQ(test_support::earlier_machine_in_use(root_), "")
        << "this process already works in an earlier test's machine and cannot see this one's windows: "
           "run one test a process, as ctest does";
  }
  ~PanelPc() {
    panel_.reset();
    simpc({"shutdown"});
    machine::set_root({});
    std::error_code ignored;
    if (!std::getenv("QUENALTO_KEEP_MACHINE")) fs::remove_all(dir_, ignored);
  }

  int simpc(std::vector<std::string> args, bool on_machine = true) {
    if (on_machine) args.insert(args.begin(), {"--root", root_.string()});
    test_support::ChildProcess run(test_support::bin_dir() / "simpc", args, kOutside);
    return run.wait();
  }
  // simpc on the machine, its output lines in `out`.
  int simpc(std::vector<std::string> args, std::vector<std::string>& out) {
    args.insert(args.begin(), {"--root", root_.string()});
    test_support::ChildProcess run(test_support::bin_dir() / "simpc", args, kOutside, true);
    out.clear();
    for (std::string line = run.read_line(); !line.empty(); line = run.read_line()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
    }
    return run.wait();
  }
  // The state of control `id` of window `title` ("checked" to "1", ...); a
  // read the busy window did not answer in time is read again.
  std::map<std::string, std::string> control_state(const std::string& title, int id) {
    std::vector<std::string> said;
    EXPECT_TRUE(eventually([&] { return simpc({"control-state", title, std::to_string(id)}, said) == 0; }))
        << "control " << id << " of \"" << title << "\" cannot be read";
    return key_values(said);
  }
  // The pop-up menu open on the machine's screen, as its window tells it:
  // "items", then "itemN" (its text), "itemN_enabled", "itemN_checked", ...
  // Waits for one to open.
  std::map<std::string, std::string> open_menu() {
    std::optional<std::string> said;
    EXPECT_TRUE(eventually([&] {
      HWND popup = FindWindowA("#32768", nullptr);
      return popup != nullptr && (said = user32::controls::read_state(popup)).has_value();
    })) << "no menu is open";
    std::vector<std::string> lines;
    std::istringstream in(said.value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return key_values(lines);
  }
  // Rewrites the [screen] section that the next program started reads.
  void set_screen(const std::string& screen) {
    std::string ini = read_file(root_ / "machine.ini");
    size_t from = ini.find("[screen]\n") + 9, to = ini.find("[", from);
    std::ofstream(root_ / "machine.ini.new") << ini.substr(0, from) << screen << "\n" << ini.substr(to);
    fs::rename(root_ / "machine.ini.new", root_ / "machine.ini");  // at once: the machine may read it any time
  }
  // The panel started, its environment changed by `more` (a $DISPLAY, ...).
  void start(test_support::Environment more = {}) {
    debug_from_ = read_file(root_ / "log" / "debug.log").size();
    more[machine::kRootVariable] = root_.string();
    panel_ = std::make_unique<test_support::ChildProcess>(test_support::bin_dir() / program_,
                                                          std::vector<std::string>{}, more);
  }
  // The panel started and up (a line starting with `started` came), and the
  // test a client of the card library: its client id, 0 when either failed.
  int start_client(const std::string& started = "started") {
    start();
    if (line(started).empty()) return 0;
    return kx_open(nullptr, 0);
  }
  int wait() { return panel_->wait(); }
  void stop() { panel_.reset(); }

  std::vector<std::string> lines() const {
    std::string all = read_file(root_ / "log" / "debug.log");
    std::istringstream in(debug_from_ < all.size() ? all.substr(debug_from_) : "");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (size_t at = line.find("panel: "); at != std::string::npos) out.push_back(line.substr(at + 7));
    return out;
  }
  // The last line that starts with `head`, waiting for one.
  std::string line(const std::string& head) const {
    std::string found;
    bool seen = eventually([&] {
      for (const std::string& l : lines())
        if (l.rfind(head, 0) == 0) found = l;
      return !found.empty();
    });
    if (!seen) {
      std::string said;
      for (const std::string& l : lines()) said += "\n  " + l;
      ADD_FAILURE() << "no line \"" << head << "\"; the panel said:" << said;
    }
    return found;
  }
  std::string boxes() const { return read_file(root_ / "log" / "messagebox.log"); }

  // The panel's state as its report (message `report` to the view, which
  // writes one line per head in `heads`) gives it.
  std::map<std::string, std::string> report(const std::string& title, UINT message,
                                            const std::vector<std::string>& heads) {
    HWND frame = FindWindowA(nullptr, title.c_str());
    EXPECT_NE(frame, nullptr) << title;
    HWND view = GetDlgItem(frame, 0xE900);
    size_t before = lines().size();
    SendMessageA(view, message, 0, 0);
    std::map<std::string, std::string> out;
    EXPECT_TRUE(eventually([&] { return lines().size() >= before + heads.size(); }));
    std::vector<std::string> all = lines();
    for (size_t i = before; i < all.size(); ++i)
      for (const std::string& head : heads)
        if (all[i].rfind(head + " ", 0) == 0 && !out.count(head)) {
          out[head] = all[i].substr(head.size() + 1);
          break;
        }
    return out;
  }
  // With `client_only`, the frame's client area: the face inside the view's edge.
  fs::path screenshot(const std::string& title, const std::string& name, bool client_only = false) {
    fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
    fs::create_directories(folder);
    fs::path picture = folder / (name + ".png");
    fs::remove(picture);
    std::vector<std::string> args{"screenshot", title, picture.string()};
    if (client_only) args.insert(args.begin() + 1, "--client");
    EXPECT_EQ(simpc(args), 0);
    return picture;
  }
  // Stops the machine's clock and steps it a whole `period`: the panel ticks,
  // and its timer is due again a period after the time the clock stands at.
  // `tick_of` reads the panel's tick count.
  void stop_clock_with_a_tick(const std::function<unsigned long()>& tick_of, int period = 70) {
    ASSERT_EQ(simpc({"clock", "stop"}), 0);
    unsigned long ticks = tick_of();
    ASSERT_EQ(simpc({"clock", "step", std::to_string(period)}), 0);
    ASSERT_TRUE(eventually([&] { return tick_of() > ticks; }));
  }
  // On the stopped clock, the panel's next tick that reads what the card
  // measured in the period before it. The card and the service's tick wake
  // on the same steps of the clock and a tick runs once for a step: one that
  // comes before the card has caught up has nothing to collect. So the clock
  // goes on a millisecond at a time until the service has handed the peaks
  // of the period (control `peak_id`) to the clients of card `card`, this
  // process's `client` among them; then the rest of the `period` lets the
  // panel tick.
  void step_until_tick(int client, const std::function<unsigned long()>& tick_of, int card = 0,
                       int peak_id = 0x015101, int period = 70) {
    unsigned long ticks = tick_of();
    int peak = 0;
    ASSERT_NE(kx_get_control(client, card, peak_id, &peak), 0);  // taken: only what comes after counts
    int stepped = 0;
    for (peak = 0; peak == 0 && stepped < period - 1; ++stepped) {
      ASSERT_EQ(simpc({"clock", "step", "1"}), 0);
      ASSERT_NE(kx_get_control(client, card, peak_id, &peak), 0);
    }
    ASSERT_NE(peak, 0) << "the service handed out no peaks in " << stepped << " ms";
    ASSERT_EQ(tick_of(), ticks) << "the panel ticked before its period was over";
    ASSERT_EQ(simpc({"clock", "step", std::to_string(period - stepped)}), 0);
    ASSERT_TRUE(eventually([&] { return tick_of() > ticks; }));
  }
  // simpc takes points of the frame's client area; the view inside it (with
  // its 2-pixel sunken edge) shows the face from (2, 2) on.
  int click(const std::string& title, int x, int y, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"click"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {title, std::to_string(x + 2), std::to_string(y + 2)});
    return simpc(args);
  }
  int drag(const std::string& title, int x1, int y1, int x2, int y2) {
    return simpc({"drag", title, std::to_string(x1 + 2), std::to_string(y1 + 2), std::to_string(x2 + 2),
                  std::to_string(y2 + 2)});
  }
  int keys(const std::string& title, std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"key", title});
    return simpc(keys);
  }
  const fs::path& root() const { return root_; }

 private:
  std::string program_;
  fs::path dir_, root_;
  size_t debug_from_ = 0;
  std::unique_ptr<test_support::ChildProcess> panel_;
};

}  // namespace panel_test
