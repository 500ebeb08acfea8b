// wavplay: plays an audio file through a wave-out device of the machine.
//
//   wavplay [--device N|NAME] [--direct] [--quiet] FILE
//   wavplay --list
//
// The file is read with libsndfile. Formats the device does not take are
// converted: 8-bit and 16-bit samples to 16-bit, 24-bit, 32-bit and float to
// 32-bit, more than two channels to the first two, and a rate the device
// refuses to 48 kHz. With --direct the file's own format goes to the device
// unchanged, so that its refusal shows. A progress line goes to the error
// output (--quiet leaves it out); the last line says what was played.
#include <windows.h>
#include <mmsystem.h>
#include <sndfile.h>

#include "memory_sound_file.h"
#include "unique_handle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Four headers of a tenth of a second keep about 0.4 seconds queued, the time the loop in main has
// to refill one before the sound breaks off.
constexpr int kHeaders = 4;
constexpr double kHeaderSeconds = 0.1;

int usage() {
  std::fprintf(stderr, "usage: wavplay [--device N|NAME] [--direct] [--quiet] FILE\n       wavplay --list\n");
  return 2;
}

std::string error_text(MMRESULT r) {
  char text[MAXERRORLENGTH] = "";
  waveOutGetErrorTextA(r, text, sizeof text);
  return std::to_string(r) + " (" + text + ")";
}

void list_devices() {
  UINT outs = waveOutGetNumDevs();
  // A device that does not answer is left out but keeps its number, so the numbers printed for
  // outputs are those --device takes.
  for (UINT i = 0; i < outs; ++i) {
    WAVEOUTCAPSA c{};
    if (waveOutGetDevCapsA(i, &c, sizeof c) != MMSYSERR_NOERROR) continue;
    std::printf("out %u: %s  (manufacturer %u, product %u, version %u.%u, formats 0x%X, channels %u, support 0x%X)\n",
                i, c.szPname, c.wMid, c.wPid, c.vDriverVersion >> 8, c.vDriverVersion & 0xFF,
                static_cast<unsigned>(c.dwFormats), c.wChannels, static_cast<unsigned>(c.dwSupport));
  }
  UINT ins = waveInGetNumDevs();
  for (UINT i = 0; i < ins; ++i) {
    WAVEINCAPSA c{};
    if (waveInGetDevCapsA(i, &c, sizeof c) != MMSYSERR_NOERROR) continue;
    std::printf("in %u: %s  (manufacturer %u, product %u, version %u.%u, formats 0x%X, channels %u)\n", i, c.szPname,
                c.wMid, c.wPid, c.vDriverVersion >> 8, c.vDriverVersion & 0xFF, static_cast<unsigned>(c.dwFormats),
                c.wChannels);
  }
}

// A device by number or by its exact name; -1 when there is none.
int find_device(const std::string& which) {
  char* end = nullptr;
  long n = std::strtol(which.c_str(), &end, 10);
  // Only a text that is a number to its end counts as one: "1" needs at least two devices, while
  // "1st" is looked up as a name. A number out of range is not tried as a name.
  if (!which.empty() && *end == 0) return n >= 0 && n < static_cast<long>(waveOutGetNumDevs()) ? int(n) : -1;
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSA c{};
    if (waveOutGetDevCapsA(i, &c, sizeof c) == MMSYSERR_NOERROR && which == c.szPname) return int(i);
  }
  return -1;
}

// `container` is the bytes one sample takes up, `bits` its width. Two channels at 44100 Hz in
// 2-byte containers give blocks of 4 bytes and 176400 bytes a second; the chunk size and the times
// in main rest on these two figures.
WAVEFORMATEX format_of(int tag, int channels, int rate, int bits, int container) {
  WAVEFORMATEX f{};
  f.wFormatTag = static_cast<WORD>(tag);
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * container);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// The samples are interleaved and `format` must describe them as they stand, so whoever changes
// the bytes changes the format too.
struct Audio {
  WAVEFORMATEX format{};
  std::vector<char> bytes;
};

// The file exactly as it is: its own sample format.
bool read_direct(SNDFILE* file, const SF_INFO& info, Audio& out) {
  // The mask drops the file type and leaves the sample encoding; one without a case below, such as
  // a compressed one, is turned down before `out` is touched.
  int sub = info.format & SF_FORMAT_SUBMASK;
  int bits = 0, container = 0, tag = WAVE_FORMAT_PCM;
  switch (sub) {
    case SF_FORMAT_PCM_U8: bits = 8; container = 1; break;
    case SF_FORMAT_PCM_S8: bits = 8; container = 1; break;
    case SF_FORMAT_PCM_16: bits = 16; container = 2; break;
    case SF_FORMAT_PCM_24: bits = 24; container = 3; break;
    case SF_FORMAT_PCM_32: bits = 32; container = 4; break;
    case SF_FORMAT_FLOAT: bits = 32; container = 4; tag = WAVE_FORMAT_IEEE_FLOAT; break;
    default: return false;
  }
  out.format = format_of(tag, info.channels, info.samplerate, bits, container);
  out.bytes.resize(static_cast<size_t>(info.frames) * info.channels * container);
  // A short read counts as failure, as the buffer was sized from the frame count in the header.
  return sf_read_raw(file, out.bytes.data(), static_cast<sf_count_t>(out.bytes.size())) ==
         static_cast<sf_count_t>(out.bytes.size());
}

// What the driver takes: 16-bit for files of 16 bits or less, else 32-bit;
// at most two channels.
void read_converted(SNDFILE* file, const SF_INFO& info, Audio& out) {
  int sub = info.format & SF_FORMAT_SUBMASK;
  bool small = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_16;
  int channels = std::min(info.channels, 2);
  int container = small ? 2 : 4;
  out.format = format_of(WAVE_FORMAT_PCM, channels, info.samplerate, small ? 16 : 32, container);
  // Room for all the file's channels, since libsndfile delivers whole frames; the surplus ones are
  // dropped in the copy below.
  std::vector<int> all(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_int(file, all.data(), info.frames);
  // Sized by the frames that really came, which may be fewer than the header promises.
  out.bytes.resize(static_cast<size_t>(got) * channels * container);
  for (sf_count_t f = 0; f < got; ++f)
    for (int c = 0; c < channels; ++c) {
      // The source steps by the file's channels and the target by the kept ones: in a six-channel
      // file, frame 1 starts at sample 6 here and at sample 2 in the output.
      int v = all[static_cast<size_t>(f) * info.channels + c];
      char* to = out.bytes.data() + (static_cast<size_t>(f) * channels + c) * container;
      if (small) {
        // libsndfile scales integers to the full 32 bits, so a 16-bit 0x1234 arrives as 0x12340000
        // and the shift gives back exactly 0x1234.
        int16_t s = static_cast<int16_t>(v >> 16);
        std::memcpy(to, &s, 2);
      } else {
        std::memcpy(to, &v, 4);
      }
    }
}

// Linear interpolation to `rate`, for a rate the device refuses.
void resample(Audio& a, int rate) {
  // Relies on the 2-byte or 4-byte integer samples read_converted makes; other containers would be
  // misread.
  const int channels = a.format.nChannels;
  const int container = a.format.nBlockAlign / channels;
  const size_t frames = a.bytes.size() / a.format.nBlockAlign;
  // Source frames per output frame: 96000 Hz to 48000 gives 2 and half the frames, 44100 Hz gives
  // 0.91875 and more frames than before.
  const double step = double(a.format.nSamplesPerSec) / rate;
  const size_t out_frames = static_cast<size_t>(frames / step);
  std::vector<char> out(out_frames * a.format.nBlockAlign);
  auto sample = [&](size_t f, int c) -> double {
    const char* p = a.bytes.data() + (f * channels + c) * container;
    if (container == 2) {
      int16_t s;
      std::memcpy(&s, p, 2);
      return s;
    }
    int32_t s;
    std::memcpy(&s, p, 4);
    return s;
  };
  for (size_t f = 0; f < out_frames; ++f) {
    double at = f * step;
    size_t i = static_cast<size_t>(at);
    double frac = at - i;
    for (int c = 0; c < channels; ++c) {
      // Output frame 1 from 44100 Hz lies at 0.91875, so it is about 8% of frame 0 and 92% of
      // frame 1. Past the last frame silence stands in, which keeps the read inside the buffer.
      double v = sample(i, c) * (1 - frac) + (i + 1 < frames ? sample(i + 1, c) : 0) * frac;
      char* to = out.data() + (f * channels + c) * container;
      if (container == 2) {
        int16_t s = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
        std::memcpy(to, &s, 2);
      } else {
        int32_t s = static_cast<int32_t>(std::llround(std::clamp(v, -2147483648.0, 2147483647.0)));
        std::memcpy(to, &s, 4);
      }
    }
  }
  a.bytes.swap(out);
  // The block size stays as it was; the bytes a second follow the new rate.
  a.format.nSamplesPerSec = static_cast<DWORD>(rate);
  a.format.nAvgBytesPerSec = a.format.nSamplesPerSec * a.format.nBlockAlign;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device = "0", path;
  bool direct = false, quiet = false, list = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") list = true;
    else if (a == "--direct") direct = true;
    else if (a == "--quiet") quiet = true;
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else if (!a.empty() && a[0] != '-' && path.empty()) path = a;
    else return usage();
  }
  if (list) {
    list_devices();
    return 0;
  }
  if (path.empty()) return usage();
  int id = find_device(device);
  if (id < 0) {
    std::fprintf(stderr, "wavplay: no wave-out device %s\n", device.c_str());
    return 1;
  }
  SF_INFO info{};
  // Owns the libsndfile handle used below, so it must outlive the reading.
  wavfile::MemorySoundFile sound;
  std::string why;
  if (!sound.open_read(path, info, why)) {
    std::fprintf(stderr, "wavplay: %s\n", why.c_str());
    return 1;
  }
  SNDFILE* file = sound.handle();
  Audio audio;
  if (direct) {
    if (!read_direct(file, info, audio)) {
      std::fprintf(stderr, "wavplay: %s: a sample format that cannot be passed on as it is\n", path.c_str());
      return 1;
    }
  } else {
    read_converted(file, info, audio);
    // The query only asks and opens nothing. Any other error is left for the real open below to
    // report.
    if (waveOutOpen(nullptr, id, &audio.format, 0, 0, WAVE_FORMAT_QUERY) == WAVERR_BADFORMAT) {
      resample(audio, 48000);
      if (!quiet) std::fprintf(stderr, "wavplay: the device refuses %d Hz; playing at 48000 Hz\n", info.samplerate);
    }
  }

  // Resets itself after each wait. The driver signals it when a block is done, so it has to exist
  // until the device is closed.
  k32::UniqueHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HWAVEOUT out = nullptr;
  MMRESULT r = waveOutOpen(&out, id, &audio.format, reinterpret_cast<DWORD_PTR>(event.get()), 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "wavplay: the device refused the open: %s\n", error_text(r).c_str());
    return 1;
  }
  const size_t block = audio.format.nBlockAlign;
  // Rounded down to whole frames: 11025 Hz, 16-bit stereo gives 4410 bytes, cut to 4408. At least
  // one block is kept, since a chunk of 0 would never move the offset on.
  const size_t chunk = std::max<size_t>(block, size_t(audio.format.nAvgBytesPerSec * kHeaderSeconds) / block * block);
  WAVEHDR headers[kHeaders] = {};
  size_t offset = 0;
  int queued = 0;
  // Hands the next chunk to the device, or returns false when the data is used up. The header
  // points straight into the audio bytes, so they must not move or change while playing.
  auto feed = [&](WAVEHDR& h) {
    if (offset >= audio.bytes.size()) return false;
    size_t n = std::min(chunk, audio.bytes.size() - offset);
    h.lpData = audio.bytes.data() + offset;
    h.dwBufferLength = static_cast<DWORD>(n);
    // Clears the done mark of the header's last round before it is prepared again.
    h.dwFlags = 0;
    offset += n;
    if (waveOutPrepareHeader(out, &h, sizeof h) != MMSYSERR_NOERROR) return false;
    MMRESULT w = waveOutWrite(out, &h, sizeof h);
    if (w != MMSYSERR_NOERROR) {
      std::fprintf(stderr, "wavplay: write failed: %s\n", error_text(w).c_str());
      return false;
    }
    // Counts the headers the driver holds; the loop below ends when it is back at 0.
    ++queued;
    return true;
  };
  // A file of 0.25 seconds fills three headers and leaves the fourth with no flags set; an empty
  // file queues none and skips the loop.
  for (auto& h : headers) feed(h);
  const double total_seconds = double(audio.bytes.size()) / audio.format.nAvgBytesPerSec;
  DWORD last_progress = timeGetTime();
  while (queued > 0) {
    // The time limit keeps the progress line moving even when no block ends.
    WaitForSingleObject(event.get(), 250);
    // Several blocks may end under one signal, so each wake looks at all headers.
    for (auto& h : headers) {
      // Unpreparing clears the prepared flag, so a header that gets no new data is not counted off
      // twice.
      if ((h.dwFlags & WHDR_DONE) && (h.dwFlags & WHDR_PREPARED)) {
        waveOutUnprepareHeader(out, &h, sizeof h);
        --queued;
        feed(h);
      }
    }
    if (!quiet && timeGetTime() - last_progress >= 250) {
      last_progress = timeGetTime();
      MMTIME t{};
      t.wType = TIME_MS;
      waveOutGetPosition(out, &t, sizeof t);
      std::fprintf(stderr, "\rplaying %.1f of %.1f s", t.u.ms / 1000.0, total_seconds);
    }
  }
  // By now the driver has given back every queued header; a device still holding one would refuse
  // to close.
  waveOutClose(out);
  if (!quiet) std::fprintf(stderr, "\n");
  // These are the frames as sent, after conversion: one second of a 44100 Hz file resampled to
  // 48000 Hz counts as 48000.
  std::printf("played %zu frames at %u Hz, %u channels, %u bits\n", audio.bytes.size() / block,
              static_cast<unsigned>(audio.format.nSamplesPerSec), audio.format.nChannels, audio.format.wBitsPerSample);
  return 0;
}
