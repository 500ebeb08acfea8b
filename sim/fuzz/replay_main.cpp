// Runs the card fuzz target without libFuzzer: over the files named on the
// command line, or over N pseudo-random inputs from a fixed seed:
//   simcard_fuzz_replay [--random N] [FILE...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
      const long count = std::strtol(argv[++i], nullptr, 10);
      std::mt19937 rng(20240611);
      for (long n = 0; n < count; ++n) {
        std::vector<uint8_t> input(rng() % 2048);
        for (auto& b : input) b = static_cast<uint8_t>(rng());
        LLVMFuzzerTestOneInput(input.data(), input.size());
      }
      std::printf("%ld random inputs run\n", count);
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++files;
  }
  if (files) std::printf("%d files run\n", files);
  return 0;
}
