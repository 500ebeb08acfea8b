// A program with a window, a timer and painting, run in a machine and driven
// from outside with simpc screenshot, click, drag and key; another process
// minimizes and restores it; the machine's screen and language settings.
#include <windows.h>
#include <winuser.h>

#include "capture.h"
#include "machine_fixture.h"

using namespace display_test;

namespace {

// Written as 0xRRGGBB like the pixels of a Picture. A COLORREF has red in its low byte, so RGB()
// would swap red and blue here.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// GoogleTest builds a new fixture for each test, so every test has its own machine, logs and
// windows.
class ScreenCommands : public ::testing::Test {
 protected:
  // Starts the test program titled `title` and waits until its timer has drawn its mark.
  void start(const std::string& title, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--title", title};
    args.insert(args.end(), extra.begin(), extra.end());
    program_ = std::make_unique<Process>(bin_dir() / "display_paint_child", args, machine_.env());
    // The ASSERT macros leave a function with a plain return, which is why start returns void.
    ASSERT_TRUE(program_->started());
    // Waiting for the mark means the window exists, and its timer has run, before a test takes a
    // log position or a picture.
    ASSERT_TRUE(machine_.wait_for("paint_child", "marked")) << "the program never drew its mark";
  }
  // `from` is a log_size() read before the input was sent, so what the program logged while
  // starting is left out. The short names take in groups: WM_L covers WM_LBUTTONDOWN and
  // WM_LBUTTONUP.
  std::vector<std::string> input_since(size_t from) const {
    return machine_.lines("paint_child", {"WM_L", "WM_R", "WM_MOUSEMOVE", "WM_KEY", "WM_SYSKEY", "WM_CHAR"}, from);
  }
  size_t log_size() const { return machine_.log("paint_child").size(); }

  // The order of the members matters: picture_ is built from machine_, and members are destroyed
  // in reverse, so the program's handle goes before the machine it runs in.
  Machine machine_;
  std::unique_ptr<Process> program_;
  fs::path picture_ = machine_.root() / "picture.png";
};

TEST_F(ScreenCommands, AScreenshotShowsThePaintedClientInsideTheClassicFrame) {
  start("Screen Test");
  Outcome o = machine_.simpc({"screenshot", "--client", "Screen Test", picture_.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  auto client = display::read_png(picture_);
  ASSERT_TRUE(client);
  ASSERT_EQ(client->width, 200);
  ASSERT_EQ(client->height, 100);
  struct Spot {
    int x, y;
    uint32_t rgb;
  };
  // The spots sit on both sides of the edges: red ends at x = 99 and blue starts at 100, the green
  // square ends at (29, 29), the yellow one at (169, 89). A picture off by one pixel fails.
  for (Spot s : {Spot{0, 0, kRed}, Spot{99, 99, kRed}, Spot{100, 0, kBlue}, Spot{199, 99, kBlue},
                 Spot{20, 20, kGreen}, Spot{29, 29, kGreen}, Spot{30, 30, kRed}, Spot{150, 70, kYellow},
                 Spot{169, 89, kYellow}, Spot{170, 90, kBlue}})
    EXPECT_EQ(client->at(s.x, s.y), s.rgb) << "at " << s.x << "," << s.y;

  // Without --client the frame is included. The same file is written again, replacing the client
  // picture.
  o = machine_.simpc({"screenshot", "Screen Test", picture_.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  auto whole = display::read_png(picture_);
  ASSERT_TRUE(whole);
  // A dialog frame and caption around the 200 x 100 client area.
  const int side = 3, top = 3 + 19;
  // The whole window is 200 + 3 + 3 = 206 wide and 100 + 22 + 3 = 125 high.
  ASSERT_EQ(whole->width, 200 + 2 * side);
  ASSERT_EQ(whole->height, 100 + top + side);
  EXPECT_EQ(whole->at(side, top), kRed) << "the client area starts inside the frame and caption";
  EXPECT_EQ(whole->at(0, 0), 0xC0C0C0u) << "light edge outside";
  EXPECT_EQ(whole->at(1, 1), 0xFFFFFFu) << "highlight inside it";
  EXPECT_EQ(whole->at(whole->width - 1, whole->height - 1), 0x000000u) << "dark edge outside";
  EXPECT_EQ(whole->at(whole->width - 2, whole->height - 2), 0x808080u) << "shadow inside it";
  EXPECT_EQ(whole->at(side, side), 0x000080u) << "an active caption starts in the caption colour";
  // Column 206 - 3 - 1 = 202 is the last one inside the right frame, where the gradient ends.
  EXPECT_EQ(whole->at(whole->width - side - 1, side), 0x1084D0u) << "and runs to its gradient colour";
  // Row 21 is the last of the 19 caption rows, just above the client area.
  EXPECT_EQ(whole->at(side, top - 1), 0xC0C0C0u) << "a face-coloured line under the caption";
}

TEST_F(ScreenCommands, AClickReachesTheWindowWithClientCoordinatesAndFlags) {
  start("Click Test");
  size_t from = log_size();
  Outcome o = machine_.simpc({"click", "Click Test", "40", "50"});
  ASSERT_EQ(o.code, 0) << o.err;
  o = machine_.simpc({"click", "--right", "--shift", "Click Test", "150", "20"});
  ASSERT_EQ(o.code, 0) << o.err;
  // mk holds the MK_ flags: 0x01 left button, 0x02 right button, 0x04 Shift. A press counts its
  // own button and a release no longer does, so the right click with Shift reads 0x04, 0x06, 0x04.
  // Shift goes down before the move and comes up after the release.
  std::vector<std::string> want{
      "WM_MOUSEMOVE x=40 y=50 mk=0x00",
      "WM_LBUTTONDOWN x=40 y=50 mk=0x01",
      "WM_LBUTTONUP x=40 y=50 mk=0x00",
      "WM_KEYDOWN vk=0x10 count=1 previous=0 up=0 shift=1",
      "WM_MOUSEMOVE x=150 y=20 mk=0x04",
      "WM_RBUTTONDOWN x=150 y=20 mk=0x06",
      "WM_RBUTTONUP x=150 y=20 mk=0x04",
      "WM_KEYUP vk=0x10 count=1 previous=1 up=1 shift=0",
  };
  EXPECT_EQ(input_since(from), want);
}

TEST_F(ScreenCommands, ADoubleClickIsOneOnlyForAClassWithDoubleClicks) {
  for (bool dblclks : {true, false}) {
    // Each round has a new machine, so its log starts empty and "Twice" names a single window.
    // That is why no log position is needed here.
    Machine m;
    Process p(bin_dir() / "display_paint_child",
              dblclks ? std::vector<std::string>{"--title", "Twice", "--dblclks"} : std::vector<std::string>{"--title", "Twice"},
              m.env());
    ASSERT_TRUE(m.wait_for("paint_child", "marked"));
    Outcome o = m.simpc({"click", "--double", "Twice", "10", "10"});
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> presses = m.lines("paint_child", {"WM_LBUTTON"});
    // With CS_DBLCLKS the second press arrives as WM_LBUTTONDBLCLK in place of a WM_LBUTTONDOWN,
    // not in addition to it. The releases are the same in both cases.
    std::vector<std::string> want{"WM_LBUTTONDOWN x=10 y=10 mk=0x01", "WM_LBUTTONUP x=10 y=10 mk=0x00",
                                  dblclks ? "WM_LBUTTONDBLCLK x=10 y=10 mk=0x01" : "WM_LBUTTONDOWN x=10 y=10 mk=0x01",
                                  "WM_LBUTTONUP x=10 y=10 mk=0x00"};
    EXPECT_EQ(presses, want) << (dblclks ? "with CS_DBLCLKS" : "without CS_DBLCLKS");
  }
}

TEST_F(ScreenCommands, AHeldKeyRepeatsWithOneKeyUpAndShiftTabIsTabWithShift) {
  start("Key Test");
  size_t from = log_size();
  // Right*4 has to give four key-downs, the last three with previous=1, and one key-up. Shift+Tab
  // puts Shift around Tab, and Tab also types a character, which the arrow key does not.
  Outcome o = machine_.simpc({"key", "Key Test", "Right*4", "Shift+Tab"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> want{
      "WM_KEYDOWN vk=0x27 count=1 previous=0 up=0 shift=0", "WM_KEYDOWN vk=0x27 count=1 previous=1 up=0 shift=0",
      "WM_KEYDOWN vk=0x27 count=1 previous=1 up=0 shift=0", "WM_KEYDOWN vk=0x27 count=1 previous=1 up=0 shift=0",
      "WM_KEYUP vk=0x27 count=1 previous=1 up=1 shift=0",   "WM_KEYDOWN vk=0x10 count=1 previous=0 up=0 shift=1",
      "WM_KEYDOWN vk=0x09 count=1 previous=0 up=0 shift=1", "WM_CHAR char=0x09",
      "WM_KEYUP vk=0x09 count=1 previous=1 up=1 shift=1",   "WM_KEYUP vk=0x10 count=1 previous=1 up=1 shift=0",
  };
  EXPECT_EQ(input_since(from), want);
  from = log_size();
  o = machine_.simpc({"key", "--text", "Hi!", "Key Test"});
  ASSERT_EQ(o.code, 0) << o.err;
  // "H" and "!" need Shift and "i" does not. Only the characters are compared, so the Shift
  // messages around them play no part.
  EXPECT_EQ(machine_.lines("paint_child", {"WM_CHAR"}, from),
            (std::vector<std::string>{"WM_CHAR char=0x48", "WM_CHAR char=0x69", "WM_CHAR char=0x21"}));
}

TEST_F(ScreenCommands, ADragHoldsTheButtonAcrossItsStepsThroughEachOfItsPoints) {
  start("Drag Test");
  size_t from = log_size();
  // Two steps over (40, 20) go through the midpoint (30, 20). The first move comes before the
  // press, so it carries no button.
  Outcome o = machine_.simpc({"drag", "--steps", "2", "Drag Test", "10", "10", "50", "30"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> want{"WM_MOUSEMOVE x=10 y=10 mk=0x00", "WM_LBUTTONDOWN x=10 y=10 mk=0x01",
                                "WM_MOUSEMOVE x=30 y=20 mk=0x01", "WM_MOUSEMOVE x=50 y=30 mk=0x01",
                                "WM_LBUTTONUP x=50 y=30 mk=0x00"};
  EXPECT_EQ(input_since(from), want);
  // A drag with a turn in it: on to the second point, then down to the third.
  from = log_size();
  o = machine_.simpc({"drag", "--steps", "2", "Drag Test", "10", "10", "50", "30", "50", "70"});
  ASSERT_EQ(o.code, 0) << o.err;
  // The corner (50, 30) appears once: the second leg starts from it and its first move is already
  // halfway down, at (50, 50).
  want = {"WM_MOUSEMOVE x=10 y=10 mk=0x00", "WM_LBUTTONDOWN x=10 y=10 mk=0x01", "WM_MOUSEMOVE x=30 y=20 mk=0x01",
          "WM_MOUSEMOVE x=50 y=30 mk=0x01", "WM_MOUSEMOVE x=50 y=50 mk=0x01",   "WM_MOUSEMOVE x=50 y=70 mk=0x01",
          "WM_LBUTTONUP x=50 y=70 mk=0x00"};
  EXPECT_EQ(input_since(from), want);
}

TEST_F(ScreenCommands, TheCaptionMovesTheWindowAndTheCloseButtonClosesIt) {
  start("Frame Test");
  // The window is at (50, 60); its caption bar runs from (3, 3) to (203, 21) of it.
  Outcome o = machine_.simpc({"drag", "--window", "Frame Test", "100", "10", "130", "30"});
  ASSERT_EQ(o.code, 0) << o.err;
  // WM_MOVE reports the client area: 50 + 3 + 30 = 83 across and 60 + 22 + 20 = 102 down. The
  // whole log is read, so the last entry is the one that counts.
  std::vector<std::string> moves = machine_.lines("paint_child", {"WM_MOVE"});
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "WM_MOVE x=83 y=102") << "the client area moved by the drag's (30, 20)";
  // Presses on the caption arrive as non-client messages, whose names do not start with WM_L.
  EXPECT_TRUE(machine_.lines("paint_child", {"WM_L"}).empty()) << "the caption is no client area";
  // The window has moved, but a point relative to its corner still hits the close button. The
  // command must succeed although its click closes the window.
  o = machine_.simpc({"click", "--window", "Frame Test", "192", "12"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(program_->wait().code, 0) << "closed by its close button, the program ended";
}

TEST_F(ScreenCommands, AnotherProcessMinimizesAndRestoresTheWindow) {
  start("Bring Forward");
  // It paints over its mark, so that only a repaint after the restore brings it back.
  Process other(bin_dir() / "display_bring_forward_child", {"Bring Forward"}, machine_.env());
  // The other process has minimized and restored the window by the time it ends, so the picture
  // below shows the state after the restore.
  Outcome o = other.wait();
  ASSERT_EQ(o.code, 0) << o.err;
  // The log must hold exactly this one line: the window was visible before, was minimized in
  // between, and is no longer minimized at the end.
  EXPECT_EQ(machine_.log("bring_forward_child"), std::vector<std::string>{"was_visible=1 minimized=1 restored=1"});
  o = machine_.simpc({"screenshot", "--client", "Bring Forward", picture_.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  auto client = display::read_png(picture_);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->at(160, 80), kYellow) << "the restored window is whole again";
}

TEST_F(ScreenCommands, BadWordsAndMissingWindowsAreRefusedClearly) {
  start("Present");
  // The codes tell two kinds of failure apart: 2 for words the command cannot accept, 1 for a
  // window that is not found or a file that cannot be written.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // "Present" is open, so the refusals in its rows come from the words or the file and not from a
  // missing window. The short timeout keeps the search for "Absent" to a tenth of a second.
  const Case cases[] = {
      {{"screenshot", "--timeout", "100", "Absent", picture_.string()}, 1, "no window titled \"Absent\""},
      {{"click", "Present", "ten", "5"}, 2, "X must be a whole number"},
      {{"click", "Present", "5"}, 2, "a window title and a point"},
      {{"key", "Present", "Hyper+Q"}, 2, "'Hyper' is not a key"},
      {{"key", "Present", "Q*0"}, 2, "the count after *"},
      {{"key", "Present", "Tab+Q"}, 2, "cannot be held"},
      {{"drag", "--steps", "0", "Present", "1", "1", "2", "2"}, 2, "--steps is 1 to 10000"},
      {{"drag", "Present", "1", "1", "2", "2", "3"}, 2, "two points or more"},
      {{"screenshot", "Present", "/nonexistent/folder/x.png"}, 1, "x.png"},
  };
  // EXPECT lets the remaining cases run after one fails, and the command's name in the message
  // says which it was.
  for (const Case& c : cases) {
    Outcome o = machine_.simpc(c.args);
    EXPECT_EQ(o.code, c.code) << c.args[0] << ": " << o.err;
    // `says` is a fragment to be found in the error output, so the wording around it may change.
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args[0] << " said: " << o.err;
  }
}

// A plain TEST, since each case needs a machine built from its own settings.
TEST(MachineScreen, TheMachineDescriptionGivesTheScreenTheDpiAndTheLanguage) {
  struct Case {
    const char* ini;
    const char* report;
  };
  // An empty description must give the defaults. The second case changes every setting at once;
  // the caption height and the double-byte flag are not set in it but must follow from the dpi and
  // the language.
  const Case cases[] = {
      {"", "screen=1024x768 bits=32 logpixels=96 registry_dpi=96 language=0x0409 dbcs=0 caption=19"},
      {"[screen]\nwidth = 640\nheight = 480\nbpp = 16\ndpi = 120\n[locale]\nlanguage = 0x0412",
       "screen=640x480 bits=16 logpixels=120 registry_dpi=120 language=0x0412 dbcs=1 caption=23"},
  };
  for (const Case& c : cases) {
    Machine m(c.ini);
    Process p(bin_dir() / "display_report_child", {}, m.env());
    // The log is read after the program has ended, so its line has been written by then.
    Outcome o = p.wait();
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> lines = m.log("report_child");
    // The number of lines is asserted first, because lines[0] would be out of range on an empty
    // log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.report) << c.ini;
  }
}

}  // namespace
