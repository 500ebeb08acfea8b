// The machine's windows on a real screen: a virtual X display (Xvfb), the
// screen server the machine starts there, and a click made by the X server's
// own test extension, which reaches the program as a mouse message.
#include "machine_fixture.h"

#if HAVE_X11
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

using namespace display_test;

namespace {

#if HAVE_X11

// The X test extension's calls, looked up at run time (only the library is installed).
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);

std::optional<fs::path> find_xvfb() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / "Xvfb")) return fs::path(dir) / "Xvfb";
  return std::nullopt;
}

// A window of the X screen by its name, and where it lies on the screen.
bool find_x_window(Display* dpy, Window w, const std::string& name, int* x, int* y) {
  char* title = nullptr;
  if (XFetchName(dpy, w, &title) && title) {
    bool match = name == title;
    XFree(title);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) {
      Window child;
      XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
      return true;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
  bool found = false;
  for (unsigned int i = 0; i < n && !found; ++i) found = find_x_window(dpy, children[i], name, x, y);
  if (children) XFree(children);
  return found;
}

class VirtualScreen {
 public:
  VirtualScreen() {
    auto xvfb = find_xvfb();
    if (!xvfb) {
      why_ = "Xvfb is not installed";
      return;
    }
    for (int n = 90; n < 190 && number_ < 0; ++n)
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        number_ = n;
    if (number_ < 0) {
      why_ = "no free X display number";
      return;
    }
    name_ = ":" + std::to_string(number_);
    server_ = std::make_unique<Process>(*xvfb, std::vector<std::string>{name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                        std::map<std::string, std::string>{});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline && display_ == nullptr) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number_))) display_ = XOpenDisplay(name_.c_str());
      if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (display_ == nullptr) {
      why_ = "Xvfb did not start on " + name_;
      return;
    }
    xtest_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtest_ == nullptr) {
      why_ = "the X test extension's library (libXtst.so.6) is not installed";
      return;
    }
    motion_ = reinterpret_cast<FakeMotion>(dlsym(xtest_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<FakeButton>(dlsym(xtest_, "XTestFakeButtonEvent"));
    if (!motion_ || !button_) why_ = "libXtst.so.6 lacks the fake event calls";
  }
  ~VirtualScreen() {
    if (display_) XCloseDisplay(display_);
    if (xtest_) dlclose(xtest_);
  }
  // Empty when the screen works; why not otherwise.
  const std::string& unusable() const { return why_; }
  const std::string& name() const { return name_; }

  bool wait_for_window(const std::string& title, int* x, int* y) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (find_x_window(display_, DefaultRootWindow(display_), title, x, y)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void click(int x, int y) {
    motion_(display_, -1, x, y, 0);
    button_(display_, 1, True, 0);
    button_(display_, 1, False, 0);
    XFlush(display_);
  }

 private:
  std::string why_, name_;
  int number_ = -1;
  std::unique_ptr<Process> server_;
  Display* display_ = nullptr;
  void* xtest_ = nullptr;
  FakeMotion motion_ = nullptr;
  FakeButton button_ = nullptr;
};

TEST(ScreenServer, AClickOnTheRealScreenReachesTheProgram) {
  VirtualScreen screen;
  if (!screen.unusable().empty()) GTEST_SKIP() << "no virtual screen: " << screen.unusable();
  if (!fs::exists(bin_dir() / "display_server")) GTEST_SKIP() << "the screen server is not built (no SDL2)";
  Machine machine("[screen]\ndisplay = sdl");
  Process program(bin_dir() / "display_paint_child", {"--title", "On Screen"}, machine.env({{"DISPLAY", screen.name()}}));
  ASSERT_TRUE(machine.wait_for("paint_child", "marked"));
  int x = 0, y = 0;
  ASSERT_TRUE(screen.wait_for_window("On Screen", &x, &y)) << "the window never showed on the screen";
  EXPECT_EQ(x, 50) << "shown where the window is";
  EXPECT_EQ(y, 60);
  // The client area lies inside the dialog frame and the caption.
  screen.click(x + 3 + 40, y + 3 + 19 + 50);
  EXPECT_TRUE(machine.wait_for("paint_child", "WM_LBUTTONDOWN x=40 y=50 mk=0x01"));
  EXPECT_TRUE(machine.wait_for("paint_child", "WM_LBUTTONUP x=40 y=50 mk=0x00"));
  std::ifstream pid_file(machine.root() / "run" / "display.pid");
  pid_t server = 0;
  pid_file >> server;
  EXPECT_GT(server, 0) << "the machine's screen server runs";
  if (server > 0) kill(server, SIGTERM);
}

#else

TEST(ScreenServer, AClickOnTheRealScreenReachesTheProgram) { GTEST_SKIP() << "built without X11 headers"; }

#endif

}  // namespace
