// The driver of every fuzz target (a file defining LLVMFuzzerTestOneInput):
// runs the target over a seed corpus, then over mutations of the seeds and
// over random inputs, all drawn from a fixed seed, so a run is the same run
// after run and a failure found once is found again.
//
//   NAME [--mutations N] [--random N] [--seed S] [--max-size BYTES] PATH...
//
// A PATH is a file or a folder of files (not descending into subfolders).
// Each seed is run as it is, then N mutated copies of it (bits flipped,
// bytes and 32-bit words set to edge values, ranges cut, repeated or taken
// from another seed, the end cut off); then N random inputs of up to
// --max-size bytes. The target must return; a crash, a sanitizer finding or
// an abort() the target makes fails the run. With --save FOLDER the input
// being run is written to FOLDER/current first, so a crash leaves it behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Options {
  long mutations = 200;
  long random = 200;
  uint32_t seed = 20240611;
  size_t max_size = 4096;
  fs::path save;
  std::vector<fs::path> paths;
};

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--mutations N] [--random N] [--seed S] [--max-size BYTES] [--save FOLDER] PATH...\n",
               program);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto number = [&] {
      if (i + 1 >= argc) usage(argv[0]);
      char* end = nullptr;
      const long long v = std::strtoll(argv[++i], &end, 0);
      if (*end != '\0' || v < 0) usage(argv[0]);
      return v;
    };
    if (arg == "--mutations") o.mutations = static_cast<long>(number());
    else if (arg == "--random") o.random = static_cast<long>(number());
    else if (arg == "--seed") o.seed = static_cast<uint32_t>(number());
    else if (arg == "--max-size") o.max_size = static_cast<size_t>(std::max(1LL, number()));
    else if (arg == "--save" && i + 1 < argc) o.save = argv[++i];
    else if (arg.rfind("--", 0) == 0) usage(argv[0]);
    else o.paths.emplace_back(arg);
  }
  return o;
}

bool read_file(const fs::path& file, Bytes& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The seeds, in name order so the run does not depend on the folder's order.
std::vector<Bytes> load_seeds(const std::vector<fs::path>& paths, const char* program) {
  std::vector<fs::path> files;
  for (const fs::path& p : paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& entry : fs::directory_iterator(p))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Bytes> seeds;
  for (const fs::path& f : files) {
    Bytes b;
    if (!read_file(f, b)) {
      std::fprintf(stderr, "%s: cannot read %s\n", program, f.c_str());
      std::exit(1);
    }
    seeds.push_back(std::move(b));
  }
  return seeds;
}

class Mutator {
 public:
  Mutator(uint32_t seed, size_t max_size) : rng_(seed), max_size_(max_size) {}

  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  uint8_t byte() { return static_cast<uint8_t>(rng_()); }

  Bytes random_input() {
    Bytes b(below(max_size_ + 1));
    for (auto& x : b) x = byte();
    return b;
  }

  // One to four edits of `seed`, `other` giving spliced pieces.
  Bytes mutate(const Bytes& seed, const Bytes& other) {
    Bytes b = seed;
    const size_t edits = 1 + below(4);
    for (size_t e = 0; e < edits; ++e) edit(b, other);
    if (b.size() > max_size_ * 2) b.resize(max_size_ * 2);
    return b;
  }

 private:
  static constexpr uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x20, '\n', '[', '=', '"', '{', '}'};
  static constexpr uint32_t kEdgeWords[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                            0xFFFFu,     0x10000u,    0x4000u,     0x1000u,     0x00FFFFFFu,
                                            0x800000u,   0xC0000000u, 40u,         12u,         0x7FFFu};

  void edit(Bytes& b, const Bytes& other) {
    switch (below(b.empty() ? 2 : 8)) {
      case 0: {  // insert random bytes
        const size_t at = below(b.size() + 1), n = 1 + below(16);
        Bytes add(n);
        for (auto& x : add) x = byte();
        b.insert(b.begin() + static_cast<long>(at), add.begin(), add.end());
        break;
      }
      case 1: {  // insert a piece of the other seed
        if (other.empty()) break;
        const size_t from = below(other.size()), n = 1 + below(std::min<size_t>(other.size() - from, 64));
        const size_t at = below(b.size() + 1);
        b.insert(b.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                 other.begin() + static_cast<long>(from + n));
        break;
      }
      case 2:  // flip a bit
        b[below(b.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 3:  // a byte set to an edge value
        b[below(b.size())] = kEdgeBytes[below(std::size(kEdgeBytes))];
        break;
      case 4: {  // a little-endian word set to an edge value
        if (b.size() < 4) break;
        uint32_t w = kEdgeWords[below(std::size(kEdgeWords))];
        std::memcpy(&b[below(b.size() - 3)], &w, 4);
        break;
      }
      case 5: {  // a range cut out
        const size_t at = below(b.size()), n = 1 + below(std::min<size_t>(b.size() - at, 64));
        b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        break;
      }
      case 6: {  // a range repeated
        const size_t at = below(b.size()), n = 1 + below(std::min<size_t>(b.size() - at, 64));
        Bytes piece(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        b.insert(b.begin() + static_cast<long>(at), piece.begin(), piece.end());
        break;
      }
      default:  // the end cut off
        b.resize(below(b.size()));
        break;
    }
  }

  std::mt19937 rng_;
  size_t max_size_;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<Bytes> seeds = load_seeds(options.paths, argv[0]);
  if (!options.save.empty()) fs::create_directories(options.save);
  const auto run = [&](const Bytes& input) {
    if (!options.save.empty()) {
      std::ofstream out(options.save / "current", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    // A copy of exactly the input's size, so a read past its end is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(input.size(), 1)]);
    if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
  };

  Mutator mutator(options.seed, options.max_size);
  long runs = 0;
  for (const Bytes& seed : seeds) {
    run(seed);
    ++runs;
  }
  for (size_t s = 0; s < seeds.size(); ++s) {
    const Bytes& other = seeds[(s + 1) % seeds.size()];
    for (long m = 0; m < options.mutations; ++m, ++runs) run(mutator.mutate(seeds[s], other));
  }
  for (long r = 0; r < options.random; ++r, ++runs) run(mutator.random_input());
  std::printf("%s: %zu seeds, %ld inputs run\n", fs::path(argv[0]).filename().c_str(), seeds.size(), runs);
  return 0;
}
