// The Nova face worked from the keyboard alone and its backgrounds, on a
// booted machine through the screen: keys go in as a person types them
// (simpc key) or, for a key held down, as the window's own key messages.
#include <cmath>
#include <cstdio>

#include "face_pixels.h"
#include "nova_pc.h"

namespace {

using namespace nova_test;

// A value of the state line ("focus=8" -> 8).
int state_value(NovaPc& pc, const std::string& name) {
  std::string state = pc.report()["state"];
  size_t at = state.find(" " + name + "=");
  return at == std::string::npos ? -1000 : std::atoi(state.c_str() + at + name.size() + 2);
}

int control(int client, int id) {
  int value = -1;
  EXPECT_NE(kx_get_control(client, 0, id, &value), 0) << std::hex << id;
  return value;
}

HWND view_of_panel() { return GetDlgItem(FindWindowA(nullptr, kTitle), 0xE900); }

// The panel started on the machine's own cards, and a client of the card.
class NovaStarted : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.start();
    ASSERT_NE(pc.line("started"), "");
    client = kx_open(nullptr, 0);
    ASSERT_NE(client, 0);
  }
  void TearDown() override {
    if (client != 0) kx_close(client);
  }
  NovaPc pc{Options{}};
  int client = 0;
};
using NovaKeys = NovaStarted;
using NovaPresets = NovaStarted;
using NovaMouse = NovaStarted;

TEST_F(NovaKeys, FromNoFocusTheKeysWalkTheNavigationTable) {
  EXPECT_EQ(state_value(pc, "focus"), -1);
  // Moves read from the navigation table: the key typed, the row it leads to.
  const struct {
    const char* key;
    int row;
  } moves[] = {
      {"Tab", 8},           // from no focus: gain knob 1
      {"Ctrl+Right", 9},    {"Ctrl+Right", 10}, {"Ctrl+Right", 11}, {"Ctrl+Right", 12}, {"Ctrl+Right", 13},
      {"Ctrl+Right", 14},   {"Ctrl+Right", 15},
      {"Ctrl+Right", 199},  // gain knob 8 to Routing
      {"Ctrl+Down", 145},   {"Ctrl+Left", 144},  {"Ctrl+Up", 129},  {"Shift+Tab", 115}, {"Tab", 129},
      {"Ctrl+Down", 97},    {"Ctrl+Tab", 0},
      {"Shift+Tab", 203},   // source 1 back to peak reset
      {"Ctrl+Down", 164},   {"Ctrl+Left", 204}, {"Ctrl+Up", 120},  {"Tab", 134},       {"Ctrl+Right", 202},
      {"Right", 202},       // a plain arrow on a button moves nothing
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.key);
    ASSERT_EQ(pc.simpc({"key", kTitle, m.key}), 0);
    EXPECT_EQ(state_value(pc, "focus"), m.row);
  }
}

TEST_F(NovaKeys, KeysMoveKnobsFadersAndTheInputSourceOnTheCard) {
  ASSERT_NE(kx_set_control(client, 0, 0x010101, 0), 0);  // input 1 on m2
  ASSERT_NE(kx_set_control(client, 0, 0x010102, 0), 0);  // its gain at the bottom
  ASSERT_NE(kx_set_control(client, 0, 0x020102, 10), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x030401, 60), 0);  // fader of input 3
  ASSERT_TRUE(eventually([&] { return word(pc.report()["faders"], 2) == "60"; }));
  const struct {
    std::vector<std::string> keys;  // from row 0
    std::vector<std::pair<int, int>> card;  // what the card holds then
  } cases[] = {
      // Below the knob's end the source steps from m2 to m1, and the knob
      // starts again at 40 (52.0 dB in the m1 law).
      {{"Tab", "Left"}, {{0x010101, 1}, {0x010102, 40}}},
      {{"Tab", "Left"}, {{0x010101, 1}, {0x010102, 39}}},  // within the range, one step
      {{"Tab", "Ctrl+Right", "Up"}, {{0x020102, 23}}},      // Up: half the span
      {{"Tab", "Ctrl+Right", "Down"}, {{0x020102, 23}}},    // Down leaves it
      {{"Tab", "Ctrl+Right", "Ctrl+Right", "Ctrl+Down", "PageUp"}, {{0x030401, 67}}},  // 60 + 13, kept to 67
      {{"Tab", "Ctrl+Right", "Ctrl+Right", "Ctrl+Down", "End"}, {{0x030401, 0}}},
      {{"Right"}, {{0x010101, 2}}},  // row 0, the source switch of input 1: m1 to L
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.back());
    std::vector<std::string> args{"key", kTitle, "Ctrl+Tab"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    ASSERT_EQ(pc.simpc(args), 0);
    for (auto [id, value] : c.card)
      EXPECT_TRUE(eventually([&] { return control(client, id) == value; })) << std::hex << id << " " << std::dec
                                                                             << control(client, id);
  }
}

TEST_F(NovaKeys, EnterOnRoutingShowsThePressedButtonAndOpensTheDialogALostKeyUpFreezesNothing) {
  ASSERT_EQ(pc.simpc({"key", kTitle, "Tab", "Ctrl+Right*8"}), 0);
  ASSERT_EQ(state_value(pc, "focus"), 199);
  HWND view = view_of_panel();
  PostMessageA(view, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(eventually([&] { return state_value(pc, "routing") == 2; })) << "pressed while Enter is down";
  PostMessageA(view, WM_KEYUP, VK_RETURN, 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Routing"}), 0);
  ASSERT_EQ(pc.simpc({"key", "Routing", "Escape"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Routing"}), 0);
  EXPECT_TRUE(eventually([&] { return state_value(pc, "routing") == 0; }));

  // A key goes down, and another window takes the focus before it comes up:
  // the face still answers the keys.
  PostMessageA(view, WM_KEYDOWN, VK_RIGHT, 0);
  PostMessageA(GetParent(view), WM_COMMAND, 57664, 0);  // the About box
  ASSERT_EQ(pc.simpc({"wait-window", "    About Nova"}), 0);
  ASSERT_EQ(pc.simpc({"key", "    About Nova", "Escape"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "    About Nova"}), 0);
  ASSERT_EQ(pc.simpc({"key", kTitle, "Tab"}), 0);
  EXPECT_EQ(state_value(pc, "focus"), 200);
}

// The Routing dialog from the keyboard alone: its selectors answer the mouse
// only, so the keys go through its Presets button. A routing preset is kept
// while output 2 is silent; once another client has sent input 4 there, the
// preset recalled gives output 2 Silence again, which the dialog shows.
TEST_F(NovaKeys, InsideTheRoutingDialogARoutingPresetRecalledByKeysSilencesOutput2) {
  ASSERT_NE(kx_set_control(client, 0, 0x6042, 27), 0);  // output 2: Silence
  // What the dialog shows on output 2 now: its last line for it.
  auto output_2 = [&] {
    std::string last;
    for (const std::string& l : pc.lines())
      if (l.rfind("routing output 2 ", 0) == 0) last = l;
    return last;
  };
  ASSERT_EQ(pc.simpc({"key", kTitle, "Tab", "Ctrl+Right*8", "Enter"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Routing"}), 0);
  EXPECT_TRUE(eventually([&] { return output_2() == "routing output 2 code 27 item 22"; })) << output_2();
  // The focus starts on Presets: Space presses it.
  ASSERT_EQ(pc.simpc({"key", "Routing", "Space"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Presets"}), 0);
  // From the list: the name, then Add (four buttons on).
  ASSERT_EQ(pc.simpc({"key", "Presets", "Tab"}), 0);
  ASSERT_EQ(pc.simpc({"key", "--text", "Quiet", "Presets"}), 0);
  ASSERT_EQ(pc.simpc({"key", "Presets", "Tab*4", "Space"}), 0);
  auto list = pc.control_state("Presets", 1151);
  EXPECT_EQ(list["items"], "2") << "the installed defaults' routing, then the new one";
  EXPECT_EQ(list["item1"], "Quiet");
  ASSERT_NE(kx_set_control(client, 0, 0x6042, 3), 0);  // another client: input 4 on output 2
  EXPECT_TRUE(eventually([&] { return output_2() == "routing output 2 code 3 item 3"; })) << output_2();
  // Back to the list, its last preset, then Recall (six on).
  ASSERT_EQ(pc.simpc({"key", "Presets", "Shift+Tab*5", "End", "Tab*6", "Space"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0x6042) == 27; })) << control(client, 0x6042);
  EXPECT_TRUE(eventually([&] { return output_2() == "routing output 2 code 27 item 22"; })) << output_2();
  ASSERT_EQ(pc.simpc({"key", "Presets", "Escape"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Presets"}), 0);
  ASSERT_EQ(pc.simpc({"key", "Routing", "Escape"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Routing"}), 0);
}

TEST_F(NovaPresets, TheDialogFromThePresetsButtonAddsAPresetAndRecallsItToTheCard) {
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 30), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x020501, 20), 0);
  ASSERT_TRUE(eventually([&] { return word(pc.report()["faders"], 0) == "30"; }));
  // Presets is the row after Routing; Enter opens the dialog on its release.
  ASSERT_EQ(pc.simpc({"key", kTitle, "Tab", "Ctrl+Right*8", "Ctrl+Right"}), 0);
  ASSERT_EQ(state_value(pc, "focus"), 200);
  PostMessageA(view_of_panel(), WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(view_of_panel(), WM_KEYUP, VK_RETURN, 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Presets"}), 0);
  ASSERT_EQ(pc.simpc({"type-control", "Presets", "1152", "Mix A"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1156"}), 0);  // Add
  // The card moves on; Recall puts the preset's values back on it.
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 50), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x020501, 100), 0);
  ASSERT_EQ(pc.simpc({"select-control", "Presets", "1151", "Mix A"}), 0);
  fs::path folder = bin_dir().parent_path() / "screenshots";
  fs::create_directories(folder);
  EXPECT_EQ(pc.simpc({"screenshot", "Presets", (folder / "nova_presets_dialog.png").string()}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1157"}), 0);  // Recall
  EXPECT_TRUE(eventually([&] { return control(client, 0x010401) == 30 && control(client, 0x020501) == 20; }))
      << control(client, 0x010401) << " " << control(client, 0x020501);
  EXPECT_TRUE(eventually([&] { return word(pc.report()["faders"], 0) == "30"; })) << "the face shows the recall";
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1158"}), 0);  // Close
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Presets"}), 0);
}

// ---- the mouse ----

// A point of the face in the frame's client coordinates (the view's edge
// lies around the face).
std::vector<std::string> at(int x, int y) {
  constexpr int kEdge = 2;
  return {std::to_string(x + kEdge), std::to_string(y + kEdge)};
}

std::vector<std::string> command(std::vector<std::string> head, const std::vector<std::vector<std::string>>& points) {
  for (const auto& p : points) head.insert(head.end(), p.begin(), p.end());
  return head;
}

TEST_F(NovaMouse, FadersDraggedPastTheirEndsAndOutOfTheWindowADoubleClickAndTheClockList) {
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 30), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x010501, 20), 0);
  ASSERT_TRUE(eventually([&] { return word(pc.report()["faders"], 0) == "30"; }));
  // Fader 1 (x 28, y 224; its track from y 107, the bottom, to 13 over 0..67):
  // its cap at 30 stands at y 224 + 107 - 94 * 30 / 67.
  const int x = 28 + 6, bottom = 224 + 107, cap30 = bottom - 94 * 30 / 67;
  ASSERT_EQ(pc.simpc(command({"drag", kTitle}, {at(x, cap30), at(x, bottom + 80)})), 0);  // past the face's bottom
  EXPECT_TRUE(eventually([&] { return control(client, 0x010401) == 0; })) << control(client, 0x010401);
  ASSERT_EQ(pc.simpc(command({"drag", kTitle}, {at(x, bottom), at(x, -40)})), 0);  // up over the menu bar
  EXPECT_TRUE(eventually([&] { return control(client, 0x010401) == 67; })) << control(client, 0x010401);
  // A double click on the pan of input 1 (x 3, y 362, 38 x 8) centres it.
  ASSERT_EQ(pc.simpc(command({"click", "--double", kTitle}, {at(3 + 19, 362 + 4)})), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0x010501) == 63; })) << control(client, 0x010501);
  // The clock list: a double click on the selector's face opens it at
  // (629, 113), nine rows in 100 units; the third row is "Int 48".
  ASSERT_EQ(pc.simpc(command({"click", "--double", kTitle}, {at(682 + 25, 135 + 6)})), 0);
  ASSERT_TRUE(eventually([&] { return pc.report()["state"].find(" list=1 ") != std::string::npos; }));
  // Dragged over the fourth row, the pointer lights it; the clock stays.
  const std::string clock_before = word(pc.report()["state"].substr(pc.report()["state"].find(" clock=") + 1), 0);
  PostMessageA(GetDlgItem(FindWindowA(nullptr, kTitle), 0xE900), WM_MOUSEMOVE, MK_LBUTTON,
               MAKELPARAM(629 + 25, 113 + 3 * 11 + 5));
  EXPECT_TRUE(eventually([&] { return pc.report()["state"].find(" lit=3") != std::string::npos; }))
      << pc.report()["state"];
  EXPECT_EQ(word(pc.report()["state"].substr(pc.report()["state"].find(" clock=") + 1), 0), clock_before);
  ASSERT_EQ(pc.simpc(command({"click", kTitle}, {at(629 + 25, 113 + 2 * 11 + 5)})), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0x2601) == 2; })) << control(client, 0x2601);
}

// Gain knob 1 (at 26, 44, its centre 8, 8 further on; 0 to 46 over 150
// degrees each way from the top) dragged round its centre, 30 degrees a
// point: it follows the pointer's angle, stops at its ends, and the jump
// across the gap at the bottom is not taken.
TEST_F(NovaMouse, AKnobDraggedInACircleFollowsThePointerAndStopsAtItsEnds) {
  ASSERT_NE(kx_set_control(client, 0, 0x010102, 10), 0);
  // Degrees clockwise from the top, on a circle of 7 round the centre.
  auto on_circle = [](int degrees) {
    const double a = degrees * 3.14159265358979 / 180;
    return at(34 + static_cast<int>(std::lround(7 * std::sin(a))), 52 - static_cast<int>(std::lround(7 * std::cos(a))));
  };
  const struct {
    int from, to, value;
  } drags[] = {
      {0, 190, 46},      // clockwise past the bottom: at its end
      {190, 360, 23},    // on round to the top: the middle again
      {0, -190, 0},      // the other way past the bottom: at its start
      {-190, -360, 23},  // and round to the top
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(std::to_string(d.from) + " to " + std::to_string(d.to) + " degrees");
    std::vector<std::vector<std::string>> points;
    const int step = d.to > d.from ? 30 : -30;
    for (int deg = d.from; step > 0 ? deg < d.to : deg > d.to; deg += step) points.push_back(on_circle(deg));
    points.push_back(on_circle(d.to));
    ASSERT_EQ(pc.simpc(command({"drag", kTitle}, points)), 0);
    EXPECT_TRUE(eventually([&] { return control(client, 0x010102) == d.value; })) << control(client, 0x010102);
  }
}

// ---- backgrounds ----

constexpr panel_test::FaceSize kFace{736, 376};

std::vector<uint32_t> read_skin(const std::string& name) { return panel_test::read_skin("nova", name, kFace); }

// The share of the face's pixels that equal the skin's (widgets cover the
// rest); on a 16-bit display, in the bits it holds.
double share_of_skin(NovaPc& pc, const std::vector<uint32_t>& skin, int bits = 32) {
  return panel_test::share_equal(panel_test::face_on_screen(pc, kTitle, "nova_background_" + std::to_string(bits), kFace),
                                 skin, bits == 16 ? panel_test::k16BitPixel : panel_test::kFullPixel);
}

TEST(NovaBackgrounds, MenuColoursShowTheUntintedSkinsAndAPickedColourStaysWithItsCard) {
  NovaPc pc(Options{kTwoNovas});
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  HWND frame = FindWindowA(nullptr, kTitle);
  EXPECT_EQ(state_value(pc, "colour"), 10) << "a card without a colour takes 10";
  const struct {
    UINT command;
    const char* skin;
    int colour;
  } menu[] = {{32783, "face_gold", 23}, {32784, "face_red", 18}, {32785, "face_blue", 32}, {32782, "face_silver", 6}};
  for (const auto& m : menu) {
    SCOPED_TRACE(m.skin);
    SendMessageA(frame, WM_COMMAND, m.command, 0);
    EXPECT_EQ(state_value(pc, "colour"), m.colour);
    EXPECT_GT(share_of_skin(pc, read_skin(m.skin)), 0.5);
  }
  // All Colors left with Cancel after a pick changes nothing.
  PostMessageA(frame, WM_COMMAND, 32780, 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Color Selection"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "1044"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "2"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Color Selection"}), 0);
  EXPECT_EQ(state_value(pc, "colour"), 6);
  EXPECT_GT(share_of_skin(pc, read_skin("face_silver")), 0.5);
  // All Colors: the first swatch (the blue skin, red and green doubled, grey).
  const std::vector<uint32_t> tinted = panel_test::tinted_0(read_skin("face_blue"));
  PostMessageA(frame, WM_COMMAND, 32780, 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Color Selection"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "1044"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Color Selection"}), 0);
  EXPECT_EQ(state_value(pc, "colour"), 0);
  EXPECT_GT(share_of_skin(pc, tinted), 0.5);
  // The other card keeps its own colour; coming back brings this one back.
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  EXPECT_EQ(state_value(pc, "colour"), 10);
  SendMessageA(frame, WM_COMMAND, 32773, 0);
  EXPECT_EQ(state_value(pc, "colour"), 0);
  EXPECT_GT(share_of_skin(pc, tinted), 0.5);
  // And after a restart of the panel.
  pc.stop();
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  EXPECT_EQ(state_value(pc, "colour"), 0);
  EXPECT_GT(share_of_skin(pc, tinted), 0.5);
  // On a 16-bit display the tint goes over the face in the display's 5-6-5
  // pixels; a menu colour shows its skin as the display holds it.
  pc.stop();
  pc.set_screen("width = 1024\nheight = 768\nbpp = 16\ndpi = 96\n");
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  EXPECT_EQ(state_value(pc, "colour"), 0);
  EXPECT_GT(share_of_skin(pc, panel_test::tinted_0(read_skin("face_blue"), panel_test::k16BitPixel), 16), 0.5);
  SendMessageA(FindWindowA(nullptr, kTitle), WM_COMMAND, 32783, 0);
  EXPECT_EQ(state_value(pc, "colour"), 23);
  EXPECT_GT(share_of_skin(pc, read_skin("face_gold"), 16), 0.5);
}

}  // namespace
