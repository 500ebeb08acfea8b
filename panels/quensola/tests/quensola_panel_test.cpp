// The QuenSola panel on a booted machine with a Vireo Nova, a Quen Alto, a
// Quen Alto+ and a Quen Sola: it opens on the last card of its types with
// that card's title, the card menu switches between them, and each card's
// face shows what the card holds and follows its status; the face's
// controls, worked through the screen, write the card.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "face_pixels.h"
#include "panel_pc.h"
#include "quenthk.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
using panel_test::eventually;
using panel_test::word;
constexpr UINT kReport = WM_APP + 21;
constexpr const char* kSola = "Quen Sola  Control Panel";
constexpr const char* kAlto = "Quen Alto  Control Panel";
constexpr const char* kAltoPlus = "Quen Alto+  Control Panel";

// Nova, Quen Alto, Quen Alto+ (ADAT port fitted), Quen Sola.
constexpr const char* kFourCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F30\ndsp_version = 0x0101\ninput1 = tone 1000 -12\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x004000\ndsp_version = 0x0108\n"
    "input1 = tone 440 -6\n"
    "[card3]\nslot = 4\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\ndsp_version = 0x0108\n"
    "input1 = tone 1000 -12\ninput2 = tone 1000 -20\n";

// The n-th "[...]" of a line of read-outs, without its brackets.
std::string bracketed(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t i = 0;; ++i) {
    size_t open = text.find('[', at), close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return "?";
    if (i == n) return text.substr(open + 1, close - open - 1);
    at = close + 1;
  }
}

// The shared panel machine with QuenSola's report and the window it works on.
class QuenSolaPc : public panel_test::PanelPc {
 public:
  explicit QuenSolaPc(const std::string& cards) : PanelPc("QuenSola", panel_test::PcOptions{cards}) {}
  // The report's lines by their first words; asked again until its last line came (the
  // panel's other lines may come in between).
  std::map<std::string, std::string> report() {
    std::map<std::string, std::string> out;
    EXPECT_TRUE(eventually([&] {
      out = PanelPc::report(title_, kReport,
                            {"state", "focus", "selector texts", "faders", "fader readouts", "mutes", "labels",
                             "routing", "meters", "meter readouts"});
      return out.count("meter readouts") > 0;
    }));
    return out;
  }
  void set_title(const std::string& title) { title_ = title; }
  // A point of the face (the main window) or of a dialog's client.
  void click(int x, int y, bool shift = false) {
    if (title_ == kSola || title_ == kAlto || title_ == kAltoPlus) {
      ASSERT_EQ(PanelPc::click(title_, x, y, shift ? std::vector<std::string>{"--shift"} : std::vector<std::string>{}), 0);
      return;
    }
    ASSERT_EQ(simpc({"click", title_, std::to_string(x), std::to_string(y)}), 0);
  }
  fs::path screenshot(const std::string& name) { return PanelPc::screenshot(title_, name); }

 private:
  std::string title_ = kSola;
};

int control(int client, int card, int id) {
  int value = -1;
  EXPECT_NE(kx_get_control(client, card, id, &value), 0) << std::hex << id;
  return value;
}

TEST(QuenSolaPanel, OpensOnTheLastCardOfItsTypesAndTheCardMenuSwitchesFaces) {
  QuenSolaPc pc(kFourCards);
  pc.start();
  ASSERT_NE(pc.line("started card=3 cards=4 served=3 type=6 view=736x376"), "");
  HWND frame = FindWindowA(nullptr, kSola);
  ASSERT_NE(frame, nullptr) << "the card manager and the ASIO driver find the panel by its title";
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);

  auto s = pc.report();
  for (int fader = 0; fader < 10; ++fader)
    EXPECT_EQ(word(s["faders"], fader), std::to_string(control(client, 3, ((fader + 1) << 16) | 0xC401)))
        << "fader " << fader;
  EXPECT_EQ(word(s["faders"], 15), std::to_string(control(client, 3, 0x81C401)));
  // Input line 1 feeds inputs 1 and 2 at -12 dBFS, line 2 inputs 3 and 4 at -20 dBFS.
  EXPECT_TRUE(eventually([&] { return pc.report()["meter readouts"].rfind("[-12.0] [-12.0] [-20.0] [-20.0] [] []", 0) == 0; }))
      << pc.report()["meter readouts"];
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_face_sola")), 20000u);

  // Card menu entries 2, 3 and 1: the Quen Alto, the Quen Alto+, then the
  // Nova's, which is refused.
  struct Switch {
    UINT command;
    const char* title;
    int card, type;
  } switches[] = {{32773, kAlto, 1, 1}, {32774, kAltoPlus, 2, 3}, {32772, kAltoPlus, 2, 3}};
  const char* shown = kSola;
  for (const Switch& w : switches) {
    SCOPED_TRACE(w.title);
    SendMessageA(FindWindowA(nullptr, shown), WM_COMMAND, w.command, 0);
    ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, w.title) != nullptr; }));
    shown = w.title;
    pc.set_title(w.title);
    s = pc.report();
    EXPECT_NE(s["state"].find("card=" + std::to_string(w.card) + " type=" + std::to_string(w.type)),
              std::string::npos)
        << s["state"];
    EXPECT_EQ(word(s["faders"], 0), std::to_string(control(client, w.card, 0x01C401)));
  }
  EXPECT_TRUE(eventually([&] { return pc.report()["meter readouts"].rfind("[ -6.0]", 0) == 0; }))
      << pc.report()["meter readouts"];
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_face_alto_plus")), 20000u);
  SendMessageA(FindWindowA(nullptr, kAltoPlus), WM_COMMAND, 32773, 0);
  pc.set_title(kAlto);
  ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, kAlto) != nullptr; }));
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_face_alto")), 20000u);
  kx_close(client);
}

TEST(QuenSolaPanel, WithoutItsCardsOrWithoutCardsItSaysSoAndEndsWithCode0) {
  struct Case {
    const char* cards;
    const char* message;
  } cases[] = {
      {"[card0]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n",
       "text=\"No Quen Alto, Alto+ or Quen Sola found\""},
      {"", "text=\"No Quenalto Cards found \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    QuenSolaPc pc(c.cards);
    pc.start();
    EXPECT_EQ(pc.wait(), 0);
    std::string boxes = pc.boxes();
    EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Quenalto Control Panel Error"), std::string::npos) << boxes;
  }
}

}  // namespace

namespace {

// The Quen Sola alone, so that its face is card 0's.
constexpr const char* kSolaCard =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\ndsp_version = 0x0108\n"
    "input1 = tone 1000 -12\ninput2 = tone 1000 -20\n";

std::vector<int> on_switches(int client) {
  std::vector<int> out;
  for (int k = 0; k < 20; ++k) out.push_back(control(client, 0, (k < 10 ? k + 1 : 0x41 + k - 10) << 16 | 0xC403));
  return out;
}

TEST(QuenSolaPanel, StripControlsWorkedThroughTheScreenWriteTheCard) {
  QuenSolaPc pc(kSolaCard);
  int client = pc.start_client("started card=0");
  ASSERT_NE(client, 0);
  const std::vector<int> all_on(20, 1);
  ASSERT_EQ(on_switches(client), all_on);

  // Mute of input 1: off, lit; again: on.
  pc.click(10, 308);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x01C403) == 0; }));
  EXPECT_TRUE(eventually([&] { return pc.report()["mutes"].rfind("1000", 0) == 0; })) << pc.report()["mutes"];
  pc.click(10, 308);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x01C403) == 1; }));

  // Solo of inputs 9/10: only they sound; again: everything as it was.
  pc.click(386, 333);
  std::vector<int> solo(20, 0);
  solo[8] = solo[9] = 1;
  EXPECT_TRUE(eventually([&] { return on_switches(client) == solo; }));
  pc.click(386, 333);
  EXPECT_TRUE(eventually([&] { return on_switches(client) == all_on; }));

  // Shift+click on the mute of input 5: the other 19 go off, the release takes input 5 too.
  pc.click(198, 308, true);
  EXPECT_TRUE(eventually([&] { return on_switches(client) == std::vector<int>(20, 0); }));
  // With every source off the monitor mix (right meter) hears only bus 1; the
  // monitor Mute takes that too, and the mix falls silent as the DSP mixes.
  auto monitor_mix = [&] { return bracketed(pc.report()["meter readouts"], 11); };
  EXPECT_TRUE(eventually([&] { return monitor_mix() != ""; }));
  pc.click(692, 175);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x81C403) == 0; }));
  EXPECT_TRUE(eventually([&] { return monitor_mix() == ""; })) << monitor_mix();
  EXPECT_NE(pc.report()["state"].find("monitor=0:1"), std::string::npos);
  pc.click(692, 175);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x81C403) == 1; }));
  EXPECT_TRUE(eventually([&] { return monitor_mix() != ""; }));
  pc.click(198, 308, true);  // and back: the others on, then input 5
  EXPECT_TRUE(eventually([&] { return on_switches(client) == all_on; }));

  // Link 3/4: input 3 left, input 4 right with input 3's gain; the link is the panel's only.
  ASSERT_NE(kx_set_control(client, 0, 0x03C401, 200), 0);
  pc.click(106, 245);
  EXPECT_TRUE(eventually([&] {
    return control(client, 0, 0x03C402) == 0 && control(client, 0, 0x04C402) == 100 &&
           control(client, 0, 0x04C401) == 200;
  }));
  EXPECT_TRUE(eventually([&] { return pc.report()["state"].find("links=01001") != std::string::npos; }));

  // Level switch 3 to -10dB: bits 10 and 11 (the linked partner) clear, the others kept.
  int levels = control(client, 0, 0xFF8400);
  pc.click(132, 36);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0xFF8400) == (levels & ~0x0C00); }))
      << std::hex << control(client, 0, 0xFF8400);

  // Mono centres every pan.
  pc.click(720, 175);
  EXPECT_TRUE(eventually([&] {
    for (int input = 1; input <= 8; ++input)
      if (control(client, 0, input << 16 | 0xC402) != 50) return false;
    return true;
  }));

  // Dragging monitor fader 16 moves 17 with it and writes 0x81C401.
  int before = control(client, 0, 0x81C401);
  ASSERT_EQ(pc.drag(kSola, 686, 230, 686, 300), 0);  // done when the panel has taken the whole drag
  EXPECT_NE(control(client, 0, 0x81C401), before);
  // The face settles on what the card holds at the drag's end: the card's
  // notes of the drag's earlier writes may still be on their way to it.
  std::map<std::string, std::string> s;
  EXPECT_TRUE(eventually([&] {
    s = pc.report();
    return word(s["faders"], 15) == std::to_string(control(client, 0, 0x81C401)) &&
           word(s["faders"], 16) == word(s["faders"], 15);
  })) << s["faders"] << " | the card holds " << control(client, 0, 0x81C401);

  kx_close(client);
}

TEST(QuenSolaPanel, MetersClipLampsAndNeedlesTickByTickOnTheManualClock) {
  // Input line 1 feeds inputs 1 and 2 at full scale, line 2 inputs 3 and 4 at -12 dBFS.
  QuenSolaPc pc(
      "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\ndsp_version = 0x0108\n"
      "external_rate = 48000\ninput1 = tone 1000 0\ninput2 = tone 1000 -12\n");
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  // Each tick after the first on the stopped clock reads what the card
  // measured in the period before it.
  auto tick_of = [&] { return std::stoul(word(pc.report()["state"], 0).substr(5)); };
  ASSERT_NO_FATAL_FAILURE(pc.stop_clock_with_a_tick(tick_of));
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE("tick " + std::to_string(t));
    ASSERT_NO_FATAL_FAILURE(pc.step_until_tick(client, tick_of));
  }
  kx_close(client);
  auto s = pc.report();
  const std::string& r = s["meter readouts"];
  EXPECT_EQ(r.rfind("[  0.0] [  0.0] [-12.0] [-12.0] [] []", 0), 0u) << r;
  EXPECT_EQ(r.substr(r.find("clips ") + 6, 6), "110000") << "full scale lights the clip lamps of its pair";
  std::string needles = r.substr(r.find("needles "));
  EXPECT_EQ(needles.find("nan"), std::string::npos) << needles;
}

TEST(QuenSolaPanel, StatusLightsAndSelectorsFollowTheCard) {
  QuenSolaPc pc(kSolaCard);
  int client = pc.start_client("started card=0");
  ASSERT_NE(client, 0);
  EXPECT_TRUE(eventually([&] { return pc.report()["state"].find(" lock=1 ") != std::string::npos; }))
      << pc.report()["state"];
  ASSERT_EQ(pc.simpc({"cable", "1", "spdif", "none"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.report()["state"].find(" lock=0 ") != std::string::npos; }))
      << pc.report()["state"];

  // Inputs 1-8 to ADAT by its selector text: written, labels and lights follow.
  pc.click(600, 140);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0xFF8503) == 0; }));
  EXPECT_TRUE(eventually([&] { return pc.report()["labels"].rfind("[ADAT 1]", 0) == 0; })) << pc.report()["labels"];
  // Another process sets the optical output to Toslink: the clock list relabels.
  ASSERT_NE(kx_set_control(client, 0, 0xFF8502, 1), 0);
  EXPECT_TRUE(eventually([&] {
    return pc.report()["selector texts"].find("[Toslink]") != std::string::npos;
  })) << pc.report()["selector texts"];
  // A clock code outside the selector's six shows "Int 32".
  ASSERT_NE(kx_set_control(client, 0, 0x2601, 4), 0);
  EXPECT_TRUE(eventually([&] { return pc.report()["state"].find("clock=0:Int 32") != std::string::npos; }))
      << pc.report()["state"];
  // The clock's right arrow steps: Int 32 to Int 44.1.
  pc.click(729, 140);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x2601) == 1; }));
  // A double click opens the clock list; the pointer over its fourth item
  // lights it and leaves the selection as it is; a click picks it.
  auto state_has = [&](const std::string& a, const std::string& b) {
    std::string s = pc.report()["state"];
    return s.find(a) != std::string::npos && s.find(b) != std::string::npos;
  };
  ASSERT_EQ(pc.simpc({"click", "--double", kSola, "709", "143"}), 0);
  EXPECT_TRUE(eventually([&] { return state_has("clock=1:", "clocklist=1:1"); })) << pc.report()["state"];
  PostMessageA(GetDlgItem(FindWindowA(nullptr, kSola), 0xE900), WM_MOUSEMOVE, 0, MAKELPARAM(650, 155));
  EXPECT_TRUE(eventually([&] { return state_has("clock=1:", "clocklist=1:3"); })) << pc.report()["state"];
  EXPECT_EQ(control(client, 0, 0x2601), 1);
  pc.click(650, 155);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x2601) == 3; }));
  EXPECT_TRUE(eventually([&] { return state_has("clock=3:", "clocklist=0:"); })) << pc.report()["state"];
  kx_close(client);
}

}  // namespace

namespace {

// A Quen Alto+ and a Quen Sola: the panel shows card 1.
constexpr const char* kAltoPlusAndSola =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x004000\ndsp_version = 0x0108\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\ndsp_version = 0x0108\n"
    "input1 = tone 1000 -12\n";

TEST(QuenSolaPanel, TheRoutingDialogRoutesItsSixteenRowsAndFollowsOtherProcesses) {
  QuenSolaPc pc(kAltoPlusAndSola);
  int client = pc.start_client("started card=1");
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 1, 0xFFC501, 0x0001), 0);
  ASSERT_NE(kx_set_control(client, 1, 0xFFC507, 0x0001), 0);
  ASSERT_NE(kx_set_control(client, 1, 0xFFC50D, 0x1819), 0);
  pc.click(445, 142);  // Routing
  ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, "Routing") != nullptr; }));
  auto shown = [&] {
    std::string r = pc.report()["routing"];
    return r.substr(std::min(r.find("shown"), r.size()));
  };
  // Rows 0, 1, 10 and 15 (the others show the card's own routing).
  auto rows = [&](std::initializer_list<int> which) {
    std::string s = shown(), out;
    for (int r : which) out += word(s, static_cast<size_t>(r) + 1) + " ";
    return out;
  };
  EXPECT_TRUE(eventually([&] { return rows({0, 1, 10, 15}) == "0 1 0 10 "; })) << shown();

  struct Step {
    int x, y;   // a click in the dialog
    int id, value;  // what the card then holds
  } steps[] = {
      {94, 119, 0xFFC501, 0x0002},   // output 2: right arrow, input 2 to input 3
      {16, 69, 0xFFC501, 0x0002},    // output 1 at its first position: the left arrow does nothing
      {94, 69, 0xFFC501, 0x0102},    // output 1: input 2, output 2 kept
      {94, 229, 0xFFC507, 0x0203},   // recording pair 1/2: inputs 3/4
      {574, 229, 0xFFC50D, 0x1C1D},  // monitor bus: Monitor to Tone
  };
  for (const Step& s : steps) {
    ASSERT_EQ(pc.simpc({"click", "Routing", std::to_string(s.x), std::to_string(s.y)}), 0);
    EXPECT_TRUE(eventually([&] { return control(client, 1, s.id) == s.value; }))
        << std::hex << s.id << " holds " << control(client, 1, s.id);
  }
  // A double click opens a row's list (output 3, at input 1); a click on its fourth item picks input 4.
  ASSERT_NE(kx_set_control(client, 1, 0xFFC502, 0x0000), 0);
  EXPECT_TRUE(eventually([&] { return rows({2}) == "0 "; })) << shown();
  ASSERT_EQ(pc.simpc({"click", "--double", "Routing", "151", "69"}), 0);
  ASSERT_EQ(pc.simpc({"click", "Routing", "140", "118"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 1, 0xFFC502) == 0x0300; }))
      << std::hex << control(client, 1, 0xFFC502);
  // Another process routes output 4 to playback 1 and recording pair 9/10 to silence.
  ASSERT_NE(kx_set_control(client, 1, 0xFFC502, 0x000C), 0);
  ASSERT_NE(kx_set_control(client, 1, 0xFFC50B, 0x1B1B), 0);
  EXPECT_TRUE(eventually([&] { return rows({0, 1, 2, 3, 10, 14, 15}) == "1 2 0 10 1 7 11 "; })) << shown();
  // A code the lists do not offer shows the first position.
  ASSERT_NE(kx_set_control(client, 1, 0xFFC502, 0x0A0B), 0);
  EXPECT_TRUE(eventually([&] { return rows({2, 3}) == "0 0 "; })) << shown();
  pc.set_title("Routing");
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_routing")), 5000u);
  SendMessageA(FindWindowA(nullptr, "Routing"), WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(eventually([&] { return FindWindowA(nullptr, "Routing") == nullptr; }));
  kx_close(client);
}

TEST(QuenSolaPanel, TheSettingsPagesChangeTheCardAndFollowChangesOnCard1) {
  QuenSolaPc pc(kAltoPlusAndSola);
  int client = pc.start_client("started card=1");
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 1, 0xFF8400, 0x0200), 0);  // input 2 at +4dB
  pc.click(541, 142);  // Advanced
  ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, "Advanced") != nullptr; }));
  // General: the warnings box writes 0x2D01, the channel status 0x2801.
  int warnings = control(client, 1, 0x2D01);
  ASSERT_EQ(pc.simpc({"click-control", "Advanced", "1164"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 1, 0x2D01) == (warnings ? 0 : 1); }));
  ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1165", "Professional"}), 0);
  EXPECT_TRUE(eventually([&] { return (control(client, 1, 0x2801) & 1) == 1; }));
  // Output Levels: output 3 to +4dBu, then All Professional, keeping the input bits.
  ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1227", "Output Levels"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Advanced", "1005"}), 0);
  EXPECT_TRUE(eventually([&] { return (control(client, 1, 0xFF8400) & 0xFFFF) == 0x0204; }));
  ASSERT_EQ(pc.simpc({"click-control", "Advanced", "1017"}), 0);
  EXPECT_TRUE(eventually([&] { return (control(client, 1, 0xFF8400) & 0xFFFF) == 0x02FF; }));
  // The time-code generator and its format.
  ASSERT_EQ(pc.simpc({"click-control", "Advanced", "1144"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 1, 0x2A0A) == 1; }));
  ASSERT_EQ(pc.simpc({"click-control", "Advanced", "1149"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 1, 0x2A0D) == 30 && control(client, 1, 0x2A0C) == 1; }));
  ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1146", "44.1 kHz"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 1, 0x2A0B) == 4410000; }));
  // Another process on card 1: the page follows.
  ASSERT_NE(kx_set_control(client, 1, 0xFF8400, 0x0200), 0);
  auto checked = [&](int id) { return pc.control_state("Advanced", id)["checked"] == "1"; };
  EXPECT_TRUE(eventually([&] { return checked(1004) && !checked(1005); }));
  ASSERT_NE(kx_set_control(client, 1, 0x2A0D, 29), 0);
  EXPECT_TRUE(eventually([&] { return checked(1147); })) << "an unknown rate shows 24 Frame";
  pc.set_title("Advanced");
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_output_levels")), 2000u);
  ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1227", "General"}), 0);
  EXPECT_GT(fs::file_size(pc.screenshot("quensola_general")), 2000u);
  kx_close(client);
}

}  // namespace

namespace {

TEST(QuenSolaPanel, TheKeyboardAloneMovesTheFocusByTheTableAndWorksTheFocusedWidget) {
  QuenSolaPc pc(kSolaCard);
  int client = pc.start_client("started card=0");
  ASSERT_NE(client, 0);
  auto focus = [&] { return pc.report()["focus"]; };
  struct Step {
    const char* keys;
    const char* focus;
  } steps[] = {{"Tab", "K1"}, {"Ctrl+Tab", "L1"}, {"Ctrl+Left", "L8"}, {"Ctrl+Right", "SEL0"},
               {"Shift+Tab", "P8"}, {"Tab", "SEL0"}, {"Ctrl+Up", "S9"}, {"Tab", "F10"}};
  for (const Step& s : steps) {
    ASSERT_EQ(pc.simpc({"key", kSola, s.keys}), 0);
    EXPECT_TRUE(eventually([&] { return focus() == s.focus; })) << s.keys << " gave " << focus();
  }
  // F10 (input 10, linked with 9): Home, then two steps down, by key.
  ASSERT_EQ(pc.simpc({"key", kSola, "Home", "Down", "Down"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x0AC401) == 253 && control(client, 0, 0x09C401) == 253; }));
  // Mute 1 by Enter: off; Space: on again.
  ASSERT_EQ(pc.simpc({"key", kSola, "Ctrl+Tab", "Tab", "Tab", "Enter"}), 0);
  EXPECT_TRUE(eventually([&] { return focus() == "M1" && control(client, 0, 0x01C403) == 0; })) << focus();
  ASSERT_EQ(pc.simpc({"key", kSola, "Space"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x01C403) == 1; }));
  // The clock selector: Right steps once, then waits out its five ticks.
  ASSERT_NE(kx_set_control(client, 0, 0x2601, 0), 0);
  ASSERT_EQ(pc.simpc({"key", kSola, "Ctrl+Tab", "Shift+Tab", "Shift+Tab", "Ctrl+Down"}), 0);
  EXPECT_TRUE(eventually([&] { return focus() == "CLK"; })) << focus();
  ASSERT_EQ(pc.simpc({"key", kSola, "Right"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x2601) == 1; }));
  kx_close(client);
}

}  // namespace

namespace {

TEST(QuenSolaPanel, AGeneralPresetStoredInThePresetsDialogIsRecalledAndGoesOutAndBackThroughAFile) {
  QuenSolaPc pc(kSolaCard);
  int client = pc.start_client("started card=0");
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 0, 0x01C401, 100), 0);
  ASSERT_NE(kx_set_control(client, 0, 0xFFC50D, 0x1C1D), 0);
  pc.click(493, 142);  // Presets
  ASSERT_TRUE(eventually([&] { return FindWindowA(nullptr, "Presets") != nullptr; }));
  ASSERT_EQ(pc.simpc({"type-control", "Presets", "1152", "Mine"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1156"}), 0);  // Add
  ASSERT_NE(kx_set_control(client, 0, 0x01C401, 30), 0);
  ASSERT_NE(kx_set_control(client, 0, 0xFFC50D, 0x1B1B), 0);
  ASSERT_EQ(pc.simpc({"select-control", "Presets", "1151", "Mine"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1157"}), 0);  // Recall
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x01C401) == 100 && control(client, 0, 0xFFC50D) == 0x1C1D; }))
      << control(client, 0, 0x01C401);
  EXPECT_TRUE(eventually([&] { return word(pc.report()["faders"], 0) == "100"; }));
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1158"}), 0);  // Close
  EXPECT_TRUE(eventually([&] { return FindWindowA(nullptr, "Presets") == nullptr; }));

  // Export and Import of the File menu through the file dialogs: the
  // exported file keeps the preset under the card type's branch; the file
  // changed outside comes back into the store, and its preset recalls.
  const fs::path file = machine::drive_c() / "mine.prs";
  std::ofstream(pc.root() / "run" / "answers.txt", std::ios::app) << "save C:\\mine\n";
  ASSERT_EQ(pc.keys(kSola, {"Alt+F", "E"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Exporting procedure"}), 0);
  std::string text;
  EXPECT_TRUE(eventually([&] {
    text = panel_test::read_file(file);
    return text.find("Mine") != std::string::npos;
  })) << text;
  EXPECT_NE(text.find("Quen Sola"), std::string::npos) << text;

  // Renamed outside, imported, and recalled with the fader where it was stored.
  for (size_t at = text.find("Mine"); at != std::string::npos; at = text.find("Mine", at)) text.replace(at, 4, "Ours");
  std::ofstream(file, std::ios::trunc) << text;
  std::ofstream(pc.root() / "run" / "answers.txt", std::ios::app) << "open C:\\mine.prs\n";
  ASSERT_EQ(pc.keys(kSola, {"Alt+F", "I"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Importing procedure"}), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x01C401, 30), 0);
  ASSERT_NE(kx_set_control(client, 0, 0xFFC50D, 0x1B1B), 0);
  pc.click(493, 142);  // Presets
  ASSERT_EQ(pc.simpc({"wait-window", "Presets"}), 0);
  ASSERT_EQ(pc.simpc({"select-control", "Presets", "1151", "Ours"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1157"}), 0);  // Recall
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x01C401) == 100 && control(client, 0, 0xFFC50D) == 0x1C1D; }))
      << control(client, 0, 0x01C401);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1158"}), 0);  // Close
  kx_close(client);
}

}  // namespace

namespace {

TEST(QuenSolaPanel, TheAsioDriversControlPanelRequestBringsTheRunningPanelForward) {
  QuenSolaPc pc(kSolaCard);
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  HWND frame = FindWindowA(nullptr, kSola);
  ASSERT_NE(frame, nullptr);
  ShowWindow(frame, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return IsIconic(frame) != 0; }));
  test_support::ChildProcess host(test_support::bin_dir() / "asiohost", {"--list", "--control-panel"},
                                  test_support::Environment{{machine::kRootVariable, pc.root().string()}}, true);
  bool answered = false;
  for (std::string l = host.read_line(); !l.empty(); l = host.read_line()) answered = answered || l == "control panel 0";
  EXPECT_EQ(host.wait(), 0);
  EXPECT_TRUE(answered);
  // The panel was found by its title and restored; nothing else was started.
  EXPECT_TRUE(eventually([&] { return !IsIconic(frame); }));
  EXPECT_EQ(panel_test::read_file(pc.root() / "log" / "programs.log").find("QuenMngr"), std::string::npos);
}

}  // namespace

namespace {

constexpr panel_test::FaceSize kFace{736, 376};

std::vector<uint32_t> read_skin(const std::string& name) { return panel_test::read_skin("quensola", name, kFace); }

std::vector<uint32_t> face_on_screen(QuenSolaPc& pc, const char* name) {
  return panel_test::face_on_screen(pc, kSola, name, kFace);
}

using panel_test::share_equal;

size_t count_of(const std::vector<uint32_t>& face, uint32_t rgb) {
  return static_cast<size_t>(std::count(face.begin(), face.end(), rgb));
}

TEST(QuenSolaPanel, APickedColourTintsTheFaceAndSetsTheFocusColourAlsoAfterARestart) {
  QuenSolaPc pc(kSolaCard);
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  HWND frame = FindWindowA(nullptr, kSola);
  auto colour = [&] { return word(pc.report()["state"].substr(pc.report()["state"].find("colour=")), 0); };
  // The red menu colour: the red skin as it is; a yellow focus mark.
  SendMessageA(frame, WM_COMMAND, 32780, 0);
  EXPECT_EQ(colour(), "colour=18");
  EXPECT_GT(share_equal(face_on_screen(pc, "quensola_face_red"), read_skin("face_red")), 0.5);
  size_t yellow = count_of(face_on_screen(pc, "quensola_face_red"), 0xFFFF00);
  ASSERT_EQ(pc.simpc({"key", kSola, "Tab"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.report()["focus"] == "K1"; }));
  EXPECT_GT(count_of(face_on_screen(pc, "quensola_face_red"), 0xFFFF00), yellow + 20);

  // All Colors, the first swatch: the blue skin with red and green doubled, then grey; a blue focus mark.
  const std::vector<uint32_t> tinted = panel_test::tinted_0(read_skin("face_blue"));
  PostMessageA(frame, WM_COMMAND, 32776, 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Color Selection"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "1044"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Color Selection", "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Color Selection"}), 0);
  EXPECT_EQ(colour(), "colour=0");
  EXPECT_GT(share_equal(face_on_screen(pc, "quensola_face_tinted"), tinted), 0.5);
  EXPECT_GT(count_of(face_on_screen(pc, "quensola_face_tinted"), 0x0000FF), 20u);
  // The panel started again shows the card's colour tinted.
  pc.stop();
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  EXPECT_EQ(colour(), "colour=0");
  EXPECT_GT(share_equal(face_on_screen(pc, "quensola_face_tinted"), tinted), 0.5);
}

}  // namespace

namespace {

// The routing dialog shows its whole background with both buttons on it at
// small and at large fonts (the display's dots per inch), and Escape closes it.
class QuenSolaRoutingAtDpi : public testing::TestWithParam<int> {};

TEST_P(QuenSolaRoutingAtDpi, TheDialogFitsItsBackgroundWithBothButtons) {
  panel_test::PcOptions o{kSolaCard};
  o.screen = "width = 1024\nheight = 768\nbpp = 32\ndpi = " + std::to_string(GetParam()) + "\n";
  panel_test::PanelPc pc("QuenSola", o);
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  ASSERT_EQ(pc.click(kSola, 445, 142), 0);  // Routing
  ASSERT_EQ(pc.simpc({"wait-window", "Routing"}), 0);
  HWND dialog = FindWindowA(nullptr, "Routing");
  ASSERT_NE(dialog, nullptr);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right - client.left, 584);
  EXPECT_EQ(client.bottom - client.top, 360);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  for (int id : {1018, IDOK}) {
    RECT button{};
    GetWindowRect(GetDlgItem(dialog, id), &button);
    EXPECT_GE(button.left - origin.x, 0) << id;
    EXPECT_GE(button.top - origin.y, 0) << id;
    EXPECT_LE(button.right - origin.x, 584) << id;
    EXPECT_LE(button.bottom - origin.y, 360) << id;
  }
  ASSERT_EQ(pc.keys("Routing", {"Escape"}), 0);
  EXPECT_EQ(pc.simpc({"wait-window", "--gone", "Routing"}), 0);
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeFonts, QuenSolaRoutingAtDpi, testing::Values(96, 120));

}  // namespace
