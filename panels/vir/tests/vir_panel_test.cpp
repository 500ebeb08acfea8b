// The Vir panel on a booted machine with a Vireo Duo and a Vireo Kappa: it
// opens on the right card, reconfigures its face for each model, follows
// the card menu, moves its meters tick by tick on the machine's clock and
// is worked through the screen with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>

#include "face_pixels.h"
#include "panel_pc.h"
#include "quenthk.h"

namespace {

using panel_test::eventually;
using panel_test::PanelPc;
using panel_test::PcOptions;
using panel_test::word;

constexpr const char* kDuoTitle = "Vireo Duo  Control Panel";
constexpr const char* kKappaTitle = "Vireo Kappa  Control Panel";
constexpr UINT kReport = WM_APP + 21;

// A Vireo Duo at card 0, a Quen Mira at card 1 and a Vireo Kappa at card 2.
const char* const kCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F34\ndsp_version = 0x0301\nexternal_rate = 48000\n"
    "input1 = tone 1000 -12\ninput2 = tone 1000 0\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
    "external_rate = 44100\ninput1 = tone 3000 -18\n";

// The face's points of the widgets the tests work (face coordinates).
struct At {
  int x, y;
};
constexpr At kEqPresets1{12, 283}, kPresetsButton{385, 258};
// The Kappa's EQ of input 1, its five words.
constexpr int kEq1[5] = {0x010301, 0x010302, 0x010303, 0x010304, 0x010305};

class VirPanel : public ::testing::Test {
 protected:
  explicit VirPanel(const char* cards = kCards) : pc_("Vir", PcOptions{cards}) {}

  std::map<std::string, std::string> report(const char* title) {
    return pc_.report(title, kReport,
                      {"state", "switches", "faders", "fader readouts", "knobs", "buttons", "meters", "levels"});
  }
  // Position and read-out of knob `knob` in a report ("46=30:1.4 S" gives
  // "30:1.4 S"); read-outs may hold blanks, so an entry ends where the next
  // " <index>=" begins.
  static std::string knob(const std::map<std::string, std::string>& r, int knob) {
    const std::string all = " " + r.at("knobs");
    std::smatch m;
    std::string head = " " + std::to_string(knob) + "=";
    size_t at = all.find(head);
    if (at == std::string::npos) return "";
    std::string rest = all.substr(at + head.size());
    if (std::regex_search(rest, m, std::regex(" [0-9]+=[0-9]+:"))) rest = rest.substr(0, m.position(0));
    return rest;
  }
  // The Presets dialog opened with a click on `button` of the face, worked
  // by the simpc commands `steps`, and closed.
  void run_presets(At button, const std::vector<std::vector<std::string>>& steps) {
    ASSERT_EQ(pc_.click(kKappaTitle, button.x, button.y), 0);
    ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", "Presets"}), 0);
    for (const auto& step : steps) ASSERT_EQ(pc_.simpc(step), 0);
    ASSERT_EQ(pc_.simpc({"click-control", "Presets", "1158"}), 0);  // Close
    ASSERT_EQ(pc_.simpc({"wait-window", "--gone", "--timeout", "60000", "Presets"}), 0);
  }
  // Input 1's EQ set to `values`, its pair unlinked, and shown on the face.
  void set_eq_1(int client, const int (&values)[5]) {
    ASSERT_NE(kx_set_control(client, 2, 0x012201, 0), 0);
    for (int i = 0; i < 5; ++i) ASSERT_NE(kx_set_control(client, 2, kEq1[i], values[i]), 0);
    EXPECT_TRUE(eventually([&] { return knob(report(kKappaTitle), 32).rfind(std::to_string(values[3]) + ":", 0) == 0; }));
  }

  PanelPc pc_;
};

TEST_F(VirPanel, OpensOnTheLastVireoAndReconfiguresItsFaceForTheDuoAndTheKappa) {
  pc_.start();
  ASSERT_NE(pc_.line("started card=2 type=7 cards=3 matching=2 view=600x500"), "");
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  ASSERT_NE(frame, nullptr);

  auto kappa = report(kKappaTitle);
  EXPECT_NE(kappa["switches"].find(":shown:+4dB   -10dB"), std::string::npos) << kappa["switches"];
  EXPECT_EQ(kappa["state"].find("type=7"), kappa["state"].find("type=")) << kappa["state"];
  EXPECT_TRUE(eventually([&] { return report(kKappaTitle)["state"].find("rate=[44.100 kHz]") != std::string::npos; }))
      << report(kKappaTitle)["state"];
  pc_.screenshot(kKappaTitle, "vir_face_kappa");

  // The card menu: the Mira is refused, the Duo is taken.
  SendMessageA(frame, WM_COMMAND, 32773, 0);
  EXPECT_NE(report(kKappaTitle)["state"].find("card=2"), std::string::npos);
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc_.line("card 0 type=5"), "");
  ASSERT_NE(FindWindowA(nullptr, kDuoTitle), nullptr);
  auto duo = report(kDuoTitle);
  EXPECT_NE(duo["switches"].find(":shown:mc2 mc1 In"), std::string::npos) << duo["switches"];
  // Input 1 hears -12 dBFS, input 2 full scale (each input line feeds its pair).
  EXPECT_TRUE(eventually([&] { return report(kDuoTitle)["levels"].rfind("[-12.0] [-12.0] [  0.0] [  0.0]", 0) == 0; }))
      << report(kDuoTitle)["levels"];
  pc_.screenshot(kDuoTitle, "vir_face_duo");
  SendMessageA(frame, WM_COMMAND, 32774, 0);
  ASSERT_NE(pc_.line("card 2 type=7"), "");
  EXPECT_NE(FindWindowA(nullptr, kKappaTitle), nullptr);
}

TEST_F(VirPanel, KnobsShowTheCardsWordsThroughTheirLawsAndFollowOtherClients) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  struct Case {
    int id, value, knob;
    const char* text;
  } cases[] = {
      {0x010304, 42, 32, "42: 15kHz"},  {0x020201, 0, 5, "0:-36.0"},  {0x701, 37, 46, "37:  1.4 S"},
      {0x434101, 0, 42, "0:Off"},      {0x030202, 36, 10, "36:10.00"}, {0x040204, 43, 19, "43:2000"},
  };
  for (const Case& c : cases) ASSERT_NE(kx_set_control(client, 2, c.id, c.value), 0) << std::hex << c.id;
  for (const Case& c : cases)
    EXPECT_TRUE(eventually([&] { return knob(report(kKappaTitle), c.knob) == c.text; }))
        << "knob " << c.knob << ": " << knob(report(kKappaTitle), c.knob);
  // Another card's change leaves the face alone.
  ASSERT_NE(kx_set_control(client, 0, 0x010304, 0), 0);
  ASSERT_NE(kx_set_control(client, 2, 0x010401, 55), 0);
  EXPECT_TRUE(eventually([&] { return word(report(kKappaTitle)["fader readouts"], 0) == "[0]"; }));
  EXPECT_EQ(knob(report(kKappaTitle), 32), "42: 15kHz");
  kx_close(client);
}

TEST_F(VirPanel, MetersReadOutsAndClipLampsTickByTickOnTheManualClock) {
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  ASSERT_NE(frame, nullptr);
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc_.line("card 0"), "");
  // Each tick after the first on the stopped clock reads what the card
  // measured in the period before it.
  auto tick_of = [&] { return std::stoul(word(report(kDuoTitle)["state"], 0).substr(5)); };
  ASSERT_NO_FATAL_FAILURE(pc_.stop_clock_with_a_tick(tick_of));
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE("tick " + std::to_string(t));
    ASSERT_NO_FATAL_FAILURE(pc_.step_until_tick(client, tick_of));
  }
  kx_close(client);
  auto s = report(kDuoTitle);
  EXPECT_EQ(s["levels"].rfind("[-12.0] [-12.0] [  0.0] [  0.0]", 0), 0u) << s["levels"];
  std::string clips = s["levels"].substr(s["levels"].find("clips ") + 6, 4);
  EXPECT_EQ(clips, "0011") << "full scale on input 2 lights the clip lamps of its pair";
  EXPECT_EQ(s["levels"].find("nan"), std::string::npos) << s["levels"];
}

constexpr At kFader1Top{56, 360}, kFader1Focus{56, 440};
constexpr At kMute1{20, 435}, kLink34{151, 378}, kSolo3{152, 461};
constexpr At kReverbTime{314, 177};
constexpr At kPatchBayButton{318, 258};

int control(int client, int card, int id) {
  int value = -1;
  EXPECT_NE(kx_get_control(client, card, id, &value), 0) << std::hex << id;
  return value;
}



TEST_F(VirPanel, FadersKnobsMutesLinksAndSolosWorkedWithTheMouseChangeTheCardsWords) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  // The first click puts the focus on the fader, the next one sets it.
  ASSERT_EQ(pc_.click(kKappaTitle, kFader1Focus.x, kFader1Focus.y), 0);
  EXPECT_NE(report(kKappaTitle)["state"].find(" nav=67 "), std::string::npos);
  ASSERT_EQ(pc_.click(kKappaTitle, kFader1Top.x, kFader1Top.y), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x010401) == 67; }));
  EXPECT_EQ(report(kKappaTitle)["fader readouts"].rfind("[ 6.0]", 0), 0u) << report(kKappaTitle)["fader readouts"];
  // The reverb time knob by the keys once the mouse has put the focus on it.
  ASSERT_EQ(pc_.click(kKappaTitle, kReverbTime.x, kReverbTime.y), 0);
  EXPECT_NE(report(kKappaTitle)["state"].find(" nav=83 "), std::string::npos);
  ASSERT_EQ(pc_.keys(kKappaTitle, {"End"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x701) == 0; }));
  ASSERT_EQ(pc_.keys(kKappaTitle, {"Home"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x701) == 53; }));
  EXPECT_EQ(knob(report(kKappaTitle), 46), "53: 20 S");
  // Mute input 1, then unmute it.
  int muted = control(client, 2, 0x010601);
  ASSERT_EQ(pc_.click(kKappaTitle, kMute1.x, kMute1.y), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x010601) == 1 - muted; }));
  ASSERT_EQ(pc_.click(kKappaTitle, kMute1.x, kMute1.y), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x010601) == muted; }));
  // Linking inputs 3-4 copies input 3 to input 4 and pans them apart.
  ASSERT_NE(kx_set_control(client, 2, 0x032201, 0), 0);
  ASSERT_NE(kx_set_control(client, 2, 0x030202, 20), 0);
  ASSERT_NE(kx_set_control(client, 2, 0x030401, 40), 0);
  EXPECT_TRUE(eventually([&] { return knob(report(kKappaTitle), 10).rfind("20:", 0) == 0; }));
  ASSERT_EQ(pc_.click(kKappaTitle, kLink34.x, kLink34.y), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x032201) == 1; }));
  EXPECT_EQ(control(client, 2, 0x040202), 20);
  EXPECT_EQ(control(client, 2, 0x040401), 40);
  EXPECT_EQ(control(client, 2, 0x030501), 0);
  EXPECT_EQ(control(client, 2, 0x040501), 127);
  // Soloing input 3 soloes its partner and mutes the five other strips;
  // ending the solo gives the mutes back.
  const int mutes[7] = {0x010601, 0x020601, 0x030601, 0x040601, 0x410601, 0x430601, 0x450601};
  int before[7];
  for (int s = 0; s < 7; ++s) before[s] = control(client, 2, mutes[s]);
  ASSERT_EQ(pc_.click(kKappaTitle, kSolo3.x, kSolo3.y), 0);
  EXPECT_TRUE(eventually([&] { return report(kKappaTitle)["state"].find(" solo=0011000 ") != std::string::npos; }));
  for (int s = 0; s < 7; ++s) EXPECT_EQ(control(client, 2, mutes[s]), s == 2 || s == 3 ? 0 : 1) << "strip " << s;
  EXPECT_EQ(control(client, 2, 0x420601), 1) << "the right channel of a pair follows the left";
  ASSERT_EQ(pc_.click(kKappaTitle, kSolo3.x, kSolo3.y), 0);
  EXPECT_TRUE(eventually([&] { return report(kKappaTitle)["state"].find(" solo=0000000 ") != std::string::npos; }));
  for (int s = 0; s < 7; ++s) EXPECT_EQ(control(client, 2, mutes[s]), before[s]) << "strip " << s;
  kx_close(client);
}

TEST_F(VirPanel, TheInputGainSwitchOfBothModelsSetsItsLawAndTheCardsSwitch) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  // Vireo Kappa: the first LED is +4 dB (switch 1, trim 0), the second -10 dB (switch 0, trim 24).
  ASSERT_EQ(pc_.click(kKappaTitle, 15, 37), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x010105) == 1 && control(client, 2, 0x010106) == 0; }));
  EXPECT_EQ(knob(report(kKappaTitle), 0), "0: 0.0");
  ASSERT_EQ(pc_.click(kKappaTitle, 56, 37), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x010105) == 0 && control(client, 2, 0x010106) == 24; }));
  EXPECT_EQ(knob(report(kKappaTitle), 0), "24: 0.0");
  // Vireo Duo: "mc1" gives the gain knob the law 32 .. 55 at the same position.
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc_.line("card 0"), "");
  ASSERT_NE(kx_set_control(client, 0, 0x010102, 10), 0);
  ASSERT_EQ(pc_.click(kDuoTitle, 35, 37), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 0, 0x010101) == 1; }));
  EXPECT_TRUE(eventually([&] { return knob(report(kDuoTitle), 0) == "10:37.0"; })) << knob(report(kDuoTitle), 0);
  EXPECT_EQ(control(client, 0, 0x010102), 10);
  kx_close(client);
}

TEST_F(VirPanel, KeyboardOnlyWalksTheNavigationTable) {
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  // Rows as the navigation table gives them, from no focus at all.
  struct Step {
    const char* key;
    int row;
  } steps[] = {{"Tab", 4},         {"Tab", 8},          {"Shift+Tab", 4},   {"Ctrl+Down", 12},
               {"Ctrl+Right", 9},  {"Ctrl+Up", 5},      {"Ctrl+Left", 4},   {"Ctrl+Up", 0},
               {"Ctrl+Left", 3},   {"Ctrl+Right", 83},  {"Ctrl+Down", 106}, {"Tab", 107},
               {"Tab", 108},       {"Ctrl+Tab", 0}};
  for (const Step& s : steps) {
    ASSERT_EQ(pc_.keys(kKappaTitle, {s.key}), 0);
    EXPECT_TRUE(eventually([&] {
      return report(kKappaTitle)["state"].find(" nav=" + std::to_string(s.row) + " ") != std::string::npos;
    })) << s.key << " should reach row " << s.row;
  }
}

TEST_F(VirPanel, APatchBayConnectionDrawnWithTheMouseRoutesItsOutput) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  ASSERT_EQ(pc_.click(kKappaTitle, kPatchBayButton.x, kPatchBayButton.y), 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", "PATCH BAY"}), 0);
  ASSERT_NE(pc_.line("patch bay open"), "");
  HWND dialog = FindWindowA(nullptr, "PATCH BAY");
  ASSERT_NE(dialog, nullptr);
  RECT clip{};
  auto confined = [&] {
    GetClipCursor(&clip);
    return clip.right - clip.left < 1000;
  };
  // Source 8 to destination 2 writes 0x802 := 7.
  ASSERT_EQ(pc_.simpc({"click", "PATCH BAY", "135", "249"}), 0);
  EXPECT_TRUE(confined()) << "the pointer stays in the matrix while a line is drawn";
  // A repaint in the middle of the drag leaves the line being drawn.
  InvalidateRect(dialog, nullptr, FALSE);
  UpdateWindow(dialog);
  ASSERT_EQ(pc_.simpc({"click", "PATCH BAY", "225", "141"}), 0);
  EXPECT_TRUE(eventually([&] { return control(client, 2, 0x802) == 7; }));
  EXPECT_FALSE(confined());
  // A drag that ends outside every destination writes nothing.
  ASSERT_EQ(pc_.simpc({"click", "PATCH BAY", "135", "27"}), 0);
  ASSERT_EQ(pc_.simpc({"click", "PATCH BAY", "180", "100"}), 0);
  EXPECT_FALSE(confined());
  // A lost capture ends the drag and frees the pointer.
  ASSERT_EQ(pc_.simpc({"click", "PATCH BAY", "135", "27"}), 0);
  EXPECT_TRUE(confined());
  SendMessageA(dialog, WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(confined());
  EXPECT_EQ(control(client, 2, 0x802), 7);
  // Another client's routing shows in the open matrix.
  ASSERT_NE(kx_set_control(client, 2, 0x801, 3), 0);
  pc_.screenshot("PATCH BAY", "vir_patch_bay");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_NE(pc_.line("patch bay closed"), "");
  kx_close(client);
}

TEST_F(VirPanel, AnEqPresetStoredOnInput1IsRecalledOnBothInputsOfTheLinkedPair) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  const int values[5] = {10, 20, 30, 40, 1};
  ASSERT_NO_FATAL_FAILURE(set_eq_1(client, values));
  // The machine's store holds the package's defaults; Add stores input 1's
  // EQ under a new name.
  run_presets(kEqPresets1, {{"type-control", "Presets", "1152", "Bright"}, {"click-control", "Presets", "1156"}});
  for (int i = 0; i < 5; ++i) ASSERT_NE(kx_set_control(client, 2, kEq1[i], 0), 0);
  ASSERT_NE(kx_set_control(client, 2, 0x012201, 1), 0);
  EXPECT_TRUE(eventually([&] { return report(kKappaTitle)["state"].find(" links=1") != std::string::npos; }));
  run_presets(kEqPresets1, {{"select-control", "Presets", "1151", "Bright"}, {"click-control", "Presets", "1157"}});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(control(client, 2, kEq1[i]), values[i]) << std::hex << kEq1[i];
    EXPECT_EQ(control(client, 2, kEq1[i] + 0x010000), values[i]) << std::hex << kEq1[i] + 0x010000;
  }
  EXPECT_EQ(knob(report(kKappaTitle), 33), "40: 12kHz");
  kx_close(client);
}

TEST_F(VirPanel, AllColoursPicksABackgroundInTheColourDialogAndTheMenuChecksIt) {
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  PostMessageA(frame, WM_COMMAND, 32789, 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", "Color Selection"}), 0);
  ASSERT_EQ(pc_.simpc({"click-control", "Color Selection", "1045"}), 0);  // row 3, first colour: index 16
  ASSERT_EQ(pc_.simpc({"click-control", "Color Selection", "1"}), 0);
  ASSERT_NE(pc_.line("colour 16"), "");
  EXPECT_NE(report(kKappaTitle)["state"].find(" bkg=16"), std::string::npos);
  // A menu colour: the Red Background entry gives colour 18.
  SendMessageA(frame, WM_COMMAND, 32787, 0);
  EXPECT_NE(report(kKappaTitle)["state"].find(" bkg=18"), std::string::npos);
  pc_.screenshot(kKappaTitle, "vir_face_kappa_red");
}

TEST_F(VirPanel, TheOpenClockListLightsTheItemUnderThePointerAndKeepsTheClock) {
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  auto state = [&] { return report(kKappaTitle)["state"]; };
  auto clock = [&] { return word(state().substr(state().find(" clock=") + 1), 0); };
  auto lit = [&] { return word(state().substr(state().find(" lit=") + 1), 0); };
  const std::string before = clock();
  ASSERT_NE(lit().substr(lit().size() - 2), ":4") << "the fourth clock is not lit before";
  // The clock selector's middle opens its list (at 475, 207: six rows of 14).
  ASSERT_EQ(pc_.click(kKappaTitle, 527 + 25, 249 + 6), 0);
  PostMessageA(GetDlgItem(FindWindowA(nullptr, kKappaTitle), 0xE900), WM_MOUSEMOVE, 0,
               MAKELPARAM(475 + 20, 207 + 4 * 14 + 7));
  EXPECT_TRUE(eventually([&] { return lit().size() > 2 && lit().substr(lit().size() - 2) == ":4"; })) << state();
  EXPECT_EQ(clock(), before);
}

constexpr panel_test::FaceSize kFace{600, 500};

std::vector<uint32_t> read_skin(const std::string& name) { return panel_test::read_skin("vir", name, kFace); }

// The share of pixels where the face on the screen equals `expected`.
double share_shown(PanelPc& pc, const std::vector<uint32_t>& expected, const char* name) {
  return panel_test::share_equal(panel_test::face_on_screen(pc, kKappaTitle, name, kFace), expected);
}

TEST_F(VirPanel, APickedColourTintsTheFaceAlsoAfterARestart) {
  // Colour 0: the blue skin with red and green doubled, then grey.
  const std::vector<uint32_t> tinted = panel_test::tinted_0(read_skin("face_blue"));
  ASSERT_FALSE(tinted.empty());
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  PostMessageA(frame, WM_COMMAND, 32789, 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", "Color Selection"}), 0);
  ASSERT_EQ(pc_.simpc({"click-control", "Color Selection", "1029"}), 0);  // the first colour: index 0
  ASSERT_EQ(pc_.simpc({"click-control", "Color Selection", "1"}), 0);
  ASSERT_NE(pc_.line("colour 0"), "");
  EXPECT_GT(share_shown(pc_, tinted, "vir_face_kappa_tinted"), 0.5);
  EXPECT_LT(share_shown(pc_, read_skin("face_blue"), "vir_face_kappa_tinted"), 0.5);

  // Started again, the panel shows the card's colour tinted; a menu colour shows its skin as drawn.
  pc_.stop();
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  EXPECT_NE(report(kKappaTitle)["state"].find(" bkg=0"), std::string::npos);
  EXPECT_GT(share_shown(pc_, tinted, "vir_face_kappa_tinted"), 0.5);
  SendMessageA(FindWindowA(nullptr, kKappaTitle), WM_COMMAND, 32787, 0);
  EXPECT_NE(report(kKappaTitle)["state"].find(" bkg=18"), std::string::npos);
  EXPECT_GT(share_shown(pc_, read_skin("face_red"), "vir_face_kappa_red"), 0.5);
}

// File > Export Presets... and Import Presets... through their file dialogs:
// a preset exported, then deleted, comes back with the import and recalls
// the card's words it was stored from.
TEST_F(VirPanel, PresetsExportedThroughTheFileMenuAreImportedBackAndRecalled) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  const int values[5] = {12, 22, 32, 42, 1};
  ASSERT_NO_FATAL_FAILURE(set_eq_1(client, values));
  // The file dialogs show their faces and are answered through them.
  auto through_file_dialog = [&](UINT command, const char* dialog, const char* log) {
    std::ofstream(pc_.root() / "run" / "answers.txt", std::ios::app) << (command == 32783 ? "save" : "open")
                                                                      << " wait\n";
    PostMessageA(FindWindowA(nullptr, kKappaTitle), WM_COMMAND, command, 0);
    ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", dialog}), 0);
    ASSERT_EQ(pc_.simpc({"type-control", dialog, "1152", "C:\\vir presets.prs"}), 0);
    ASSERT_EQ(pc_.simpc({"click-control", dialog, "1"}), 0);
    ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", log}), 0);
    ASSERT_EQ(pc_.simpc({"click-control", log, "1"}), 0);
    ASSERT_EQ(pc_.simpc({"wait-window", "--gone", "--timeout", "60000", log}), 0);
  };
  run_presets(kEqPresets1, {{"type-control", "Presets", "1152", "Airy"}, {"click-control", "Presets", "1156"}});
  through_file_dialog(32783, "Save As", "Exporting procedure");
  std::string file = panel_test::read_file(pc_.root() / "drive_c" / "vir presets.prs");
  EXPECT_NE(file.find("Airy"), std::string::npos) << file.substr(0, 400);

  // Deleted from the store (it was added last), then imported back.
  run_presets(kEqPresets1, {{"select-control", "Presets", "1151", "Airy"}, {"click-control", "Presets", "1155"}});
  ASSERT_EQ(pc_.click(kKappaTitle, kEqPresets1.x, kEqPresets1.y), 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", "Presets"}), 0);
  EXPECT_NE(pc_.simpc({"select-control", "Presets", "1151", "Airy"}), 0) << "the list has no Airy any more";
  ASSERT_EQ(pc_.simpc({"click-control", "Presets", "1158"}), 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--gone", "--timeout", "60000", "Presets"}), 0);
  for (int i = 0; i < 5; ++i) ASSERT_NE(kx_set_control(client, 2, kEq1[i], 0), 0);
  through_file_dialog(32784, "Open", "Importing procedure");
  run_presets(kEqPresets1, {{"select-control", "Presets", "1151", "Airy"}, {"click-control", "Presets", "1157"}});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(control(client, 2, kEq1[i]), values[i]) << std::hex << kEq1[i];
  EXPECT_EQ(knob(report(kKappaTitle), 32), "42: 15kHz");
  kx_close(client);
}

// A General preset from the face's Presets button stores and recalls the
// playback pairs' reverb sends (both channels of each pair), the reverb, the
// monitor gain (both sides) and the patch bay.
TEST_F(VirPanel, AGeneralPresetRecallsBothReverbSendsOfEachPlaybackPairTheReverbMonitorAndPatchBay) {
  int client = pc_.start_client();
  ASSERT_NE(client, 0);
  struct Word {
    int id, stored, other;
  } words[] = {{0x414101, 20, 0}, {0x424101, 20, 7}, {0x454101, 33, 0}, {0x464101, 33, 0},
               {0x701, 30, 3},    {0x810401, 40, 10}, {0x820401, 40, 10}, {0x802, 5, 1}};
  for (const Word& w : words) ASSERT_NE(kx_set_control(client, 2, w.id, w.stored), 0) << std::hex << w.id;
  EXPECT_TRUE(eventually([&] { return knob(report(kKappaTitle), 46).rfind("30:", 0) == 0; }));
  run_presets(kPresetsButton, {{"type-control", "Presets", "1152", "Live"}, {"click-control", "Presets", "1156"}});
  for (const Word& w : words) ASSERT_NE(kx_set_control(client, 2, w.id, w.other), 0) << std::hex << w.id;
  EXPECT_TRUE(eventually([&] { return knob(report(kKappaTitle), 46).rfind("3:", 0) == 0; }));
  run_presets(kPresetsButton, {{"select-control", "Presets", "1151", "Live"}, {"click-control", "Presets", "1157"}});
  for (const Word& w : words) EXPECT_EQ(control(client, 2, w.id), w.stored) << std::hex << w.id;
  EXPECT_EQ(knob(report(kKappaTitle), 46).substr(0, 3), "30:");
  kx_close(client);
}

class VirWithoutCards : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(VirWithoutCards, SaysSoAndEndsWithCode0) {
  PanelPc pc("Vir", PcOptions{GetParam().first});
  pc.start();
  EXPECT_EQ(pc.wait(), 0);
  std::string boxes = pc.boxes();
  EXPECT_NE(boxes.find(GetParam().second), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("Quenalto Control Panel Error"), std::string::npos) << boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, VirWithoutCards,
    ::testing::Values(std::pair{"[card0]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n",
                                "No Vireo or Vireo Kappa cards were found in the system"},
                      std::pair{"", "No Quenalto Cards were Found in the System"}));

}  // namespace
