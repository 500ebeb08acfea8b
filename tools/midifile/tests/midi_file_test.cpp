// Standard MIDI files read and written, real files from a Debian package
// included, and byte streams cut into messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "midi_file.h"

namespace {

using midifile::Event;
using Bytes = std::vector<uint8_t>;

Bytes load(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> material() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(MIDI_MATERIAL_DIR))
    if (e.path().extension() == ".mid") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every real file reads into well-formed messages in time order, and what
// `write` makes of them reads back the same at its 1 ms resolution.
TEST(MidiFile, RealFilesReadAndSurviveAWriteAndRead) {
  const auto files = material();
  ASSERT_GE(files.size(), 5u);
  for (const auto& f : files) {
    std::string error;
    auto events = midifile::read(load(f), error);
    ASSERT_TRUE(events) << f << ": " << error;
    ASSERT_GT(events->size(), 100u) << f;
    uint64_t last = 0;
    for (const Event& e : *events) {
      ASSERT_GE(e.time_us, last) << f;
      last = e.time_us;
      ASSERT_GE(e.bytes[0], 0x80) << f;
      if (e.bytes[0] < 0xF0) {
        ASSERT_EQ(e.bytes.size(), size_t(quen::midi_message_length(e.bytes[0]))) << f;
      }
    }
    EXPECT_GT(last, 30'000'000u) << f << " is a song of more than half a minute";
    auto again = midifile::read(midifile::write(*events), error);
    ASSERT_TRUE(again) << error;
    ASSERT_EQ(again->size(), events->size());
    for (size_t i = 0; i < events->size(); ++i) {
      ASSERT_EQ((*again)[i].bytes, (*events)[i].bytes) << f << " event " << i;
      ASSERT_EQ((*again)[i].time_us, (*events)[i].time_us / 1000 * 1000) << f << " event " << i;
    }
  }
}

// A one-track file of `division` with a tempo of `tempo` us a quarter, then
// `notes` note-ons each the longest delta (2^28 - 1 ticks) after the last.
Bytes far_notes(uint16_t division, uint32_t tempo, int notes) {
  Bytes track = {0x00, 0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)};
  for (int i = 0; i < notes; ++i) track.insert(track.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40});
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  const auto n = static_cast<uint32_t>(track.size());
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division),
                'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  file.resize(file.size() + track.size());
  std::copy(track.begin(), track.end(), file.end() - static_cast<long>(track.size()));
  return file;
}

TEST(MidiFile, FilesThatAreNotWholeAreRefused) {
  const Bytes good = midifile::write({{0, {0x90, 0x3C, 0x40}}, {1000, {0x80, 0x3C, 0x00}}});
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a standard MIDI file"},
      {"another chunk", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1}, "not a standard MIDI file"},
      {"no track", Bytes(good.begin(), good.begin() + 14), "track 0 is missing"},
      {"track cut", Bytes(good.begin(), good.end() - 6), "track 0 is cut short"},
      {"header past the end", Bytes{'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFA, 0, 0, 0, 1, 0, 96},
       "the header is cut short"},
      {"slowest tempo, longest deltas", far_notes(1, 0xFFFFFF, 3), "an event comes later than 2^53 microseconds"},
      {"past 2^64 us", far_notes(1, 0xFFFFFF, 5000), "an event comes later than 2^53 microseconds"},
      {"25 fps, a tick a frame", far_notes(0xE701, 500000, 900), "an event comes later than 2^53 microseconds"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(midifile::read(c.file, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // Running status with no status before it.
  Bytes bad = good;
  bad[22 + 1] = 0x3C;
  std::string error;
  EXPECT_FALSE(midifile::read(bad, error));
  EXPECT_EQ(error, "track 0: a data byte with no status");
}

TEST(MidiFile, TempoChangesMoveTheEventsThatFollow) {
  // 96 ticks a quarter; a quarter at 500 ms, then at 250 ms.
  const Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 23,
                      0x60, 0x90, 0x3C, 0x40,                    // at 1 quarter
                      0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // 250,000 us a quarter
                      0x60, 0x3C, 0x00,                          // running status, 1 quarter on
                      0x00, 0xF0, 0x02, 0x7E, 0xF7,              // a SysEx
                      0x00, 0xFF, 0x2F, 0x00};
  std::string error;
  auto events = midifile::read(file, error);
  ASSERT_TRUE(events) << error;
  const std::vector<Event> want = {{500000, {0x90, 0x3C, 0x40}}, {750000, {0x90, 0x3C, 0x00}},
                                   {750000, {0xF0, 0x7E, 0xF7}}};
  EXPECT_EQ(*events, want);
}

TEST(StreamParser, CutsBytesIntoMessages) {
  struct Case {
    const char* what;
    Bytes in;
    std::vector<Bytes> out;
  } cases[] = {
      {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}}},
      {"two-byte messages", {0xC1, 0x05, 0x06}, {{0xC1, 0x05}, {0xC1, 0x06}}},
      {"real time inside a message", {0x90, 0x3C, 0xF8, 0x40}, {{0xF8}, {0x90, 0x3C, 0x40}}},
      {"SysEx", {0xF0, 0x01, 0x02, 0xF7}, {{0xF0, 0x01, 0x02, 0xF7}}},
      {"SysEx ended by a status", {0xF0, 0x01, 0x90, 0x3C, 0x40}, {{0xF0, 0x01}, {0x90, 0x3C, 0x40}}},
      {"stray F7", {0xF7}, {{0xF7}}},
      {"data with no status", {0x3C}, {{0x3C}}},
      {"no running status after a system message", {0x90, 0x3C, 0x40, 0xF1, 0x12, 0x3C}, {{0x90, 0x3C, 0x40}, {0xF1, 0x12}, {0x3C}}},
      {"message cut short", {0x90, 0x3C, 0xB0, 0x07, 0x64}, {{0x90, 0x3C}, {0xB0, 0x07, 0x64}}},
      {"tune request", {0xF6}, {{0xF6}}},
  };
  for (const auto& c : cases) {
    midifile::StreamParser parser;
    std::vector<Event> events;
    for (size_t i = 0; i < c.in.size(); ++i) parser.feed(c.in[i], i, events);
    std::vector<Bytes> got;
    for (const auto& e : events) got.push_back(e.bytes);
    EXPECT_EQ(got, c.out) << c.what;
  }
}

}  // namespace
