// wavrec: records a wave-in device of the machine into a WAV file.
//
//   wavrec [--device N|NAME] [--rate HZ] [--channels 1|2] [--bits 16|32]
//          [--seconds S | --frames N] [--quiet] FILE
//
// Without --seconds or --frames it records until it is stopped (Ctrl+C, or
// the end of its standard input). The WAV file holds 16-bit or 32-bit PCM as
// recorded. A progress line goes to the error output; the last line says
// what was recorded.
#include <windows.h>
#include <mmsystem.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "memory_sound_file.h"

namespace {

constexpr int kHeaders = 8;
constexpr double kHeaderSeconds = 0.05;

std::atomic<bool> g_stop{false};
HANDLE g_event = nullptr;

void on_signal(int) {
  g_stop = true;
  if (g_event) SetEvent(g_event);
}

int usage() {
  std::fprintf(stderr,
               "usage: wavrec [--device N|NAME] [--rate HZ] [--channels 1|2] [--bits 16|32] [--seconds S | --frames N] "
               "[--quiet] FILE\n");
  return 2;
}

int find_device(const std::string& which) {
  char* end = nullptr;
  long n = std::strtol(which.c_str(), &end, 10);
  if (!which.empty() && *end == 0) return n >= 0 && n < static_cast<long>(waveInGetNumDevs()) ? int(n) : -1;
  for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
    WAVEINCAPSA c{};
    if (waveInGetDevCapsA(i, &c, sizeof c) == MMSYSERR_NOERROR && which == c.szPname) return int(i);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device = "0", path;
  int rate = 48000, channels = 2, bits = 16;
  long long frames_wanted = -1;
  double seconds = -1;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--device") device = value();
    else if (a == "--rate") rate = std::atoi(value().c_str());
    else if (a == "--channels") channels = std::atoi(value().c_str());
    else if (a == "--bits") bits = std::atoi(value().c_str());
    else if (a == "--seconds") seconds = std::atof(value().c_str());
    else if (a == "--frames") frames_wanted = std::atoll(value().c_str());
    else if (a == "--quiet") quiet = true;
    else if (!a.empty() && a[0] != '-' && path.empty()) path = a;
    else return usage();
  }
  if (path.empty() || rate <= 0 || (channels != 1 && channels != 2) || (bits != 16 && bits != 32)) return usage();
  if (seconds >= 0) frames_wanted = static_cast<long long>(seconds * rate);
  int id = find_device(device);
  if (id < 0) {
    std::fprintf(stderr, "wavrec: no wave-in device %s\n", device.c_str());
    return 1;
  }
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;

  g_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  if (frames_wanted < 0) {
    // Until stopped: the end of the standard input stops too.
    std::thread([] {
      char c;
      while (::read(STDIN_FILENO, &c, 1) > 0) {
      }
      on_signal(0);
    }).detach();
  }
  HWAVEIN in = nullptr;
  MMRESULT r = waveInOpen(&in, id, &f, reinterpret_cast<DWORD_PTR>(g_event), 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    char text[MAXERRORLENGTH] = "";
    waveInGetErrorTextA(r, text, sizeof text);
    std::fprintf(stderr, "wavrec: the device refused the open: %u (%s)\n", r, text);
    return 1;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_32);
  wavfile::MemorySoundFile sound;
  std::string why;
  if (!sound.open_write(info, why)) {
    std::fprintf(stderr, "wavrec: %s\n", why.c_str());
    waveInClose(in);
    return 1;
  }
  SNDFILE* file = sound.handle();
  const size_t chunk = std::max<size_t>(f.nBlockAlign, size_t(f.nAvgBytesPerSec * kHeaderSeconds) / f.nBlockAlign * f.nBlockAlign);
  std::vector<std::vector<char>> buffers(kHeaders, std::vector<char>(chunk));
  WAVEHDR headers[kHeaders] = {};
  for (int i = 0; i < kHeaders; ++i) {
    headers[i].lpData = buffers[i].data();
    headers[i].dwBufferLength = static_cast<DWORD>(chunk);
    waveInPrepareHeader(in, &headers[i], sizeof headers[i]);
    waveInAddBuffer(in, &headers[i], sizeof headers[i]);
  }
  waveInStart(in);
  long long frames = 0;
  int next = 0;  // headers come back in order
  bool stopping = false;
  DWORD last_progress = timeGetTime();
  auto take = [&](WAVEHDR& h) {
    long long n = h.dwBytesRecorded / f.nBlockAlign;
    if (frames_wanted >= 0) n = std::min(n, frames_wanted - frames);
    if (n > 0) sf_write_raw(file, h.lpData, n * f.nBlockAlign);
    frames += n;
  };
  for (;;) {
    WaitForSingleObject(g_event, 250);
    while (headers[next].dwFlags & WHDR_DONE) {
      WAVEHDR& h = headers[next];
      take(h);
      h.dwFlags &= ~WHDR_DONE;
      if (!stopping && !(frames_wanted >= 0 && frames >= frames_wanted)) waveInAddBuffer(in, &h, sizeof h);
      next = (next + 1) % kHeaders;
    }
    if (!stopping && (g_stop || (frames_wanted >= 0 && frames >= frames_wanted))) {
      stopping = true;
      waveInStop(in);  // the partly filled header comes back
      while (headers[next].dwFlags & WHDR_DONE) {
        take(headers[next]);
        headers[next].dwFlags &= ~WHDR_DONE;
        next = (next + 1) % kHeaders;
      }
      break;
    }
    if (!quiet && timeGetTime() - last_progress >= 250) {
      last_progress = timeGetTime();
      std::fprintf(stderr, "\rrecorded %.1f s", double(frames) / rate);
    }
  }
  waveInReset(in);
  for (auto& h : headers) waveInUnprepareHeader(in, &h, sizeof h);
  waveInClose(in);
  if (!sound.save(path, why)) {
    std::fprintf(stderr, "wavrec: %s\n", why.c_str());
    return 1;
  }
  if (!quiet) std::fprintf(stderr, "\n");
  std::printf("recorded %lld frames at %d Hz, %d channels, %d bits\n", frames, rate, channels, bits);
  return 0;
}
