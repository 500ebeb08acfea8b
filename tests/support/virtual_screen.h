// A virtual X screen for tests that show a machine's windows for real and
// click on them: an Xvfb of the test's own, on a display number the server
// chooses itself (so tests running side by side never share one), with the
// X test extension to move and press the mouse.
//
// Windows of the screen come and go while a test looks for one, so X errors
// about windows that are gone are expected; they are counted, not fatal.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "spawn_words.h"

namespace test_support {

// Stops the screen server that a machine started for its windows (its
// process id in ROOT/run/display.pid), if it runs.
inline void stop_screen_server(const std::string& root) {
  pid_t server = 0;
  std::ifstream(root + "/run/display.pid") >> server;
  if (server > 0) kill(server, SIGTERM);
}

// A place on the X screen.
struct Point {
  int x = 0;
  int y = 0;
};

class VirtualScreen {
 public:
  VirtualScreen() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      why_ = "no pipe to hear the screen's number on";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1024x768x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv, environ) != 0) server_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (server_ <= 0) {
      close(ready[0]);
      why_ = "Xvfb is not installed";
      return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    char c;
    pollfd said{ready[0], POLLIN, 0};
    while (poll(&said, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start a screen";
      return;
    }
    name_ = ":" + number;
    XSetErrorHandler(&count_error);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) {
      why_ = "the screen " + name_ + " does not take connections";
      return;
    }
    xtest_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtest_ != nullptr) {
      motion_ = reinterpret_cast<FakeMotion>(dlsym(xtest_, "XTestFakeMotionEvent"));
      button_ = reinterpret_cast<FakeButton>(dlsym(xtest_, "XTestFakeButtonEvent"));
    }
    if (!motion_ || !button_) why_ = "the X test extension's library (libXtst.so.6) is not there";
  }

  ~VirtualScreen() {
    if (display_) XCloseDisplay(display_);
    if (xtest_) dlclose(xtest_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      int status;
      for (int i = 0; i < 200 && waitpid(server_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      kill(server_, SIGKILL);
      waitpid(server_, &status, 0);
    }
  }

  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Empty when the screen works; why not otherwise.
  const std::string& unusable() const { return why_; }
  // The display name, for $DISPLAY.
  const std::string& name() const { return name_; }

  // Where the viewable window with this title lies on the screen, once it
  // shows; nothing when it has not shown within `patience`.
  std::optional<Point> wait_for_window(const std::string& title,
                                       std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (auto at = find_under(DefaultRootWindow(display_), title)) return at;
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The screen's pixels in a rectangle, 0x00RRGGBB, top row first; empty
  // when they cannot be read.
  std::vector<uint32_t> pixels(int x, int y, int width, int height) {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        out.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  // Empty when a machine's windows can be shown on this screen: it works
  // and the machine's screen server is built beside the test; why not otherwise.
  std::string unusable_for_machines() const {
    if (!std::filesystem::exists(bin_dir() / "display_server")) return "the screen server was not built (no SDL2)";
    return why_.empty() ? "" : "no virtual screen: " + why_;
  }

  // A left click at a place of the screen.
  void click(int x, int y) {
    motion_(display_, -1, x, y, 0);
    button_(display_, 1, True, 0);
    button_(display_, 1, False, 0);
    XFlush(display_);
  }

  // Clicks at (x, y) until `landed` says a click arrived, at most five
  // times: a click made while the screen server still maps the window is
  // lost, as on a real screen. False when none arrived.
  template <class Landed>
  bool click_until(int x, int y, Landed&& landed) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      click(x, y);
      if (eventually(landed, std::chrono::seconds(6))) return true;
    }
    return false;
  }

 private:
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);

  static int count_error(Display*, XErrorEvent*) { return 0; }

  std::optional<Point> find_under(Window under, const std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, under, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Point> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(display_, children[i], &name) && name != nullptr && title == name &&
          XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) {
        Point at;
        Window child;
        if (XTranslateCoordinates(display_, children[i], DefaultRootWindow(display_), 0, 0, &at.x, &at.y, &child))
          found = at;
      }
      if (name) XFree(name);
      if (!found) found = find_under(children[i], title);
    }
    if (children) XFree(children);
    return found;
  }

  std::string why_, name_;
  pid_t server_ = 0;
  Display* display_ = nullptr;
  void* xtest_ = nullptr;
  FakeMotion motion_ = nullptr;
  FakeButton button_ = nullptr;
};

}  // namespace test_support
