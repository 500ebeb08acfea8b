// The MIDI ports on mailboxes in plain memory: the output's running status,
// byte ring, long messages and reset; the input's parser, long buffers and
// times; the time-code generator against the reports the simulated card
// makes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "midi_in_port.h"
#include "midi_out_port.h"
#include "midi_port.h"
#include "time_code.h"

namespace {

using namespace quenlink;
using Bytes = std::vector<uint8_t>;

// A card's mailboxes and a DSP that takes MIDI-out bytes and puts MIDI-in
// bytes, as the card does, one call at a time.
struct Mailboxes {
  // `mib` holds what the card writes and `mob` what the host writes. The two indices of each ring
  // are split between them, so each side moves only its own index and reads the other's.
  alignas(4) std::array<uint8_t, 4096> mib{};
  alignas(4) std::array<uint8_t, 4096> mob{};
  // The rings point into this object's arrays, so it must not be copied or moved while a port uses
  // them.
  MidiRings rings() { return MidiRings(reinterpret_cast<uintptr_t>(mib.data()), reinterpret_cast<uintptr_t>(mob.data())); }

  // Everything up to the host's write index.
  Bytes dsp_take() {
    Bytes out;
    // A reference into the mailbox: moving it on is what frees the slots for the host.
    uint8_t& read = mib[quen::MIB_MIDI_OUT_READ_INDEX];
    while (read != mob[quen::MOB_MIDI_OUT_WRITE_INDEX]) {
      out.push_back(mob[quen::midi_slot_offset(quen::MOB_MIDI_OUT_RING, read)]);
      // Nine slots, numbered 0 to 8. Equal indices mean an empty ring, so at most eight bytes can
      // wait.
      read = static_cast<uint8_t>((read + 1) % 9);
    }
    return out;
  }
  // As many of `bytes` as fit before the host's read index; how many.
  size_t dsp_put(const Bytes& bytes) {
    uint8_t& write = mib[quen::MIB_MIDI_IN_WRITE_INDEX];
    size_t n = 0;
    // One of the 33 slots stays free to tell full from empty. With the read index at 0 and the
    // write index at 32, (32 + 1) % 33 is 0 and the ring is full with 32 bytes.
    while (n < bytes.size() && (write + 1) % 33 != mob[quen::MOB_MIDI_IN_READ_INDEX]) {
      mib[quen::midi_slot_offset(quen::MIB_MIDI_IN_RING, write)] = bytes[n++];
      write = static_cast<uint8_t>((write + 1) % 33);
    }
    return n;
  }
  void set_time_counter(uint32_t units) {
    // The count sits in the upper 24 bits of the word: 1 unit is stored as 0x100, and bits above
    // the 24th fall away.
    const uint32_t word = units << 8;
    std::memcpy(mib.data() + quen::MIB_TIME_COUNTER, &word, 4);
  }
};

// One recorded callback, kept in order of arrival so that tests can check sequence as well as
// content.
struct Note {
  UINT message;
  DWORD_PTR p1, p2;
};

// ---- MIDI out ----

struct OutFixture {
  // Declared before `port`, whose initialiser takes the rings from it and whose callback writes to
  // `notes`.
  Mailboxes m;
  std::vector<Note> notes;
  MidiOutPort port{m.rings(), [this](UINT msg, DWORD_PTR p1, DWORD_PTR p2) { notes.push_back({msg, p1, p2}); }};

  // Polls and lets the DSP take until nothing more comes.
  Bytes drain() {
    // Each round moves at most a mailbox ring's worth, so long data needs many rounds. The first
    // round without bytes ends the loop, and the bound keeps a port that never falls silent from
    // hanging the test.
    Bytes all;
    for (int i = 0; i < 100000; ++i) {
      port.poll();
      Bytes got = m.dsp_take();
      if (got.empty()) break;
      all.insert(all.end(), got.begin(), got.end());
    }
    return all;
  }
};

TEST(MidiOut, ShortMessagesGoOutWithTheirLengthsAndRunningStatus) {
  struct Case {
    const char* what;
    // Packed with the first byte lowest: 0x00403C90 is 90 3C 40. A low byte under 0x80 is data
    // under running status, so 0x0000503C sends 3C 50. Bytes beyond the message's length are
    // ignored, as the 05 in 0x000512C3 is, because a program change has two bytes.
    std::vector<DWORD> messages;
    Bytes wire;
  } cases[] = {
      {"note on, then running status", {0x00403C90, 0x0000503C}, {0x90, 0x3C, 0x40, 0x3C, 0x50}},
      {"no running status: nothing", {0x00403C}, {}},
      {"program change, two bytes", {0x000512C3, 0x00000007}, {0xC3, 0x12, 0x07}},
      {"real time does not end running status", {0x00403C90, 0xF8, 0x00403E}, {0x90, 0x3C, 0x40, 0xF8, 0x3E, 0x40}},
      {"a system message ends it", {0x00403C90, 0x000002F1, 0x00403E}, {0x90, 0x3C, 0x40, 0xF1, 0x02}},
      {"song position", {0x000201F2}, {0xF2, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    // A new port for each case, since running status would carry over from the last one.
    OutFixture f;
    for (DWORD msg : c.messages) f.port.data(msg);
    EXPECT_EQ(f.drain(), c.wire) << c.what;
  }
}

TEST(MidiOut, TheMailboxRingHoldsEightBytesFromWhereverItStarts) {
  OutFixture f;
  // Set before the local port is built, because its constructor takes the card's read index as its
  // own start. The fixture's own port was built on index 0 and is not used here.
  f.m.mib[quen::MIB_MIDI_OUT_READ_INDEX] = 4;
  MidiOutPort port(f.m.rings(), [](UINT, DWORD_PTR, DWORD_PTR) {});
  EXPECT_EQ(f.m.mob[quen::MOB_MIDI_OUT_WRITE_INDEX], 4) << "the ring starts empty";
  // Twelve bytes for a ring that takes eight; adding i << 8 raises the note number from 3C to 3F.
  for (int i = 0; i < 4; ++i) port.data(0x00403C90 + (i << 8));
  port.poll();
  // (4 + 8) % 9 is 3. The other four bytes wait in the port's own queue.
  EXPECT_EQ(f.m.mob[quen::MOB_MIDI_OUT_WRITE_INDEX], 3) << "slots 4 to 8 and 0 to 2";
  EXPECT_EQ(f.m.dsp_take(), (Bytes{0x90, 0x3C, 0x40, 0x90, 0x3D, 0x40, 0x90, 0x3E}));
}

TEST(MidiOut, IndicesFromTheMailboxAreReducedToTheRing) {
  OutFixture f;
  f.m.mib[quen::MIB_MIDI_OUT_READ_INDEX] = 200;  // 200 % 9 = 2
  MidiOutPort port(f.m.rings(), [](UINT, DWORD_PTR, DWORD_PTR) {});
  EXPECT_EQ(f.m.mob[quen::MOB_MIDI_OUT_WRITE_INDEX], 2);
  // Thirty bytes, and the DSP takes none, so the later polls meet a full ring and must not run
  // past it.
  for (int i = 0; i < 10; ++i) port.data(0x00403C90);
  for (int i = 0; i < 5; ++i) port.poll();
  EXPECT_LT(f.m.mob[quen::MOB_MIDI_OUT_WRITE_INDEX], 9);
  for (uint32_t b = quen::MOB_MIDI_OUT_RING + 12; b < quen::MOB_MIDI_OUT_WRITE_INDEX; ++b)
    EXPECT_EQ(f.m.mob[b], 0) << "byte " << b << " lies past the ring";
}

// Marks the header prepared by hand. It points into `data`, which must outlive it and must not be
// resized.
MIDIHDR prepared(Bytes& data) {
  MIDIHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(data.data());
  h.dwBufferLength = static_cast<DWORD>(data.size());
  h.dwFlags = MHDR_PREPARED;
  return h;
}

// A SysEx larger than the byte ring arrives whole, with the short message
// sent after it behind it; its header comes back once, when all its bytes
// are in.
TEST(MidiOut, ALongMessageLargerThanTheByteRingArrivesWhole) {
  OutFixture f;
  // More than the byte ring can hold, so the port has to keep the header and refill from it as
  // polls make room.
  Bytes sysex(MidiOutRing::kBytes + 2500);
  sysex.front() = 0xF0;
  // Data bytes stay below 0x80, so none looks like a status, and the changing value (byte 130 is
  // 2) shows a lost or swapped byte.
  for (size_t i = 1; i + 1 < sysex.size(); ++i) sysex[i] = static_cast<uint8_t>(i % 0x80);
  sysex.back() = 0xF7;
  MIDIHDR h = prepared(sysex);
  MIDIHDR unprepared{};
  EXPECT_EQ(f.port.long_data(&unprepared), static_cast<DWORD>(MIDIERR_UNPREPARED));
  ASSERT_EQ(f.port.long_data(&h), static_cast<DWORD>(MMSYSERR_NOERROR));
  // A header still queued is refused, which keeps it from being returned twice.
  EXPECT_EQ(f.port.long_data(&h), static_cast<DWORD>(MIDIERR_STILLPLAYING));
  EXPECT_TRUE(h.dwFlags & MHDR_INQUEUE);
  EXPECT_TRUE(f.notes.empty()) << "not all of it is in the byte ring yet";
  // Sent while the SysEx is only partly in, to check that a short message cannot overtake it.
  f.port.data(0x00403C90);
  Bytes wire = f.drain();
  Bytes want = sysex;
  want.insert(want.end(), {0x90, 0x3C, 0x40});
  EXPECT_EQ(wire, want);
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0].message, static_cast<UINT>(MOM_DONE));
  EXPECT_EQ(f.notes[0].p1, reinterpret_cast<DWORD_PTR>(&h));
  EXPECT_EQ(h.dwFlags & (MHDR_DONE | MHDR_INQUEUE), static_cast<DWORD>(MHDR_DONE));
  EXPECT_TRUE(f.port.drained());
}

TEST(MidiOut, ResetDropsWhatWaitsReturnsHeadersAndTurnsNotesOff) {
  OutFixture f;
  f.port.data(0x00403C90);
  f.port.poll();  // 3 bytes in the mailbox ring, not yet read
  // Twice the ring's size, so the header cannot be finished before the reset and is still there to
  // be returned.
  Bytes big(MidiOutRing::kBytes * 2, 0x01);
  big.front() = 0xF0;
  MIDIHDR h = prepared(big);
  ASSERT_EQ(f.port.long_data(&h), static_cast<DWORD>(MMSYSERR_NOERROR));
  // Also takes back the three bytes in the mailbox: the expected wire data holds no 90 3C 40.
  f.port.reset();
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0].message, static_cast<UINT>(MOM_DONE));
  EXPECT_TRUE(h.dwFlags & MHDR_DONE);
  // Data without a status is dropped after the reset, so nothing of it may show up on the wire.
  f.port.data(0x00003C);  // running status is gone
  Bytes want;
  // Control change 7B, all notes off, on each of the 16 channels: channel index 9 gets B9 7B 00.
  for (uint8_t ch = 0; ch < 16; ++ch) want.insert(want.end(), {static_cast<uint8_t>(0xB0 | ch), 0x7B, 0x00});
  EXPECT_EQ(f.drain(), want);
}

// A position request goes in only between messages, and the application's
// next running-status message carries its status again.
TEST(MidiOut, APositionRequestWaitsForTheEndOfAMessage) {
  OutFixture f;
  // One SysEx split over two headers. The first has no F7, so the message is still open when that
  // header is done.
  Bytes first = {0xF0, 0x01, 0x02};
  Bytes rest = {0x03, 0xF7};
  MIDIHDR a = prepared(first), b = prepared(rest);
  f.port.data(0x00403C90);
  f.port.long_data(&a);
  // Asked for inside the open SysEx; the request has to be kept until the F7 of the second header
  // has gone out.
  f.port.request_position();
  Bytes wire = f.drain();
  EXPECT_EQ(wire, (Bytes{0x90, 0x3C, 0x40, 0xF0, 0x01, 0x02})) << "not inside the SysEx";
  f.port.long_data(&b);
  wire = f.drain();
  Bytes want = {0x03, 0xF7};
  want.insert(want.end(), std::begin(quen::MIDI_POSITION_REQUEST), std::end(quen::MIDI_POSITION_REQUEST));
  EXPECT_EQ(wire, want);
  f.port.data(0x00403C90);
  f.drain();
  f.port.request_position();
  f.drain();
  // The application sends only 3E 40. The request has ended running status for the receiver, so
  // the port puts the 90 back in front.
  f.port.data(0x00403E);
  EXPECT_EQ(f.drain(), (Bytes{0x90, 0x3E, 0x40}));
}

// ---- MIDI in ----

struct InFixture : MidiParser::Output {
  std::vector<Note> notes;
  void data(DWORD m, DWORD t) override { notes.push_back({MIM_DATA, m, t}); }
  void error(DWORD m, DWORD t) override { notes.push_back({MIM_ERROR, m, t}); }
  // The flag is stored as message 0 when true and 1 when false. The parser sets it only for a
  // status other than F7 that cuts a SysEx short, so a regular F7 is recorded as 1.
  void sysex(uint8_t b, DWORD t, bool ends) override { notes.push_back({ends ? 0u : 1u, b, t}); }
};

TEST(MidiParser, BytesBecomeMessages) {
  const UINT D = MIM_DATA, E = MIM_ERROR, S = 1, END = 0;
  struct Case {
    const char* what;
    Bytes in;
    // The kind of output and its packed value. In the running status case the parser keeps 90
    // after the first message, so 3E 40 gives 0x403E90. An incomplete message is reported with the
    // bytes it has: 90 3C gives the error 0x3C90.
    std::vector<std::pair<UINT, DWORD>> out;
  } cases[] = {
      {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {{D, 0x403C90}, {D, 0x403E90}}},
      {"a status after running status is no error", {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}, {{D, 0x403C90}, {D, 0x3C80}}},
      {"an incomplete message", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {{E, 0x3C90}, {D, 0x3C80}}},
      {"a stray F7", {0xF7}, {{E, 0xF7}}},
      {"data with no message", {0x3C}, {{E, 0x3C}}},
      {"real time inside a message", {0x90, 0x3C, 0xF8, 0x40}, {{D, 0xF8}, {D, 0x403C90}}},
      {"quarter frame", {0xF1, 0x25}, {{D, 0x25F1}}},
      {"song position, then no running status", {0xF2, 0x01, 0x02, 0x03}, {{D, 0x0201F2}, {E, 0x03}}},
      {"tune request", {0xF6}, {{D, 0xF6}}},
      {"SysEx", {0xF0, 0x01, 0xF7}, {{S, 0xF0}, {S, 0x01}, {S, 0xF7}}},
      {"SysEx ended by a status", {0xF0, 0x01, 0x90, 0x3C, 0x40}, {{S, 0xF0}, {S, 0x01}, {END, 0x90}, {D, 0x403C90}}},
  };
  for (const auto& c : cases) {
    InFixture f;
    // New for each case, as running status and a half-read message live on between feeds. The
    // times are all 0 here and are tested with the port below.
    MidiParser p;
    for (uint8_t b : c.in) p.feed(b, 0, f);
    std::vector<std::pair<UINT, DWORD>> got;
    for (const auto& n : f.notes) got.push_back({n.message, static_cast<DWORD>(n.p1)});
    EXPECT_EQ(got, c.out) << c.what;
  }
}

struct InPortFixture {
  Mailboxes m;
  std::vector<Note> notes;
  // Counts the calls; the lambda returns true, as if the event had been set.
  int triggers = 0;
  MidiInPort port{m.rings(), [this](UINT msg, DWORD_PTR p1, DWORD_PTR p2) { notes.push_back({msg, p1, p2}); },
                  [this] { return ++triggers, true; }, 1000};
};

TEST(MidiIn, LongBuffersTakeSysExAndMessagesCarryTheirTimes) {
  InPortFixture f;
  // Put in before start() to show that the port skips what the ring held by then.
  f.m.dsp_put({0x90, 0x3C, 0x40});  // before start: stale
  std::array<uint8_t, 16> a{}, b{};
  std::array<uint8_t, 4> small{};
  MIDIHDR ha{}, hb{}, hs{};
  // Two buffers of 16 bytes and one of 4, the small one to be overrun by a SysEx later on.
  for (auto [h, buf, n] : {std::tuple{&ha, a.data(), 16}, {&hb, b.data(), 16}, {&hs, small.data(), 4}}) {
    h->lpData = reinterpret_cast<LPSTR>(buf);
    h->dwBufferLength = n;
    h->dwFlags = MHDR_PREPARED;
  }
  MIDIHDR unprepared{};
  EXPECT_EQ(f.port.add_buffer(&unprepared), static_cast<DWORD>(MIDIERR_UNPREPARED));
  ASSERT_EQ(f.port.add_buffer(&ha), static_cast<DWORD>(MMSYSERR_NOERROR));
  EXPECT_EQ(f.port.add_buffer(&ha), static_cast<DWORD>(MIDIERR_STILLPLAYING));
  f.port.start(2000);
  f.port.poll(2005);
  EXPECT_TRUE(f.notes.empty()) << "input from before the start is dropped";

  // The F7 returns the buffer after 4 of its 16 bytes, and the note on that follows goes out as a
  // short message.
  f.m.dsp_put({0xF0, 0x01, 0x02, 0xF7, 0x90, 0x3C, 0x40});
  f.port.poll(2010);
  ASSERT_EQ(f.notes.size(), 2u);
  EXPECT_EQ(f.notes[0].message, static_cast<UINT>(MIM_LONGDATA));
  EXPECT_EQ(ha.dwBytesRecorded, 4u);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0xF0, 0x01, 0x02, 0xF7}));
  EXPECT_EQ(ha.dwFlags & (MHDR_DONE | MHDR_INQUEUE), static_cast<DWORD>(MHDR_DONE));
  EXPECT_EQ(f.notes[1].message, static_cast<UINT>(MIM_DATA));
  EXPECT_EQ(f.notes[1].p1, 0x403C90u);
  EXPECT_EQ(f.notes[1].p2, 10u) << "milliseconds since the start";

  // A SysEx larger than its buffer goes on in the next; without a buffer its bytes are lost.
  f.notes.clear();
  // The order of adding decides the order of filling: the small buffer takes F0 1 2 3 and the next
  // one 4 5 F7.
  f.port.add_buffer(&hs);
  f.port.add_buffer(&hb);
  Bytes sysex = {0xF0, 1, 2, 3, 4, 5, 0xF7};
  f.m.dsp_put(sysex);
  f.port.poll(2020);
  ASSERT_EQ(f.notes.size(), 2u);
  EXPECT_EQ(hs.dwBytesRecorded, 4u);
  EXPECT_EQ(hb.dwBytesRecorded, 3u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{4, 5, 0xF7}));
  f.notes.clear();
  // No buffer is queued now, so the three SysEx bytes vanish without a notification and only the
  // real-time byte F8 arrives.
  f.m.dsp_put({0xF0, 1, 0xF7, 0xF8});
  f.port.poll(2030);
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0].p1, 0xF8u);

  // Stop returns a buffer that holds bytes as a long error; reset returns the rest.
  f.notes.clear();
  // Clears MHDR_DONE left from the first use, as preparing the headers again would.
  ha.dwFlags = hb.dwFlags = MHDR_PREPARED;
  f.port.add_buffer(&ha);
  f.port.add_buffer(&hb);
  f.m.dsp_put({0xF0, 0x7E});
  f.port.poll(2040);
  // Returns only the buffer that already holds F0 7E. The empty one stays queued until the reset,
  // which stamps it 2050 - 2000 = 50.
  f.port.stop();
  f.port.reset(2050);
  ASSERT_EQ(f.notes.size(), 2u);
  EXPECT_EQ(f.notes[0].message, static_cast<UINT>(MIM_LONGERROR));
  EXPECT_EQ(f.notes[0].p1, reinterpret_cast<DWORD_PTR>(&ha));
  EXPECT_EQ(f.notes[1].message, static_cast<UINT>(MIM_LONGDATA));
  EXPECT_EQ(f.notes[1].p2, 50u);
  EXPECT_FALSE(f.port.has_buffers());
}

// ---- Time code ----

Bytes report(uint32_t position, uint32_t rate, bool running) {
  return sim::MidiPort::report({position, rate, running});
}

TEST(TimeCode, ReportsOfTheCardDecodeToTheirPosition) {
  // The values include zero, both sides of the sign bit and the largest 32-bit position. The
  // decoded position has to match exactly, not just to the nearest frame.
  for (uint32_t position : {0u, 1u, 48000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u})
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
      const Bytes r = report(position, rate, true);
      ASSERT_EQ(r.size(), 17u);
      EXPECT_EQ(report_position(report_value(&r[11]), rate), position) << position << " at " << rate;
    }
}

struct Generator {
  uint32_t counter = 0;
  int triggers = 0;
  // Reads `counter` anew on each call, so a test moves the card's time by assigning to it.
  TimeCodeGenerator g{[this] { return counter; }, [this] { return ++triggers, true; }};
  std::vector<uint8_t> quarters;

  // Every byte of a report offered; what the generator gave back.
  Bytes offer(const Bytes& bytes) {
    Bytes given;
    for (uint8_t b : bytes) {
      // A byte that may belong to a report is held back, and no branch below adds it. If the match
      // fails, GIVE_BACK returns the held bytes, so that `given` equals the input again.
      auto o = g.offer(b);
      if (o.kind == TimeCodeGenerator::Offer::PASS) given.push_back(b);
      if (o.kind == TimeCodeGenerator::Offer::GIVE_BACK) given.insert(given.end(), o.bytes.begin(), o.bytes.begin() + o.count);
      if (o.kind == TimeCodeGenerator::Offer::QUARTER_FRAME) take(o.quarters);
    }
    return given;
  }
  void take(const TimeCodeGenerator::QuarterFrames& q) { quarters.insert(quarters.end(), q.bytes.begin(), q.bytes.begin() + q.count); }
  void tick() { take(g.tick()); }
};

TEST(TimeCode, TheMatcherTakesReportsAndEchoesAndGivesBackTheRest) {
  Generator gen;
  const Bytes r = report(1000, 48000, true);
  EXPECT_EQ(gen.offer(r), r) << "switched off, every byte passes";
  gen.g.set(quen::MTC_ENABLE, 1);
  // The whole report is swallowed and must not reach the application.
  EXPECT_EQ(gen.offer(r), Bytes{});
  const Bytes echo(std::begin(quen::MIDI_POSITION_REQUEST), std::end(quen::MIDI_POSITION_REQUEST));
  EXPECT_EQ(gen.offer(echo), Bytes{});
  Bytes broken = r;
  // The match fails only at the eleventh byte, so the ten held before it have to come back in
  // order ahead of it.
  broken[10] = 0x05;  // b10 is 1 or 2
  EXPECT_EQ(gen.offer(broken), broken) << "a broken report is ordinary input";
  const Bytes other = {0x90, 0x3C, 0x40, 0xF0, 0x00, 0x7E, 0xF7};
  EXPECT_EQ(gen.offer(other), other);
}

// The generator locks on the reports, follows the card's counter and spells
// the card's time in quarter frames, every piece in turn, at every frame rate.
TEST(TimeCode, QuarterFramesSpellTheCardsTime) {
  struct Case {
    int fps;
    bool drop;
    // The frame-rate type as it stands in piece 7, shifted left by one above the hours bit: 25 fps
    // is type 1 and gives 2, 30 drop is type 2 and gives 4, 30 is type 3 and gives 6.
    int rate_code;
  } cases[] = {{24, false, 0}, {25, false, 2}, {30, false, 6}, {30, true, 4}};
  for (const auto& c : cases) {
    Generator gen;
    // In hundredths of a hertz: 4,800,000 is 48 kHz.
    gen.g.set(quen::MTC_SAMPLE_RATE, 4800000);
    gen.g.set(quen::MTC_FRAME_RATE, c.fps);
    gen.g.set(quen::MTC_DROP_FRAME, c.drop);
    gen.g.set(quen::MTC_ENABLE, 1);
    EXPECT_EQ(gen.g.state(), TimeCodeGenerator::IDLE);
    // 01:02:03 and some frames.
    const uint32_t start = ((1 * 60 + 2) * 60 + 3) * 48000 + 7000;
    uint64_t card_frames = start;  // the card's position, advanced in 32-frame units
    // One report is not enough: the first leads to WAITING, and a second one to LOCKED.
    gen.offer(report(start, 48000, true));
    EXPECT_EQ(gen.g.state(), TimeCodeGenerator::WAITING);
    gen.offer(report(start, 48000, true));
    EXPECT_EQ(gen.g.state(), TimeCodeGenerator::LOCKED);
    // A millisecond a tick (48 frames, a unit and a half of the counter),
    // and now and then a tick 20 ms late, which catches up on the pieces.
    uint64_t units = 0;
    // After 50 comes 70, then 71 and so on up to 100, then 120. The last step lands on 3000
    // exactly.
    for (int ms = 1; ms <= 3000; ms += ms % 50 == 0 ? 20 : 1) {
      // The counter is the number of 32-frame units rounded up: 48 frames at 1 ms need 2 units, 96
      // frames at 2 ms need 3. At 3000 ms it stands at 4500.
      const uint64_t target = uint64_t(ms) * 48;
      while (units * 32 < target) ++units;
      gen.counter = static_cast<uint32_t>(units & 0xFFFFFF);
      gen.tick();
    }
    card_frames += units * 32;
    EXPECT_EQ(gen.g.state(), TimeCodeGenerator::SENDING) << c.fps;
    EXPECT_GT(gen.triggers, 10);
    // Whole cycles of eight pieces, each the time of its cycle's first frame.
    ASSERT_GT(gen.quarters.size(), 100u) << c.fps;
    // The output may begin in the middle of a cycle, so the check starts at the first piece
    // numbered 0.
    size_t i = 0;
    while (i < gen.quarters.size() && gen.quarters[i] >> 4 != 0) ++i;
    int cycles = 0;
    uint32_t last_frame_count = 0;
    for (; i + 8 <= gen.quarters.size(); i += 8) {
      uint32_t n[8];
      for (int k = 0; k < 8; ++k) {
        // The high four bits are the piece number and the low four its value; a piece lost or
        // repeated in the late ticks would break the sequence.
        ASSERT_EQ(gen.quarters[i + k] >> 4, k) << c.fps << ": piece " << i + k;
        n[k] = gen.quarters[i + k] & 0xF;
      }
      // Each field comes low half first: 29 frames is 0x1D, sent as D and then 1.
      const uint32_t frames = n[0] | n[1] << 4, seconds = n[2] | n[3] << 4, minutes = n[4] | n[5] << 4;
      const uint32_t hours = n[6] | (n[7] & 1) << 4;
      EXPECT_EQ(n[7] & 6, static_cast<uint32_t>(c.rate_code)) << c.fps;
      EXPECT_EQ(hours, 1u);
      EXPECT_EQ(minutes, 2u);
      EXPECT_TRUE(seconds >= 3 && seconds <= 6) << seconds;
      EXPECT_LT(frames, static_cast<uint32_t>(c.fps));
      // No minute passes during the run, so seconds and frames alone number the frames.
      const uint32_t count = seconds * c.fps + frames;
      if (cycles > 0) {
        // Eight pieces at four a frame take two frames, so each cycle has to stand two later than
        // the last.
        EXPECT_EQ(count, last_frame_count + 2) << c.fps << ": a cycle spans two frames";
      }
      last_frame_count = count;
      ++cycles;
    }
    // At 24 fps three seconds hold 72 frames, or 36 cycles; more than 24 are asked for, which
    // leaves room for the start.
    EXPECT_GT(cycles, c.fps) << "every two frames a cycle, for more than two seconds";
    // The last cycle is the time the card stands at, within the cycle's two frames.
    const uint64_t card_seconds = card_frames / 48000;
    // At 24 fps the card ends at second 6 plus 7000 sample frames, so 6 * 24 + 3 = 147, and the
    // last cycle may start at 144 to 147.
    const uint32_t card_count = static_cast<uint32_t>((card_seconds % 60) * c.fps + (card_frames % 48000) * c.fps / 48000);
    EXPECT_LE(last_frame_count, card_count);
    EXPECT_GE(last_frame_count + 3, card_count);
  }
}

TEST(TimeCode, SettingsAreCheckedAndAStoppedCardReturnsToIdle) {
  Generator gen;
  gen.g.set(quen::MTC_SAMPLE_RATE, 0);  // no division by zero
  gen.g.set(quen::MTC_SAMPLE_RATE, 9600000);
  // A negative frame rate must not keep the generator from locking below.
  gen.g.set(quen::MTC_FRAME_RATE, -5);
  gen.g.set(quen::MTC_ENABLE, 1);
  gen.offer(report(96000, 96000, true));
  gen.offer(report(96000, 96000, true));
  EXPECT_EQ(gen.g.state(), TimeCodeGenerator::LOCKED);
  const auto t = gen.g.time();
  EXPECT_EQ(t.seconds, 1u) << "96 kHz from 9,600,000";
  EXPECT_EQ(t.frames, 0u);
  // The same position, but with the card reported as stopped.
  gen.offer(report(96000, 96000, false));
  EXPECT_EQ(gen.g.state(), TimeCodeGenerator::IDLE);
  EXPECT_EQ(gen.g.request_period(), 250);
  gen.g.set(quen::MTC_ENABLE, 0);
  EXPECT_EQ(gen.g.state(), TimeCodeGenerator::OFF);

  // At 48000 Hz and 30 fps a position of 48000 frames is 00:00:01:00.
  Generator at30;
  at30.g.set(quen::MTC_ENABLE, 1);
  // No rates are set here, so the defaults apply; a report from a stopped card still sets the
  // time.
  at30.offer(report(48000, 48000, false));
  const auto s = at30.g.time();
  EXPECT_EQ(std::vector<uint32_t>({s.hours, s.minutes, s.seconds, s.frames}), std::vector<uint32_t>({0, 0, 1, 0}));
}

}  // namespace
