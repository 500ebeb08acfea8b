// wavmatch: the peak levels of two sound files of the machine and whether
// the second holds the first sample for sample (each channel of the second
// against the first's, mono against every channel), wherever it starts.
//
//   wavmatch PLAYED RECORDED
//
// Exit code 0 when it does, 1 when not, 2 for a file that cannot be read.
#include <windows.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "memory_sound_file.h"

namespace {

bool load(const char* path, std::vector<int>& samples, SF_INFO& info) {
  wavfile::MemorySoundFile f;
  std::string why;
  if (!f.open_read(path, info, why)) {
    std::fprintf(stderr, "wavmatch: %s\n", why.c_str());
    return false;
  }
  samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_int(f.handle(), samples.data(), info.frames);
  return true;
}

double peak_dbfs(const std::vector<int>& s) {
  double peak = 0;
  for (int v : s) peak = std::max(peak, std::fabs(double(v)));
  return peak == 0 ? -INFINITY : 20 * std::log10(peak / 2147483648.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wavmatch PLAYED RECORDED\n");
    return 2;
  }
  std::vector<int> a, b;
  SF_INFO ia{}, ib{};
  if (!load(argv[1], a, ia) || !load(argv[2], b, ib)) return 2;
  std::printf("%s: %lld frames, %d channels, %d Hz, peak %.1f dBFS\n", argv[1], static_cast<long long>(ia.frames),
              ia.channels, ia.samplerate, peak_dbfs(a));
  std::printf("%s: %lld frames, %d channels, %d Hz, peak %.1f dBFS\n", argv[2], static_cast<long long>(ib.frames),
              ib.channels, ib.samplerate, peak_dbfs(b));
  // The first's first sound, then every sample after it, in every channel of the second.
  const int ca = ia.channels, cb = ib.channels;
  size_t first = 0;
  while (first < static_cast<size_t>(ia.frames) && a[first * ca] == 0) ++first;
  const size_t length = static_cast<size_t>(ia.frames) - first;
  bool found = false;
  size_t at = 0;
  for (; !found && at + length <= static_cast<size_t>(ib.frames); ++at) {
    bool all = true;
    for (size_t i = 0; all && i < length; ++i)
      for (int c = 0; all && c < cb; ++c) all = b[(at + i) * cb + c] == a[(first + i) * ca + std::min(c, ca - 1)];
    found = all;
  }
  if (found)
    std::printf("the recording holds the played sound sample for sample, from frame %zu on\n", at - 1);
  else
    std::printf("the recording does not hold the played sound\n");
  return found ? 0 : 1;
}
