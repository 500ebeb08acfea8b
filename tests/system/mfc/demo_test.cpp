// The class library in a machine: the demonstration program runs in its
// own process, and the test drives it through its windows as another
// program of the machine would, reading what it did from the machine's log.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <winuser.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_ids.h"
#include "eventually.h"
#include "machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr UINT kTicks = WM_APP + 1, kPosts = WM_APP + 2, kShowMenu = WM_APP + 3, kView = WM_APP + 4;

using test_support::eventually;

// One machine for the test program (a process's window table belongs to
// one machine); each test starts the program afresh in it.
class Machine : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/mfc-system-XXXXXX";
    root = mkdtemp(pattern);
    std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\nmessagebox_answer = IDNO\n";
    machine::set_root(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};
Machine* const g_machine = static_cast<Machine*>(::testing::AddGlobalTestEnvironment(new Machine));

class DemoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = g_machine->root;
    // Only what this test's program writes counts.
    debug_from_ = log_size("debug");
    box_from_ = log_size("messagebox");
    std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "mfcdemo").string();
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind(std::string(machine::kRootVariable) + "=", 0) != 0) env_strings.push_back(*e);
    env_strings.push_back(std::string(machine::kRootVariable) + "=" + root_.string());
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {exe.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    ASSERT_TRUE(eventually([&] { return has_line("demo: started"); })) << "the program never started";
    frame_ = FindWindowA(nullptr, "Quen Demo Panel");
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  size_t log_size(const char* channel) const {
    std::error_code ec;
    auto n = fs::file_size(root_ / "log" / (std::string(channel) + ".log"), ec);
    return ec ? 0 : static_cast<size_t>(n);
  }
  std::string log(const char* channel = "debug") const {
    std::ifstream in(root_ / "log" / (std::string(channel) + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    size_t from = std::string(channel) == "debug" ? debug_from_ : box_from_;
    std::string all = text.str();
    return from < all.size() ? all.substr(from) : std::string();
  }
  // The program's "demo: " lines, in order, without the log's prefixes.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("demo: ");
      if (at != std::string::npos) out.push_back(line.substr(at + 6));
    }
    return out;
  }
  bool has_line(const std::string& text) const { return log().find(text) != std::string::npos; }
  // The lines from the one starting with `first` to the one starting with `last`.
  std::vector<std::string> between(const std::string& first, const std::string& last) const {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines()) {
      if (l.rfind(first, 0) == 0) in = true;
      if (in) out.push_back(l);
      if (in && l.rfind(last, 0) == 0) break;
    }
    return out;
  }
  LRESULT command(UINT id) { return SendMessageA(frame_, WM_COMMAND, id, 0); }
  // A picture of a window of the program, kept in the build's screenshots
  // folder; true when simpc made a PNG of it.
  bool screenshot(const std::string& title, const std::string& name) {
    fs::path folder = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "screenshots";
    fs::create_directories(folder);
    fs::path picture = folder / (name + ".png");
    fs::remove(picture);
    if (simpc({"screenshot", title, picture.string()}) != 0) return false;
    std::ifstream png(picture, std::ios::binary);
    char magic[8] = {};
    png.read(magic, sizeof magic);
    return std::string(magic + 1, 3) == "PNG";
  }
  // simpc on this machine, to its end; its exit code.
  int simpc(std::vector<std::string> args) {
    std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "simpc").string();
    args.insert(args.begin(), {exe, "--root", root_.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int exit_code() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path root_;
  size_t debug_from_ = 0, box_from_ = 0;
  pid_t pid_ = 0;
  HWND frame_ = nullptr;
};

TEST_F(DemoProgram, MenuItemsGetTheirCheckMarksAndTextsWhenTheirPopupOpens) {
  SendMessageA(frame_, kShowMenu, 1, 0);
  command(ID_CARD1);  // disabled by its update handler: refused
  command(ID_ONTOP);
  command(ID_NAMECARD);
  SendMessageA(frame_, kShowMenu, 1, 0);
  command(ID_CARD1);
  const std::vector<std::string> want = {
      "menu 0 id=32781 state=0x0 text=Always on &Top",
      "menu 1 id=32772 state=0x3 text=&1: Add Card",
      "menu 2 id=32802 state=0x0 text=&Name Card 1",
      "menu 3 id=32803 state=0x0 text=Show &Message",
      "on top=1",
      "menu 0 id=32781 state=0x8 text=Always on &Top",
      "menu 1 id=32772 state=0x0 text=&1: Quen Alto",
      "menu 2 id=32802 state=0x0 text=&Name Card 1",
      "menu 3 id=32803 state=0x0 text=Show &Message",
      "card 1 chosen",
  };
  std::vector<std::string> got = lines();
  got.erase(got.begin());  // "started runs=..."
  EXPECT_EQ(got, want);
  command(0xE141);  // ID_APP_EXIT
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(DemoProgram, AModalDialogKeepsTheTimerAndOtherProcessesPostsGoing) {
  HWND view = reinterpret_cast<HWND>(SendMessageA(frame_, kView, 0, 0));
  ASSERT_NE(view, nullptr);
  PostMessageA(frame_, WM_COMMAND, ID_SETTINGS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(eventually([&] { return (dialog = FindWindowA(nullptr, "Controls")) != nullptr; }));
  ASSERT_TRUE(eventually([&] { return has_line("controls init end"); }));

  LRESULT ticks = SendMessageA(frame_, kTicks, 0, 0);
  for (int i = 0; i < 5; ++i) PostMessageA(view, 0x4000, 0, 0x2C01);
  EXPECT_TRUE(eventually([&] { return SendMessageA(frame_, kTicks, 0, 0) >= ticks + 3; }))
      << "the 70 ms timer of the owner's view ticks under the dialog";
  EXPECT_TRUE(eventually([&] { return SendMessageA(frame_, kPosts, 0, 0) == 5; }));
  EXPECT_FALSE(IsWindowEnabled(frame_)) << "the owner is disabled";

  // A click on a check box reaches the dialog's message map once it has changed.
  HWND check = GetDlgItem(dialog, IDC_CHECK);
  ASSERT_NE(check, nullptr);
  SendMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(check, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(eventually([&] { return has_line("settings result=1"); }));
  EXPECT_TRUE(IsWindowEnabled(frame_));

  // Of the calls at the dialog's start only the texts set on edits notified.
  const std::vector<std::string> want = {"controls init begin", "controls EN_CHANGE 1008", "controls EN_CHANGE 1014",
                                         "controls EN_CHANGE 1009", "controls init end"};
  EXPECT_EQ(between("controls init begin", "controls init end"), want);
  EXPECT_TRUE(has_line("controls BN_CLICKED 1001 check=0"));
  EXPECT_TRUE(has_line("controls ok name=Quen Alto check=0 radio=1004 combo=ADAT slider=50 spin=9 tab=0"));
}

TEST_F(DemoProgram, MessageBoxesAreAnsweredByTheMachineAndLogged) {
  command(ID_MESSAGE);
  EXPECT_TRUE(has_line("message answer=7"));
  EXPECT_NE(log("messagebox").find("caption=\"Quen Demo\" text=\"Apply the settings\tto all cards?\\nThis cannot be "
                                   "undone.\" style=0x00000024 answer=IDNO"),
            std::string::npos)
      << log("messagebox");
}

TEST_F(DemoProgram, AModelessSheetWithAPageAddedAndOneRemovedAfterItExists) {
  command(ID_SHEET);
  HWND sheet = FindWindowA(nullptr, "Quen Demo Sheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(IsWindowVisible(sheet));
  const std::vector<std::string> made = {"page General made", "page General set active",
                                         "sheet tabs=General,Meters active=0"};
  EXPECT_EQ(between("page General made", "sheet tabs"), made);

  // The tab control takes the arrow key and tells the sheet, which switches pages.
  HWND tab = GetDlgItem(sheet, 0x3020);
  ASSERT_NE(tab, nullptr);
  SendMessageA(tab, WM_KEYDOWN, VK_RIGHT, 1);
  const std::vector<std::string> switched = {"page General kill active", "page Meters made", "page Meters set active"};
  EXPECT_EQ(between("page General kill active", "page Meters set active"), switched);

  EXPECT_TRUE(screenshot("Quen Demo Sheet", "mfcdemo_sheet"));
  EXPECT_TRUE(screenshot("Quen Demo Panel", "mfcdemo_frame"));
  SendMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(has_line("sheet closed"));
  EXPECT_FALSE(IsWindow(sheet));
  command(ID_SHEET);  // and made again
  EXPECT_NE(FindWindowA(nullptr, "Quen Demo Sheet"), nullptr);
}

TEST_F(DemoProgram, TheDialogKeysThroughTheScreenEndTheDialogAndAScreenshotShowsIt) {
  struct Case {
    std::vector<std::string> keys;
    const char* ending;
  };
  const Case cases[] = {
      {{"Escape"}, "settings result=2"},                  // IDCANCEL
      {{"Tab", "Tab", "Enter"}, "settings result=1"},     // the default button, wherever the focus is
  };
  for (const Case& c : cases) {
    PostMessageA(frame_, WM_COMMAND, ID_SETTINGS, 0);
    ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, "Controls") != nullptr; }));
    EXPECT_TRUE(screenshot("Controls", "mfcdemo_controls")) << "a picture of the dialog as it is drawn";
    std::vector<std::string> args{"key", "Controls"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    simpc(args);  // its last key ends the dialog, which simpc may report as gone
    EXPECT_TRUE(eventually([&] { return has_line(c.ending); })) << c.ending;
    EXPECT_TRUE(eventually([&] { return FindWindowA(nullptr, "Controls") == nullptr; }));
  }
}

}  // namespace
