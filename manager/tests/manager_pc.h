// The card manager's system tests' machine: a booted machine with the
// cards the test describes, QuenMngr.exe started in it, and the calls that
// drive and read its windows through the screen.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "control_state.h"
#include "machine.h"
#include "machine_binding.h"
#include "quenthk.h"
#include "test_processes.h"

namespace manager_test {

namespace fs = std::filesystem;
using test_support::bin_dir;
// FindWindowA compares the whole title, so each of these must equal a window's caption to the
// character, the two blanks in kNova among them.
inline constexpr const char* kAlto = "Quen Alto Control Panel";
inline constexpr const char* kMira = "Quen Mira Control Panel";
inline constexpr const char* kAltoPlus = "Quen Alto+ Control Panel";
inline constexpr const char* kNova = "Vireo Nova  Control Panel";
inline const test_support::Environment kOutside = {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}};

// A file that cannot be opened reads as an empty string, so a log not yet written simply holds no
// matches.
inline std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for a condition that real events make true (a generous bound).
// The test's own windows are served meanwhile.
inline bool eventually(const std::function<bool()>& done) {
  // The bound is checked between two calls of done(), so one slow call can overrun it.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Peeking also lets messages sent from other processes reach this thread's windows; without it
    // a panel window made by a test would not note its activation.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The search resumes one character after a match, so overlapping matches count: "aa" is found
// twice in "aaa".
inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ManagerPc {
 public:
  // The settings are written before the boot, and the root is set before kx_open so that the
  // client works in this machine. The checks are EXPECTs because ASSERT cannot be used in a
  // constructor: after a failed boot the test's body still runs.
  ManagerPc(const std::string& cards, const std::string& machine = "clock_rate = 1\n") {
    // mkdtemp writes the folder's real ending over the X's, so this must be a writable array.
    char dir[] = "/tmp/manager-test.XXXXXX";
    if (::mkdtemp(dir) == nullptr) throw std::runtime_error("no machine folder under /tmp");
    dir_ = dir;
    root_ = dir_ / "pc";
    EXPECT_EQ(simpc({"create", root_.string()}, false), 0);
    std::ofstream(root_ / "machine.ini") << "[machine]\n" << machine
                                         << "[screen]\nwidth = 1024\nheight = 768\nbpp = 32\ndpi = 96\n\n" << cards;
    // The machine ends with this test, also when the test is stopped for its time.
    EXPECT_EQ(simpc({"boot", "--owner", std::to_string(::getpid())}), 0);
    machine::set_root(root_);
    EXPECT_EQ(test_support::earlier_machine_in_use(root_), "")
        << "this process already works in an earlier test's machine and cannot see this one's windows: "
           "run one test a process, as ctest does";
    client_ = kx_open(nullptr, 0);
    EXPECT_NE(client_, 0);
  }
  // runs_ is cleared by hand because members are destroyed only after this body, when the machine
  // and its folder would already be gone. The error code keeps remove_all from throwing out of the
  // destructor.
  ~ManagerPc() {
    if (client_) kx_close(client_);
    runs_.clear();
    simpc({"shutdown"});
    machine::set_root({});
    std::error_code ignored;
    if (!std::getenv("QUENALTO_KEEP_MACHINE")) fs::remove_all(dir_, ignored);
  }
  int client() const { return client_; }
  const fs::path& root() const { return root_; }

  int simpc(std::vector<std::string> args, bool on_machine = true) {
    // {"clock", "stop"} becomes --root, the root, clock, stop; "create" names the folder itself
    // and passes false.
    if (on_machine) args.insert(args.begin(), {"--root", root_.string()});
    test_support::ChildProcess run(bin_dir() / "simpc", args, kOutside);
    return run.wait();
  }
  // QuenMngr.exe as installed, started in the machine.
  test_support::ChildProcess& start(std::vector<std::string> args = {}) {
    // The vector holds pointers so that a reference returned earlier stays valid when a second
    // start makes it grow.
    runs_.push_back(std::make_unique<test_support::ChildProcess>(
        root_ / "drive_c" / "Program Files" / "Quenalto" / "QuenMngr.exe", args,
        test_support::Environment{{machine::kRootVariable, root_.string()}}));
    return *runs_.back();
  }
  HWND window(const char* title) {
    HWND w = nullptr;
    EXPECT_TRUE(eventually([&] { return (w = FindWindowA(nullptr, title)) != nullptr; })) << title;
    return w;
  }
  // A control's state lines (its properties among them), found by id under the window.
  std::map<std::string, std::string> state(const char* title, int id) {
    std::map<std::string, std::string> out;
    HWND control = nullptr;
    EXPECT_TRUE(eventually([&] {
      HWND top = FindWindowA(nullptr, title);
      return top && (control = find_control(top, id)) != nullptr;
    })) << title << " " << id;
    if (!control) return out;
    auto text = user32::controls::read_state(control, 30000);
    EXPECT_TRUE(text);
    std::istringstream in(text.value_or(""));
    // The split is at the first equals sign, so a value may contain more of them; a line without
    // one is dropped. Reading an absent key with [] gives an empty string, not a failure.
    for (std::string line; std::getline(in, line);)
      if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
  }
  // Whether a control of the shown page, found by id, is visible.
  bool visible(const char* title, int id) {
    HWND top = FindWindowA(nullptr, title);
    // This looks once, without waiting, and accepts a hidden control, since otherwise "not
    // visible" could not be told from "not there".
    HWND control = top ? find_control(top, id, true) : nullptr;
    EXPECT_NE(control, nullptr) << title << " " << id;
    return control != nullptr && IsWindowVisible(control);
  }
  int card_value(int card, int control) {
    int v = -1;
    // A failed read marks the test failed even inside eventually, where a later poll might
    // succeed.
    EXPECT_EQ(kx_get_control(client_, card, control, &v), 1) << std::hex << control;
    return v;
  }
  std::string log(const char* name) const { return read_file(root_ / "log" / (std::string(name) + ".log")); }
  void screenshot(const char* title, const std::string& name) {
    fs::path folder = bin_dir().parent_path() / "screenshots";
    fs::create_directories(folder);
    EXPECT_EQ(simpc({"screenshot", title, (folder / (name + ".png")).string()}), 0);
  }
  std::string reg(const std::string& key, const std::string& value) {
    test_support::ChildProcess run(bin_dir() / "simpc", {"--root", root_.string(), "reg", "query", key, "/v", value},
                                   kOutside, true);
    std::string all;
    for (int i = 0; i < 40; ++i) all += run.read_line() + "\n";
    run.wait();
    return all;
  }

 private:
  // A visible control, or with `hidden` one whose window (its page) is shown.
  static HWND find_control(HWND parent, int id, bool hidden = false) {
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      // IsWindowVisible also needs every ancestor shown, so a control on a page that is not shown
      // is passed over. With `hidden` only the parent must be visible, which still rules out the
      // other pages.
      if (GetDlgCtrlID(c) == id && (hidden ? IsWindowVisible(parent) : IsWindowVisible(c))) return c;
      if (HWND inner = find_control(c, id, hidden)) return inner;
    }
    return nullptr;
  }
  fs::path dir_, root_;
  int client_ = 0;
  std::vector<std::unique_ptr<test_support::ChildProcess>> runs_;
};

}  // namespace manager_test
