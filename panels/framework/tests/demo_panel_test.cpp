// The framework in a machine: the demonstration panel runs in its own
// process and is worked through the screen with simpc as a person would,
// on screens of 16, 24 and 32 bits, at 96 and 120 dpi and in three languages.
// What it did comes back as its "panel: " lines in the machine's debug log.
#include <gtest/gtest.h>
#include <png.h>

#include <windows.h>
#include <winuser.h>

#include <chrono>
#include <cstring>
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
#include "panel_machine.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kTitle = "Quen Framework Panel";

using test_support::eventually;

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoPanel : public ::testing::Test {
 protected:
  // Starts the panel on a screen of these settings.
  void start(const std::string& screen, const std::string& locale = "language = 0x0409\n") {
    root_ = panel_machine().root();
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n[screen]\n" << screen << "[locale]\n" << locale;
    debug_from_ = read_file(root_ / "log" / "debug.log").size();
    box_from_ = read_file(root_ / "log" / "messagebox.log").size();
    panel_ = std::make_unique<test_support::ChildProcess>(
        test_support::bin_dir() / "panel_framework_demo", std::vector<std::string>{},
        test_support::Environment{{machine::kRootVariable, root_.string()}});
  }
  void TearDown() override {
    if (panel_) panel_->kill_hard();
  }
  std::string log(const char* channel = "debug") const {
    std::string all = read_file(root_ / "log" / (std::string(channel) + ".log"));
    size_t from = std::string(channel) == "debug" ? debug_from_ : box_from_;
    return from < all.size() ? all.substr(from) : std::string();
  }
  // The panel's lines, without the log's prefixes.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);)
      if (size_t at = line.find("panel: "); at != std::string::npos) out.push_back(line.substr(at + 7));
    return out;
  }
  bool has_line(const std::string& text) const {
    for (const std::string& l : lines())
      if (l.rfind(text, 0) == 0) return true;
    return false;
  }
  bool wait_line(const std::string& text) const {
    if (eventually([&] { return has_line(text); })) return true;
    std::string said;
    for (const std::string& l : lines()) said += "\n  " + l;
    ADD_FAILURE() << "no line \"" << text << "\"; the panel said:" << said;
    return false;
  }
  // simpc takes points of the frame's client area; the view inside it (with
  // its 2-pixel sunken edge) shows the face from (2, 2) on.
  int click(int x, int y) { return simpc({"click", kTitle, std::to_string(x + 2), std::to_string(y + 2)}); }
  int drag(int x1, int y1, int x2, int y2) {
    return simpc({"drag", kTitle, std::to_string(x1 + 2), std::to_string(y1 + 2), std::to_string(x2 + 2),
                  std::to_string(y2 + 2)});
  }
  int simpc(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", root_.string()});
    test_support::ChildProcess run(test_support::bin_dir() / "simpc", args);
    return run.wait();
  }
  // A picture of the panel kept in the build's screenshots folder.
  fs::path screenshot(const std::string& name) {
    fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
    fs::create_directories(folder);
    fs::path picture = folder / (name + ".png");
    fs::remove(picture);
    EXPECT_EQ(simpc({"screenshot", kTitle, picture.string()}), 0);
    return picture;
  }

  fs::path root_;
  size_t debug_from_ = 0, box_from_ = 0;
  std::unique_ptr<test_support::ChildProcess> panel_;
};

// The pixels of a PNG as 0xRRGGBB.
std::vector<uint32_t> png_pixels(const fs::path& file, int* width, int* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> out;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return out;
}

TEST_F(DemoPanel, EveryWidgetIsWorkedWithTheMouse) {
  start("width = 1024\nheight = 768\nbpp = 32\ndpi = 96\n");
  ASSERT_TRUE(wait_line("started view=736x376")) << log();

  // The fader at (60, 120): its cap is dragged to the top of its track and
  // beyond its bottom.
  ASSERT_EQ(drag(66, 150, 66, 100), 0);
  EXPECT_TRUE(wait_line("fader 67"));
  ASSERT_EQ(drag(66, 130, 66, 320), 0);
  EXPECT_TRUE(wait_line("fader 0"));
  ASSERT_EQ(drag(66, 227, 66, 150), 0);
  EXPECT_TRUE(wait_line("fader 55"));
  // The pan slider, to its right end.
  ASSERT_EQ(drag(64, 304, 120, 304), 0);
  EXPECT_TRUE(wait_line("pan 127"));
  // The knob (centre 167, 155): right of the centre is +90 degrees; within 3 pixels it keeps its value.
  ASSERT_EQ(click(177, 155), 0);
  EXPECT_TRUE(wait_line("knob 80.0"));
  ASSERT_EQ(click(168, 156), 0);
  EXPECT_TRUE(eventually([&] {
    int n = 0;
    for (const std::string& l : lines()) n += l == "knob 80.0";
    return n == 2;
  }));
  // A key acts as the button comes up; the source switch lights the LED hit.
  ASSERT_EQ(click(281, 206), 0);
  EXPECT_TRUE(wait_line("link on"));
  ASSERT_EQ(click(371, 236), 0);
  EXPECT_TRUE(wait_line("source 2"));
  ASSERT_EQ(click(352, 236), 0);
  EXPECT_TRUE(wait_line("source 1"));

  // The list selector opens on its name; its scroll bar moves the rows; a row picks.
  ASSERT_EQ(click(560, 76), 0);
  ASSERT_TRUE(wait_line("route list open"));
  screenshot("framework_demo_list_open");
  ASSERT_EQ(click(594, 155), 0);  // the down arrow
  EXPECT_TRUE(wait_line("route top 6"));
  ASSERT_EQ(click(550, 84), 0);  // the first row shown
  EXPECT_TRUE(wait_line("route pick 6 Analog 7"));
  ASSERT_EQ(click(535, 76), 0);  // the left arrow
  EXPECT_TRUE(wait_line("route step 5"));
  // The step selector: open, pick the fourth row.
  ASSERT_EQ(click(645, 76), 0);
  ASSERT_TRUE(wait_line("clock list open"));
  ASSERT_EQ(click(640, 122), 0);
  EXPECT_TRUE(wait_line("clock pick 3 Int 88.2"));
  EXPECT_TRUE(wait_line("ticking"));
  EXPECT_FALSE(screenshot("framework_demo_worked").empty());
}

TEST_F(DemoPanel, ScreenshotsAtEveryDepthShowWhatTheScreenHolds) {
  struct Depth {
    int bpp;
    bool five_six_five;
  };
  for (const Depth& d : {Depth{16, true}, Depth{24, false}, Depth{32, false}}) {
    SCOPED_TRACE(d.bpp);
    start("width = 1024\nheight = 768\nbpp = " + std::to_string(d.bpp) + "\ndpi = 96\n");
    ASSERT_TRUE(wait_line("ticking")) << "the meters show their levels";
    fs::path picture = screenshot("framework_demo_" + std::to_string(d.bpp));
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = png_pixels(picture, &w, &h);
    ASSERT_FALSE(pixels.empty()) << picture;
    EXPECT_GE(w, 736);
    EXPECT_GE(h, 376);
    size_t outside = 0;
    for (uint32_t p : pixels) outside += (p & 0x070307) != 0;
    if (d.five_six_five)
      EXPECT_EQ(outside, 0u) << "a 16-bit screen holds 5 bits of red and blue and 6 of green";
    else
      EXPECT_GT(outside, pixels.size() / 4) << "the brushed face uses every bit of its colours";
    panel_->kill_hard();
  }
}

TEST_F(DemoPanel, ScreensOf640PixelsAreRefusedWithAMessageAndExitCode0) {
  start("width = 640\nheight = 480\nbpp = 16\ndpi = 96\n");
  EXPECT_EQ(panel_->wait(), 0);
  std::string boxes = log("messagebox");
  EXPECT_NE(boxes.find("This program does not support the mode 640x480"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("Quenalto Control Panel Error"), std::string::npos) << boxes;
  EXPECT_FALSE(has_line("started"));
}

TEST_F(DemoPanel, DisplayFlagsFollowTheDpiAndTheSystemLanguage) {
  struct Case {
    int dpi;
    const char* language;
    const char* flags;
  };
  const Case cases[] = {
      {96, "0x0409", "flags small=1 class=1033 charset=255 resize=0"},
      {120, "0x0409", "flags small=0 class=1033 charset=255 resize=0"},
      {96, "0x0412", "flags small=1 class=1041 charset=134 resize=0"},  // Korean
      {96, "0x0411", "flags small=1 class=1041 charset=134 resize=0"},  // Japanese
      {96, "0x0804", "flags small=1 class=1028 charset=136 resize=0"},  // Simplified Chinese
      {96, "0x0407", "flags small=1 class=1033 charset=255 resize=0"},  // every other language
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + c.language);
    start("width = 1024\nheight = 768\nbpp = 32\ndpi = " + std::to_string(c.dpi) + "\n",
          std::string("language = ") + c.language + "\n");
    ASSERT_TRUE(wait_line("started view=736x376")) << "the view is fitted at every DPI: " << log();
    EXPECT_TRUE(wait_line(c.flags));
    panel_->kill_hard();
  }
}

TEST_F(DemoPanel, AlwaysOnTopTwiceReturnsToTheNormalOrder) {
  start("width = 1024\nheight = 768\nbpp = 32\ndpi = 96\n");
  ASSERT_TRUE(wait_line("started"));
  HWND frame = FindWindowA(nullptr, kTitle);
  ASSERT_NE(frame, nullptr);
  HWND view = GetDlgItem(frame, 0xE900);
  ASSERT_NE(view, nullptr);
  for (int turn : {1, 0}) {
    SendMessageA(frame, WM_COMMAND, 32781, 0);
    EXPECT_EQ((GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, turn == 1);
    SendMessageA(view, WM_DEMO_REPORT, 0, 0);
    std::string want = "topmost=" + std::to_string(turn) + " checked=" + std::to_string(turn);
    EXPECT_TRUE(eventually([&] {
      std::vector<std::string> all = lines();
      return !all.empty() && all.back().find(want) != std::string::npos;
    })) << lines().back();
  }
}

}  // namespace

namespace {

TEST_F(DemoPanel, TheAboutBoxComesFromTheHelpMenuWithItsTexts) {
  start("width = 1024\nheight = 768\nbpp = 32\ndpi = 96\n");
  ASSERT_TRUE(wait_line("started"));
  HWND frame = FindWindowA(nullptr, kTitle);
  ASSERT_NE(frame, nullptr);
  PostMessageA(frame, WM_COMMAND, 0xE140, 0);
  HWND about = nullptr;
  // The dialog is there before its controls and their texts: it shows once
  // its WM_INITDIALOG has run.
  ASSERT_TRUE(eventually([&] {
    about = FindWindowA(nullptr, "    About Demo");
    return about != nullptr && IsWindowVisible(about);
  }));
  char text[64] = {};
  GetWindowTextA(GetDlgItem(about, 1081), text, sizeof text);
  EXPECT_STREQ(text, "build 41");
  GetWindowTextA(GetDlgItem(about, 1075), text, sizeof text);
  EXPECT_STREQ(text, "Quenalto Demo ");
  fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
  EXPECT_EQ(simpc({"screenshot", "    About Demo", (folder / "framework_demo_about.png").string()}), 0);
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(eventually([&] { return !IsWindow(about); }));
}

}  // namespace
