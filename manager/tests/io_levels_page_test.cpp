// The I/O Levels page on a booted Quen Alto+, driven through the screen: it
// shows the card's levels word and time-code settings, its buttons change
// them, it follows another process's change, and the time code it switched
// on is read by mtcread on the card's MIDI input.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include "manager_pc.h"

namespace {

using namespace manager_test;

constexpr int kTabs = 0x3020;

int low_word(ManagerPc& pc) { return pc.card_value(0, 0xFF8400) & 0xFFFF; }

TEST(IoLevelsPage, ChangesTheCardsLevelsAndTimeCodeWhichMtcreadReads) {
  ManagerPc pc("[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = alto+\ndsp_version = 0x0108\n"
               "status_bits = 0x004000\n");
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 1; }));
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x2601, 2), 1);
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x2A0A, 0), 1);
  // Input 1 and output 2 professional.
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0xFF8400, 0x840102), 1);
  auto& run = pc.start();
  ASSERT_NE(pc.window(kAltoPlus), nullptr);
  // The sheet is up once its first page shows its meters.
  ASSERT_TRUE(eventually([&] { return pc.state(kAltoPlus, 2001)["visible"] == "1"; }));
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, std::to_string(kTabs), "I/O Levels"}), 0);
  ASSERT_TRUE(eventually([&] { return pc.state(kAltoPlus, kTabs)["selected"] == "3"; }));

  // The page shows the card's word; making the page sent nothing.

  struct Shown {
    int id;
    const char* checked;
  } shown[] = {{2098, "1"}, {2090, "0"}, {2099, "0"}, {2091, "1"}, {2116, "1"}, {2108, "0"}, {2107, "1"},
               {2115, "0"}, {2164, "1"}, {2163, "0"}};
  for (const Shown& s : shown) EXPECT_EQ(pc.state(kAltoPlus, s.id)["checked"], s.checked) << s.id;
  EXPECT_EQ(pc.state(kAltoPlus, 1015)["item0"], "48    kHz");
  EXPECT_EQ(low_word(pc), 0x0102);

  // Another process makes output 1 and input 8 professional instead.
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0xFF8400, 0x848001), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 2105)["checked"] == "1"; }));
  EXPECT_EQ(pc.state(kAltoPlus, 2115)["checked"], "1");
  EXPECT_EQ(pc.state(kAltoPlus, 2098)["checked"], "0");

  // Output 2 professional; every input professional; every output consumer; input 1 consumer.
  struct Click {
    const char* id;
    int word;
  } clicks[] = {{"2116", 0x8003}, {"2106", 0xFF03}, {"2123", 0xFF00}, {"2090", 0xFE00}};
  for (const Click& c : clicks) {
    ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, c.id}), 0);
    EXPECT_TRUE(eventually([&] { return low_word(pc) == c.word; })) << c.id << " " << std::hex << low_word(pc);
  }
  EXPECT_EQ(pc.state(kAltoPlus, 2098)["checked"], "0");
  EXPECT_EQ(pc.state(kAltoPlus, 2090)["checked"], "1");

  // The generator: 25 frames, the ADAT rate both ways, on.
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "2166"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A0D) == 25; }));
  EXPECT_EQ(pc.card_value(0, 0x2A0C), 0);
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1015", "44.1 kHz"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A0B) == 4410000; }));
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1015", "#0"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A0B) == 4800000; }));
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "2163"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A0A) == 1; }));

  // Another process's drop-frame 30 shows.
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x2A0D, 30), 1);
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x2A0C, 1), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 2167)["checked"] == "1"; }));
  EXPECT_EQ(pc.state(kAltoPlus, 2166)["checked"], "0");
  pc.screenshot(kAltoPlus, "manager_io_levels_altoplus");

  // Back to 25 frames from the page; mtcread reads that time code on the
  // card's MIDI input while this process holds the output port that asks
  // the card for its position.
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "2166"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A0C) == 0 && pc.card_value(0, 0x2A0D) == 25; }));
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  test_support::ChildProcess reader(
      bin_dir() / "simpc",
      {"--root", pc.root().string(), "run", "mtcread.exe", "--device", "0", "--cycles", "5", "--seconds", "60"},
      kOutside, true);
  std::string text;
  int cycles = 0;
  for (std::string line = reader.read_line(); !line.empty(); line = reader.read_line()) {
    text += line + "\n";
    if (line.find(" ms: ") != std::string::npos) {
      ++cycles;
      EXPECT_NE(line.find("25 fps"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(reader.wait(), 0) << text;
  EXPECT_EQ(cycles, 5) << text;
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  run.kill_hard();
}

}  // namespace
