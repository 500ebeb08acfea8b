// A process that drives the card devices for a test, one command per line
// on standard input, one answer line each on standard output:
//
//   open NAME                       open \\.\NAME (the default is QuenPhysDevice0)
//   close                           close the handle
//   ioctl CODE IN OUT [WORD...]     DeviceIoControl with IN input bytes (the words,
//                                   then zeros) and OUT output bytes
//                                     -> ok BYTES MS [WORD...] | fail ERROR MS
//   async ID CODE IN OUT [WORD...]  the same on a thread of its own: "ok" at once,
//                                   later "done ID ok BYTES MS [WORD...]" (or fail)
//   peek ADDRESS / poke ADDRESS V   a word of a block this process mapped
//   download CARD FAMILY DAMAGED    selects CARD and sends every block of the
//                                   family's image; block DAMAGED (-1: none) goes
//                                   damaged once, then whole  -> ok RESULT...
//   exit
//
// MS is the machine time the call took. Numbers may be decimal or 0x hex.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firmware_image.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace {

std::mutex g_output;
HANDLE g_device = INVALID_HANDLE_VALUE;
std::map<uint32_t, uint32_t> g_blocks;  // mapped block start -> length

void say(const std::string& line) {
  std::lock_guard lock(g_output);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

uint32_t number(const std::string& word) { return static_cast<uint32_t>(std::strtoll(word.c_str(), nullptr, 0)); }

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Remembers the blocks a mapping answer reports, so peek and poke stay inside them.
void note_mapping(uint32_t code, const std::vector<uint32_t>& out, DWORD bytes) {
  if ((code == quen::IOCTL_MAP_BUFFERS || code == quen::IOCTL_MAP_BUFFERS_B) && bytes == sizeof(quen::CardBufferMap) &&
      out[quen::MAP_RESULT] == 0) {
    std::lock_guard lock(g_output);
    g_blocks[out[quen::MAP_MIB_ADDRESS]] = quen::CARD_BUFFER_BYTES;
  }
  if (code == quen::IOCTL_MAP_RING && bytes == 4 && out[0] != 0) {
    std::lock_guard lock(g_output);
    g_blocks[out[0]] = 4096;
  }
}

volatile uint32_t* mapped_word(uint32_t address) {
  std::lock_guard lock(g_output);
  auto it = g_blocks.upper_bound(address);
  if (it == g_blocks.begin()) return nullptr;
  --it;
  if (address % 4 || address - it->first >= it->second) return nullptr;
  return reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(address));
}

std::string ioctl(uint32_t code, uint32_t in_bytes, uint32_t out_bytes, const std::vector<uint32_t>& words) {
  std::vector<uint32_t> in((in_bytes + 3) / 4 + 1, 0), out((out_bytes + 3) / 4 + 1, 0);
  for (size_t i = 0; i < words.size() && i < in.size(); ++i) in[i] = words[i];
  DWORD bytes = 0;
  DWORD start = GetTickCount();
  BOOL ok = DeviceIoControl(g_device, code, in_bytes ? in.data() : nullptr, in_bytes, out_bytes ? out.data() : nullptr,
                            out_bytes, &bytes, nullptr);
  DWORD error = GetLastError();
  std::string ms = std::to_string(GetTickCount() - start);
  if (!ok) return "fail " + std::to_string(error) + " " + ms;
  note_mapping(code, out, bytes);
  std::string line = "ok " + std::to_string(bytes) + " " + ms;
  for (DWORD i = 0; i < (bytes + 3) / 4 && i < out.size(); ++i) line += " " + hex(out[i]);
  return line;
}

std::string download(uint32_t card, uint32_t family, int damaged) {
  DWORD bytes = 0;
  if (!DeviceIoControl(g_device, quen::IOCTL_SELECT_DOWNLOAD_CARD, &card, 4, nullptr, 0, &bytes, nullptr))
    return "fail " + std::to_string(GetLastError()) + " 0";
  auto image = sim::firmware::build_image(static_cast<sim::firmware::Family>(family));
  std::string line = "ok";
  int index = 0;
  for (auto& block : sim::firmware::split_blocks(image)) {
    for (bool spoil = index == damaged;; spoil = false) {
      std::vector<uint32_t> sent = block;
      if (spoil) sent[sent.size() / 2] ^= 0x5A5A5A;
      uint32_t result = 0;
      if (!DeviceIoControl(g_device, quen::IOCTL_DOWNLOAD_BLOCK, sent.data(), static_cast<DWORD>(sent.size() * 4),
                           &result, 4, &bytes, nullptr))
        return "fail " + std::to_string(GetLastError()) + " 0";
      line += " " + std::to_string(result);
      if (!spoil) break;
    }
    ++index;
  }
  return line;
}

std::string open_device(const std::string& name) {
  if (g_device != INVALID_HANDLE_VALUE) CloseHandle(g_device);
  g_device = CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  return g_device == INVALID_HANDLE_VALUE ? "fail " + std::to_string(GetLastError()) + " 0" : "ok";
}

}  // namespace

int main() {
  say(open_device("QuenPhysDevice0"));
  std::vector<std::thread> threads;
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    std::istringstream in(buffer);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    auto words_from = [&](size_t first) {
      std::vector<uint32_t> v;
      for (size_t i = first; i < w.size(); ++i) v.push_back(number(w[i]));
      return v;
    };
    if (verb == "exit") break;
    if (verb == "open" && w.size() == 2) {
      say(open_device(w[1]));
    } else if (verb == "close") {
      if (g_device != INVALID_HANDLE_VALUE) CloseHandle(g_device);
      g_device = INVALID_HANDLE_VALUE;
      say("ok");
    } else if (verb == "ioctl" && w.size() >= 4) {
      say(ioctl(number(w[1]), number(w[2]), number(w[3]), words_from(4)));
    } else if (verb == "async" && w.size() >= 5) {
      uint32_t id = number(w[1]), code = number(w[2]), in_bytes = number(w[3]), out_bytes = number(w[4]);
      std::vector<uint32_t> words = words_from(5);
      threads.emplace_back([=] { say("done " + std::to_string(id) + " " + ioctl(code, in_bytes, out_bytes, words)); });
      say("ok");
    } else if (verb == "peek" && w.size() == 2) {
      volatile uint32_t* p = mapped_word(number(w[1]));
      say(p ? "ok " + hex(*p) : "fail bad-address");
    } else if (verb == "poke" && w.size() == 3) {
      volatile uint32_t* p = mapped_word(number(w[1]));
      if (p) *p = number(w[2]);
      say(p ? "ok" : "fail bad-address");
    } else if (verb == "download" && w.size() == 4) {
      say(download(number(w[1]), number(w[2]), static_cast<int>(std::strtol(w[3].c_str(), nullptr, 0))));
    } else {
      say("fail usage");
    }
  }
  for (auto& t : threads) t.join();
  if (g_device != INVALID_HANDLE_VALUE) CloseHandle(g_device);
  return 0;
}
