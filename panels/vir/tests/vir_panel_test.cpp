// The Vir panel on a booted machine with a Vireo Duo and a Vireo Kappa: it
// opens on the right card, reconfigures its face for each model, follows
// the card menu, moves its meters tick by tick on the machine's clock and
// is worked through the screen with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

#include "../../framework/tests/panel_pc.h"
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
    const std::string& all = r.at("knobs");
    std::smatch m;
    std::string head = " " + std::to_string(knob) + "=";
    size_t at = all.find(head);
    if (at == std::string::npos) return "";
    std::string rest = all.substr(at + head.size());
    if (std::regex_search(rest, m, std::regex(" [0-9]+=[0-9]+:"))) rest = rest.substr(0, m.position(0));
    return rest;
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
  pc_.start();
  ASSERT_NE(pc_.line("started"), "");
  int client = kx_open(nullptr, 0);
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
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc_.line("card 0"), "");
  ASSERT_EQ(pc_.simpc({"clock", "stop"}), 0);
  auto tick_of = [&] { return std::stoul(word(report(kDuoTitle)["state"], 0).substr(5)); };
  unsigned long first = tick_of();
  for (int t = 1; t <= 3; ++t) {
    ASSERT_EQ(pc_.simpc({"clock", "step", "70"}), 0);
    ASSERT_TRUE(eventually([&] { return tick_of() >= first + t; }));
  }
  auto s = report(kDuoTitle);
  EXPECT_EQ(s["levels"].rfind("[-12.0] [-12.0] [  0.0] [  0.0]", 0), 0u) << s["levels"];
  std::string clips = s["levels"].substr(s["levels"].find("clips ") + 6, 4);
  EXPECT_EQ(clips, "0011") << "full scale on input 2 lights the clip lamps of its pair";
  EXPECT_EQ(s["levels"].find("nan"), std::string::npos) << s["levels"];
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
