// The Software pages on a booted machine with a Quen Alto, a Quen Alto+ and
// a Quen Mira, driven through the screen: their lists, sliders, check boxes
// and dial change the card, and they follow what another process changes.
#include <gtest/gtest.h>

#include "manager_pc.h"

namespace {

using namespace manager_test;

const char* kThreeCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F30\ndsp_version = 0x0105\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\ndsp_version = 0x0108\nstatus_bits = 0x004000\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n";

constexpr int kTabs = 0x3020;

// The control's thumb centre, in its own coordinates.
std::pair<std::string, std::string> thumb_of(ManagerPc& pc, const char* title, int id) {
  long l = 0, t = 0, r = 0, b = 0;
  EXPECT_EQ(std::sscanf(pc.state(title, id)["thumb"].c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b), 4);
  return {std::to_string((l + r) / 2), std::to_string((t + b) / 2)};
}

TEST(SoftwarePages, ChangeTheCardFromTheScreenAndFollowTheCard) {
  ManagerPc pc(kThreeCards);
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 3; }));
  for (int card : {0, 2}) ASSERT_EQ(kx_set_control(pc.client(), card, 0x2601, 2), 1);
  auto& run = pc.start();
  ASSERT_NE(pc.window(kAlto), nullptr);
  // The sheet is up once its first page shows its meters.
  ASSERT_TRUE(eventually([&] { return pc.state(kAlto, 2001)["visible"] == "1"; }));
  ASSERT_EQ(pc.simpc({"select-control", kAlto, std::to_string(kTabs), "Software"}), 0);
  ASSERT_TRUE(eventually([&] { return pc.state(kAlto, kTabs)["selected"] == "1"; }));

  // The Quen Alto's page: the recording list, its rows, the status read from the card.
  auto list = pc.state(kAlto, 1016);
  EXPECT_EQ(list["items"], "8");
  EXPECT_EQ(list["item4"], "S/PDIF 9,10 In");
  EXPECT_EQ(list["item5"], "Monitor");
  EXPECT_EQ(pc.state(kAlto, 1122)["items"], "13");
  EXPECT_EQ(pc.state(kAlto, 2040)["text"], "1,2  QuenAlto");
  EXPECT_FALSE(pc.visible(kAlto, 2062)) << "the pan dials stay hidden";
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1025)["prop-518"] == "     Idle"; }));
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1008)["prop-518"] == "     Idle"; }));
  EXPECT_EQ(pc.state(kAlto, 1121)["text"], "Internal 48kHz");
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1124)["text"] == " 48.000 kHz"; }));

  // Routing: recording devices 3,4 from the monitor bus; the meters from playback 1,2.
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "1016", "Monitor"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0xFFC508) == 0x1819; }));
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "1122", "Ch 1,2 Playback"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0xFFC50D) == 0x0C0D; }));

  // A slider moved by the keys is sent, to both channels of its pair.
  auto [x, y] = thumb_of(pc, kAlto, 1132);
  ASSERT_EQ(pc.simpc({"click-control", "--at", x, y, kAlto, "1132"}), 0);
  int volume = std::stoi(pc.state(kAlto, 1132)["pos"]);
  ASSERT_EQ(pc.simpc({"key", kAlto, "Left*3"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x42C401) == volume - 3; }));
  EXPECT_EQ(pc.card_value(0, 0x41C401), volume - 3);

  // Enable of pair 3,4, the master dial, Mute and Mono.
  ASSERT_EQ(pc.card_value(0, 0x43C403), 1);
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "1050"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x44C403) == 0; }));
  EXPECT_EQ(pc.card_value(0, 0x43C403), 0);
  int master = pc.card_value(0, 0x81C401);
  ASSERT_EQ(pc.simpc({"turn-control", kAlto, "1131", "-10"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x81C401) == master - 10; }));
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "1129"}), 0);
  // The card has one monitor bus (0x81); the second bus's half of the mute is refused.
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x81C403) == 0; }));
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "2067"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x08C402) == 50; }));
  EXPECT_EQ(pc.card_value(0, 0x01C402), 50);

  // Another process's changes show; the page sends nothing back of its own.
  int second = pc.card_value(0, 0x44C401);
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x43C401, 100), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1133)["pos"] == "100"; }));
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x49C403, 0), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1053)["checked"] == "0"; }));
  EXPECT_EQ(pc.card_value(0, 0x4AC403), 1) << "the other channel is the other process's";
  EXPECT_EQ(pc.card_value(0, 0x44C401), second) << "pair 3,4's second channel is the other process's";
  pc.screenshot(kAlto, "manager_software_alto");

  // The Quen Alto+: its optical S/PDIF input renames the lists' items.
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "68000", "2:Quen Alto+"}), 0);
  ASSERT_NE(pc.window(kAltoPlus), nullptr);
  EXPECT_EQ(pc.state(kAltoPlus, kTabs)["selected"], "1");
  EXPECT_EQ(pc.state(kAltoPlus, 2044)["text"], "9,10  QuenAlto+");
  EXPECT_EQ(pc.state(kAltoPlus, 1122)["item4"], "S/PDIF 9,10 In");
  ASSERT_EQ(kx_set_control(pc.client(), 1, 0xFF8501, 0), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1122)["item4"] == "Toslink 9,10 In"; }));
  EXPECT_EQ(pc.state(kAltoPlus, 1019)["item4"], "Toslink 9,10 In");
  std::string selected = pc.state(kAltoPlus, 1015)["selected"];
  ASSERT_EQ(kx_set_control(pc.client(), 1, 0xFF8503, 0), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1015)["item0"] == "ADAT 1,2 In"; }));
  EXPECT_EQ(pc.state(kAltoPlus, 1015)["selected"], selected) << "the selection is kept";
  pc.screenshot(kAltoPlus, "manager_software_altoplus");

  // The Quen Mira's page: four device pairs, the rate, no meters.
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "68000", "3:Quen Mira"}), 0);
  ASSERT_NE(pc.window(kMira), nullptr);
  EXPECT_EQ(pc.state(kMira, 2043)["text"], "7,8  Quen Mira");
  EXPECT_TRUE(eventually([&] { return pc.state(kMira, 1007)["prop-518"] == "     Idle"; }));
  EXPECT_TRUE(eventually([&] { return pc.state(kMira, 1124)["text"] == " 48.000 kHz"; }));
  EXPECT_FALSE(pc.visible(kMira, 2060));
  EXPECT_FALSE(pc.visible(kMira, 1122));
  pc.screenshot(kMira, "manager_software_mira");
  run.kill_hard();
}

}  // namespace
