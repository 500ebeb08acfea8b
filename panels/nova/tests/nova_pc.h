// A booted machine for the Nova panel's system tests: the machine made and
// booted from a description, the panel started on it, its "panel: " lines
// read from the debug log and its state asked for with its report message.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eventually.h"
#include "machine.h"
#include "quenthk.h"
#include "test_processes.h"

namespace nova_test {


namespace fs = std::filesystem;
using test_support::bin_dir;
inline constexpr const char* kTitle = "Vireo Nova  Control Panel";
inline constexpr UINT kReport = WM_APP + 21;
inline const test_support::Environment kOutside = {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}};

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using test_support::eventually;

struct Options {
  std::string cards = "default";  // the [cardN] sections; "default": the default machine's
  std::string extraCards;
  std::string machine = "clock_rate = 1\n";
  std::string screen = "width = 1024\nheight = 768\nbpp = 32\ndpi = 96\n";
};

class NovaPc {
 public:
  explicit NovaPc(const Options& o) {
    char dir[] = "/tmp/nova-test.XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    root_ = dir_ / "pc";
    EXPECT_EQ(simpc({"create", root_.string()}, false), 0);
    std::string given = read_file(root_ / "machine.ini");
    std::string cards = o.cards == "default" ? given.substr(std::min(given.find("[card"), given.size())) : o.cards;
    std::ofstream(root_ / "machine.ini") << "[machine]\n" << o.machine << "[screen]\n" << o.screen << "\n"
                                         << cards << "\n" << o.extraCards;
    EXPECT_EQ(simpc({"boot", "--owner", std::to_string(::getpid())}), 0);
    machine::set_root(root_);
  }
  ~NovaPc() {
    panel_.reset();
    simpc({"shutdown"});
    machine::set_root({});
    std::error_code ignored;
    if (!std::getenv("QUENALTO_KEEP_MACHINE")) fs::remove_all(dir_, ignored);
  }

  int simpc(std::vector<std::string> args, bool on_machine = true) {
    if (on_machine) args.insert(args.begin(), {"--root", root_.string()});
    test_support::ChildProcess run(bin_dir() / "simpc", args, kOutside);
    return run.wait();
  }
  void start() {
    debug_from_ = read_file(root_ / "log" / "debug.log").size();
    panel_ = std::make_unique<test_support::ChildProcess>(
        bin_dir() / "Nova", std::vector<std::string>{}, test_support::Environment{{machine::kRootVariable, root_.string()}});
  }
  int wait() { return panel_->wait(); }
  void stop() { panel_.reset(); }
  // Rewrites the [screen] section that the next program started reads.
  void set_screen(const std::string& screen) {
    std::string ini = read_file(root_ / "machine.ini");
    size_t from = ini.find("[screen]\n") + 9, to = ini.find("[", from);
    std::ofstream(root_ / "machine.ini") << ini.substr(0, from) << screen << "\n" << ini.substr(to);
  }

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

  // The panel's state as its report gives it: sends the report and waits
  // until its last line is written.
  std::map<std::string, std::string> report() {
    HWND frame = FindWindowA(nullptr, kTitle);
    EXPECT_NE(frame, nullptr);
    HWND view = GetDlgItem(frame, 0xE900);
    size_t before = lines().size();
    SendMessageA(view, kReport, 0, 0);
    std::map<std::string, std::string> out;
    EXPECT_TRUE(eventually([&] { return lines().size() >= before + 7; }));
    std::vector<std::string> all = lines();
    for (size_t i = before; i < all.size(); ++i) {
      const std::string& l = all[i];
      for (const char* head : {"state", "faders", "fader readouts", "knobs", "mutes", "meters", "meter readouts"})
        if (l.rfind(std::string(head) + " ", 0) == 0 && (std::string(head) != "meters" || l.rfind("meter readouts", 0) != 0))
          out[head] = l.substr(std::string(head).size() + 1);
    }
    return out;
  }
  // With `client_only`, the frame's client area: the face inside the view's edge.
  fs::path screenshot(const std::string& name, bool client_only = false) {
    fs::path folder = bin_dir().parent_path() / "screenshots";
    fs::create_directories(folder);
    fs::path picture = folder / (name + ".png");
    fs::remove(picture);
    std::vector<std::string> args{"screenshot", kTitle, picture.string()};
    if (client_only) args.insert(args.begin() + 1, "--client");
    EXPECT_EQ(simpc(args), 0);
    return picture;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path dir_, root_;
  size_t debug_from_ = 0;
  std::unique_ptr<test_support::ChildProcess> panel_;
};

// The n-th space-separated word of a text.
inline std::string word(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string w;
  for (size_t i = 0; i <= n && (in >> w); ++i) {
  }
  return w;
}

}  // namespace nova_test
