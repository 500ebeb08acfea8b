// A program's dialogs, controls, menus and message boxes in a machine,
// driven from outside with simpc as a person at the screen would: keys and
// clicks go in through the screen's input path, and what the program did is
// read back from its notes in the machine's log and from simpc control-state.
// The program is the class library's demonstration program; every
// notification its dialog of controls gets is in the log. Its view's timer
// runs on a machine clock that simpc stops and steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <winuser.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "machine.h"

#if HAVE_X11
#include "virtual_screen.h"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFrame = "Quen Demo Panel";
constexpr const char* kDialog = "Controls";

fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Where the pictures the tests take are kept, to be looked at after a run.
fs::path pictures() {
  fs::path dir = bin_dir().parent_path() / "screenshots" / "controls";
  fs::create_directories(dir);
  return dir;
}

using test_support::eventually;

// A program started with the machine's variable (and any others given).
class Process {
 public:
  Process(const fs::path& exe, std::vector<std::string> args, const fs::path& root,
          const std::map<std::string, std::string>& more = {}, const fs::path& out = {}) {
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      bool replaced = s.rfind(std::string(machine::kRootVariable) + "=", 0) == 0;
      for (auto& [k, v] : more) replaced = replaced || s.rfind(k + "=", 0) == 0;
      if (!replaced) env.push_back(s);
    }
    env.push_back(std::string(machine::kRootVariable) + "=" + root.string());
    for (auto& [k, v] : more) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

class ControlsInAMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/controls-system-XXXXXX";
    root_ = mkdtemp(pattern);
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n";
    machine::set_root(root_);
  }
  void TearDown() override {
    program_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void start(const std::map<std::string, std::string>& env = {}) {
    program_ = std::make_unique<Process>(bin_dir() / "mfcdemo", std::vector<std::string>{}, root_, env);
    ASSERT_GT(program_->pid(), 0);
    ASSERT_TRUE(eventually([&] { return has("demo: started"); })) << "the program never started";
  }

  // simpc on this machine, to its end: its exit code (and what it printed).
  int simpc(std::vector<std::string> args, std::string* printed = nullptr) {
    fs::path out = root_ / "simpc.out";
    Process p(bin_dir() / "simpc", args, root_, {}, out);
    int code = p.wait();
    if (printed) {
      std::ifstream in(out);
      std::stringstream s;
      s << in.rdbuf();
      *printed = s.str();
    }
    return code;
  }
  void run(std::vector<std::string> args) {
    std::string printed;
    ASSERT_EQ(simpc(args, &printed), 0) << "simpc " << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": "
                                        << printed;
  }
  // One value of a control's state.
  std::string state(const std::string& title, int id, const std::string& key) {
    std::string printed;
    if (simpc({"control-state", title, std::to_string(id)}, &printed) != 0) return "(no state)";
    std::istringstream in(printed);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "(no " + key + ")";
  }

  std::string debug_log() const {
    std::ifstream in(root_ / "log" / "debug.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool has(const std::string& text) const { return debug_log().find(text) != std::string::npos; }
  // The program's notes from now on.
  size_t mark() const { return debug_log().size(); }
  std::string since(size_t at) const {
    std::string all = debug_log();
    return at < all.size() ? all.substr(at) : std::string();
  }
  bool comes(size_t at, const std::string& text) {
    return eventually([&] { return since(at).find(text) != std::string::npos; });
  }

  // A key that closes its window: simpc finds the window gone once the key is taken.
  void closing_key(const std::string& title, const std::string& key) {
    simpc({"key", title, key});
    run({"wait-window", "--gone", title});
  }

  void open_dialog() {
    // The menu by its keys: Alt+F opens File on its first entry, Settings; Enter chooses it.
    run({"key", kFrame, "Alt+F", "Enter"});
    run({"wait-window", kDialog});
    ASSERT_TRUE(eventually([&] { return has("controls init end"); }));
  }

  fs::path root_;
  std::unique_ptr<Process> program_;
};

TEST_F(ControlsInAMachine, ADialogOfEveryControlKindDrivenFromOutside) {
  start();
  open_dialog();
  fs::path picture = pictures() / "controls.png";
  run({"screenshot", kDialog, picture.string()});
  EXPECT_GT(fs::file_size(picture), 1000u);

  // Tab order: the tab stops in the order they were made; the radio group's checked button.
  EXPECT_EQ(state(kDialog, 1001, "focused"), "1") << "the first tab stop has the focus";
  run({"key", kDialog, "Tab"});
  EXPECT_EQ(state(kDialog, 1002, "focused"), "1");
  run({"key", kDialog, "Tab"});
  EXPECT_EQ(state(kDialog, 1004, "focused"), "1") << "into the group at its checked radio button";
  run({"key", kDialog, "Tab"});
  EXPECT_EQ(state(kDialog, 1008, "focused"), "1");
  run({"key", kDialog, "Shift+Tab"});
  EXPECT_EQ(state(kDialog, 1004, "focused"), "1");

  // A radio group: a click moves the check, the arrows move it back.
  size_t at = mark();
  run({"click-control", kDialog, "1005"});
  EXPECT_TRUE(comes(at, "controls BN_CLICKED 1005 check=1"));
  EXPECT_EQ(state(kDialog, 1004, "checked"), "0");
  at = mark();
  run({"key", kDialog, "Up"});
  EXPECT_TRUE(comes(at, "controls BN_CLICKED 1004 check=1"));
  EXPECT_EQ(state(kDialog, 1005, "checked"), "0");

  // The combo box's prefix search: S finds S/PDIF among the sorted items.
  at = mark();
  run({"type-control", kDialog, "1011", "s"});
  EXPECT_TRUE(comes(at, "controls CBN_SELENDOK sel=3"));
  EXPECT_TRUE(comes(at, "controls CBN_SELCHANGE sel=3"));
  EXPECT_EQ(state(kDialog, 1011, "item3"), "S/PDIF");
  // A choice in the dropped list.
  at = mark();
  run({"select-control", kDialog, "1011", "Word Clock"});
  EXPECT_TRUE(comes(at, "controls CBN_SELCHANGE sel=4"));
  EXPECT_EQ(state(kDialog, 1011, "selected"), "4");
  at = mark();
  run({"select-control", kDialog, "1010", "Studio"});
  EXPECT_TRUE(comes(at, "controls LBN_SELCHANGE sel=2"));

  // The trackbar dragged to its start: tracking, the place it was let go, the end.
  at = mark();
  run({"drag-control", kDialog, "1013", "thumb", "0", "8"});
  EXPECT_TRUE(comes(at, "controls WM_HSCROLL code=5"));
  EXPECT_TRUE(comes(at, "controls WM_HSCROLL code=4 pos=0 slider"));
  EXPECT_TRUE(comes(at, "controls WM_HSCROLL code=8"));
  EXPECT_EQ(state(kDialog, 1013, "pos"), "0");
  // A click in the channel pages towards it.
  at = mark();
  run({"click-control", kDialog, "1013", "--at", "200", "8"});
  EXPECT_TRUE(comes(at, "controls WM_HSCROLL code=3"));

  // A tab switch tells through WM_NOTIFY.
  at = mark();
  run({"select-control", kDialog, "1016", "Routing"});
  EXPECT_TRUE(comes(at, "controls TCN_SELCHANGE sel=1"));

  // The swatch, and the up arrow of the spin that wraps from 9 to 0 and writes its buddy.
  at = mark();
  run({"click-control", kDialog, "1017"});
  EXPECT_TRUE(comes(at, "controls STN_CLICKED"));
  at = mark();
  run({"click-control", kDialog, "1015", "--at", "4", "2"});
  EXPECT_TRUE(comes(at, "controls EN_CHANGE 1014"));
  EXPECT_EQ(state(kDialog, 1014, "text"), "0");

  // Typing a name, then Enter to the default button.
  at = mark();
  run({"type-control", kDialog, "1008", "Quen Sola"});
  EXPECT_EQ(state(kDialog, 1008, "text"), "Quen Sola");
  run({"screenshot", kDialog, (pictures() / "controls-after.png").string()});
  closing_key(kDialog, "Enter");
  EXPECT_TRUE(comes(at, "controls ok name=Quen Sola check=1 radio=1004 combo=Word Clock slider="));
}

TEST_F(ControlsInAMachine, EscapeCancelsAndMessageBoxesWaitForTheirButtons) {
  start();
  open_dialog();
  size_t at = mark();
  closing_key(kDialog, "Escape");
  EXPECT_TRUE(comes(at, "settings result=2"));
  EXPECT_EQ(since(at).find("controls ok"), std::string::npos);

  // A box shown until its button is pressed: its face, then No.
  std::ofstream(root_ / "run" / "answers.txt", std::ios::app) << "messagebox wait\n";
  at = mark();
  run({"key", kFrame, "Alt+O", "M"});
  run({"wait-window", "Quen Demo"});
  EXPECT_EQ(state("Quen Demo", IDYES, "text"), "&Yes");
  run({"screenshot", "Quen Demo", (pictures() / "message-box.png").string()});
  simpc({"click-control", "Quen Demo", std::to_string(IDNO)});  // the box goes as its button is let go
  EXPECT_TRUE(comes(at, "message answer=7"));
  // The menu's own keys: Always on Top by its mnemonic.
  at = mark();
  run({"key", kFrame, "Alt+O", "T"});
  EXPECT_TRUE(comes(at, "on top=1"));
}

TEST_F(ControlsInAMachine, SimpcRefusesWhatIsNotThere) {
  start();
  std::string printed;
  EXPECT_EQ(simpc({"click-control", "--timeout", "200", "No Such Window", "1"}, &printed), 1);
  EXPECT_EQ(simpc({"click-control", "--timeout", "200", kFrame, "4242"}, &printed), 1);
  EXPECT_NE(printed.find("no control 4242"), std::string::npos) << printed;
  EXPECT_EQ(simpc({"select-control", kFrame, "1101", "x"}, &printed), 1) << "a static is no list";
  EXPECT_EQ(simpc({"click-control", kFrame}, &printed), 2) << "usage";
  EXPECT_EQ(simpc({"wait-window", "--timeout", "100", "Never"}, &printed), 1);
}

// The machine starts with its clock stopped, and only `simpc clock step`
// moves it: each step of 70 ms is one period of the view's 70 ms timer, so
// the view shows exactly one more tick a step; a step of ten periods gives
// one tick too, as a window timer's messages are never queued up.
TEST_F(ControlsInAMachine, AClockSteppedFromOutsideTicksTheProgramsTimerOnceAStep) {
  std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\nclock = manual\n";
  start();
  constexpr int kTicks = 1101;  // the view's "Ticks: N"
  EXPECT_EQ(state(kFrame, kTicks, "text"), "Ticks: 0") << "a stopped clock lets no period pass";
  // Waits until the view shows `n` ticks; gives up at once when it shows more.
  auto reaches = [&](int n) {
    std::string want = "Ticks: " + std::to_string(n), shown;
    eventually([&] {
      shown = state(kFrame, kTicks, "text");
      return shown == want || (shown.rfind("Ticks: ", 0) == 0 && std::atoi(shown.c_str() + 7) > n);
    });
    return ::testing::AssertionResult(shown == want) << "the view shows \"" << shown << "\", not \"" << want << "\"";
  };
  for (int n = 1; n <= 5; ++n) {
    run({"clock", "step", "70"});
    ASSERT_TRUE(reaches(n));
  }
  run({"clock", "step", "700"});
  ASSERT_TRUE(reaches(6));
  run({"clock", "step", "70"});
  ASSERT_TRUE(reaches(7)) << "the next period starts at the tick";
  std::string printed;
  EXPECT_EQ(simpc({"clock"}, &printed), 0);
  EXPECT_EQ(printed, "manual 1120\n");
}

#if HAVE_X11

TEST_F(ControlsInAMachine, AButtonTakesAClickOnARealScreen) {
  test_support::VirtualScreen screen;
  if (const std::string why = screen.unusable_for_machines(); !why.empty()) GTEST_SKIP() << why;
  std::ofstream(root_ / "machine.ini", std::ios::app) << "[screen]\ndisplay = sdl\n";
  start({{"DISPLAY", screen.name()}});
  // The form view's Settings button, where the screen shows it: the window
  // lies on the X screen where it lies on the machine's.
  std::string printed;
  ASSERT_EQ(simpc({"control-state", kFrame, "32800"}, &printed), 0) << printed;
  std::istringstream in(printed);
  std::string line, rect;
  while (std::getline(in, line))
    if (line.rfind("rect=", 0) == 0) rect = line.substr(5);
  long l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(rect.c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b), 4) << printed;
  HWND frame = FindWindowA(nullptr, kFrame);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  size_t at = mark();
  // The screen server shows the window once it has drawn it; a click before lands nowhere, so click until it counts.
  bool reached = false;
  for (int i = 0; i < 150 && !reached; ++i) {
    screen.click(origin.x + (l + r) / 2, origin.y + (t + b) / 2);
    reached = eventually([&] { return since(at).find("controls init end") != std::string::npos; }, std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(reached) << "the click on the screen never reached the button";
  closing_key(kDialog, "Escape");
  std::ifstream pid_file(root_ / "run" / "display.pid");
  pid_t server = 0;
  pid_file >> server;
  if (server > 0) kill(server, SIGTERM);
}

#else

TEST_F(ControlsInAMachine, AButtonTakesAClickOnARealScreen) { GTEST_SKIP() << "built without X11 headers"; }

#endif

}  // namespace
