// Every pair of every card of the default machine playing and recording at
// once through the multimedia system and the MME driver, for
// QUENLINK_RUN_SECONDS seconds of real time (default 12; the full run is
// 600). Every header is written again from its callback as it comes back.
// Reports the headers moved and lost, the driver's underruns and overruns
// and its tick's cost (p50, p99, longest) from the driver's debug output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine.h"
#include "spawn_words.h"

namespace {

namespace fs = std::filesystem;

// Boots a throwaway machine in a temporary directory, opens its wave devices as 48 kHz stereo and
// keeps four headers a stream in circulation. The benchmark thread hands in only the first round;
// after that on_done resubmits each header until g_stopping is set. The totals in g_written and
// g_returned, compared once the streams have been reset, give the headers lost. The driver's own
// figures are picked out of the text of the machine's debug log, so that is read before the
// directory is deleted.
int simpc(const std::vector<std::string>& args) {
  return test_support::run_to_end(test_support::bin_dir() / "simpc", args, {{machine::kRootVariable, std::nullopt}},
                                  "/dev/null");
}

// The headers point into the buffers, and the driver holds the headers' addresses while they are
// queued, so neither vector may be resized between prepare and unprepare. The handle is an
// HWAVEOUT or an HWAVEIN according to playback.
struct Stream {
  bool playback;
  HANDLE handle = nullptr;
  std::vector<std::vector<char>> buffers;
  std::vector<WAVEHDR> headers;
};

// Atomic because callbacks can run on another thread than the benchmark's. Nothing sets these
// back, so they cover a single iteration.
std::atomic<uint64_t> g_written{0}, g_returned{0};
std::atomic<bool> g_stopping{false};

// Open and close notifications are ignored. A return is counted before the stop check, so headers
// flushed by the final reset count as returned too.
void CALLBACK on_done(HDRVR device, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  if (msg != WOM_DONE && msg != WIM_DATA) return;
  ++g_returned;
  if (g_stopping) return;
  auto* h = reinterpret_cast<WAVEHDR*>(p1);
  MMRESULT r = msg == WOM_DONE ? waveOutWrite(reinterpret_cast<HWAVEOUT>(device), h, sizeof *h)
                               : waveInAddBuffer(reinterpret_cast<HWAVEIN>(device), h, sizeof *h);
  // A refused header leaves circulation without being counted as written, so it does not show up
  // as lost.
  if (r == MMSYSERR_NOERROR) ++g_written;
}

void BM_EveryPairPlayingAndRecording(benchmark::State& state) {
  const char* given = std::getenv("QUENLINK_RUN_SECONDS");
  // Ten seconds is the floor: "5" gives 10, and so does text that is no number, which atoi reads
  // as 0.
  const int seconds = given ? std::max(10, std::atoi(given)) : 12;
  char pattern[] = "/tmp/bench-quenlink-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path root = dir / "pc";
  if (simpc({"create", root.string()}) != 0 || simpc({"--root", root.string(), "boot", "--owner", std::to_string(::getpid())}) != 0) {
    state.SkipWithError("the default machine did not come up");
    fs::remove_all(dir);
    return;
  }
  machine::set_root(root);
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 48000;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 48000 * 4;
  // 192000 / 50 = 3840 bytes, or 960 whole frames, so a stream has 80 ms queued when all its
  // headers are in.
  const size_t bytes = 48000 * 4 / 50;  // 20 ms headers, four of them a stream
  std::vector<Stream> streams;
  std::string failed;
  for (int direction = 0; direction < 2; ++direction) {
    const bool playback = direction == 0;
    const UINT count = playback ? waveOutGetNumDevs() : waveInGetNumDevs();
    for (UINT d = 0; d < count; ++d) {
      Stream s;
      s.playback = playback;
      MMRESULT r = playback ? waveOutOpen(reinterpret_cast<HWAVEOUT*>(&s.handle), d, &f,
                                          reinterpret_cast<DWORD_PTR>(on_done), 0, CALLBACK_FUNCTION)
                            : waveInOpen(reinterpret_cast<HWAVEIN*>(&s.handle), d, &f,
                                         reinterpret_cast<DWORD_PTR>(on_done), 0, CALLBACK_FUNCTION);
      // A device that does not open is named in the label and the run goes on with the others.
      if (r != MMSYSERR_NOERROR) failed += " " + std::string(playback ? "out " : "in ") + std::to_string(d);
      else streams.push_back(std::move(s));
    }
  }
  for (auto& s : streams) {
    s.buffers.assign(4, std::vector<char>(bytes));
    s.headers.assign(4, WAVEHDR{});
    for (size_t i = 0; i < 4; ++i) {
      // Only the low byte of each 16-bit sample is set, so the samples stay between 0 and 255:
      // header 1 starts 1, 15, 29.
      for (size_t b = 0; b < bytes; b += 2) s.buffers[i][b] = static_cast<char>(b * 7 + i);
      s.headers[i].lpData = s.buffers[i].data();
      s.headers[i].dwBufferLength = static_cast<DWORD>(bytes);
    }
  }
  for (auto _ : state) {
    for (auto& s : streams)
      for (auto& h : s.headers) {
        if (s.playback) {
          waveOutPrepareHeader(static_cast<HWAVEOUT>(s.handle), &h, sizeof h);
        } else {
          waveInPrepareHeader(static_cast<HWAVEIN>(s.handle), &h, sizeof h);
          waveInAddBuffer(static_cast<HWAVEIN>(s.handle), &h, sizeof h);
          ++g_written;
        }
      }
    // Everything is prepared, and the recording buffers are queued, before the first stream
    // starts, so the streams start close together.
    for (auto& s : streams) {
      if (s.playback)
        for (auto& h : s.headers) {
          waveOutWrite(static_cast<HWAVEOUT>(s.handle), &h, sizeof h);
          ++g_written;
        }
      else
        waveInStart(static_cast<HWAVEIN>(s.handle));
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Must come before the resets: they return the queued headers through on_done, which would
    // otherwise write them again.
    g_stopping = true;
    for (auto& s : streams) s.playback ? waveOutReset(static_cast<HWAVEOUT>(s.handle)) : waveInReset(static_cast<HWAVEIN>(s.handle));
  }
  // After the reset no header is queued any more; the wave functions refuse to unprepare a queued
  // header or to close a device that still holds one.
  for (auto& s : streams) {
    for (auto& h : s.headers)
      s.playback ? waveOutUnprepareHeader(static_cast<HWAVEOUT>(s.handle), &h, sizeof h)
                 : waveInUnprepareHeader(static_cast<HWAVEIN>(s.handle), &h, sizeof h);
    s.playback ? waveOutClose(static_cast<HWAVEOUT>(s.handle)) : waveInClose(static_cast<HWAVEIN>(s.handle));
  }
  // The driver's latest report of its ticks.
  std::ifstream log(root / "log" / "debug.log");
  std::string line, report;
  while (std::getline(log, line))
    if (line.find("quenlink: ") != std::string::npos) report = line;
  // Reads the number that follows a key: "p50 12" gives 12. Without the key, or without any report
  // line, the result is -1.
  auto number_after = [&](const std::string& key) {
    auto at = report.find(key);
    return at == std::string::npos ? -1.0 : std::atof(report.c_str() + at + key.size());
  };
  state.counters["streams"] = static_cast<double>(streams.size());
  state.counters["headers"] = static_cast<double>(g_written.load());
  state.counters["lost_headers"] = static_cast<double>(g_written.load() - g_returned.load());
  state.counters["tick_p50_us"] = number_after("p50 ");
  state.counters["tick_p99_us"] = number_after("p99 ");
  state.counters["tick_longest_us"] = number_after("longest ");
  // Here the number stands before the word. In "x 12 underruns" the match starts at index 4, the
  // search backwards from index 2 finds the space at 1, and atof reads from 2 and gives 12.
  auto counted = [&](const std::string& what) {
    auto at = report.rfind(what);
    if (at == std::string::npos) return -1.0;
    auto start = report.rfind(' ', at - 2);
    return std::atof(report.c_str() + (start == std::string::npos ? 0 : start + 1));
  };
  state.counters["underruns"] = counted(" underruns");
  state.counters["overruns"] = counted(" overruns");
  state.SetLabel(std::to_string(seconds) + " s" + (failed.empty() ? "" : "; not opened:" + failed));
  // The machine is shut down while its directory still exists; only then is the root cleared and
  // the tree removed.
  simpc({"--root", root.string(), "shutdown"});
  machine::set_root({});
  fs::remove_all(dir);
}
BENCHMARK(BM_EveryPairPlayingAndRecording)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
