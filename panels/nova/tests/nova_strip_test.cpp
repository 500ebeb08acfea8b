// The Nova face at work on a booted machine: a person's drags and clicks on
// the panel's window change the card, read back from the service and heard
// in the card's output file, where the simulated DSP mixes what the panel set.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "nova_pc.h"

namespace {

using namespace nova_test;

// Input pair 2 (inputs 3 and 4) hears a -12 dBFS tone; output pair 1 is recorded.
constexpr const char* kNovaCard =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\nexternal_rate = 48000\n"
    "input2 = tone 1000 -12\noutput1 = file out1.wav\n";
constexpr const char* kSecondNova = "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n";

int mute_of(int channel) { return channel << 16 | 0x0601; }

// The face is the view's client; the view sits inside the frame's client edge.
constexpr int kEdge = 2;

class Face {
 public:
  explicit Face(NovaPc& pc) : pc_(pc) {}
  void click(int x, int y, std::vector<std::string> flags = {}) {
    std::vector<std::string> args = {"click"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {kTitle, std::to_string(x + kEdge), std::to_string(y + kEdge)});
    ASSERT_EQ(pc_.simpc(args), 0);
  }
  void drag(int x1, int y1, int x2, int y2) {
    ASSERT_EQ(pc_.simpc({"drag", "--steps", "4", kTitle, std::to_string(x1 + kEdge), std::to_string(y1 + kEdge),
                         std::to_string(x2 + kEdge), std::to_string(y2 + kEdge)}),
              0);
  }
  // Places of the face's widgets.
  static int fader_x(int input) { return 28 + 47 * input + 6; }
  static int fader_y(int value) { return 331 - static_cast<int>(std::lround(value * 94.0 / 67.0)); }
  void mute(int input) { click(2 + 47 * input + 8, 309); }
  void solo(int input) { click(2 + 47 * input + 8, 334); }
  void link(int pair) { click(1 + 94 * pair + 11, 246); }

 private:
  NovaPc& pc_;
};

// The card through a client of the test's own.
class Card {
 public:
  // The service takes its clients once it has brought up the machine's cards.
  explicit Card(int card = 0) : card_(card) {
    EXPECT_TRUE(eventually([&] { return (client_ = kx_open(nullptr, 0)) != 0; }));
  }
  ~Card() { kx_close(client_); }
  int get(int id) const {
    int value = -1;
    EXPECT_NE(kx_get_control(client_, card_, id, &value), 0) << std::hex << id;
    return value;
  }
  void set(int id, int value) { EXPECT_NE(kx_set_control(client_, card_, id, value), 0) << std::hex << id; }
  // Output pair 1 plays, so that its file keeps silent stretches too.
  void run_output_pair() {
    EXPECT_EQ(kx_allocate_channels(client_, card_, nullptr, 0, 0x1), 0);
    EXPECT_EQ(kx_start_channels(client_, card_, 0, 0x1, true, false), 0);
  }
  bool holds(int id, int value) const {
    return eventually([&] { return get(id) == value; });
  }

 private:
  int card_, client_ = 0;
};

// The loudest sample of the last 100 ms of an output file's channel, in dBFS
// (-200 for silence).
double tail_db(const fs::path& file, int channel) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (f == nullptr) return -300;
  const sf_count_t frames = 4800;
  if (info.frames < frames) {
    sf_close(f);
    return -300;
  }
  std::vector<int> samples(static_cast<size_t>(frames * info.channels));
  sf_seek(f, info.frames - frames, SEEK_SET);
  sf_readf_int(f, samples.data(), frames);
  sf_close(f);
  int peak = 0;
  for (sf_count_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(samples[i * info.channels + channel] / 256));
  return peak == 0 ? -200 : 20 * std::log10(peak / 8388607.0);
}

// Waits until the file's last 100 ms are at `db`, and says what they were.
bool heard_at(const fs::path& file, int channel, double db, double* got, double tolerance = 0.3) {
  return eventually([&] {
    *got = tail_db(file, channel);
    return std::fabs(*got - db) <= tolerance;
  });
}

// The values the panel wrote, in order, of the identifiers `keep` accepts.
std::vector<std::string> writes(const std::vector<std::string>& lines, size_t from,
                                const std::function<bool(int)>& keep) {
  std::vector<std::string> out;
  for (size_t i = from; i < lines.size(); ++i) {
    unsigned id = 0;
    int value = 0;
    if (std::sscanf(lines[i].c_str(), "set 0x%x %d", &id, &value) == 2 && keep(static_cast<int>(id))) out.push_back(lines[i].substr(4));
  }
  return out;
}

// Output 1 plays the mix's left side, which holds input 3 alone at 0 dB.
void mix_of_input_3_alone(Card& card) {
  card.run_output_pair();
  card.set(0x6041, 24);
  for (int channel : {1, 2, 4, 5, 6, 7, 8, 9, 10}) card.set(mute_of(channel), 1);
  for (int channel : {3, 0x41, 0x42}) card.set(mute_of(channel), 0);
  for (int id : {0x030401, 0x810401, 0x410401}) card.set(id, 55);
  card.set(0x030501, 0);
  card.set(0x032201, 0);
}

TEST(NovaStrip, FaderDragMuteAndLinkOfPair3And4) {
  Options o;
  o.cards = kNovaCard;
  NovaPc pc(o);
  Card card;
  mix_of_input_3_alone(card);
  card.set(0x030501, 40);
  card.set(0x040501, 70);
  pc.start();
  ASSERT_NE(pc.line("started"), "");
  Face face(pc);
  const fs::path out = pc.root() / "out1.wav";
  // Input 3 at 0 dB, panned at 40 of 127: the tone at -12 dBFS, less the pan's share.
  const double before = -12 + 20 * std::log10(87.0 / 127.0);
  double after = 0;
  ASSERT_TRUE(heard_at(out, 0, before, &after)) << after;

  // Dragging fader 3 from 0 dB to 43 lowers it by the law's 6 dB.
  face.drag(Face::fader_x(2), Face::fader_y(55), Face::fader_x(2), Face::fader_y(43));
  EXPECT_TRUE(card.holds(0x030401, 43));
  EXPECT_TRUE(heard_at(out, 0, before - 6.0, &after)) << before << " then " << after;
  EXPECT_EQ(word(pc.report()["fader readouts"], 2), "[-6.0]");

  // Mute silences the strip in the output; a second click brings it back.
  face.mute(2);
  EXPECT_TRUE(card.holds(mute_of(3), 1));
  EXPECT_TRUE(heard_at(out, 0, -200, &after, 0)) << after;
  face.mute(2);
  EXPECT_TRUE(card.holds(mute_of(3), 0));
  EXPECT_TRUE(heard_at(out, 0, before - 6.0, &after)) << after;

  // Linking 3/4 copies input 3's settings to input 4 in their order.
  card.set(0x030101, 1);
  card.set(0x030102, 30);
  ASSERT_TRUE(eventually([&] { return pc.report()["knobs"].find(" 30:") != std::string::npos; }));
  size_t from = pc.lines().size();
  face.link(1);
  ASSERT_TRUE(card.holds(0x040102, 30));
  auto pair_3_4 = [](int id) { return (id >> 16) == 3 || (id >> 16) == 4; };
  std::vector<std::string> order = writes(pc.lines(), from, pair_3_4);
  std::vector<std::string> expected = {"0x032201 1", "0x040601 0",  "0x030501 0",  "0x040501 127",
                                       "0x042301 " + std::to_string(card.get(0x032301)),
                                       "0x040401 43", "0x040101 1", "0x040102 30"};
  EXPECT_EQ(order, expected);
  for (auto [id, value] : {std::pair{0x032201, 1}, {0x030501, 0}, {0x040501, 127}, {0x040401, 43}, {0x040601, 0},
                           {0x040101, 1}, {0x040102, 30}})
    EXPECT_EQ(card.get(id), value) << std::hex << id;

  // A drag of fader 4 now writes both gains, the partner's first.
  from = pc.lines().size();
  face.drag(Face::fader_x(3), Face::fader_y(43), Face::fader_x(3), Face::fader_y(31));
  ASSERT_TRUE(card.holds(0x040401, 31));
  EXPECT_TRUE(card.holds(0x030401, 31));
  std::vector<std::string> gains = writes(pc.lines(), from, [](int id) { return (id & 0xFFFF) == 0x0401; });
  ASSERT_GE(gains.size(), 2u);
  EXPECT_EQ(gains[gains.size() - 2], "0x030401 31");
  EXPECT_EQ(gains.back(), "0x040401 31");
  EXPECT_EQ(word(pc.report()["faders"], 2), "31");
  pc.screenshot("nova_strip_linked");
}

TEST(NovaStrip, SoloMutesTheOtherStripsAndSoloOffRestoresThemOnEachCardApart) {
  Options o;
  o.cards = std::string(kNovaCard) + kSecondNova;
  NovaPc pc(o);
  Card card0(0), card1(1);
  mix_of_input_3_alone(card0);
  // Card 1: inputs 5 and 6 muted, the rest open.
  for (int channel : {1, 2, 3, 4, 7, 8, 9, 10, 0x41, 0x42, 0x43, 0x44}) card1.set(mute_of(channel), 0);
  for (int channel : {5, 6}) card1.set(mute_of(channel), 1);
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  Face face(pc);
  HWND frame = FindWindowA(nullptr, kTitle);
  const int strips[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x41, 0x43, 0x45, 0x47, 0x49};
  auto mutes = [&](Card& c) {
    std::string m;
    for (int channel : strips) m += std::to_string(c.get(mute_of(channel)));
    return m;
  };
  const std::string card1Before = mutes(card1);

  // Solo on input 2 of card 1: the twelve other strips and both channels of the pairs are muted.
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes(card1) == "10111111111111"; })) << mutes(card1);
  EXPECT_EQ(card1.get(0x0A0601), 1);
  EXPECT_EQ(card1.get(0x420601), 1);

  // Card 0 keeps its own mutes, and its solo is its own: solo on and off there
  // hears input 3 go and come back in the output.
  SendMessageA(frame, WM_COMMAND, 32772, 0);
  ASSERT_NE(pc.line("card 0"), "");
  const std::string card0Before = mutes(card0);
  const fs::path out = pc.root() / "out1.wav";
  double level = 0, got = 0;
  ASSERT_TRUE(eventually([&] { return (level = tail_db(out, 0)) > -40; }));
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes(card0) == "10111111111111"; })) << mutes(card0);
  EXPECT_TRUE(heard_at(out, 0, -200, &got, 0)) << got;
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes(card0) == card0Before; })) << mutes(card0);
  EXPECT_TRUE(heard_at(out, 0, level, &got)) << got;

  // Back on card 1 its solo shows again; solo off gives back card 1's mutes.
  SendMessageA(frame, WM_COMMAND, 32773, 0);
  ASSERT_NE(pc.line("card 1"), "");
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes(card1) == card1Before; })) << mutes(card1) << " not " << card1Before;
  EXPECT_EQ(mutes(card0), card0Before);
}

}  // namespace

namespace {

// Dialog points are in the dialog's client coordinates.
class Dialog {
 public:
  Dialog(NovaPc& pc, const char* title) : pc_(pc), title_(title) {}
  void click(int x, int y, bool twice = false) {
    std::vector<std::string> args = {"click"};
    if (twice) args.push_back("--double");
    args.insert(args.end(), {title_, std::to_string(x), std::to_string(y)});
    ASSERT_EQ(pc_.simpc(args), 0);
  }

 private:
  NovaPc& pc_;
  const char* title_;
};

TEST(NovaRouting, TheDialogSendsAnotherSourceToOutput2AndFollowsOtherClients) {
  Options o;
  o.cards = kNovaCard;
  NovaPc pc(o);
  Card card;
  card.run_output_pair();
  card.set(0x6041, 2);   // output 1: input 3, the tone
  card.set(0x6042, 13);  // output 2: playback 2, silence
  for (int id : {0x410401, 0x420401}) card.set(id, 55);
  for (int channel : {0x41, 0x42}) card.set(mute_of(channel), 0);
  pc.start();
  ASSERT_NE(pc.line("started"), "");
  const fs::path out = pc.root() / "out1.wav";
  double got = 0;
  ASSERT_TRUE(heard_at(out, 1, -200, &got, 0)) << got;

  Face(pc).click(445, 142);  // the Routing button
  ASSERT_EQ(pc.simpc({"wait-window", "Routing"}), 0);
  Dialog dialog(pc, "Routing");
  EXPECT_NE(pc.line("routing output 2 code 13 item 11"), "");

  // Output 2 by its list: opened by a double click, a page up, then "Analog 4 In".
  dialog.click(131 + 37, 195 + 7, true);
  dialog.click(200, 119 + 20);
  dialog.click(151, 119 + 6);
  EXPECT_TRUE(card.holds(0x6042, 3));
  EXPECT_TRUE(heard_at(out, 1, -12, &got)) << "output 2 plays input 4's tone: " << got;
  EXPECT_NE(pc.line("routing output 2 code 3 item 3"), "") << "its own write comes back to it";

  // Another client's changes show while the dialog is open: output 5, and Tone on output 2.
  card.set(0x6045, 8);
  EXPECT_NE(pc.line("routing output 5 code 8 item 8"), "");
  card.set(0x6042, 28);
  EXPECT_NE(pc.line("routing output 2 code 28 item 23"), "");
  // The right arrow at Tone stays there and writes the even output's code;
  // the left arrow then gives Silence, 27 on an even output, and output 2 is silent.
  dialog.click(131 + 70, 195 + 7);
  EXPECT_TRUE(card.holds(0x6042, 29));
  dialog.click(131 + 3, 195 + 7);
  EXPECT_TRUE(card.holds(0x6042, 27));
  EXPECT_TRUE(heard_at(out, 1, -200, &got, 0)) << got;
  // Silence on output 1 is 26.
  dialog.click(131 + 37, 102 + 7, true);
  for (int page = 0; page < 4; ++page) dialog.click(200, 26 + 76 - 20);
  dialog.click(151, 26 + 76 - 12 - 6);
  EXPECT_TRUE(card.holds(0x6041, 26));

  fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
  fs::create_directories(folder);
  EXPECT_EQ(pc.simpc({"screenshot", "Routing", (folder / "nova_routing.png").string()}), 0);
  ASSERT_EQ(pc.simpc({"click-control", "Routing", "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", "Routing"}), 0);
  EXPECT_EQ(pc.report()["state"].find("card=0") != std::string::npos, true);
}

}  // namespace

namespace {

// What a control of a window shows ("checked", "selected", ...), by simpc control-state.
std::string state_of(NovaPc& pc, const char* title, int id, const std::string& key) {
  return pc.control_state(title, id)[key];
}

TEST(NovaPages, GeneralAndOutputLevelsChangeTheCardAndFollowItOnEitherCard) {
  Options o;
  o.cards = std::string(kNovaCard) + kSecondNova;
  NovaPc pc(o);
  Card cards[2] = {Card(0), Card(1)};
  pc.start();
  ASSERT_NE(pc.line("started card=1"), "");
  HWND frame = FindWindowA(nullptr, kTitle);
  Face(pc).click(541, 142);  // the Advanced button
  ASSERT_EQ(pc.simpc({"wait-window", "Advanced"}), 0);
  auto click = [&](int id) { ASSERT_EQ(pc.simpc({"click-control", "Advanced", std::to_string(id)}), 0); };
  auto shows = [&](int id, const char* key, const char* value) {
    return eventually([&] { return state_of(pc, "Advanced", id, key) == value; });
  };
  for (int n : {1, 0}) {
    SCOPED_TRACE("card " + std::to_string(n));
    Card& card = cards[n];
    if (n == 0) {
      // The open pages follow the panel to the other card.
      SendMessageA(frame, WM_COMMAND, 32772, 0);
      ASSERT_NE(pc.line("card 0"), "");
      ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1227", "General"}), 0);
    }
    // General: each control writes the card.
    int warnings = card.get(0x2D01);
    click(1161);
    EXPECT_TRUE(card.holds(0x2D01, warnings ? 0 : 1));
    ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1162", "Professional"}), 0);
    EXPECT_TRUE(card.holds(0x2801, 1));
    click(1020);
    EXPECT_TRUE(card.holds(0x6009, 24));
    EXPECT_TRUE(card.holds(0x600A, 25));
    click(1021);
    for (int input = 1; input <= 10; ++input) EXPECT_TRUE(card.holds(input << 16 | 0x2301, 1)) << input;
    // ... and shows what another client changes.
    card.set(0x6009, 8);
    EXPECT_TRUE(shows(1019, "checked", "1"));
    EXPECT_TRUE(shows(1020, "checked", "0"));
    card.set(0x012301, 0);
    EXPECT_TRUE(shows(1022, "checked", "1"));
    card.set(0x2801, 0);
    EXPECT_TRUE(shows(1162, "selected", "0"));

    // Output Levels: All Professional writes the eight outputs, then one goes back to -10dBV.
    ASSERT_EQ(pc.simpc({"select-control", "Advanced", "1227", "Output Levels"}), 0);
    click(1017);
    for (int output = 1; output <= 8; ++output) EXPECT_TRUE(card.holds((0x40 + output) << 16 | 0x2E01, 1)) << output;
    click(1002);  // -10dBV of output 2
    EXPECT_TRUE(card.holds(0x422E01, 0));
    card.set(0x432E01, 0);
    EXPECT_TRUE(shows(1004, "checked", "1"));
    EXPECT_TRUE(shows(1005, "checked", "0"));
  }
  fs::path folder = test_support::bin_dir().parent_path() / "screenshots";
  EXPECT_EQ(pc.simpc({"screenshot", "Advanced", (folder / "nova_output_levels.png").string()}), 0);
  EXPECT_EQ(pc.simpc({"select-control", "Advanced", "1227", "General"}), 0);
  EXPECT_EQ(pc.simpc({"screenshot", "Advanced", (folder / "nova_general.png").string()}), 0);
  EXPECT_EQ(cards[1].get(0x432E01), 0) << "card 1 keeps what was set there";
}

}  // namespace

namespace {

// The value after "key=" in a report line, up to the next blank.
std::string field(const std::string& line, const std::string& key) {
  size_t at = line.find(key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 1;
  return line.substr(at, line.find(key == "labels" || key == "rate" ? "]" : " ", at) - at + (key == "labels" || key == "rate"));
}

TEST(NovaStrip, TheClockSelectorSwitchesTheCardsClock) {
  Options o;
  o.cards = kNovaCard;
  NovaPc pc(o);
  Card card;
  card.set(0x2601, 2);  // Int 48
  pc.start();
  ASSERT_NE(pc.line("started"), "");
  Face face(pc);
  auto state = [&] { return pc.report()["state"]; };
  ASSERT_TRUE(eventually([&] { return field(state(), "clock") == "2:Int" && field(state(), "rate") == "[48.000 kHz]"; }))
      << state();
  // The right arrow: the next position, Int 88.2 (code 9); the card runs at it.
  face.click(682 + 45, 141);
  EXPECT_TRUE(card.holds(0x2601, 9));
  EXPECT_TRUE(card.holds(0x5401, 882000)) << "the measured rate";
  EXPECT_TRUE(eventually([&] { return field(state(), "rate") == "[88.200 kHz]"; })) << state();
  // At the last position (S/PDIF) the right arrow opens the list instead of wrapping; a pick in it writes.
  card.set(0x2601, 3);
  ASSERT_TRUE(eventually([&] { return field(state(), "clock") == "8:S/PDIF"; })) << state();
  face.click(682 + 45, 141);
  EXPECT_TRUE(eventually([&] { return field(state(), "list") == "1"; })) << state();
  EXPECT_EQ(card.get(0x2601), 3);
  face.click(640, 113 + 11 + 5);  // "Int 44.1"
  EXPECT_TRUE(card.holds(0x2601, 1));
  EXPECT_TRUE(eventually([&] { return field(state(), "list") == "0" && field(state(), "rate") == "[44.100 kHz]"; }))
      << state();
}

TEST(NovaStrip, InputSevenChangesOverToItsGuitarInputAndBackAsTheCardReportsTheJack) {
  Options o;
  // Status bit 13: an instrument is plugged into input 7's guitar jack.
  o.cards = std::string(kNovaCard) + "status_bits = 0x2000\n";
  NovaPc pc(o);
  Card card;
  ASSERT_TRUE(card.holds(0x070107, 1)) << "the service reads the card's report";
  card.set(0x072201, 1);  // pair 7/8 linked
  card.set(0x070102, 20);
  pc.start();
  ASSERT_NE(pc.line("started"), "");
  auto state = [&] { return pc.report()["state"]; };
  // The pair comes apart, the labels change and input 7 keeps its gain and the guitar's source.
  EXPECT_TRUE(eventually([&] { return field(state(), "labels") == "[Guit7 In|High Low|An 8 In|m2 m1 L]"; })) << state();
  EXPECT_TRUE(card.holds(0x072201, 0));
  EXPECT_TRUE(eventually([&] { return field(state(), "links").substr(3, 1) == "0"; })) << state();
  EXPECT_EQ(card.get(0x070102), 20);
  EXPECT_EQ(card.get(0x070101), 1);
  pc.screenshot("nova_guitar_7");

  // The guitar's own gain and source, set by another client, show on input 7.
  card.set(0x070102, 40);
  card.set(0x070101, 2);
  // Each knob reports as "position:read-out"; the read-out may hold blanks.
  auto knob = [&](size_t n) {
    std::istringstream in(pc.report()["knobs"]);
    std::vector<std::string> positions;
    for (std::string w; in >> w;)
      if (size_t colon = w.find(':'); colon != std::string::npos) positions.push_back(w.substr(0, colon));
    return n < positions.size() ? positions[n] : "";
  };
  ASSERT_TRUE(eventually([&] { return knob(6) == "40"; })) << "the face shows the guitar's gain on input 7's knob";

  // The instrument pulled out: the analog input's gain and source come back,
  // and the guitar's are kept for the next time one is plugged in.
  ASSERT_EQ(pc.simpc({"cable", "1", "guitar7", "out"}), 0);
  EXPECT_TRUE(card.holds(0x070107, 0)) << "the service reads the card's report";
  EXPECT_TRUE(eventually([&] { return field(state(), "labels") == "[An 7 In|m2 m1 L|An 8 In|m2 m1 L]"; })) << state();
  EXPECT_TRUE(card.holds(0x070102, 20));
  EXPECT_TRUE(card.holds(0x070101, 1));
  ASSERT_EQ(pc.simpc({"cable", "1", "guitar7", "in"}), 0);
  EXPECT_TRUE(eventually([&] { return field(state(), "labels") == "[Guit7 In|High Low|An 8 In|m2 m1 L]"; })) << state();
  EXPECT_TRUE(card.holds(0x070102, 40));
  EXPECT_TRUE(card.holds(0x070101, 2));
}

}  // namespace

namespace {

TEST(NovaStrip, ALinkedSoloAndAShiftClickOnMute) {
  Options o;
  o.cards = kNovaCard;
  NovaPc pc(o);
  Card card;
  const int strips[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x41, 0x43, 0x45, 0x47, 0x49};
  for (int channel : strips) card.set(mute_of(channel), channel == 4 ? 1 : 0);
  card.set(0x012201, 1);  // pair 1/2 linked
  auto mutes = [&] {
    std::string m;
    for (int channel : strips) m += std::to_string(card.get(mute_of(channel)));
    return m;
  };
  pc.start();
  ASSERT_NE(pc.line("started"), "");
  Face face(pc);
  // Solo on input 2 of a linked pair: inputs 1 and 2 open, the twelve other strips muted.
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes() == "00111111111111"; })) << mutes();
  face.solo(1);
  EXPECT_TRUE(eventually([&] { return mutes() == "00010000000000"; })) << mutes() << ": the mutes from before the solo";
  // Shift+click on the open input 5: the others take the opposite, the release mutes input 5 too.
  face.click(2 + 47 * 4 + 8, 309, {"--shift"});
  EXPECT_TRUE(eventually([&] { return mutes() == "11111111111111"; })) << mutes();
}

}  // namespace
