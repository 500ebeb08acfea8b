// The Nova panel's Advanced dialog on a booted machine: the face's button
// opens it, the hidden pages show the card's statistics and the view's own
// meters, the ASIO page its latency, and closing gives the statistics back;
// the button opens it again.
#include <cstdio>
#include <regex>

#include "nova_pc.h"

namespace {

using namespace nova_test;
using test_support::eventually;

constexpr const char* kAdvanced = "Advanced";

// What control `id` of the Advanced dialog shows under `key`.
std::string shown(NovaPc& pc, int id, const std::string& key) { return pc.control_state(kAdvanced, id)[key]; }

TEST(NovaAdvanced, HiddenPagesShowTheCardAndTheViewsMetersAndTheDialogOpensAgain) {
  NovaPc pc(Options{});  // card 0 a Vireo Nova whose input 1 hears a tone at -12 dBFS
  pc.start();
  ASSERT_NE(pc.line("started card=0"), "");
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  auto statistics = [&] {
    int value = -1;
    kx_get_control(client, 0, 0x6201, &value);
    return value;
  };
  ASSERT_NE(kx_set_control(client, 0, 0x2A08, 0), 0);
  ASSERT_NE(kx_set_control(client, 0, 0x2A01, 2048), 0);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    ASSERT_EQ(pc.simpc({"click", kTitle, "543", "144"}), 0);  // the face's Advanced button
    ASSERT_EQ(pc.simpc({"wait-window", kAdvanced}), 0);
    EXPECT_EQ(shown(pc, 1227, "items"), "4");

    ASSERT_EQ(pc.simpc({"select-control", kAdvanced, "1227", "#3"}), 0);
    int rate = 0;
    ASSERT_NE(kx_get_control(client, 0, 0x5401, &rate), 0);
    ASSERT_GT(rate, 0);
    std::string latency = std::to_string((2048 + 384) * 10000 / rate) + " milliseconds";
    EXPECT_TRUE(eventually([&] { return shown(pc, 1239, "text") == latency; })) << shown(pc, 1239, "text");
    if (rate == 441000) {
      EXPECT_EQ(latency, "55 milliseconds");
    }

    ASSERT_EQ(pc.simpc({"click", "--right", "--double", kAdvanced, "300", "18"}), 0);
    EXPECT_TRUE(eventually([&] { return shown(pc, 1227, "items") == "5"; }));
    EXPECT_TRUE(eventually([&] { return statistics() == 1; }));
    EXPECT_TRUE(eventually([&] { return std::regex_match(shown(pc, 1206, "item0"), std::regex("\\d+\\.\\d{6} kHz")); }));

    // The Exact page from the PCI page's hot rectangle; the page's origin from its list 1180 at (95, 15) units.
    int left = 0, top = 0;
    ASSERT_EQ(std::sscanf(shown(pc, 1180, "rect").c_str(), "%d,%d", &left, &top), 2);
    int x = left - 95 * 3 / 2 + 450, y = top - 15 * 13 / 8 + 5;
    ASSERT_EQ(pc.simpc({"click", "--right", "--double", kAdvanced, std::to_string(x), std::to_string(y)}), 0);
    EXPECT_TRUE(eventually([&] { return shown(pc, 1227, "items") == "6"; }));
    EXPECT_TRUE(eventually([&] { return statistics() == 0; }));
    EXPECT_TRUE(eventually([&] {
      double db = 0;
      return std::sscanf(shown(pc, 1209, "item0").c_str(), "%lf", &db) == 1 && db > -12.6 && db < -11.4;
    })) << "input 1 shows " << shown(pc, 1209, "item0");
    EXPECT_TRUE(eventually([&] { return shown(pc, 1214, "item0") == "-186.638597"; })) << "input 4 is silent";
    if (opening == 0) {
      fs::path folder = bin_dir().parent_path() / "screenshots";
      fs::create_directories(folder);
      EXPECT_EQ(pc.simpc({"screenshot", kAdvanced, (folder / "nova_advanced_exact.png").string()}), 0);
    }

    ASSERT_EQ(pc.simpc({"select-control", kAdvanced, "1227", "#4"}), 0);
    EXPECT_TRUE(eventually([&] { return statistics() == 1; }));
    ASSERT_EQ(pc.simpc({"click-control", kAdvanced, "1"}), 0);
    ASSERT_EQ(pc.simpc({"wait-window", "--gone", kAdvanced}), 0);
    EXPECT_TRUE(eventually([&] { return statistics() == 0; }));
  }
  kx_close(client);
}

}  // namespace
