// The Nova panel on a real X screen (Xvfb) through the machine's SDL display:
// the face shows on the screen as the machine draws it, and a click made on
// the screen goes through the screen server into the panel and sets the
// card. Skipped, saying why, where there is no virtual screen or no screen
// server.
#include "face_pixels.h"
#include "nova_pc.h"

#if HAVE_X11
#include "virtual_screen.h"
#endif

namespace {

using namespace nova_test;

TEST(NovaOnAScreen, TheFaceShowsOnTheScreenAndAClickThereSetsAnInputsSource) {
#if !HAVE_X11
  GTEST_SKIP() << "built without X11, so no virtual screen can be looked at";
#else
  test_support::VirtualScreen screen;
  if (const std::string why = screen.unusable_for_machines(); !why.empty()) GTEST_SKIP() << why;
  Options o;
  o.screen = "width = 1024\nheight = 768\nbpp = 32\ndpi = 96\ndisplay = sdl\n";
  NovaPc pc(o);
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  auto source_1 = [&] {
    int value = -1;
    return kx_get_control(client, 0, 0x010101, &value) != 0 ? value : -1;
  };
  ASSERT_NE(kx_set_control(client, 0, 0x010101, 0), 0);  // input 1 on m2
  pc.start({{"DISPLAY", screen.name()}});
  // The machine's screen server, stopped as the test ends.
  struct StopServer {
    std::string root;
    ~StopServer() { test_support::stop_screen_server(root); }
  } stop_server{pc.root().string()};
  ASSERT_NE(pc.line("started"), "");
  const std::optional<test_support::Point> shown = screen.wait_for_window(kTitle);
  ASSERT_TRUE(shown) << "the panel never appeared on the screen";

  // The face's corner on the X screen: the X window is the whole frame, the
  // face lies inside the view's 2-pixel edge of the client area.
  HWND frame = FindWindowA(nullptr, kTitle);
  RECT outer{};
  GetWindowRect(frame, &outer);
  POINT corner{2, 2};
  ClientToScreen(frame, &corner);
  const int x = shown->x + corner.x - outer.left, y = shown->y + corner.y - outer.top;
  const panel_test::FaceSize size{736, 376};
  double share = 0;
  EXPECT_TRUE(eventually([&] {
    share = panel_test::share_equal(screen.pixels(x, y, size.width, size.height),
                                    panel_test::face_on_screen(pc, kTitle, "nova_on_xvfb_machine", size));
    return share > 0.9;  // the meters move between the two pictures
  })) << "the X screen shows " << share << " of the face as the machine draws it";

  // The third lamp (L) of input 1's source switch (3 lamps from (3, 31),
  // 15 apart), clicked on the screen until a click lands: one made while
  // the screen server still maps the window is lost, as on a real screen,
  // and the lamp sets its mode, so a second one changes nothing more.
  EXPECT_TRUE(screen.click_until(x + 3 + 2 * 15 + 5, y + 31 + 6, [&] { return source_1() == 2; }))
      << "the click on the screen did not reach the panel: " << source_1();
  kx_close(client);

  // What the X screen shows then, kept as the run's picture.
  display::Picture picture{1024, 768, screen.pixels(0, 0, 1024, 768)};
  fs::path folder = bin_dir().parent_path() / "screenshots";
  fs::create_directories(folder);
  EXPECT_TRUE(display::write_png(picture, folder / "nova_on_xvfb.png"));
#endif
}

}  // namespace
