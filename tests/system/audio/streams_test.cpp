// The driver through the multimedia system of the test process itself, on a
// booted machine with one Vireo Kappa: format queries, positions, pause on
// the manual clock, loops, reset and stop returning their headers once, a
// second rate on a busy card, two applications at once, and the driver's
// library freed while a stream plays.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmddk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio_pc.h"
#include "eventually.h"
#include "test_processes.h"

namespace {

using audio_test::AudioPc;
using audio_test::find_in_both;
using audio_test::read_wav;
using audio_test::sound_path;

constexpr const char* kKappa =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
    "external_rate = 44100\noutput1 = file out0-1.wav\noutput2 = file out0-2.wav\noutput3 = file out0-3.wav\n";

using test_support::eventually;

WAVEFORMATEX pcm(int channels, DWORD rate, int bits = 16, int container = 2) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * container);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// What the callback function heard, in order.
struct Heard {
  std::mutex mutex;
  std::vector<UINT> messages;
  std::vector<WAVEHDR*> headers;
  size_t count(UINT m) {
    std::lock_guard lock(mutex);
    return std::count(messages.begin(), messages.end(), m);
  }
};
Heard g_heard;
void CALLBACK heard(HDRVR, UINT msg, DWORD_PTR, DWORD_PTR p1, DWORD_PTR) {
  std::lock_guard lock(g_heard.mutex);
  g_heard.messages.push_back(msg);
  g_heard.headers.push_back(reinterpret_cast<WAVEHDR*>(p1));
}

// Closes a device the test left open (a failed assertion) before the
// machine goes, so nothing plays from blocks that are gone.
struct CloseAtEnd {
  HWAVEOUT& out;
  ~CloseAtEnd() {
    if (out && waveOutReset(out) == MMSYSERR_NOERROR) waveOutClose(out);
  }
};

// A stereo ramp no sample of which is 0, so the sound can be told from silence.
std::vector<int16_t> ramp(size_t frames, int16_t start) {
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(((start + i) % 30000) + 1);
  return v;
}

// The non-zero samples of a stereo 24-bit output file, as 16-bit values.
std::vector<int16_t> sounding(const std::filesystem::path& file) {
  SF_INFO info;
  auto all = read_wav(file, info);
  std::vector<int16_t> out;
  for (int v : all)
    if (v != 0) out.push_back(static_cast<int16_t>(v >> 16));
  return out;
}

DWORD samples_played(HWAVEOUT out) {
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  waveOutGetPosition(out, &t, sizeof t);
  return t.u.sample;
}

class KappaStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc_.error(), "");
    g_heard.messages.clear();
    g_heard.headers.clear();
  }
  bool clock(const std::vector<std::string>& words) {
    std::vector<std::string> args{"--root", pc_.root().string(), "clock"};
    args.insert(args.end(), words.begin(), words.end());
    return kx_system_test::simpc(args, pc_.root().parent_path() / "clock.txt") == 0;
  }
  // The first write starts the pair through the service, which moves on
  // machine time: the stopped clock goes on a millisecond at a time until
  // the card plays.
  bool start_playing(HWAVEOUT out, WAVEHDR& h) {
    std::atomic<bool> playing{false};
    std::thread stepper([&] {
      while (!playing) clock({"step", "1"});
    });
    const bool written = waveOutWrite(out, &h, sizeof h) == MMSYSERR_NOERROR;
    const bool moved = written && eventually([&] { return samples_played(out) > 0; });
    playing = true;
    stepper.join();
    return moved;
  }
  // Steps the stopped clock 10 ms at a time until the position is `samples`
  // (of a 48 kHz stream), each step once the card has played the one before,
  // so the card is never more than a step past it.
  bool step_until(HWAVEOUT out, DWORD samples) {
    for (DWORD at = samples_played(out); at < samples;) {
      if (!clock({"step", "10"})) return false;
      const DWORD due = std::min<DWORD>(samples, at + 480);
      if (!eventually([&] { return samples_played(out) >= due; })) return false;
      at = samples_played(out);
    }
    return true;
  }
  AudioPc pc_{kKappa};
};

TEST_F(KappaStreams, FormatQueriesAndASecondRateOnABusyCard) {
  struct Case {
    WAVEFORMATEX format;
    MMRESULT expected;
  } cases[] = {
      {pcm(2, 48000), MMSYSERR_NOERROR},      {pcm(1, 44100), MMSYSERR_NOERROR},
      {pcm(2, 96000), MMSYSERR_NOERROR},      {pcm(2, 96000, 24, 4), MMSYSERR_NOERROR},
      {pcm(2, 48000, 32, 4), MMSYSERR_NOERROR}, {pcm(2, 48000, 8, 1), WAVERR_BADFORMAT},
      {pcm(2, 48000, 24, 3), WAVERR_BADFORMAT}, {pcm(2, 22050), WAVERR_BADFORMAT},
      {pcm(2, 40000), WAVERR_BADFORMAT},      {pcm(3, 48000), WAVERR_BADFORMAT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waveOutOpen(nullptr, 0, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected)
        << c.format.nChannels << " x " << c.format.wBitsPerSample << " bits at " << c.format.nSamplesPerSec;
  WAVEFORMATEX f = pcm(2, 48000);
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

  HWAVEOUT first = nullptr, second = nullptr, again = nullptr;
  WAVEFORMATEX f48 = pcm(2, 48000), f44 = pcm(2, 44100);
  ASSERT_EQ(waveOutOpen(&first, 0, &f48, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(&second, 1, &f44, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED)
      << "the card runs at 48 kHz: refused after the wait for the rate";
  EXPECT_EQ(waveOutOpen(&again, 0, &f48, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED) << "the pair is taken";
  ASSERT_EQ(waveOutOpen(&second, 1, &f48, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR) << "the same rate opens";
  EXPECT_EQ(waveOutClose(second), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(first), MMSYSERR_NOERROR);
}

TEST_F(KappaStreams, PositionsLoopsResetAndCallbacks) {
  HWAVEOUT out = nullptr;
  WAVEFORMATEX f = pcm(2, 48000);
  ASSERT_EQ(waveOutOpen(&out, 0, &f, reinterpret_cast<DWORD_PTR>(heard), 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  EXPECT_EQ(g_heard.count(WOM_OPEN), 1u);
  // Every block and header the device may play lives until it is closed.
  auto data = ramp(4800, 0);
  auto loop = ramp(1000, 5);
  std::vector<std::vector<int16_t>> blocks(3, ramp(48000, 9));
  WAVEHDR h{}, l{}, hs[3] = {};
  CloseAtEnd closing{out};
  // The sound is compared sample for sample, so the card moves only when
  // the test steps the clock, and never further than the test knows of.
  ASSERT_TRUE(clock({"stop"}));

  // 4800 frames (100 ms): the position ends at what was written, in every unit.
  h.lpData = reinterpret_cast<LPSTR>(data.data());
  h.dwBufferLength = static_cast<DWORD>(data.size() * 2);
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(start_playing(out, h));
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_STILLPLAYING) << "a queued header is not queued twice";
  // Up to the end of the header, in steps the card follows; one step more
  // brings the driver's tick that sees it played.
  ASSERT_TRUE(step_until(out, 4800));
  ASSERT_TRUE(clock({"step", "1"}));
  ASSERT_TRUE(eventually([&] { return g_heard.count(WOM_DONE) == 1; }));
  EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
  MMTIME t{};
  t.wType = TIME_BYTES;
  ASSERT_EQ(waveOutGetPosition(out, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.u.cb, 19200u);
  t.wType = TIME_SAMPLES;
  waveOutGetPosition(out, &t, sizeof t);
  EXPECT_EQ(t.u.sample, 4800u);
  t.wType = TIME_MS;
  waveOutGetPosition(out, &t, sizeof t);
  EXPECT_EQ(t.u.ms, 100u);
  t.wType = TIME_SMPTE;
  waveOutGetPosition(out, &t, sizeof t);
  EXPECT_EQ(t.wType, static_cast<UINT>(TIME_SAMPLES)) << "a format the driver does not keep becomes samples";

  // A loop of three passes is returned once, after its third pass. It is
  // written after the card ran out of data; the clock stands still until
  // the driver has put it into the ring (the position then moves on from
  // where the header ended).
  l.lpData = reinterpret_cast<LPSTR>(loop.data());
  l.dwBufferLength = static_cast<DWORD>(loop.size() * 2);
  l.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  l.dwLoops = 3;
  ASSERT_EQ(waveOutPrepareHeader(out, &l, sizeof l), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &l, sizeof l), MMSYSERR_NOERROR);
  ASSERT_TRUE(eventually([&] { return samples_played(out) > 4800; }));
  ASSERT_TRUE(eventually([&] { return g_heard.count(WOM_DONE) == 2 || !clock({"step", "20"}); }));
  ASSERT_EQ(g_heard.count(WOM_DONE), 2u);
  ASSERT_TRUE(clock({"run"}));

  // Reset returns every queued header once, played or not.
  for (int i = 0; i < 3; ++i) {
    hs[i].lpData = reinterpret_cast<LPSTR>(blocks[i].data());
    hs[i].dwBufferLength = static_cast<DWORD>(blocks[i].size() * 2);
    waveOutPrepareHeader(out, &hs[i], sizeof hs[i]);
    ASSERT_EQ(waveOutWrite(out, &hs[i], sizeof hs[i]), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(g_heard.count(WOM_DONE), 5u);
  for (auto& x : hs) EXPECT_EQ(x.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  out = nullptr;
  EXPECT_EQ(g_heard.count(WOM_DONE), 5u);
  EXPECT_EQ(g_heard.count(WOM_CLOSE), 1u);

  // Each header's sound reached the card once, the loop's three times.
  ASSERT_TRUE(pc_.shutdown());
  std::vector<int16_t> expected(data.begin(), data.end());
  for (int pass = 0; pass < 3; ++pass) expected.insert(expected.end(), loop.begin(), loop.end());
  auto got = sounding(pc_.root() / "out0-1.wav");
  ASSERT_GE(got.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << "the header, then three passes of the loop";
}

TEST_F(KappaStreams, PauseHoldsThePositionOnTheManualClockAndLosesNothing) {
  HWAVEOUT out = nullptr;
  WAVEFORMATEX f = pcm(2, 48000);
  ASSERT_EQ(waveOutOpen(&out, 1, &f, reinterpret_cast<DWORD_PTR>(heard), 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  auto position = [&] { return samples_played(out); };
  // 8000 frames: all of it fits in the ring at once, so what the card plays
  // depends on the machine time stepped alone.
  auto data = ramp(8000, 100);
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(data.data());
  h.dwBufferLength = static_cast<DWORD>(data.size() * 2);
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  CloseAtEnd closing{out};
  ASSERT_TRUE(clock({"stop"}));
  ASSERT_TRUE(start_playing(out, h));
  const DWORD before = position();
  ASSERT_LT(before, 4000u);
  ASSERT_TRUE(clock({"step", "20"}));
  ASSERT_TRUE(eventually([&] { return position() > before; }));
  ASSERT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
  const DWORD held = position();
  EXPECT_LT(held, 8000u);
  ASSERT_TRUE(clock({"step", "100"}));
  EXPECT_EQ(position(), held) << "the position holds while paused";
  EXPECT_EQ(g_heard.count(WOM_DONE), 0u);
  ASSERT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
  EXPECT_GE(position(), held) << "and goes on from there";
  // Short steps: the driver's tick clears what the card has played before
  // the card comes round the ring again.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(clock({"step", "20"}));
  ASSERT_TRUE(eventually([&] { return position() == 8000u; }));
  ASSERT_TRUE(clock({"run"}));
  ASSERT_TRUE(eventually([&] { return g_heard.count(WOM_DONE) == 1; }));
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  out = nullptr;
  ASSERT_TRUE(pc_.shutdown());
  auto got = sounding(pc_.root() / "out0-2.wav");
  EXPECT_EQ(got, data) << "every sample once, in order, around the pause";
}

TEST_F(KappaStreams, RecordingStopReturnsThePartlyFilledHeaderOnce) {
  HWAVEIN in = nullptr;
  WAVEFORMATEX f = pcm(2, 48000);
  ASSERT_EQ(waveInOpen(&in, 0, &f, reinterpret_cast<DWORD_PTR>(heard), 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  std::vector<char> a(48000 * 4), b(48000 * 4);
  WAVEHDR ha{}, hb{};
  ha.lpData = a.data();
  ha.dwBufferLength = static_cast<DWORD>(a.size());
  hb.lpData = b.data();
  hb.dwBufferLength = static_cast<DWORD>(b.size());
  waveInPrepareHeader(in, &ha, sizeof ha);
  waveInPrepareHeader(in, &hb, sizeof hb);
  ASSERT_EQ(waveInAddBuffer(in, &ha, sizeof ha), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &hb, sizeof hb), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  auto position = [&] {
    MMTIME t{};
    t.wType = TIME_BYTES;
    waveInGetPosition(in, &t, sizeof t);
    return t.u.cb;
  };
  ASSERT_TRUE(eventually([&] { return position() >= 4096; }));
  ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(g_heard.count(WIM_DATA), 1u);
  EXPECT_GT(ha.dwBytesRecorded, 0u);
  EXPECT_LT(ha.dwBytesRecorded, ha.dwBufferLength);
  EXPECT_EQ(ha.dwBytesRecorded % 4, 0u) << "whole frames";
  EXPECT_EQ(hb.dwFlags & WHDR_DONE, 0u) << "the next one stays queued";
  ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(g_heard.count(WIM_DATA), 2u) << "reset returns the other, and the first not again";
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(g_heard.count(WIM_CLOSE), 1u);
}

TEST_F(KappaStreams, TwoApplicationsOnTwoPairsOfOneCardAtOnce) {
  const auto wavplay = kx_system_test::bin_dir() / "wavplay";
  const test_support::Environment env{{machine::kRootVariable, pc_.root().string()}};
  {
    test_support::ChildProcess one(wavplay, {"--quiet", "--device", "1", "C:\\sounds\\Front_Left.wav"}, env);
    test_support::ChildProcess two(wavplay, {"--quiet", "--device", "2", "C:\\sounds\\Front_Right.wav"}, env);
    EXPECT_EQ(one.wait(), 0);
    EXPECT_EQ(two.wait(), 0);
  }
  ASSERT_TRUE(pc_.shutdown());
  SF_INFO info;
  EXPECT_GE(find_in_both(read_wav(sound_path("Front_Left"), info), read_wav(pc_.root() / "out0-2.wav", info)), 0);
  EXPECT_GE(find_in_both(read_wav(sound_path("Front_Right"), info), read_wav(pc_.root() / "out0-3.wav", info)), 0);
}

TEST_F(KappaStreams, TheDriverFreedWithAStreamPlayingAndItsTimerRunning) {
  HMODULE driver = LoadLibraryA("quenlink.dll");
  ASSERT_NE(driver, nullptr);
  auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(driver, "DriverProc"));
  auto wod = reinterpret_cast<DRIVERMESSAGEPROC>(GetProcAddress(driver, "wodMessage"));
  ASSERT_TRUE(proc && wod);
  ASSERT_EQ(proc(0, nullptr, DRV_LOAD, 0, 0), 1);
  WAVEFORMATEX f = pcm(2, 48000);
  WAVEOPENDESC desc{};
  desc.lpFormat = &f;
  DWORD_PTR stream = 0;
  ASSERT_EQ(wod(0, WODM_OPEN, reinterpret_cast<DWORD_PTR>(&stream), reinterpret_cast<DWORD_PTR>(&desc), 0), 0u);
  std::vector<int16_t> data = ramp(480000, 1);
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(data.data());
  h.dwBufferLength = static_cast<DWORD>(data.size() * 2);
  h.dwFlags = WHDR_PREPARED;
  ASSERT_EQ(wod(0, WODM_WRITE, stream, reinterpret_cast<DWORD_PTR>(&h), sizeof h), 0u);
  EXPECT_EQ(wod(0, WODM_PREPARE, stream, reinterpret_cast<DWORD_PTR>(&h), sizeof h), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(wod(0, WODM_PAUSE, stream + 8, 0, 0), MMSYSERR_INVALPARAM) << "not an open stream";
  EXPECT_TRUE(FreeLibrary(driver));
  // The pair went back with the driver.
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  EXPECT_EQ(kx_allocate_channels(client, 0, nullptr, 0, 0x1), 0);
  kx_release_channels(client, 0, 0, 0x1);
  kx_close(client);
}

}  // namespace
