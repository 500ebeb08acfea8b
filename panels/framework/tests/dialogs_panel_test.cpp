// The framework's dialogs on a booted machine of four cards: the faceless
// panel panel_dialogs_demo opens them as a panel's main view does, and they
// are worked through the screen with simpc as a person would; what they
// write is read back from the service, and what another process changes on
// the card is seen on them. Screenshots are kept in build/screenshots/.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "advanced_dialog.h"
#include "asio_dx_page.h"
#include "color_dialog.h"
#include "kx_pc.h"
#include "quenthk.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
using kx_system_test::KxPc;
using test_support::eventually;

constexpr const char* kPanel = "Quen Dialogs Panel";
constexpr const char* kAdvanced = "Advanced";
constexpr const char* kColors = "Color Selection";

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `times` copies of a canonical PCM WAV file's samples as one file: a
// longer sound of the same material. False when the file is not one.
bool write_repeated(const fs::path& from, const fs::path& to, uint32_t times) {
  const std::string bytes = read_file(from);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return false;
  const std::string data = bytes.substr(44);
  auto put32 = [](std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::string out = bytes.substr(0, 44);
  put32(out, 4, static_cast<uint32_t>(36 + data.size() * times));
  put32(out, 40, static_cast<uint32_t>(data.size() * times));
  for (uint32_t i = 0; i < times; ++i) out += data;
  std::ofstream(to, std::ios::binary) << out;
  return true;
}

// One machine for the whole program (booting is the slow part), shut down as it ends.
KxPc& pc() {
  static KxPc machine("");
  return machine;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc().error(), "");
    client_ = kx_open(nullptr, 0);
    ASSERT_NE(client_, 0);
  }
  void TearDown() override {
    panel_.reset();
    EXPECT_TRUE(eventually([] { return FindWindowA(nullptr, kPanel) == nullptr; }));
    kx_close(client_);
  }

  // Starts the panel on `card`, with a screen of `bits` bits a pixel.
  void start(int card, int bits = 32) {
    std::string ini = read_file(pc().root() / "machine.ini");
    size_t screen = ini.find("[screen]");
    if (screen != std::string::npos) ini.erase(screen, ini.find("[card") - screen);
    ini.insert(ini.find("[card"), "[screen]\nwidth = 1024\nheight = 768\nbpp = " + std::to_string(bits) + "\ndpi = 96\n\n");
    // Replaced at once: the machine's processes may read it at any time.
    std::ofstream(pc().root() / "machine.ini.new") << ini;
    fs::rename(pc().root() / "machine.ini.new", pc().root() / "machine.ini");
    debug_from_ = read_file(pc().root() / "log" / "debug.log").size();
    panel_ = std::make_unique<test_support::ChildProcess>(
        test_support::bin_dir() / "panel_dialogs_demo", std::vector<std::string>{"/card" + std::to_string(card)},
        test_support::Environment{{machine::kRootVariable, pc().root().string()}});
    ASSERT_TRUE(has_line("started on card " + std::to_string(card)));
  }

  // simpc on the machine: its exit code, and its output in `out`.
  int simpc(std::vector<std::string> args, std::string* out = nullptr) {
    fs::path output = pc().root().parent_path() / "simpc.out";
    fs::remove(output);
    args.insert(args.begin(), {"--root", pc().root().string()});
    int code = kx_system_test::simpc(args, output);
    if (out != nullptr) *out = read_file(output);
    return code;
  }
  // The state of control `id` of the window; a read the busy window did not
  // answer in time is read again.
  std::map<std::string, std::string> state(const char* title, int id) {
    std::string text;
    EXPECT_TRUE(eventually([&] { return simpc({"control-state", title, std::to_string(id)}, &text) == 0; }))
        << "control " << id << " of \"" << title << "\" cannot be read: " << text;
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
  }
  // Waits until control `id` of the window shows `value` under `key`.
  bool shows(const char* title, int id, const std::string& key, const std::string& value) {
    std::string last;
    bool seen = eventually([&] { return (last = state(title, id)[key]) == value; });
    EXPECT_TRUE(seen) << "control " << id << " " << key << " is \"" << last << "\", not \"" << value << "\"";
    return seen;
  }
  int control(int card, int id) {
    int value = -1;
    EXPECT_NE(kx_get_control(client_, card, id, &value), 0) << std::hex << id;
    return value;
  }
  bool control_becomes(int card, int id, int value) {
    bool seen = eventually([&] { return control(card, id) == value; });
    EXPECT_TRUE(seen) << std::hex << "control 0x" << id << " is " << std::dec << control(card, id) << ", not " << value;
    return seen;
  }
  bool has_line(const std::string& head) {
    bool seen = eventually([&] {
      std::string log = read_file(pc().root() / "log" / "debug.log");
      return log.find("panel: " + head, debug_from_) != std::string::npos;
    });
    EXPECT_TRUE(seen) << "no line \"" << head << "\"";
    return seen;
  }
  void open_advanced() {
    ASSERT_EQ(simpc({"key", kPanel, "Alt+O", "A"}), 0);
    ASSERT_EQ(simpc({"wait-window", kAdvanced}), 0);
  }
  void select_tab(int tab) { ASSERT_EQ(simpc({"select-control", kAdvanced, "1227", "#" + std::to_string(tab)}), 0); }
  void screenshot(const char* title, const std::string& name) {
    fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
    fs::create_directories(folder);
    EXPECT_EQ(simpc({"screenshot", title, (folder / (name + ".png")).string()}), 0);
  }

  int client_ = 0;
  size_t debug_from_ = 0;
  std::unique_ptr<test_support::ChildProcess> panel_;
};

TEST_F(Dialogs, AdvancedTabsHiddenPagesStatisticsControlAndReopening) {
  start(0);
  open_advanced();
  auto tabs = state(kAdvanced, 1227);
  EXPECT_EQ(tabs["items"], "4");
  EXPECT_EQ(tabs["item0"] + "|" + tabs["item1"] + "|" + tabs["item2"] + "|" + tabs["item3"],
            "General|Software|Output Levels|ASIO and DirectX");
  const char* names[] = {"general", "software", "output_levels", "asio_dx"};
  for (int tab = 0; tab < 4; ++tab) {
    select_tab(tab);
    screenshot(kAdvanced, std::string("advanced_") + names[tab]);
  }
  // The Software page: the Nova's five rows of record and playback status.
  select_tab(1);
  ASSERT_TRUE(shows(kAdvanced, 1043, "text", "1,2           Nova"));
  for (int list : {1170, 1171, 1172, 1173, 1174, 1175})
    EXPECT_TRUE(eventually([&] { return std::regex_match(state(kAdvanced, list)["item0"], std::regex("Idle|In Use")); }))
        << list;

  // A right double-click beside the hot rectangle does nothing, inside it reveals the PCI page once.
  ASSERT_EQ(control(0, 0x6201), 0);
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, "287", "18"}), 0);
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, "300", "18"}), 0);
  EXPECT_TRUE(shows(kAdvanced, 1227, "items", "5"));
  EXPECT_EQ(state(kAdvanced, 1227)["item4"], "PCI Statistics");
  EXPECT_EQ(state(kAdvanced, 1227)["selected"], "4");
  EXPECT_TRUE(control_becomes(0, 0x6201, 1));
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, "300", "18"}), 0);
  // The page shows the DSP's figures in their formats.
  EXPECT_TRUE(eventually([&] { return std::regex_match(state(kAdvanced, 1206)["item0"], std::regex("\\d+\\.\\d{6} kHz")); }));
  EXPECT_TRUE(eventually([&] { return std::regex_match(state(kAdvanced, 1208)["item0"], std::regex("[ \\d]{3}%")); }));
  EXPECT_TRUE(eventually([&] { return std::regex_match(state(kAdvanced, 1180)["item0"], std::regex("\\d+")); }));
  screenshot(kAdvanced, "advanced_pci_statistics");
  EXPECT_EQ(state(kAdvanced, 1227)["items"], "5") << "a second double-click adds nothing";

  // Switching tabs switches the statistics.
  select_tab(0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 0));
  select_tab(4);
  EXPECT_TRUE(control_becomes(0, 0x6201, 1));

  // The Exact page from the PCI page's own hot rectangle (the page lies at 13, 33 dialog units).
  // The page's origin, from the place of its list 1180 at (95, 15) dialog units.
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(state(kAdvanced, 1180)["rect"].c_str(), "%d,%d", &left, &top), 2);
  int pageX = left - 95 * 3 / 2, pageY = top - 15 * 13 / 8;
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, std::to_string(pageX + 450), std::to_string(pageY + 5)}), 0);
  EXPECT_TRUE(shows(kAdvanced, 1227, "items", "6"));
  EXPECT_EQ(state(kAdvanced, 1227)["item5"], "Exact");
  EXPECT_TRUE(control_becomes(0, 0x6201, 0));
  // Input 1 hears a tone at -12 dBFS; input 4 nothing.
  EXPECT_TRUE(eventually([&] {
    double db = 0;
    return std::sscanf(state(kAdvanced, 1209)["item0"].c_str(), "%lf", &db) == 1 && db > -12.6 && db < -11.4;
  })) << state(kAdvanced, 1209)["item0"];
  EXPECT_TRUE(shows(kAdvanced, 1214, "item0", "-186.638597"));
  screenshot(kAdvanced, "advanced_exact");

  // Back on PCI Statistics, then OK closes: 0x6201 back to 0, and the dialog opens again with four tabs.
  select_tab(4);
  EXPECT_TRUE(control_becomes(0, 0x6201, 1));
  ASSERT_EQ(simpc({"click-control", kAdvanced, "1"}), 0);
  ASSERT_EQ(simpc({"wait-window", "--gone", kAdvanced}), 0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 0));
  open_advanced();
  EXPECT_EQ(state(kAdvanced, 1227)["items"], "4");
  // The close box, with the PCI page selected, writes 0 too.
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, "300", "18"}), 0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 1));
  ASSERT_EQ(simpc({"key", kAdvanced, "Alt+F4"}), 0);
  ASSERT_EQ(simpc({"wait-window", "--gone", kAdvanced}), 0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 0));
  // And so does the panel's end with the PCI page selected.
  open_advanced();
  ASSERT_EQ(simpc({"click", "--right", "--double", kAdvanced, "300", "18"}), 0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 1));
  ASSERT_EQ(simpc({"key", kPanel, "Alt+F4"}), 0);
  EXPECT_EQ(panel_->wait(), 0);
  EXPECT_TRUE(control_becomes(0, 0x6201, 0));
}

// The Software page while wavplay plays an alsa-utils sound through the
// first pair of card 0, which the machine wires back to its second input
// pair: the page shows the sound arrive there; then, on the machine's
// stopped clock, one step of the page's timer shows each pair's state as
// the service reports it then.
TEST_F(Dialogs, SoftwarePageShowsTheStatesWhileAPlayerPlays) {
  fs::create_directories(pc().root() / "drive_c" / "sounds");
  // Noise.wav four times over (5.6 s): the page refreshes every second, so several times while it plays.
  ASSERT_TRUE(
      write_repeated("/usr/share/sounds/alsa/Noise.wav", pc().root() / "drive_c" / "sounds" / "Noise4.wav", 4));
  start(0);
  open_advanced();
  select_tab(1);
  ASSERT_TRUE(eventually([&] { return !state(kAdvanced, 1174)["item0"].empty(); }));
  EXPECT_EQ(state(kAdvanced, 1171)["item0"], "Idle") << "input pair 2 hears nothing before the player plays";
  test_support::ChildProcess player(test_support::bin_dir() / "wavplay",
                                    {"--quiet", "--device", "0", "C:\\sounds\\Noise4.wav"},
                                    test_support::Environment{{machine::kRootVariable, pc().root().string()}});
  EXPECT_TRUE(shows(kAdvanced, 1171, "item0", "In Use")) << "the played sound on input pair 2";
  ASSERT_EQ(simpc({"clock", "stop"}), 0);
  ASSERT_EQ(simpc({"clock", "step", "1000"}), 0);
  struct Row {
    int list, control;
    bool record;
  } rows[] = {{1170, 0x015901, true},  {1171, 0x035901, true},  {1172, 0x055901, true},  {1176, 0x075901, true},
              {1178, 0x095901, true},  {1173, 0x415901, false}, {1174, 0x435901, false}, {1175, 0x455901, false},
              {1177, 0x475901, false}, {1179, 0x495901, false}};
  for (const Row& r : rows) {
    int value = -1;
    std::string text = kx_get_control(client_, 0, r.control, &value) ? CSoft::StatusText(value, r.record) : "n/a";
    EXPECT_TRUE(shows(kAdvanced, r.list, "item0", text)) << std::hex << r.control;
  }
  screenshot(kAdvanced, "advanced_software_playing");
  ASSERT_EQ(simpc({"clock", "run"}), 0);
  EXPECT_EQ(player.wait(), 0);
}

// The ASIO and DirectX page on card 0 and on card 1: what another process
// sets reaches it, and what it sets reaches the card.
TEST_F(Dialogs, AsioPageFollowsTheCardAndWritesItsControls) {
  for (int card : {0, 1}) {
    SCOPED_TRACE("card " + std::to_string(card));
    ASSERT_NE(kx_set_control(client_, card, 0x2A08, 0), 0);
    ASSERT_NE(kx_set_control(client_, card, 0x2A01, 512), 0);
    start(card);
    open_advanced();
    select_tab(3);
    EXPECT_TRUE(shows(kAdvanced, 1232, "text", " 512 samples"));
    // Another process sets the buffer: the page follows, with the latency at the card's rate.
    ASSERT_NE(kx_set_control(client_, card, 0x2A01, 2048), 0);
    EXPECT_TRUE(shows(kAdvanced, 1232, "text", "2048 samples"));
    int rate = control(card, 0x5401);
    EXPECT_TRUE(shows(kAdvanced, 1239, "text", CAsioDxPage::LatencyText(2048, false, rate)));
    if (rate == 441000) {
      EXPECT_EQ(state(kAdvanced, 1239)["text"], "55 milliseconds");
    }

    // Dragging the buffer's thumb to about 1010 samples stores 1024.
    auto track = state(kAdvanced, 1230);
    int from = 0, top = 0, to = 0;
    ASSERT_EQ(std::sscanf(track["channel"].c_str(), "%d,%d,%d", &from, &top, &to), 3);
    int x = from + (1010 - 128) * (to - from) / (2048 - 128);
    ASSERT_EQ(simpc({"drag-control", kAdvanced, "1230", "thumb", std::to_string(x), "10"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2A01, 1024));
    EXPECT_TRUE(shows(kAdvanced, 1230, "pos", "1024"));
    EXPECT_TRUE(shows(kAdvanced, 1232, "text", "1024")) << "the word samples comes with the next refresh";

    // Turbo on: the latency follows.
    ASSERT_EQ(simpc({"click-control", kAdvanced, "1163"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2A08, 1));
    EXPECT_TRUE(shows(kAdvanced, 1239, "text", CAsioDxPage::LatencyText(1024, true, rate)));

    // The master card list names the machine's cards; a choice writes 0x2901.
    auto master = state(kAdvanced, 1159);
    EXPECT_EQ(master["items"], "4");
    EXPECT_EQ(master["item0"] + "|" + master["item1"] + "|" + master["item3"], "1: Nova|2: QuenAlto+|4: Vireo Kappa");
    ASSERT_EQ(simpc({"select-control", kAdvanced, "1159", "#2"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2901, 2));
    ASSERT_EQ(simpc({"select-control", kAdvanced, "1159", "#0"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2901, 0));

    // The input limit: the box, then the up arrow, within the pairs of the four cards (5 + 5 + 4 + 3).
    ASSERT_NE(kx_set_control(client_, card, 0x2A02, 0), 0);
    ASSERT_NE(kx_set_control(client_, card, 0x2A03, 16), 0);
    EXPECT_TRUE(shows(kAdvanced, 1234, "text", "  16"));
    EXPECT_TRUE(shows(kAdvanced, 1234, "enabled", "0"));
    ASSERT_EQ(simpc({"click-control", kAdvanced, "1240"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2A02, 1));
    EXPECT_TRUE(shows(kAdvanced, 1234, "enabled", "1"));
    ASSERT_EQ(simpc({"click-control", "--at", "5", "3", kAdvanced, "1236"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2A03, 17));
    ASSERT_EQ(simpc({"click-control", "--at", "5", "3", kAdvanced, "1236"}), 0);
    EXPECT_TRUE(shows(kAdvanced, 1234, "text", "  17")) << "17 pairs is the most";
    EXPECT_EQ(control(card, 0x2A03), 17);
    ASSERT_EQ(simpc({"click-control", kAdvanced, "1240"}), 0);
    EXPECT_TRUE(control_becomes(card, 0x2A02, 0));
    if (card == 0) {
      // An ASIO host started now sees 24-bit samples, the buffer and four input pairs.
      ASSERT_EQ(simpc({"select-control", kAdvanced, "1160", "#1"}), 0);
      EXPECT_TRUE(control_becomes(card, 0x2B01, 1));
      ASSERT_NE(kx_set_control(client_, card, 0x2A03, 3), 0);
      EXPECT_TRUE(shows(kAdvanced, 1234, "text", "   3"));
      ASSERT_EQ(simpc({"click-control", kAdvanced, "1240"}), 0);
      ASSERT_EQ(simpc({"click-control", "--at", "5", "3", kAdvanced, "1236"}), 0);
      EXPECT_TRUE(control_becomes(card, 0x2A03, 4));
      EXPECT_TRUE(control_becomes(card, 0x2A02, 1));
      test_support::ChildProcess host(test_support::bin_dir() / "asiohost", {"--list"},
                                      test_support::Environment{{machine::kRootVariable, pc().root().string()}}, true);
      std::string said;
      for (std::string line = host.read_line(); !line.empty(); line = host.read_line()) said += line + "\n";
      EXPECT_EQ(host.wait(), 0) << said;
      EXPECT_NE(said.find("\nchannels 8 34\n"), std::string::npos) << said;
      EXPECT_NE(said.find("\nbuffer 1024 1024 1024 0\n"), std::string::npos) << said;
      EXPECT_NE(said.find("channel in 0 Int32LSB"), std::string::npos) << said;
      ASSERT_EQ(simpc({"click-control", kAdvanced, "1240"}), 0);
      EXPECT_TRUE(control_becomes(card, 0x2A02, 0));
      ASSERT_EQ(simpc({"select-control", kAdvanced, "1160", "#0"}), 0);
      EXPECT_TRUE(control_becomes(card, 0x2B01, 0));
    }
    // Enter in the page closes nothing.
    ASSERT_EQ(simpc({"key", kAdvanced, "Enter"}), 0);
    EXPECT_EQ(simpc({"wait-window", "--timeout", "0", kAdvanced}), 0);
    if (card == 0) screenshot(kAdvanced, "advanced_asio_dx_set");
    ASSERT_EQ(simpc({"click-control", kAdvanced, "1"}), 0);
    ASSERT_EQ(simpc({"wait-window", "--gone", kAdvanced}), 0);
    panel_.reset();
    ASSERT_TRUE(eventually([] { return FindWindowA(nullptr, kPanel) == nullptr; }));
  }
}

// All Colors at 16, 24 and 32 bits: a swatch previews, OK leaves the face
// buffer holding the skin through that colour's tint list, pixel by pixel;
// Cancel leaves the current colour's face.
TEST_F(Dialogs, ColorDialogPreviewsAndLeavesTheChosenFace) {
  const ColorPanel& nova = NovaColorPanel();
  for (int bits : {32, 24, 16}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    start(0, bits);
    auto face_of = [&](int colour) {
      const BackgroundColor& c = nova.colors[static_cast<size_t>(colour)];
      std::string skin = read_file(pc().root() / "drive_c" / ("skin" + std::to_string(c.skin) + ".bin"));
      std::vector<unsigned char> bytes(skin.begin(), skin.end());
      ApplyTintList(nova.tintLists[static_cast<size_t>(c.tintList)], FaceBuffer{&bytes, bits});
      return bytes;
    };
    auto face = [&] {
      std::string f = read_file(pc().root() / "drive_c" / "face.bin");
      return std::vector<unsigned char>(f.begin(), f.end());
    };
    ASSERT_EQ(simpc({"key", kPanel, "Alt+O", "C"}), 0);
    ASSERT_EQ(simpc({"wait-window", kColors}), 0);
    ASSERT_EQ(simpc({"click-control", kColors, "1044"}), 0);  // colour 0
    if (bits == 32) screenshot(kColors, "colors_swatch0");
    ASSERT_EQ(simpc({"click-control", kColors, "1"}), 0);
    ASSERT_TRUE(has_line("colours ok colour 0 tint list 0 bits " + std::to_string(bits)));
    std::vector<unsigned char> expected = face_of(0);
    ASSERT_EQ(face().size(), static_cast<size_t>(736 * 376 * bits / 8));
    EXPECT_TRUE(face() == expected) << "the face is blue skin through list 0";

    debug_from_ = read_file(pc().root() / "log" / "debug.log").size();
    ASSERT_EQ(simpc({"key", kPanel, "Alt+O", "C"}), 0);
    ASSERT_EQ(simpc({"wait-window", kColors}), 0);
    ASSERT_EQ(simpc({"click-control", kColors, "1139"}), 0);  // colour 47, previewed
    ASSERT_EQ(simpc({"click-control", kColors, "2"}), 0);
    ASSERT_TRUE(has_line("colours cancel colour 0 tint list 0"));
    EXPECT_TRUE(face() == expected) << "Cancel leaves the current colour's face";
    panel_.reset();
    ASSERT_TRUE(eventually([] { return FindWindowA(nullptr, kPanel) == nullptr; }));
  }
}

}  // namespace
