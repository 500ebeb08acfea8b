// The Vir panel's Advanced dialog on a booted machine with a Vireo Duo and a
// Vireo Kappa, worked through the screen: the face's Advanced button opens
// its three tabs, the General page shows and sets the card's options and
// follows another client and the card menu, the hidden pages show the
// card's statistics and the view's meters, and closing gives the
// statistics back and puts the button back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <regex>

#include "panel_pc.h"
#include "quenthk.h"

namespace {

using panel_test::eventually;
using panel_test::PanelPc;
using panel_test::PcOptions;

constexpr const char* kKappaTitle = "Vireo Kappa  Control Panel";
constexpr const char* kDuoTitle = "Vireo Duo  Control Panel";
constexpr const char* kAdvanced = "Advanced";
constexpr UINT kReport = WM_APP + 21;
constexpr int kAdvancedButton = 42;

// A Vireo Duo at card 0 and a Vireo Kappa, whose input 1 hears a tone at
// -18 dBFS, at card 1.
const char* const kCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F34\ndsp_version = 0x0301\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0302\n"
    "input1 = tone 1000 -18\n";

class VirAdvanced : public ::testing::Test {
 protected:
  VirAdvanced() : pc_("Vir", PcOptions{kCards}) {}
  void SetUp() override {
    pc_.start();
    ASSERT_NE(pc_.line("started card=1 type=7"), "");
    client_ = kx_open(nullptr, 0);
    ASSERT_NE(client_, 0);
  }
  void TearDown() override {
    if (client_ != 0) kx_close(client_);
  }

  // What control `id` of window `title` shows, key by key.
  std::map<std::string, std::string> state(const char* title, int id) {
    std::vector<std::string> said;
    test_support::ChildProcess run(test_support::bin_dir() / "simpc",
                                   {"--root", pc_.root().string(), "control-state", title, std::to_string(id)},
                                   {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}}, true);
    std::map<std::string, std::string> out;
    for (std::string line = run.read_line(); !line.empty(); line = run.read_line()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    run.wait();
    return out;
  }
  ::testing::AssertionResult shows(int id, const std::string& key, const std::string& value) {
    std::string shown;
    if (eventually([&] { return (shown = state(kAdvanced, id)[key]) == value; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "control " << id << " shows " << key << "=\"" << shown << "\"";
  }
  int control(int card, int id) {
    int value = -1;
    EXPECT_NE(kx_get_control(client_, card, id, &value), 0) << std::hex << id;
    return value;
  }
  bool becomes(int card, int id, int value) {
    return eventually([&] { return control(card, id) == value; });
  }
  char advanced_button(const char* title) {
    std::string buttons = pc_.report(title, kReport, {"buttons"})["buttons"];
    return buttons.size() > kAdvancedButton ? buttons[kAdvancedButton] : '?';
  }
  void open_advanced(const char* title) {
    ASSERT_EQ(pc_.click(title, 452, 258), 0);  // the face's Advanced button
    ASSERT_EQ(pc_.simpc({"wait-window", "--timeout", "60000", kAdvanced}), 0);
  }
  void select_tab(int tab) { ASSERT_EQ(pc_.simpc({"select-control", kAdvanced, "1167", "#" + std::to_string(tab)}), 0); }

  PanelPc pc_;
  int client_ = 0;
};

TEST_F(VirAdvanced, ThreeTabsHiddenPagesAndTheStatisticsControl) {
  ASSERT_NE(kx_set_control(client_, 1, 0x2A08, 0), 0);
  ASSERT_NE(kx_set_control(client_, 1, 0x2A01, 1024), 0);
  open_advanced(kKappaTitle);
  auto tabs = state(kAdvanced, 1167);
  EXPECT_EQ(tabs["items"], "3");
  EXPECT_EQ(tabs["item0"] + "|" + tabs["item1"] + "|" + tabs["item2"], "General|Software|ASIO and DirectX");
  EXPECT_EQ(advanced_button(kKappaTitle), '1') << "the button is lit while its dialog is open";
  pc_.screenshot(kAdvanced, "vir_advanced_general");

  // Software: the states of the Vireo's three record and three playback pairs.
  select_tab(1);
  EXPECT_TRUE(shows(1231, "text", "1,2     Vireo"));
  for (int list : {1117, 1118, 1119, 1120, 1121, 1122})
    EXPECT_TRUE(eventually([&] { return std::regex_match(state(kAdvanced, list)["item0"], std::regex("Idle|In Use")); }))
        << list << " shows " << state(kAdvanced, list)["item0"];
  pc_.screenshot(kAdvanced, "vir_advanced_software");

  // ASIO and DirectX: the buffer and the latency it gives, and another card's change of a card-wide setting.
  select_tab(2);
  EXPECT_TRUE(shows(1169, "text", "1024 samples"));
  int rate = control(1, 0x5401);
  ASSERT_GT(rate, 0);
  EXPECT_TRUE(shows(1174, "text", std::to_string((1024 + 384) * 10000 / rate) + " milliseconds"));
  ASSERT_NE(kx_set_control(client_, 0, 0x2A01, 512), 0);
  EXPECT_TRUE(shows(1169, "text", " 512 samples"));
  pc_.screenshot(kAdvanced, "vir_advanced_asio_dx");

  // A right double-click beside the hot rectangle does nothing; inside it reveals PCI Statistics once.
  ASSERT_EQ(control(1, 0x6201), 0);
  ASSERT_EQ(pc_.simpc({"click", "--right", "--double", kAdvanced, "191", "15"}), 0);
  ASSERT_EQ(pc_.simpc({"click", "--right", "--double", kAdvanced, "192", "15"}), 0);
  EXPECT_TRUE(shows(1167, "items", "4"));
  EXPECT_EQ(state(kAdvanced, 1167)["item3"], "PCI Statistics");
  EXPECT_TRUE(becomes(1, 0x6201, 1));
  ASSERT_EQ(pc_.simpc({"click", "--right", "--double", kAdvanced, "240", "23"}), 0);
  // The measured rate with this panel's factor: 2.2528e10 / counter / 1000 kHz.
  std::string measured;
  EXPECT_TRUE(eventually([&] {
    measured = state(kAdvanced, 1206)["item0"];
    return std::regex_match(measured, std::regex("\\d+\\.\\d{6} kHz"));
  })) << measured;
  const int counter = control(1, 0x58FE);
  ASSERT_GT(counter, 0);
  EXPECT_NEAR(std::stod(measured), 2.2528e10 / counter * 0.001, 0.1 * 2.2528e10 / counter * 0.001) << measured;
  EXPECT_EQ(state(kAdvanced, 1167)["items"], "4") << "a second double-click adds nothing";
  pc_.screenshot(kAdvanced, "vir_advanced_pci_statistics");

  // Leaving the PCI tab stops the statistics, coming back starts them.
  select_tab(0);
  EXPECT_TRUE(becomes(1, 0x6201, 0));
  select_tab(3);
  EXPECT_TRUE(becomes(1, 0x6201, 1));

  // Exact from the PCI page's own hot rectangle (x 450-466, y 0-15 of the page);
  // the page's origin, to a pixel, from its list 1180 at (95, 15) dialog units.
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(state(kAdvanced, 1180)["rect"].c_str(), "%d,%d", &left, &top), 2);
  int pageX = left - 95 * 3 / 2, pageY = top - 15 * 13 / 8;
  ASSERT_EQ(pc_.simpc({"click", "--right", "--double", kAdvanced, std::to_string(pageX + 446), std::to_string(pageY + 5)}),
            0);
  EXPECT_EQ(state(kAdvanced, 1167)["items"], "4") << "beside the page's rectangle";
  ASSERT_EQ(pc_.simpc({"click", "--right", "--double", kAdvanced, std::to_string(pageX + 458), std::to_string(pageY + 5)}),
            0);
  EXPECT_TRUE(shows(1167, "items", "5"));
  EXPECT_EQ(state(kAdvanced, 1167)["item4"], "Exact");
  EXPECT_TRUE(becomes(1, 0x6201, 0));
  // Input 1 hears -18 dBFS, input 4 nothing.
  EXPECT_TRUE(eventually([&] {
    double db = 0;
    return std::sscanf(state(kAdvanced, 1152)["item0"].c_str(), "%lf", &db) == 1 && db > -18.6 && db < -17.4;
  })) << state(kAdvanced, 1152)["item0"];
  EXPECT_TRUE(shows(1157, "item0", "-186.638597"));
  pc_.screenshot(kAdvanced, "vir_advanced_exact");

  // OK on the PCI tab: the statistics stop, the dialog goes and the button comes back up.
  select_tab(3);
  EXPECT_TRUE(becomes(1, 0x6201, 1));
  ASSERT_EQ(pc_.simpc({"click-control", kAdvanced, "1"}), 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--gone", "--timeout", "60000", kAdvanced}), 0);
  EXPECT_TRUE(becomes(1, 0x6201, 0));
  EXPECT_TRUE(eventually([&] { return advanced_button(kKappaTitle) == '0'; }));
  // It opens again with its three tabs.
  open_advanced(kKappaTitle);
  EXPECT_EQ(state(kAdvanced, 1167)["items"], "3");
}

TEST_F(VirAdvanced, TheGeneralPageSetsTheCardAndFollowsOtherClientsOnTheCardTheViewShows) {
  ASSERT_NE(kx_set_control(client_, 1, 0x2E01, 1), 0);
  ASSERT_NE(kx_set_control(client_, 1, 0x2D01, 0), 0);
  open_advanced(kKappaTitle);
  // Driver and DSP versions: "%2d.%02d" of the high and low byte.
  for (auto [list, id] : {std::pair{1114, 0x5601}, {1115, 0x5701}}) {
    int v = control(1, id);
    char text[16];
    std::snprintf(text, sizeof text, "%2d.%02d", (v >> 8) & 0xFF, v & 0xFF);
    EXPECT_TRUE(shows(list, "item0", text)) << list;
  }
  EXPECT_TRUE(shows(1154, "checked", "1"));
  EXPECT_EQ(state(kAdvanced, 1156)["checked"], "0");
  // The page's controls write the card.
  ASSERT_EQ(pc_.simpc({"click-control", kAdvanced, "1156"}), 0);
  EXPECT_TRUE(becomes(1, 0x2E01, 0));
  ASSERT_EQ(pc_.simpc({"click-control", kAdvanced, "1108"}), 0);
  EXPECT_TRUE(becomes(1, 0x2D01, 1));
  EXPECT_TRUE(shows(1108, "checked", "1"));
  // Another client's change shows on the open page.
  ASSERT_NE(kx_set_control(client_, 1, 0x2E01, 1), 0);
  EXPECT_TRUE(shows(1154, "checked", "1"));
  EXPECT_EQ(state(kAdvanced, 1156)["checked"], "0");
  ASSERT_NE(kx_set_control(client_, 1, 0x2D01, 0), 0);
  EXPECT_TRUE(shows(1108, "checked", "0"));

  // The card menu takes the panel to the Duo: the open page shows it and hears its changes.
  ASSERT_NE(kx_set_control(client_, 0, 0x2E01, 0), 0);
  HWND frame = FindWindowA(nullptr, kKappaTitle);
  ASSERT_NE(frame, nullptr);
  PostMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc_.line("card 0 type=5"), "");
  EXPECT_TRUE(shows(1156, "checked", "1"));
  ASSERT_NE(kx_set_control(client_, 0, 0x2E01, 1), 0);
  EXPECT_TRUE(shows(1154, "checked", "1")) << "a change on the Duo reaches the page";
  ASSERT_NE(kx_set_control(client_, 1, 0x2E01, 0), 0);
  ASSERT_NE(kx_set_control(client_, 0, 0x2D01, 1), 0);
  EXPECT_TRUE(shows(1108, "checked", "1"));
  EXPECT_EQ(state(kAdvanced, 1154)["checked"], "1") << "the Kappa's change is not the Duo's";
  // Enter on the page closes nothing.
  ASSERT_EQ(pc_.simpc({"key", kAdvanced, "Enter"}), 0);
  ASSERT_EQ(pc_.simpc({"click-control", kAdvanced, "1156"}), 0);
  EXPECT_TRUE(becomes(0, 0x2E01, 0));
  ASSERT_NE(FindWindowA(nullptr, kAdvanced), nullptr);
  ASSERT_EQ(pc_.simpc({"key", kAdvanced, "Alt+F4"}), 0);
  ASSERT_EQ(pc_.simpc({"wait-window", "--gone", "--timeout", "60000", kAdvanced}), 0);
  EXPECT_TRUE(eventually([&] { return advanced_button(kDuoTitle) == '0'; }));
}

}  // namespace
