// The card manager on a booted machine with a Vireo Nova, a Quen Alto and a
// Quen Mira: it starts the Nova panel, shows its sheet for the other two,
// follows another process's changes, moves its meters with the card's real
// levels, takes the dials' turns and double clicks from the screen, switches
// cards, stays single, and ends as its close box says.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "manager_pc.h"

namespace {

using namespace manager_test;

// A window of the test's titled as a panel titles its own, which notes
// being brought forward.
int g_activations = 0;
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ACTIVATEAPP) ++g_activations;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

const char* kThreeCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\ninput1 = tone 1000 -12\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F30\ndsp_version = 0x0105\ninput1 = tone 440 -6\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\ninput1 = tone 220 -20\n";

// A screenshot of each of the sheet's pages, named PREFIX_<page number>.
void screenshot_pages(ManagerPc& pc, const char* title, const std::string& prefix, int pages) {
  for (int i = 0; i < pages; ++i) {
    ASSERT_EQ(pc.simpc({"select-control", title, "12320", "#" + std::to_string(i)}), 0);
    pc.screenshot(title, prefix + "_page" + std::to_string(i + 1));
  }
}

TEST(CardManager, ShowsTheCardsNoPanelServesAndFollowsTheCardAndTheScreen) {
  ManagerPc pc(kThreeCards);
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 3; }));
  // The Nova panel's program is the stand-in that notes each start.
  fs::copy_file(bin_dir() / "standin", pc.root() / "drive_c" / "Program Files" / "Quenalto" / "Nova.exe",
                fs::copy_options::overwrite_existing);
  auto& first = pc.start();
  HWND sheet = pc.window(kAlto);
  ASSERT_NE(sheet, nullptr);
  const char* started = "C:\\Program Files\\Quenalto\\Nova.exe started";
  EXPECT_TRUE(eventually([&] { return pc.log("programs").find(started) != std::string::npos; }))
      << "the Nova card's panel is started from the installation folder";

  auto tabs = pc.state(kAlto, 0x3020);
  EXPECT_EQ(tabs["items"], "4");
  EXPECT_EQ(tabs["item0"], "Hardware");
  EXPECT_EQ(tabs["item3"], "ASIO and Direct Sound Configuration");
  ASSERT_TRUE(eventually([&] { return GetDlgItem(sheet, 68000) != nullptr; }));
  auto selector = pc.state(kAlto, 68000);
  EXPECT_EQ(selector["item0"], "2:Quen Alto");
  EXPECT_EQ(selector["item1"], "3:Quen Mira");
  EXPECT_EQ(selector["selected"], "0");

  // Another process changes the master volume: the page's dial follows.
  ASSERT_EQ(kx_set_control(pc.client(), 1, 0x81C401, 100), 1);
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 1131)["prop8"] == "100"; }));

  // The meters show the card's real input: a tone at -6 dB on input 1.
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 2001)["prop-518"] == "-6"; }));
  EXPECT_TRUE(eventually([&] { return pc.state(kAlto, 2062)["prop13"] == "54" || pc.state(kAlto, 2062)["prop13"] == "55"; }));
  pc.screenshot(kAlto, "manager_alto");

  // A pan dial turned on the screen raises its change, and the page writes the card.
  EXPECT_EQ(pc.state(kAlto, 2051)["prop16"], "0") << "the factory pan of input 1";
  ASSERT_EQ(pc.simpc({"turn-control", kAlto, "2051", "30"}), 0);
  EXPECT_EQ(pc.state(kAlto, 2051)["prop16"], "30");
  EXPECT_EQ(pc.card_value(1, 0x01C402), 30);
  ASSERT_EQ(pc.simpc({"dblclick-control", kAlto, "2051"}), 0);
  auto pan = pc.state(kAlto, 2051);
  EXPECT_EQ(pan["prop16"], "50");
  EXPECT_EQ(pan["prop13"], "0xFFFFFF") << "a centred pan dial is white";
  EXPECT_EQ(pc.card_value(1, 0x01C402), 50);

  // The Advanced page: a left double click on it, then a right one (posted
  // together, so they come within the second), turns diagnostics on.
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "12320", "Advanced"}), 0);
  EXPECT_EQ(pc.state(kAlto, 2161)["text"], "7.04");
  EXPECT_EQ(pc.state(kAlto, 2049)["visible"], "1") << "the picture covers the statistics";
  HWND page = nullptr;
  for (HWND c = GetWindow(sheet, GW_CHILD); c != nullptr && page == nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && GetDlgItem(c, 2202) != nullptr) page = c;
  ASSERT_NE(page, nullptr);
  PostMessageA(page, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 40));
  PostMessageA(page, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(300, 40));
  EXPECT_TRUE(eventually([&] { return pc.card_value(1, 0x6201) == 1; }));
  EXPECT_EQ(pc.state(kAlto, 1168)["visible"], "1");
  EXPECT_TRUE(eventually([&] { return !pc.state(kAlto, 1168)["text"].empty(); }));
  pc.screenshot(kAlto, "manager_advanced");
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "12320", "Hardware"}), 0);

  screenshot_pages(pc, kAlto, "manager_alto", 4);
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "12320", "#0"}), 0);

  // A second start brings the sheet forward and ends.
  EXPECT_EQ(pc.start().wait(), 0);
  EXPECT_EQ(FindWindowA(nullptr, kAlto), sheet);

  // The Quen Mira: its pages, its title, the profile; what the user did not
  // change on it stays as the card has it.
  int clock = pc.card_value(2, 0x2601);
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "68000", "3:Quen Mira"}), 0);
  ASSERT_EQ(pc.window(kMira), sheet);
  EXPECT_EQ(pc.state(kMira, 0x3020)["item0"], "Hardware");
  EXPECT_EQ(pc.state(kMira, 0x3020)["items"], "4");
  EXPECT_EQ(pc.state(kMira, 0x3020)["selected"], "0") << "the page index is kept";
  EXPECT_EQ(pc.card_value(2, 0x2601), clock);
  EXPECT_EQ(pc.card_value(1, 0x81C401), 100) << "the Alto keeps what was set on it";
  EXPECT_EQ(pc.card_value(1, 0x6201), 0) << "diagnostics statistics are off on the card left";
  EXPECT_NE(pc.reg("HKCU\\Software\\Quenalto\\Quen Manager\\Settings", "Active Host").find("0x1"), std::string::npos);
  EXPECT_NE(pc.reg("HKCU\\Software\\Quenalto\\Quen Manager\\1:Quen Alto", "Meters Peak Mode").find("REG_DWORD"),
            std::string::npos);
  // Its hardware page watches the Mira's inputs: a tone at -20 dB on input 1.
  EXPECT_TRUE(eventually([&] { return pc.state(kMira, 2001)["prop-518"] == "-20"; }));
  pc.screenshot(kMira, "manager_mira");
  screenshot_pages(pc, kMira, "manager_mira", 4);

  // The Mira's Advanced page shows the card's TDIF option word; a click on
  // the other emphasis button sends the word rebuilt from the buttons.
  ASSERT_EQ(pc.simpc({"select-control", kMira, "12320", "Advanced"}), 0);
  int word = pc.card_value(2, 0xFF9600);
  EXPECT_EQ(pc.state(kMira, 2075)["checked"], (word & 4) ? "1" : "0");
  if ((word & 3) < 3) EXPECT_EQ(pc.state(kMira, 2072 + (word & 3))["checked"], "1");
  EXPECT_EQ(pc.state(kMira, 2162)["checked"], (word & 8) ? "1" : "0");
  ASSERT_EQ(pc.simpc({"click-control", kMira, (word & 4) ? "2076" : "2075"}), 0);
  int sent = ((word & 3) == 3 ? 0 : (word & 3)) | ((word & 4) ? 0 : 4) | (word & 8);
  // The card keeps the word in its low four bits.
  EXPECT_TRUE(eventually([&] { return (pc.card_value(2, 0xFF9600) & 0xF) == sent; })) << word;
  pc.screenshot(kMira, "manager_advanced_mira");

  // The ASIO page reads and writes card 0 while the Mira is shown: the
  // buffer slider near position 96 gives 192 samples, 12 ms at 48 kHz.
  ASSERT_EQ(kx_set_control(pc.client(), 0, 0x2601, 2), 1);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x5401) == 480000; }));
  ASSERT_EQ(pc.simpc({"select-control", kMira, "12320", "ASIO and Direct Sound Configuration"}), 0);
  auto slider = pc.state(kMira, 2203);
  EXPECT_EQ(slider["max"], "1920");
  // The thumb's centre runs from half a thumb inside the channel's start to
  // half a thumb inside its end; positions 64 to 127 all give 192.
  long l = 0, t = 0, r = 0, b = 0, tl = 0, tt = 0, tr = 0, tb = 0;
  ASSERT_EQ(std::sscanf(slider["channel"].c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b), 4);
  ASSERT_EQ(std::sscanf(slider["thumb"].c_str(), "%ld,%ld,%ld,%ld", &tl, &tt, &tr, &tb), 4);
  long half = (tr - tl) / 2;
  long x = l + half + (r - l - 2 * half) * 96 / 1920;
  ASSERT_EQ(pc.simpc({"drag-control", kMira, "2203", "thumb", std::to_string(x), std::to_string((tt + tb) / 2)}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x2A01) == 192; }));
  EXPECT_TRUE(eventually([&] { return pc.state(kMira, 1014)["text"] == "12"; }));
  EXPECT_EQ(pc.state(kMira, 1007)["text"], "192");
  pc.screenshot(kMira, "manager_asio");

  // The close box ends the program; diagnostics statistics are off and the card's options stored.
  PostMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(pc.card_value(2, 0x6201), 0);
  EXPECT_NE(pc.reg("HKCU\\Software\\Quenalto\\Quen Manager\\2:Quen Mira", "SMPTE Frame Rate").find("REG_DWORD"),
            std::string::npos);

  // Started again while the Nova panel runs, it brings the panel forward
  // instead of starting it, and shows the card it showed last.
  WNDCLASSA wc{};
  wc.lpfnWndProc = PanelProc;
  wc.lpszClassName = "PanelStandIn";
  RegisterClassA(&wc);
  HWND panel = CreateWindowExA(0, "PanelStandIn", kNova, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(panel, nullptr);
  g_activations = 0;
  auto& again = pc.start();
  EXPECT_TRUE(eventually([&] { return g_activations > 0; }));
  HWND mira = pc.window(kMira);
  ASSERT_NE(mira, nullptr);
  EXPECT_EQ(count_of(pc.log("programs"), "Nova.exe started"), 1u) << pc.log("programs");
  PostMessageA(mira, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(again.wait(), 0);
  DestroyWindow(panel);
}

TEST(CardManager, AnAltoPlusGetsItsPagesAndTheCableWarningOnceAfterItsTime) {
  // A Quen Alto+ (bit 14: its ADAT port) whose status bit 15 says the
  // interface cable fails.
  ManagerPc pc("[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = alto+\ndsp_version = 0x0108\n"
               "status_bits = 0x00C000\ninput1 = tone 440 -6\n");
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 1; }));
  std::ofstream(pc.root() / "run" / "answers.txt") << "messagebox wait\n";
  auto& run = pc.start();
  HWND sheet = pc.window(kAltoPlus);
  ASSERT_NE(sheet, nullptr);
  auto tabs = pc.state(kAltoPlus, 0x3020);
  EXPECT_EQ(tabs["items"], "5");
  EXPECT_EQ(tabs["item0"], " Hardware");
  EXPECT_EQ(tabs["item3"], "I/O Levels");
  EXPECT_EQ(pc.state(kAltoPlus, 2001)["visible"], "1");
  pc.screenshot(kAltoPlus, "manager_altoplus");
  screenshot_pages(pc, kAltoPlus, "manager_altoplus", 5);
  ASSERT_TRUE(eventually([&] { return (pc.card_value(0, 0x5901) & 0x8000) != 0; })) << "the card reports the cable";

  // The hardware page again, then the clock moves only when stepped. Every
  // 11th tick of the page is a slow read-out of the status, and the 21st
  // failing read-out since the start shows the warning. The page answers how
  // many ticks it ran, the warning's count and the ticks since its last
  // read-out, so each step of the clock (a period of the page's timer) is
  // one tick taken and the tick of the warning is known.
  ASSERT_EQ(pc.simpc({"select-control", kAltoPlus, "12320", "#0"}), 0);
  HWND page = nullptr;
  for (HWND c = GetWindow(sheet, GW_CHILD); c != nullptr && page == nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && GetDlgItem(c, 2001) != nullptr) page = c;
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(pc.simpc({"clock", "stop"}), 0);
  constexpr UINT kPageTicks = WM_APP + 21;
  auto ask = [&](WPARAM what) { return static_cast<long>(SendMessageA(page, kPageTicks, what, 0)); };
  auto ticks = [&] { return ask(0); };
  auto clock_ms = [&] {
    test_support::ChildProcess run(bin_dir() / "simpc", {"--root", pc.root().string(), "clock"}, kOutside, true);
    std::string line = run.read_line();
    run.wait();
    return static_cast<long>(std::stoull(line.substr(line.find(' ') + 1)) & 0xFFFFFFFF);
  };
  // A timer due when the clock stopped may still go off: one step, and the
  // page's tick at the time the clock then shows, leave none due.
  ASSERT_EQ(pc.simpc({"clock", "step", "100"}), 0);
  long now = clock_ms();
  ASSERT_TRUE(eventually([&] { return ask(3) == now; }));
  long counted = ask(1), since = ask(2);
  ASSERT_LT(counted, 20) << "read-outs before the clock stopped";
  const char* text = "Quen Interface  cable is either disconnected";
  const long due = (11 - since) + 11 * (20 - counted), first = ticks();
  for (long tick = 1; tick <= due + 300; ++tick) {
    ASSERT_EQ(pc.simpc({"clock", "step", "100"}), 0);
    ASSERT_TRUE(eventually([&] { return ticks() - first == tick; })) << "tick " << tick;
    // Answered once the tick is over, or once its box is up (and logged).
    ticks();
    size_t boxes = count_of(pc.log("messagebox"), text);
    if (tick == due - 1 || tick == due) ASSERT_EQ(boxes, tick == due ? 1u : 0u) << "tick " << tick;
  }
  EXPECT_EQ(count_of(pc.log("messagebox"), text), 1u) << "the box stays up while 300 more ticks pass";
  run.kill_hard();
}

}  // namespace
