// The card manager's hardware pages on a booted machine with a Quen Alto, a
// Quen Alto+ and a Quen Mira, driven through the screen: the Alto's master
// dial, the Alto+'s digital input kind retitling the lists and sending only
// its own control, the ADAT inputs, the output sources and what the card's
// output then plays, a routing word set by another process read back into
// the lists, a slider moved by the keys and an enable clicked, the digital
// input's signal as its cable is pulled out and plugged in, the Mira's TDIF
// status, and a second Alto+ without the ADAT port.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "manager_pc.h"

namespace {

using namespace manager_test;

const char* kCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F30\ndsp_version = 0x0105\ninput1 = tone 440 -6\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\ndsp_version = 0x0108\nstatus_bits = 0x004000\n"
    "input1 = tone 440 -6\ninput2 = tone 1000 -20\noutput1 = file out1.wav\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\nstatus_bits = 0x060000\n"
    "[card3]\nslot = 4\nsubsystem_id = 0x7F32\nboard = alto+\ndsp_version = 0x0108\n";

// The changes the service reports to a client watching one card, in the order made.
constexpr UINT kWatchMessage = 0x7500;
std::vector<int> g_changes;
LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kWatchMessage) g_changes.push_back(static_cast<int>(lp));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The largest magnitude of the last `frames` frames of an output file's
// first channel, as a fraction of full scale (0 while it holds fewer).
double last_peak(const fs::path& file, sf_count_t frames) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
  if (!f) return 0;
  double peak = 0;
  if (info.frames >= frames && sf_seek(f, info.frames - frames, SEEK_SET) >= 0) {
    std::vector<int> samples(static_cast<size_t>(frames * info.channels));
    sf_count_t got = sf_readf_int(f, samples.data(), frames);
    for (sf_count_t i = 0; i < got; ++i)
      peak = std::max(peak, std::abs(static_cast<double>(samples[static_cast<size_t>(i * info.channels)])) / 2147483648.0);
  }
  sf_close(f);
  return peak;
}

TEST(CardManagerHardware, ListsRoutingInputRowsAndStatusThroughTheScreen) {
  ManagerPc pc(kCards);
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 4; }));
  auto selected_text = [&](const char* title, int id) {
    auto s = pc.state(title, id);
    return s["item" + s["selected"]];
  };

  // The Quen Alto: five sync sources, no digital input kind; its master dial
  // re-centres the monitor bus's pan.
  auto& run = pc.start();
  ASSERT_NE(pc.window(kAlto), nullptr);
  EXPECT_EQ(pc.state(kAlto, 1121)["items"], "5");
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x81C402, 30), 1);
  ASSERT_EQ(pc.simpc({"turn-control", kAlto, "1131", "-20"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x81C402) == 50; }));
  EXPECT_EQ(pc.card_value(0, 0x81C401), std::atoi(pc.state(kAlto, 1131)["prop8"].c_str()));
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1013)["prop-518"] == "Present"; }))
      << "a signal on the S/PDIF input";
  pc.screenshot(kAlto, "manager_hardware_alto");

  // The Quen Alto+, watched by a client of the test's own.
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "68000", "2:Quen Alto+"}), 0);
  ASSERT_NE(pc.window(kAltoPlus), nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = WatchProc;
  wc.lpszClassName = "HardwareWatch";
  RegisterClassA(&wc);
  HWND watch = CreateWindowExA(0, "HardwareWatch", "watch", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(watch, nullptr);
  int watcher = kx_open(watch, kWatchMessage);
  ASSERT_GT(watcher, 0);
  ASSERT_EQ(kx_set_control(watcher, 1, 0x2C01, 1), 1);
  // The changes made up to now: the test's own change of 0x2D01, which the
  // service reports after every change made before it.
  auto changes_until_now = [&] {
    int warn = pc.card_value(1, 0x2D01);
    g_changes.clear();
    EXPECT_EQ(kx_set_control(pc.client(), 1, 0x2D01, warn ? 0 : 1), 1);
    EXPECT_TRUE(eventually([&] { return !g_changes.empty() && g_changes.back() == 0x2D01; }));
    std::vector<int> made(g_changes.begin(), g_changes.end() - (g_changes.empty() ? 0 : 1));
    return made;
  };
  const std::vector<int> lists = {1115, 1116, 1117, 1118, 1119, 1120, 1021, 1022, 1023, 1122, 1121};
  std::map<int, std::string> selections;
  for (int id : lists) selections[id] = pc.state(kAltoPlus, id)["selected"];
  changes_until_now();

  // "Toslink 9,10": every list retitled, every selection kept, only 0xFF8501 sent.
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1015", "Toslink 9,10"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0xFF8501) == 0; }));
  EXPECT_EQ(changes_until_now(), std::vector<int>{0xFF8501});
  EXPECT_EQ(pc.state(kAltoPlus, 1023)["item4"], "Toslink 9,10 In");
  EXPECT_EQ(pc.state(kAltoPlus, 1122)["item4"], "Toslink 9,10 In");
  for (int id : {1115, 1022}) {
    auto mono = pc.state(kAltoPlus, id);
    EXPECT_EQ(mono["item8"], "Toslink 9 In") << id;
    EXPECT_EQ(mono["item9"], "Toslink 10 In") << id;
  }
  EXPECT_EQ(pc.state(kAltoPlus, 1121)["item0"], "Toslink");
  for (int id : lists) EXPECT_EQ(pc.state(kAltoPlus, id)["selected"], selections[id]) << id;
  // The optical input's signal, gone when its cable is pulled out, back when plugged in.
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1013)["prop-518"] == "Present"; }));
  EXPECT_TRUE(pc.visible(kAltoPlus, 2138));
  ASSERT_EQ(pc.simpc({"cable", "2", "spdif", "none"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1013)["prop-518"] == "Not present"; }));
  EXPECT_TRUE(pc.visible(kAltoPlus, 2137));
  EXPECT_FALSE(pc.visible(kAltoPlus, 2138));
  ASSERT_EQ(pc.simpc({"cable", "2", "spdif", "48000"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1013)["prop-518"] == "Present"; }));
  EXPECT_TRUE(pc.visible(kAltoPlus, 2138));
  EXPECT_FALSE(pc.visible(kAltoPlus, 2137));

  // ADAT inputs: the rows and the analog sources take the ADAT name.
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "2086"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0xFF8503) == 0; }));
  EXPECT_EQ(pc.state(kAltoPlus, 2077)["text"], "ADAT 1");
  EXPECT_EQ(pc.state(kAltoPlus, 2084)["text"], "ADAT 8");
  EXPECT_EQ(pc.state(kAltoPlus, 1023)["item0"], "ADAT 1,2 In");
  EXPECT_EQ(pc.state(kAltoPlus, 1115)["item2"], "ADAT 3 In");
  EXPECT_TRUE(pc.visible(kAltoPlus, 2159));
  EXPECT_FALSE(pc.visible(kAltoPlus, 2151));
  pc.screenshot(kAltoPlus, "manager_hardware_altoplus");
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "2085"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 2077)["text"] == "Analog 1"; }));
  EXPECT_EQ(pc.card_value(1, 0xFF8503), 1);
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1015", "S/PDIF 9,10"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.state(kAltoPlus, 1023)["item4"] == "S/PDIF 9,10 In"; }));
  EXPECT_EQ(pc.state(kAltoPlus, 1121)["item0"], "S/PDIF");
  EXPECT_EQ(pc.card_value(1, 0xFF8501), 1);

  // Outputs 1 and 2 from the inputs 1 and 2: one routing word, and the
  // card's output 1 plays input 1's tone, then input 3's.
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1115", "Analog 1 In"}), 0);
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1116", "Analog 2 In"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0xFFC501) == 0x0001; }));
  const fs::path out1 = pc.root() / "out1.wav";
  auto db = [](double x) { return 20 * std::log10(x + 1e-12); };
  double peak = 0;
  EXPECT_TRUE(eventually([&] { return std::abs(db(peak = last_peak(out1, 4800)) + 6) < 0.5; }))
      << "output 1 plays input 1's tone at -6 dB: " << db(peak);
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "1115", "Analog 3 In"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0xFFC501) == 0x0201; }));
  EXPECT_TRUE(eventually([&] { return std::abs(db(peak = last_peak(out1, 4800)) + 20) < 0.5; }))
      << "output 1 plays input 3's tone at -20 dB: " << db(peak);

  // Another process sets the word: "Tone" and "Monitor L".
  ASSERT_EQ(kx_set_control(pc.client(), 1, 0xFFC501, 0x1C18), 1);
  EXPECT_TRUE(eventually([&] { return selected_text(kAltoPlus, 1115) == "Tone"; }));
  EXPECT_EQ(selected_text(kAltoPlus, 1116), "Monitor L");

  // Input 1's slider moved by the keys reaches the card, and so does its
  // enable clicked afterwards; the slider keeps its place.
  int volume = pc.card_value(1, 0x01C401);
  ASSERT_GE(volume, 5);
  auto slider = pc.state(kAltoPlus, 1102);
  long l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(slider["thumb"].c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b), 4);
  ASSERT_EQ(pc.simpc({"click-control", "--at", std::to_string((l + r) / 2), std::to_string((t + b) / 2), kAltoPlus, "1102"}), 0);
  EXPECT_EQ(pc.card_value(1, 0x01C401), volume) << "a click on the thumb moves nothing";
  ASSERT_EQ(pc.simpc({"key", kAltoPlus, "Left*5"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0x01C401) == volume - 5; }));
  ASSERT_EQ(pc.simpc({"click-control", kAltoPlus, "1049"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0x01C403) == 0; }));
  EXPECT_EQ(pc.card_value(1, 0x01C401), volume - 5);
  EXPECT_EQ(pc.state(kAltoPlus, 1102)["pos"], std::to_string(volume - 5));
  kx_close(watcher);
  DestroyWindow(watch);

  // The Quen Mira shows its TDIF port's channel status; its meter source stays hidden.
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "68000", "3:Quen Mira"}), 0);
  ASSERT_NE(pc.window(kMira), nullptr);
  EXPECT_TRUE(eventually([&] { return pc.state(kMira, 1126)["text"] == "ON"; }));
  EXPECT_EQ(pc.state(kMira, 1127)["text"], "48 kHz");
  EXPECT_FALSE(pc.visible(kMira, 1122));
  pc.screenshot(kMira, "manager_hardware_mira");

  // A Quen Alto+ without the ADAT port (sub-type 0): analog inputs and the
  // Toslink output whatever the card holds, nothing sent, no ADAT clock.
  int plugs = pc.card_value(3, 0xFF8503), optical = pc.card_value(3, 0xFF8502);
  ASSERT_EQ(pc.simpc({"select-control", kMira, "68000", "4:Quen Alto+"}), 0);
  ASSERT_NE(pc.window(kAltoPlus), nullptr);
  EXPECT_EQ(pc.state(kAltoPlus, 2086)["enabled"], "0");
  EXPECT_EQ(pc.state(kAltoPlus, 2088)["enabled"], "0");
  EXPECT_EQ(pc.state(kAltoPlus, 2085)["checked"], "1");
  EXPECT_EQ(pc.state(kAltoPlus, 2089)["checked"], "1");
  auto sync = pc.state(kAltoPlus, 1121);
  EXPECT_EQ(sync["items"], "5");
  for (int i = 0; i < 5; ++i) EXPECT_NE(sync["item" + std::to_string(i)], "ADAT");
  EXPECT_EQ(pc.card_value(3, 0xFF8503), plugs);
  EXPECT_EQ(pc.card_value(3, 0xFF8502), optical);
  run.kill_hard();
}

}  // namespace
