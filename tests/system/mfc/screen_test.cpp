// The demonstration program in real windows on a virtual screen (Xvfb): a
// click made on the screen goes through the screen server into the
// program's button, whose command opens its dialog. Skipped, saying why,
// where there is no virtual screen, no way to click on it or no screen server.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "eventually.h"
#include "virtual_screen.h"
#endif

#include "demo_ids.h"
#include "machine.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;

using test_support::eventually;

using test_support::bin_dir;

// The test's machine: its screen server stopped and its folder removed at the end.
struct ScreenMachine {
  fs::path root;
  ~ScreenMachine() {
#if HAVE_X11
    test_support::stop_screen_server(root.string());
#endif
    machine::set_root("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

TEST(DemoOnAScreen, AClickOnTheScreenPressesTheProgramsButton) {
#if !HAVE_X11
  GTEST_SKIP() << "built without X11, so no virtual screen can be looked at";
#else
  test_support::VirtualScreen screen;
  if (const std::string why = screen.unusable_for_machines(); !why.empty()) GTEST_SKIP() << why;

  char pattern[] = "/tmp/mfc-screen-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ScreenMachine pc{pattern};
  std::ofstream(pc.root / "machine.ini") << "[machine]\nclock_rate = 1\n[screen]\ndisplay = sdl\n";
  machine::set_root(pc.root);
  test_support::ChildProcess demo(bin_dir() / "mfcdemo", {},
                                  {{machine::kRootVariable, pc.root.string()}, {"DISPLAY", screen.name()}});
  ASSERT_GT(demo.pid(), 0);

  HWND frame = nullptr;
  ASSERT_TRUE(eventually([&] { return (frame = FindWindowA(nullptr, "Quen Demo Panel")) != nullptr; }));
  const std::optional<test_support::Point> shown = screen.wait_for_window("Quen Demo Panel");
  ASSERT_TRUE(shown) << "the frame never appeared on the screen";
  // The Settings button of the form, at its place on the screen, found
  // through the window table so that a busy program cannot hold the test up.
  HWND button = nullptr;
  for (HWND child = GetWindow(frame, GW_CHILD); child && !button; child = GetWindow(child, GW_HWNDNEXT))
    button = GetDlgItem(child, ID_SETTINGS);
  ASSERT_NE(button, nullptr) << "the form has no Settings button";
  RECT outer{}, r{};
  GetWindowRect(frame, &outer);
  GetWindowRect(button, &r);
  const int x = shown->x + (r.left + r.right) / 2 - outer.left;
  const int y = shown->y + (r.top + r.bottom) / 2 - outer.top;
  // A click that lands while the screen server is still mapping the window
  // is lost, as on a real screen; the button is clicked again until its
  // dialog opens (a second click goes to the disabled frame and is ignored).
  HWND dialog = nullptr;
  EXPECT_TRUE(screen.click_until(x, y, [&] { return (dialog = FindWindowA(nullptr, "Controls")) != nullptr; }))
      << "the click did not reach the button";
  if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
#endif
}

}  // namespace
