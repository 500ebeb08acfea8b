// The Nova panel on a booted machine: it finds its card, opens with its
// title, shows what the card holds, follows changes made by another
// process and moves its meters tick by tick on the machine's clock.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "capture.h"
#include "face_tables.h"
#include "nova_pc.h"

namespace {

using namespace nova_test;

// A value under HKLM as `simpc reg query` prints it (a text as it stands, a
// number in hexadecimal); "" when there is none.
std::string registry_value(NovaPc& pc, const std::string& key, const std::string& value) {
  test_support::ChildProcess run(bin_dir() / "simpc",
                                 {"--root", pc.root().string(), "reg", "query", "HKLM\\" + key, "/v", value}, kOutside,
                                 true);
  std::string found;
  for (int lines = 0; lines < 16; ++lines) {  // a few lines, blank ones among them; "" after the end
    std::string line = run.read_line();
    if (size_t at = line.find(" REG_"); at != std::string::npos) {
      size_t data = line.find_first_not_of(' ', line.find(' ', at + 1));
      found = data == std::string::npos ? "" : line.substr(data);
    }
  }
  run.wait();
  while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
  return found;
}

TEST(NovaPanel, OpensOnTheNovaWithItsTitleAndShowsWhatTheCardHolds) {
  NovaPc pc(Options{});
  for (const char* bpp : {"32", "16"}) {
    SCOPED_TRACE(std::string(bpp) + " bits");
    pc.set_screen(std::string("width = 1024\nheight = 768\nbpp = ") + bpp + "\ndpi = 96\n");
    pc.start();
    ASSERT_NE(pc.line("started card=0 cards=4 novas=1 view=736x376"), "");
    HWND frame = FindWindowA(nullptr, kTitle);
    ASSERT_NE(frame, nullptr) << "another process finds the panel by its title";

    int client = kx_open(nullptr, 0);
    ASSERT_NE(client, 0);
    auto state = pc.report();
    for (int fader = 0; fader < 10; ++fader) {
      int value = -1;
      ASSERT_NE(kx_get_control(client, 0, ((fader + 1) << 16) | 0x0401, &value), 0);
      EXPECT_EQ(word(state["faders"], fader), std::to_string(value)) << "fader " << fader;
    }
    EXPECT_NE(state["state"].find(" rate=["), std::string::npos);
    // The first input hears a tone at -12 dBFS; the fourth nothing.
    EXPECT_TRUE(eventually([&] { return pc.report()["meter readouts"].rfind("[-12.0] [-12.0] [] []", 0) == 0; }))
        << pc.report()["meter readouts"];
    kx_close(client);
    fs::path shot = pc.screenshot(std::string("nova_face_") + bpp);
    EXPECT_GT(fs::file_size(shot), 20000u);
    pc.stop();
  }
}

TEST(NovaPanel, WithoutANovaWithoutCardsOrOnA640PixelScreenItSaysSoAndEndsWithCode0) {
  struct Case {
    const char* cards;
    const char* screen;
    const char* message;
  } cases[] = {
      {"[card0]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n", nullptr, "text=\"No Vireo Nova found\""},
      {"", nullptr, "text=\"No Quenalto Cards found \""},
      {panel_test::kMachineCards, "width = 640\nheight = 480\nbpp = 16\ndpi = 96\n",
       "text=\"This program does not support the mode 640x480\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Options o;
    o.cards = c.cards;
    if (c.screen) o.screen = c.screen;
    NovaPc pc(o);
    pc.start();
    EXPECT_EQ(pc.wait(), 0);
    std::string boxes = pc.boxes();
    EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Quenalto Control Panel Error"), std::string::npos) << boxes;
    for (const std::string& line : pc.lines()) EXPECT_NE(line.rfind("started", 0), 0u) << line;
  }
}

// A Quen Alto, a Nova, a Quen Sola and a Nova, and nothing of them in the
// registry: the panel opens on the last Nova, links its S/PDIF pair, stores
// the card's first background, and switches to the other Nova only.
TEST(NovaPanel, OpensOnTheHigherOfTwoNovasAmongFourCardsAndSwitchesCards) {
  Options o;
  o.cards = "[card0]\nslot = 1\nsubsystem_id = 0x7F30\ndsp_version = 0x0101\n"
            "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\ninput1 = tone 1000 -12\n"
            "[card2]\nslot = 3\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\ndsp_version = 0x0108\n"
            "[card3]\nslot = 4\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n";
  NovaPc pc(o);
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 3, 0x092201, 0), 0);
  const std::string settings = "SOFTWARE\\Quenalto\\Cards\\card 3\\Parameters";
  ASSERT_EQ(registry_value(pc, settings, "BkgColor"), "");
  pc.start();
  ASSERT_NE(pc.line("started card=3 cards=4 novas=2"), "");
  auto link = [&] {
    int value = -1;
    return kx_get_control(client, 3, 0x092201, &value) != 0 ? value : -1;
  };
  EXPECT_TRUE(eventually([&] { return link() == 1; })) << "the S/PDIF pair is forced linked: " << link();
  EXPECT_EQ(registry_value(pc, settings, "BkgColor"), "0xa");
  HWND frame = FindWindowA(nullptr, kTitle);
  ASSERT_NE(frame, nullptr);
  // The Card menu on the screen: each card's number and model, only the
  // Novas enabled, the current card checked; a digit chooses the other Nova.
  const struct {
    const char* text;
    const char* enabled;
    const char* checked_on_3;
    const char* checked_on_1;
  } entries[] = {{"&1: QuenAlto", "0", "0", "0"},
                 {"&2:Vir Nova", "1", "0", "1"},
                 {"&3: Quen Sola", "0", "0", "0"},
                 {"&4:Vir Nova", "1", "1", "0"}};
  for (int card : {3, 1}) {
    SCOPED_TRACE("on card " + std::to_string(card));
    ASSERT_EQ(pc.keys(kTitle, {"Alt+C"}), 0);
    auto menu = pc.open_menu();
    EXPECT_EQ(menu["items"], "4");
    for (int i = 0; i < 4; ++i) {
      const std::string item = "item" + std::to_string(i);
      EXPECT_EQ(menu[item], entries[i].text);
      EXPECT_EQ(menu[item + "_id"], std::to_string(32772 + i));
      EXPECT_EQ(menu[item + "_enabled"], entries[i].enabled) << item;
      EXPECT_EQ(menu[item + "_checked"], card == 3 ? entries[i].checked_on_3 : entries[i].checked_on_1) << item;
    }
    if (card == 3) {
      ASSERT_EQ(pc.keys(kTitle, {"2"}), 0);
      EXPECT_NE(pc.line("card 1"), "");
    } else {
      ASSERT_EQ(pc.keys(kTitle, {"Escape", "Escape"}), 0);  // the pop-up, then the menu bar
    }
  }
  EXPECT_NE(pc.report()["state"].find("card=1"), std::string::npos);
  for (UINT refused : {32772u, 32774u}) {  // the Quen Alto and the Quen Sola
    SendMessageA(frame, WM_COMMAND, refused, 0);
    EXPECT_NE(pc.report()["state"].find("card=1"), std::string::npos) << refused;
  }
  kx_close(client);
}

// Two Novas: the peak hold and the solo set on each card through the face
// stay with it; the Card menu switches between them, and each comes back
// with its own, stored in its settings key as it is left.
TEST(NovaPanel, EachNovaComesBackWithItsOwnPeakHoldAndSoloAcrossACardSwitch) {
  NovaPc pc(Options{kTwoNovas});
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  auto state = [&](const std::string& name) { return word(pc.report()["state"].substr(pc.report()["state"].find(" " + name + "=") + 1), 0); };
  auto switch_to = [&](int card) {
    ASSERT_EQ(pc.keys(kTitle, {"Alt+C", std::to_string(card + 1)}), 0);
    ASSERT_NE(pc.line("card " + std::to_string(card)), "");
  };
  // Strip n's solo button and the peak hold button (face points).
  auto solo = [&](int strip) { ASSERT_EQ(pc.click(kTitle, 2 + 47 * strip + 8, 334), 0); };
  auto peak_hold = [&] { ASSERT_EQ(pc.click(kTitle, 684 + 8, 360 + 4), 0); };
  const std::string none = "hold=0 solos=00000000000000";
  ASSERT_EQ(state("hold") + " " + state("solos"), none);
  // Card 1: peak hold on, input 5 soloed.
  peak_hold();
  solo(4);
  const std::string card1 = "hold=1 solos=00001000000000";
  EXPECT_TRUE(eventually([&] { return state("hold") + " " + state("solos") == card1; })) << pc.report()["state"];
  // Card 0 has neither; there input 2 is soloed.
  switch_to(0);
  EXPECT_EQ(state("hold") + " " + state("solos"), none);
  solo(1);
  const std::string card0 = "hold=0 solos=01000000000000";
  EXPECT_TRUE(eventually([&] { return state("hold") + " " + state("solos") == card0; })) << pc.report()["state"];
  const std::string key = "SOFTWARE\\Quenalto\\Cards\\card ";
  EXPECT_EQ(registry_value(pc, key + "1\\Parameters", "PeakHoldState"), "0x1");
  EXPECT_EQ(registry_value(pc, key + "1\\Parameters", "SoloButton"), "0x4");
  // Each card comes back with its own.
  switch_to(1);
  EXPECT_EQ(state("hold") + " " + state("solos"), card1);
  EXPECT_EQ(registry_value(pc, key + "0\\Parameters", "PeakHoldState"), "0x0");
  EXPECT_EQ(registry_value(pc, key + "0\\Parameters", "SoloButton"), "0x1");
  switch_to(0);
  EXPECT_EQ(state("hold") + " " + state("solos"), card0);
}

// The pixels of a fader's box: its track and its cap, nothing of the face.
// The picture is the frame's client area, with the view's edge around the face.
std::vector<uint32_t> fader_pixels(const display::Picture& frame, int fader) {
  const face::FaceTables& t = face::NovaTables();
  face::Point at = face::PlaceOf(t.faderGroups[0], fader);
  const int edge = (frame.width - 736) / 2;
  at.x += edge;
  at.y += edge;
  const face::FaderStyleRow& style = t.faderStyles[t.faderGroups[0].style];
  std::vector<uint32_t> out;
  for (int y = at.y; y < at.y + style.height; ++y)
    for (int x = at.x; x < at.x + style.width; ++x) out.push_back(frame.at(x, y));
  return out;
}

TEST(NovaPanel, ControlsFollowChangesMadeByAnotherProcess) {
  NovaPc pc(Options{});
  int client = pc.start_client();
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 30), 0);  // fader of input 1
  ASSERT_NE(kx_set_control(client, 0, 0x020401, 30), 0);  // and of input 2
  ASSERT_NE(kx_set_control(client, 0, 0x020102, 46), 0);  // gain knob of input 2
  ASSERT_NE(kx_set_control(client, 0, 0x2601, 3), 0);     // clock source S/PDIF
  ASSERT_NE(kx_set_control(client, 0, 0x030601, 1), 0);   // mute of input 3
  ASSERT_NE(kx_set_control(client, 0, 0x050601, 2), 0);   // input 5: the card mutes for any value but 0
  EXPECT_TRUE(eventually([&] {
    auto s = pc.report();
    return word(s["faders"], 0) == "30" && word(s["faders"], 1) == "30" &&
           s["knobs"].find(" 46:15.0") != std::string::npos && s["state"].find("clock=8:S/PDIF") != std::string::npos &&
           s["mutes"].rfind("00101000", 0) == 0;
  })) << pc.report()["faders"] << " | " << pc.report()["knobs"] << " | " << pc.report()["state"] << " | "
      << pc.report()["mutes"];
  auto s = pc.report();
  EXPECT_EQ(word(s["fader readouts"], 0), "[-12.5]");
  // On the screen, the fader moved by another process is drawn as a fader at
  // that value: its box equals that of its neighbour at the same value.
  fs::path shot = pc.screenshot("nova_faders", true);
  auto face = display::read_png(shot);
  ASSERT_TRUE(face.has_value());
  ASSERT_GE(face->width, 736);
  ASSERT_EQ(face->width - 736, face->height - 376);
  EXPECT_EQ(fader_pixels(*face, 0), fader_pixels(*face, 1));
  // A change on another card leaves the face as it is.
  kx_set_control(client, 1, 0x010401, 10);
  ASSERT_NE(kx_set_control(client, 0, 0x020401, 40), 0);
  EXPECT_TRUE(eventually([&] { return word(pc.report()["faders"], 1) == "40"; }));
  EXPECT_EQ(word(pc.report()["faders"], 0), "30");
  ASSERT_NE(kx_set_control(client, 0, 0x030401, 40), 0);
  EXPECT_TRUE(eventually([&] { return word(pc.report()["faders"], 2) == "40"; }));
  face = display::read_png(pc.screenshot("nova_faders", true));
  ASSERT_TRUE(face.has_value());
  EXPECT_NE(fader_pixels(*face, 0), fader_pixels(*face, 1)) << "the cap of fader 2 moved on the screen";
  EXPECT_EQ(fader_pixels(*face, 1), fader_pixels(*face, 2));
  kx_close(client);
}

// A control identifier as the tracer of the panel's reads writes it.
std::string hex_id(int id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(id));
  return text;
}

TEST(NovaPanel, MetersReadOutsAndClipLampsTickByTickOnTheManualClock) {
  // Each input line feeds both channels of its pair.
  Options o;
  o.cards = "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n"
            "external_rate = 48000\ninput1 = tone 1000 0\ninput2 = tone 1000 -12\ninput3 = tone 1000 -50\n";
  NovaPc pc(o);
  // The panel's reads of the card's controls, traced in its process. In a
  // sanitized build the tracer comes before the sanitizer's runtime in the
  // panel's library list, which the runtime is told to accept.
  const fs::path trace = pc.root() / "kx_trace.txt";
  const char* asan = std::getenv("ASAN_OPTIONS");
  pc.start({{"LD_PRELOAD", KX_TRACE_LIBRARY},
            {"KX_TRACE", trace.string()},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
  ASSERT_NE(pc.line("started"), "");
  // From here the machine's clock moves only when stepped; each tick after
  // the first reads what the card measured in the period before it.
  auto tick_of = [&] { return std::stoul(word(pc.report()["state"], 0).substr(5)); };
  ASSERT_NO_FATAL_FAILURE(pc.stop_clock_with_a_tick(tick_of));
  int client = kx_open(nullptr, 0);
  ASSERT_NE(client, 0);
  // A tick reads its 22 meters, in the table's order, in one request of
  // them all, and none of them on its own. The report answers between two
  // ticks, so what the trace holds once it shows a tick is all of that tick.
  const face::FaceTables& t = face::NovaTables();
  ASSERT_EQ(t.meterCount, 22);
  std::string meters = "controls 0 22";
  for (int i = 0; i < t.meterCount; ++i) meters += " " + hex_id(t.meterIds[i]);
  size_t traced = read_file(trace).size();
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    ASSERT_NO_FATAL_FAILURE(pc.step_until_tick(client, tick_of));
    const std::string all = read_file(trace);
    std::istringstream lines(all.substr(traced));
    traced = all.size();
    int requests = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("controls ", 0) == 0) {
        ++requests;
        EXPECT_EQ(line, meters);
      }
      for (int i = 0; i < t.meterCount; ++i) EXPECT_NE(line, "control 0 " + hex_id(t.meterIds[i]));
    }
    EXPECT_EQ(requests, 1);
  }
  kx_close(client);
  auto s = pc.report();
  EXPECT_NE(s["meter readouts"].find("[  0.0] [  0.0] [-12.0] [-12.0] [] []"), std::string::npos) << s["meter readouts"];
  std::string clips = s["meter readouts"].substr(s["meter readouts"].find("clips ") + 6, 6);
  EXPECT_EQ(clips, "110000") << "full scale lights the clip lamp";
  std::string needles = s["meter readouts"].substr(s["meter readouts"].find("needles "));
  EXPECT_EQ(needles.find("nan"), std::string::npos) << needles;
}

// A store holding two General presets, added in the Presets dialog, exported
// through the File menu and its save dialog: the file is, byte for byte,
// the reference kept beside this test (the banner, the Nova's device and
// type lines, each preset's name and its value in groups).
TEST(NovaPanel, AnExportedPresetsFileIsTheReferenceFileByteForByte) {
  NovaPc pc(Options{});
  fs::remove(machine::drive_c() / "Program Files" / "Quenalto" / "Defaults.apf");  // the store stays empty
  int client = pc.start_client();
  ASSERT_NE(client, 0);
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 30), 0);  // fader of input 1
  ASSERT_NE(kx_set_control(client, 0, 0x020501, 20), 0);  // pan of input 2
  ASSERT_TRUE(eventually([&] { return word(pc.report()["faders"], 0) == "30"; }));
  // In an empty store the first preset is the default one, by its name.
  ASSERT_EQ(pc.click(kTitle, 482 + 6, 136 + 5), 0);  // the face's Presets button
  ASSERT_EQ(pc.simpc({"wait-window", "Presets"}), 0);
  EXPECT_EQ(pc.control_state("Presets", 1152)["text"], "Default Presets");
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1156"}), 0);  // Add
  ASSERT_EQ(pc.control_state("Presets", 1151)["items"], "1");
  ASSERT_NE(kx_set_control(client, 0, 0x010401, 50), 0);
  ASSERT_EQ(pc.simpc({"type-control", "Presets", "1152", "Mix A"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1156"}), 0);
  ASSERT_EQ(pc.control_state("Presets", 1151)["items"], "2");
  ASSERT_EQ(pc.simpc({"click-control", "Presets", "1158"}), 0);  // Close
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Presets"}), 0);
  kx_close(client);

  std::ofstream(pc.root() / "run" / "answers.txt", std::ios::app) << "save wait\n";
  ASSERT_EQ(pc.keys(kTitle, {"Alt+F", "E"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Save As"}), 0);
  ASSERT_EQ(pc.simpc({"type-control", "Save As", "1152", "C:\\nova presets"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Save As", "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "Exporting procedure"}), 0);
  // The log's last lines come once the file is written and closed.
  EXPECT_TRUE(eventually([&] {
    auto log = pc.control_state("Exporting procedure", 1245);
    for (const auto& [key, value] : log)
      if (value == "Total exported records : 2") return true;
    return false;
  }));
  ASSERT_EQ(pc.simpc({"click-control", "Exporting procedure", "1"}), 0);
  const std::string exported = read_file(machine::drive_c() / "nova presets.prs");
  fs::path folder = bin_dir().parent_path() / "screenshots";  // kept with the run's pictures
  fs::create_directories(folder);
  std::ofstream(folder / "nova_exported.prs", std::ios::binary) << exported;
  const std::string reference = read_file(fs::path(DATA_DIR) / "exported.prs");
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(exported, reference);
}

TEST(NovaPanel, FillsAnEmptyPresetStoreFromTheInstalledDefaultsOrSaysTheFileIsMissing) {
  constexpr const char* kMissing =
      "text=\"\tFile Defaults.apf is missing.\\nPlease, set Default Presets by yourself using Presets Button\"";
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "removed");
    NovaPc pc(Options{});
    fs::path defaults = machine::drive_c() / "Program Files" / "Quenalto" / "Defaults.apf";
    ASSERT_TRUE(fs::exists(defaults));
    if (!installed) fs::remove(defaults);
    EXPECT_EQ(registry_value(pc, "SOFTWARE\\Quenalto\\Presets\\Nova_A\\General Presets", "Presets0"), "");
    pc.start();
    ASSERT_NE(pc.line("started"), "");
    std::string boxes = pc.boxes();
    if (installed) {
      EXPECT_EQ(registry_value(pc, "SOFTWARE\\Quenalto\\Presets\\Nova_A\\General Presets", "Presets0"), "Default Presets");
      EXPECT_EQ(registry_value(pc, "SOFTWARE\\Quenalto\\Presets\\Nova_A\\Routing Presets", "Presets0"), "Default Routing");
      EXPECT_EQ(boxes.find("Defaults.apf"), std::string::npos) << boxes;
    } else {
      EXPECT_NE(boxes.find(kMissing), std::string::npos) << boxes;
      EXPECT_NE(boxes.find("Control Panel Nova"), std::string::npos) << boxes;
    }
  }
}

}  // namespace
