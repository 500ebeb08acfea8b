// The demonstration program in real windows on a virtual screen (Xvfb): a
// click made on the screen goes through the screen server into the
// program's button, whose command opens its dialog. Skipped, saying why,
// where there is no virtual screen, no way to click on it or no screen server.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if HAVE_X11
#include <X11/Xlib.h>
#endif

#include "demo_ids.h"
#include "machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& done, int seconds = 30) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

pid_t spawn(const std::vector<std::string>& words, const std::vector<std::string>& extra_env,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<std::string> w = words;
  std::vector<char*> argv;
  for (auto& a : w) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra_env)
      if (entry.substr(0, entry.find('=')) == x.substr(0, x.find('='))) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return 0;
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  pid = 0;
}

// A process of the test's, ended with the test however the test ends.
struct Child {
  pid_t pid = 0;
  ~Child() { stop(pid); }
};

// The test's machine: its screen server stopped and its folder removed at the end.
struct ScreenMachine {
  fs::path root;
  ~ScreenMachine() {
    pid_t server = 0;
    std::ifstream(root / "run" / "display.pid") >> server;
    if (server > 0) kill(server, SIGTERM);
    machine::set_root("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

#if HAVE_X11
// The viewable window of the screen with this name, and where it is.
std::optional<std::pair<Window, POINT>> find_x_window(Display* dpy, Window under, const char* name) {
  Window root_ret, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, under, &root_ret, &parent, &children, &count)) return std::nullopt;
  std::optional<std::pair<Window, POINT>> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes a{};
    if (XFetchName(dpy, children[i], &title) && title != nullptr && std::string(title) == name &&
        XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) {
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(dpy, children[i], DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
      found = std::make_pair(children[i], POINT{x, y});
    }
    if (title) XFree(title);
    if (!found) found = find_x_window(dpy, children[i], name);
  }
  if (children) XFree(children);
  return found;
}
#endif

TEST(DemoOnAScreen, AClickOnTheScreenPressesTheProgramsButton) {
#if !HAVE_X11
  GTEST_SKIP() << "built without X11, so no virtual screen can be looked at";
#else
  if (!fs::exists(bin_dir() / "display_server")) GTEST_SKIP() << "the screen server was not built (no SDL2)";
  void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
  if (xtest == nullptr) GTEST_SKIP() << "no XTest library, so nothing can click on the virtual screen";
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
  auto fake_motion = reinterpret_cast<Motion>(dlsym(xtest, "XTestFakeMotionEvent"));
  auto fake_button = reinterpret_cast<Button>(dlsym(xtest, "XTestFakeButtonEvent"));
  if (!fake_motion || !fake_button) GTEST_SKIP() << "the XTest library lacks its fake input calls";

  // A virtual screen, which says its number once it is ready.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Child xvfb{spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, &actions)};
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (xvfb.pid <= 0) GTEST_SKIP() << "no Xvfb to make a virtual screen with";
  std::string number;
  char c;
  pollfd said{ready[0], POLLIN, 0};
  while (poll(&said, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) GTEST_SKIP() << "Xvfb did not start a screen";
  std::string display = ":" + number;

  char pattern[] = "/tmp/mfc-screen-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ScreenMachine pc{pattern};
  std::ofstream(pc.root / "machine.ini") << "[machine]\nclock_rate = 1\n[screen]\ndisplay = sdl\n";
  machine::set_root(pc.root);
  std::string root_env = std::string(machine::kRootVariable) + "=" + pc.root.string();
  Child demo{spawn({(bin_dir() / "mfcdemo").string()}, {root_env, "DISPLAY=" + display})};
  ASSERT_GT(demo.pid, 0);

  Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  HWND frame = nullptr;
  EXPECT_TRUE(eventually([&] { return (frame = FindWindowA(nullptr, "Quen Demo Panel")) != nullptr; }));
  std::optional<std::pair<Window, POINT>> shown;
  EXPECT_TRUE(eventually([&] { return (shown = find_x_window(dpy, DefaultRootWindow(dpy), "Quen Demo Panel")).has_value(); }))
      << "the frame never appeared on the screen";
  if (frame && shown) {
    // The Settings button of the form, at its place on the screen.
    // Found through the window table, so a busy program cannot hold the test up.
    HWND button = nullptr;
    for (HWND child = GetWindow(frame, GW_CHILD); child && !button; child = GetWindow(child, GW_HWNDNEXT))
      button = GetDlgItem(child, ID_SETTINGS);
    ASSERT_NE(button, nullptr) << "the form has no Settings button";
    RECT outer{}, r{};
    GetWindowRect(frame, &outer);
    GetWindowRect(button, &r);
    int x = shown->second.x + (r.left + r.right) / 2 - outer.left;
    int y = shown->second.y + (r.top + r.bottom) / 2 - outer.top;
    // A click that lands while the screen server is still mapping the window
    // is lost, as on a real screen; the button is clicked again until its
    // dialog opens (a second click goes to the disabled frame and is ignored).
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 5 && !dialog; ++attempt) {
      fake_motion(dpy, -1, x, y, 0);
      fake_button(dpy, 1, True, 0);
      fake_button(dpy, 1, False, 0);
      XFlush(dpy);
      eventually([&] { return (dialog = FindWindowA(nullptr, "Controls")) != nullptr; }, 6);
    }
    EXPECT_NE(dialog, nullptr) << "the click did not reach the button";
    if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  XCloseDisplay(dpy);
#endif
}

}  // namespace
