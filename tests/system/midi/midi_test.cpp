// The machine's MIDI devices end to end: a real MIDI file played by midiplay
// arrives byte for byte at the card's MIDI output, a card fed by a MIDI file
// is recorded by midirec, and the time code a card reports is read by
// mtcread, switched on from this process, with the output port that asks the
// card for its position open in this process too.
#include <gtest/gtest.h>
#include <mmsystem.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "eventually.h"
#include "kx_pc.h"
#include "midi_file.h"
#include "quen/control_id.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using midifile::Event;

constexpr uint64_t kByteUs = 320;  // 31,250 baud

// Whether the times never go back.
bool in_time_order(std::vector<Event>::const_iterator first, std::vector<Event>::const_iterator last) {
  return std::is_sorted(first, last, [](const Event& a, const Event& b) { return a.time_us < b.time_us; });
}

struct Run {
  int code = -1;
  std::string output;
};

class MidiPc : public kx_system_test::KxPc {
 public:
  using KxPc::KxPc;
  // A program of the machine to its end, with what it printed.
  Run run(const std::vector<std::string>& args) {
    const fs::path out = output_file();
    Run r;
    r.code = start(args, out);
    r.output = read(out);
    return r;
  }
  int start(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> words{"--root", root().string(), "run"};
    words.insert(words.end(), args.begin(), args.end());
    return kx_system_test::simpc(words, out);
  }
  fs::path output_file() { return root().parent_path() / ("run" + std::to_string(++runs_) + ".txt"); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool shutdown() {
    return kx_system_test::simpc({"--root", root().string(), "shutdown"}, root().parent_path() / "shutdown.txt") == 0;
  }

 private:
  int runs_ = 0;
};

Bytes load(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void save(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The first `seconds` of a Debian package's song, then `extra` events after it.
std::vector<Event> song_start(const char* name, double seconds, const std::vector<Event>& extra) {
  std::string error;
  auto song = midifile::read(load(fs::path(MIDI_MATERIAL_DIR) / name), error);
  EXPECT_TRUE(song) << error;
  std::vector<Event> out;
  if (!song) return out;
  for (const Event& e : *song)
    if (e.time_us < seconds * 1e6) out.push_back(e);
  const uint64_t end = static_cast<uint64_t>(seconds * 1e6);
  for (Event e : extra) {
    e.time_us += end;
    out.push_back(e);
  }
  return out;
}

Bytes sysex(size_t n) {
  Bytes b(n);
  for (size_t i = 1; i + 1 < n; ++i) b[i] = static_cast<uint8_t>((i * 7) % 0x80);
  b.front() = 0xF0;
  b.back() = 0xF7;
  return b;
}

// The card sections: card0 sends to a raw file, card1 to a standard MIDI file
// and hears `card1_in`; card2 (Quen Mira) has no MIDI port; card3 reports a
// running time code from 01:00:00:00 at 48 kHz.
std::string cards(const std::string& card1_in = "none") {
  return "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\nmidi_out = raw out0.bin\n"
         "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x004000\ndsp_version = 0x0108\n"
         "midi_out = file out1.mid\nmidi_in = " + card1_in + "\n"
         "[card2]\nslot = 3\nsubsystem_id = 0x7F31\ndsp_version = 0x0105\n"
         "[card3]\nslot = 4\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
         "timecode = running\ntimecode_start = 172800000\n";
}

TEST(Midi, ARealFilePlayedArrivesByteExactAtTheWireRate) {
  MidiPc pc(cards());
  ASSERT_EQ(pc.error(), "");
  // Every card with a MIDI port offers one device each way, the Quen Mira none.
  auto list = pc.run({"midiplay.exe", "--list"});
  ASSERT_EQ(list.code, 0) << list.output;
  for (const char* line : {"out 0: 1:Vireo Nova", "out 1: 2:Quen Alto+", "out 2: 4:Vireo Kappa", "in 0: 1:Vireo Nova",
                           "in 1: 2:Quen Alto+", "in 2: 4:Vireo Kappa"})
    EXPECT_NE(list.output.find(line), std::string::npos) << line << "\n" << list.output;
  EXPECT_EQ(list.output.find("out 3"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("in 3"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("product 90"), std::string::npos);
  EXPECT_NE(list.output.find("technology 1"), std::string::npos);

  // Six seconds of a real song, a SysEx larger than the byte ring, and a note after it.
  const Bytes big = sysex(12000);
  const std::vector<Event> song =
      song_start("music001.mid", 6, {{0, big}, {0, {0x90, 0x3C, 0x40}}, {100000, {0x90, 0x3C, 0x00}}});
  save(pc.root() / "drive_c" / "song.mid", midifile::write(song));
  std::string error;
  auto played = midifile::read(load(pc.root() / "drive_c" / "song.mid"), error);
  ASSERT_TRUE(played) << error;
  ASSERT_GT(played->size(), 50u);

  auto raw = pc.run({"midiplay.exe", "--quiet", "--running-status", "--device", "0", "C:\\song.mid"});
  ASSERT_EQ(raw.code, 0) << raw.output;
  auto smf = pc.run({"midiplay.exe", "--quiet", "--device", "1", "C:\\song.mid"});
  ASSERT_EQ(smf.code, 0) << smf.output;
  EXPECT_NE(smf.output.find("played " + std::to_string(played->size()) + " messages"), std::string::npos)
      << smf.output;
  ASSERT_TRUE(pc.shutdown());

  // Card 0: the bytes as the driver sent them, running status included.
  Bytes wire;
  uint8_t running = 0;
  for (const Event& e : *played) {
    const uint8_t status = e.bytes[0];
    const bool repeat = status < 0xF0 && status == running;
    wire.insert(wire.end(), e.bytes.begin() + (repeat ? 1 : 0), e.bytes.end());
    if (status < 0xF8) running = status < 0xF0 ? status : 0;
  }
  const Bytes out0 = load(pc.root() / "out0.bin");
  ASSERT_EQ(out0.size(), wire.size());
  EXPECT_TRUE(out0 == wire) << "the raw output differs from what was played";

  // Card 1: the same messages in the file's order, and no faster than the
  // wire: the note after the SysEx waits for its 12,000 bytes.
  auto got = midifile::read(load(pc.root() / "out1.mid"), error);
  ASSERT_TRUE(got) << error;
  ASSERT_EQ(got->size(), played->size());
  size_t big_at = 0;
  for (size_t i = 0; i < got->size(); ++i) {
    ASSERT_EQ((*got)[i].bytes, (*played)[i].bytes) << "message " << i;
    if ((*got)[i].bytes.size() == big.size()) big_at = i;
  }
  EXPECT_TRUE(in_time_order(got->begin(), got->end()));
  ASSERT_GT(big_at, 0u);
  EXPECT_GE((*got)[big_at + 1].time_us - (*got)[big_at].time_us, (big.size() - 1) * kByteUs - 2000);
}

TEST(Midi, ACardFedByAFileIsRecordedWithItsTimes) {
  // Five seconds of a real song, a SysEx that spans two of midirec's buffers,
  // a stray F7, and a note; the card plays it over and over.
  const Bytes long_one = sysex(1500);
  const std::vector<Event> song = song_start(
      "music004.mid", 5, {{0, long_one}, {600000, {0xF7}}, {700000, {0x90, 0x40, 0x50}}, {800000, {0x80, 0x40, 0x00}}});
  const fs::path file = fs::temp_directory_path() / ("midi-system-test-" + std::to_string(::getpid()) + ".mid");
  save(file, midifile::write(song));
  MidiPc pc(cards("file " + file.string()));
  ASSERT_EQ(pc.error(), "");
  std::string error;
  auto fed = midifile::read(load(file), error);
  ASSERT_TRUE(fed) << error;
  fs::remove(file);
  std::vector<Event> want;
  for (const Event& e : *fed)
    if (e.bytes != Bytes{0xF7}) want.push_back(e);

  // Wherever in a play the recording starts, twice a play's messages hold a
  // whole one.
  auto rec = pc.run({"midirec.exe", "--quiet", "--device", "1", "--messages", std::to_string(2 * want.size()),
                     "C:\\rec.mid"});
  ASSERT_EQ(rec.code, 0) << rec.output;
  auto got = midifile::read(load(pc.root() / "drive_c" / "rec.mid"), error);
  ASSERT_TRUE(got) << error;

  // One whole play in the recording: the messages with running status
  // resolved, the SysEx in one piece, and the stray F7 among the errors.
  size_t at = 0;
  while (at + want.size() <= got->size() &&
         !std::equal(want.begin(), want.end(), got->begin() + static_cast<long>(at),
                     [](const Event& a, const Event& b) { return a.bytes == b.bytes; }))
    ++at;
  ASSERT_LE(at + want.size(), got->size()) << "no whole play of the file in " << got->size() << " messages:\n"
                                           << rec.output;
  EXPECT_NE(rec.output.find(": F7\n"), std::string::npos) << rec.output;
  EXPECT_EQ(rec.output.find("unfinished"), std::string::npos) << rec.output;
  EXPECT_TRUE(in_time_order(got->begin() + static_cast<long>(at), got->begin() + static_cast<long>(at + want.size())));
}

// mtcread's lines "T ms: hh:mm:ss:ff RATE".
struct Cycle {
  unsigned h, m, s, f;
  std::string rate;
};
std::vector<Cycle> cycles_of(const std::string& output) {
  std::vector<Cycle> out;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    Cycle c{};
    char rate[32] = {};
    unsigned long t = 0;
    if (std::sscanf(line.c_str(), "%lu ms: %u:%u:%u:%u %31[^\n]", &t, &c.h, &c.m, &c.s, &c.f, rate) == 6) {
      c.rate = rate;
      out.push_back(c);
    }
  }
  return out;
}

TEST(Midi, TimeCodeIsSwitchedOnFromAnotherProcessAndSpellsTheCardsTime) {
  MidiPc pc(cards());
  ASSERT_EQ(pc.error(), "");
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  constexpr int kCard = 3;
  constexpr UINT kDevice = 2;
  ASSERT_EQ(kx_set_control(client, kCard, quen::MTC_ENABLE, 0), 1);
  // The time code's sample rate is the card's.
  int measured = 0;
  ASSERT_EQ(kx_get_control(client, kCard, quen::GET_MEASURED_RATE, &measured), 1);
  ASSERT_EQ(kx_set_control(client, kCard, quen::MTC_SAMPLE_RATE, measured * 10), 1);
  // The output port, which carries the position requests, in this process.
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, kDevice, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

  struct Case {
    int fps;
    int drop;
    const char* rate;
  } cases[] = {{30, 0, "30 fps"}, {24, 0, "24 fps"}, {25, 0, "25 fps"}, {30, 1, "30 fps drop"}};
  bool first = true;
  for (const auto& c : cases) {
    ASSERT_EQ(kx_set_control(client, kCard, quen::MTC_FRAME_RATE, c.fps), 1);
    ASSERT_EQ(kx_set_control(client, kCard, quen::MTC_DROP_FRAME, c.drop), 1);
    const fs::path output = pc.output_file();
    int code = -1;
    std::thread reader([&] { code = pc.start({"mtcread.exe", "--device", std::to_string(kDevice), "--cycles", "30", "--seconds", "120"}, output); });
    if (first) {
      // Switched on while mtcread listens: the driver follows the notification.
      EXPECT_TRUE(test_support::eventually([&] { return MidiPc::read(output).find("reading") != std::string::npos; },
                                           std::chrono::seconds(60)));
      EXPECT_EQ(kx_set_control(client, kCard, quen::MTC_ENABLE, 1), 1);
      first = false;
    }
    reader.join();
    const std::string text = MidiPc::read(output);
    ASSERT_EQ(code, 0) << text;
    const auto cycles = cycles_of(text);
    ASSERT_EQ(cycles.size(), 30u) << text;
    for (size_t i = 0; i < cycles.size(); ++i) {
      const Cycle& k = cycles[i];
      EXPECT_EQ(k.rate, c.rate) << text;
      EXPECT_EQ(k.h, 1u) << "the card's time code started at 01:00:00:00\n" << text;
      EXPECT_LT(k.f, static_cast<unsigned>(c.fps)) << text;
      if (i == 0) continue;
      const Cycle& p = cycles[i - 1];
      const unsigned count = (k.m * 60 + k.s) * c.fps + k.f, before = (p.m * 60 + p.s) * c.fps + p.f;
      // A cycle every two frames; a tick late by more than a cycle leaves one out.
      EXPECT_GT(count, before) << "cycle " << i << "\n" << text;
      EXPECT_EQ((count - before) % 2, 0u) << "cycle " << i << "\n" << text;
    }
  }
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  kx_close(client);
}

}  // namespace
