// The machine's windows on a real screen: a virtual X display (Xvfb), the
// screen server the machine starts there, and a click made by the X server's
// own test extension, which reaches the program as a mouse message.
#include "machine_fixture.h"

#if HAVE_X11
#include "virtual_screen.h"
#endif

using namespace display_test;

namespace {

#if HAVE_X11

TEST(ScreenServer, AClickOnTheRealScreenReachesTheProgram) {
  test_support::VirtualScreen screen;
  if (const std::string why = screen.unusable_for_machines(); !why.empty()) GTEST_SKIP() << why;
  Machine machine("[screen]\ndisplay = sdl");
  Process program(bin_dir() / "display_paint_child", {"--title", "On Screen"}, machine.env({{"DISPLAY", screen.name()}}));
  ASSERT_TRUE(machine.wait_for("paint_child", "marked"));
  const std::optional<test_support::Point> shown = screen.wait_for_window("On Screen");
  ASSERT_TRUE(shown) << "the window never showed on the screen";
  const int x = shown->x, y = shown->y;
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
