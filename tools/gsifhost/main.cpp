// gsifhost: tells the GsifHost driver of the machine (a stand-in sampler
// host in the kernel) what to do, one command a run, and prints its answer
// on one line.
//
//   gsifhost find                       find the interface and take its object
//   gsifhost control CODE CARD [I=V...]  any control code with data word I = V (the rest 0); prints
//                                       the result and the non-zero data words as I=V
//   gsifhost open CARD RATE_FLAGS PAIRS  open output pairs (a mask) at the first rate of the flags
//   gsifhost period                     set the period
//   gsifhost load FILE                  the frames its callback plays (any file libsndfile reads)
//   gsifhost start | stop | release
//   gsifhost report                     what the callbacks saw
//   gsifhost drop [all]                 give back the host's reference (all: also the one the info gave)
//
// Exit code 0 when the command was carried out (whatever the interface
// answered), 1 when the driver refused it, 2 for a wrong command line.
#include <sndfile.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gsifhost_control.h"
#include "unique_handle.h"

namespace {

using namespace gsifhost;

int usage() {
  std::fprintf(stderr,
               "usage: gsifhost find | control CODE CARD [I=V...] | open CARD RATE_FLAGS PAIRS | period |\n"
               "                load FILE | start | stop | release | report | drop [all]\n");
  return 2;
}

bool number(const char* text, uint32_t* value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != 0 || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

class Host {
 public:
  Host()
      : handle_(CreateFileA("\\\\.\\GsifHost", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}

  bool ok() const { return static_cast<bool>(handle_); }

  // The answer's length, or -1 when the call failed.
  long call(uint32_t code, const void* in, size_t in_bytes, void* out, size_t out_bytes) {
    DWORD returned = 0;
    if (!DeviceIoControl(handle_.get(), code, const_cast<void*>(in), static_cast<DWORD>(in_bytes), out,
                         static_cast<DWORD>(out_bytes), &returned, nullptr)) {
      const DWORD error = GetLastError();
      std::fprintf(stderr, "gsifhost: the driver refused the command (error %lu)%s\n",
                   static_cast<unsigned long>(error), error == ERROR_BAD_COMMAND ? ": no interface object, find first" : "");
      return -1;
    }
    return static_cast<long>(returned);
  }

 private:
  k32::UniqueHandle handle_;
};

// A one-word answer: "NAME R".
int one_word(Host& host, uint32_t code, const char* name, const std::vector<uint32_t>& in = {}) {
  uint32_t r = 0;
  if (host.call(code, in.data(), in.size() * 4, &r, sizeof r) != sizeof r) return 1;
  std::printf("%s %u\n", name, r);
  return 0;
}

int find(Host& host) {
  FindAnswer a{};
  if (host.call(IOCTL_HOST_FIND, nullptr, 0, &a, sizeof a) != sizeof a) return 1;
  if (a.result != FIND_OK) {
    std::printf("find failed %u\n", a.result);
    return 0;
  }
  std::printf("found file %s cards %u object 0x%08X unknown %u other-status 0x%08X other-out 0x%08X\n", a.file_name,
              a.card_count, a.object, a.unknown_ok, a.other_status, a.other_out);
  return 0;
}

int control(Host& host, int argc, char** argv) {
  std::vector<uint32_t> in(2 + kControlDataWords);
  if (argc < 2 || !number(argv[0], &in[0]) || !number(argv[1], &in[1])) return usage();
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    const size_t equals = word.find('=');
    uint32_t index = 0, value = 0;
    if (equals == std::string::npos || !number(word.substr(0, equals).c_str(), &index) ||
        !number(word.substr(equals + 1).c_str(), &value) || index >= kControlDataWords)
      return usage();
    in[2 + index] = value;
  }
  std::vector<uint32_t> out(1 + kControlDataWords);
  const long n = host.call(IOCTL_HOST_CONTROL, in.data(), in.size() * 4, out.data(), out.size() * 4);
  if (n < 4) return 1;
  std::printf("result %u", out[0]);
  for (size_t i = 1; i < static_cast<size_t>(n) / 4; ++i)
    if (out[i]) std::printf(" %zu=0x%X", i - 1, out[i]);
  std::printf("\n");
  return 0;
}

int open(Host& host, int argc, char** argv) {
  uint32_t in[3];
  if (argc != 3) return usage();
  for (int i = 0; i < 3; ++i)
    if (!number(argv[i], &in[i])) return usage();
  OpenAnswer a{};
  const long n = host.call(IOCTL_HOST_OPEN, in, sizeof in, &a, sizeof a);
  if (n != sizeof a) return 1;
  std::printf("open %u ms %u size 0x%X rings", a.result, a.elapsed_ms, a.ring_size);
  for (uint32_t r : a.ring_address) std::printf(" 0x%X", r);
  std::printf("\n");
  return 0;
}

int period(Host& host) {
  uint32_t out[2] = {};
  const long n = host.call(IOCTL_HOST_PERIOD, nullptr, 0, out, sizeof out);
  if (n != sizeof out) return 1;
  std::printf("period %u frames %u\n", out[0], out[1]);
  return 0;
}

// Frames as two 32-bit words each, left-justified: mono is doubled, more
// channels than two give their first two.
int load(Host& host, const char* path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) {
    std::fprintf(stderr, "gsifhost: %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  std::vector<int> samples;
  std::vector<int> block(4096 * static_cast<size_t>(info.channels));
  std::vector<uint32_t> frames;
  for (;;) {
    const sf_count_t got = sf_readf_int(file, block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got && frames.size() / 2 < kMaxFrames; ++f) {
      const int* s = &block[static_cast<size_t>(f) * info.channels];
      frames.push_back(static_cast<uint32_t>(s[0]));
      frames.push_back(static_cast<uint32_t>(info.channels > 1 ? s[1] : s[0]));
    }
  }
  sf_close(file);
  const uint32_t total = static_cast<uint32_t>(frames.size() / 2);
  uint32_t first = 0;
  do {
    const uint32_t count = std::min(kLoadChunkFrames, total - first);
    std::vector<uint32_t> in{total, first};
    in.insert(in.end(), frames.begin() + 2 * first, frames.begin() + 2 * (first + count));
    if (host.call(IOCTL_HOST_LOAD, in.data(), in.size() * 4, nullptr, 0) < 0) return 1;
    first += count;
  } while (first < total);
  std::printf("loaded %u frames\n", total);
  return 0;
}

int report(Host& host) {
  Report r{};
  if (host.call(IOCTL_HOST_REPORT, nullptr, 0, &r, sizeof r) != sizeof r) return 1;
  std::printf("callbacks %u last-offset %u breaks %u bad %u frames %u first-ms %u last-ms %u burst %u ring-offset %u "
              "period %u offsets",
              r.callbacks, r.last_offset, r.offset_breaks, r.bad_offsets, r.frames_written, r.first_ms, r.last_ms,
              r.burst, r.ring_offset, r.period_bytes);
  for (uint32_t i = 0; i < r.callbacks && i < kFirstOffsets; ++i) std::printf(" %u", r.first_offsets[i]);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "--help") {
    usage();
    return 0;
  }
  Host host;
  if (!host.ok()) {
    std::fprintf(stderr, "gsifhost: \\\\.\\GsifHost cannot be opened (error %lu): is the GsifHost driver loaded?\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  if (command == "find" && argc == 2) return find(host);
  if (command == "control") return control(host, argc - 2, argv + 2);
  if (command == "open") return open(host, argc - 2, argv + 2);
  if (command == "period" && argc == 2) return period(host);
  if (command == "load" && argc == 3) return load(host, argv[2]);
  if (command == "start" && argc == 2) return one_word(host, IOCTL_HOST_START, "start");
  if (command == "stop" && argc == 2) return one_word(host, IOCTL_HOST_STOP, "stop");
  if (command == "release" && argc == 2) return one_word(host, IOCTL_HOST_RELEASE, "release");
  if (command == "report" && argc == 2) return report(host);
  if (command == "drop" && (argc == 2 || (argc == 3 && std::string(argv[2]) == "all")))
    return one_word(host, IOCTL_HOST_DROP, "refs", {argc == 3 ? 1u : 0u});
  return usage();
}
