// midiplay: plays a standard MIDI file through a MIDI-out device of the
// machine, each message at its time.
//
//   midiplay [--device N|NAME] [--seconds S] [--running-status] [--quiet] FILE
//   midiplay --list
//
// Channel and system messages go out as short messages, SysEx and the file's
// escape events as long messages. With --running-status a channel message
// whose status repeats the one before goes without it, as a sequencer that
// uses running status sends it. --seconds plays only the file's first S
// seconds. A progress line goes to the error output (--quiet leaves it out);
// the last line says what was played.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "drive_file.h"
#include "midi_devices.h"
#include "midi_file.h"
#include "options.h"
#include "unique_handle.h"

namespace {

constexpr DWORD kProgressMs = 250;
constexpr DWORD kDoneWaitMs = 30000;

int usage() {
  std::fprintf(stderr,
               "usage: midiplay [--device N|NAME] [--seconds S] [--running-status] [--quiet] FILE\n"
               "       midiplay --list\n");
  return 2;
}

struct LongMessage {
  std::vector<uint8_t> bytes;
  MIDIHDR header{};
};

}  // namespace

int main(int argc, char** argv) {
  midiio::ToolWords words;
  bool running_status = false;
  auto own = [&](midiio::Options& o) {
    if (o.word() != "--running-status") return false;
    running_status = true;
    return true;
  };
  if (!midiio::read_tool_line(argc, argv, words, own)) return usage();
  if (words.list) return 0;
  const std::string &device = words.device, &path = words.path;
  const double seconds = words.seconds;
  const bool quiet = words.quiet;
  std::vector<char> file;
  std::string error;
  if (!wavfile::read_drive_file(path, file, error)) {
    std::fprintf(stderr, "midiplay: %s\n", error.c_str());
    return 1;
  }
  auto song = midifile::read({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, error);
  if (!song) {
    std::fprintf(stderr, "midiplay: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (seconds >= 0)
    while (!song->empty() && song->back().time_us >= static_cast<uint64_t>(seconds * 1e6)) song->pop_back();
  const int id = midiio::find_device(true, device);
  if (id < 0) {
    std::fprintf(stderr, "midiplay: no MIDI-out device %s\n", device.c_str());
    return 1;
  }
  k32::UniqueHandle done_event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HMIDIOUT out = nullptr;
  MMRESULT r = midiOutOpen(&out, id, reinterpret_cast<DWORD_PTR>(done_event.get()), 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "midiplay: the device refused the open: %s\n", midiio::error_text(true, r).c_str());
    return 1;
  }

  const double total_s = song->empty() ? 0 : song->back().time_us / 1e6;
  std::deque<LongMessage> long_messages;
  size_t bytes = 0, sysex = 0;
  uint8_t last_status = 0;
  const DWORD start = timeGetTime();
  DWORD last_progress = start;
  int failures = 0;
  for (const midifile::Event& e : *song) {
    const DWORD due = start + static_cast<DWORD>(e.time_us / 1000);
    for (DWORD now = timeGetTime(); static_cast<LONG>(due - now) > 0; now = timeGetTime()) Sleep(due - now);
    const uint8_t status = e.bytes[0];
    const bool short_message = status != 0xF0 && status >= 0x80 && e.bytes.size() <= 3 &&
                               e.bytes.size() == size_t(quen::midi_message_length(status));
    if (short_message) {
      DWORD packed = 0;
      size_t from = 0;
      if (running_status && status < 0xF0 && status == last_status) from = 1;
      for (size_t i = from; i < e.bytes.size(); ++i) packed |= DWORD{e.bytes[i]} << (8 * (i - from));
      if (status < 0xF0) last_status = status;
      else if (status < 0xF8) last_status = 0;
      r = midiOutShortMsg(out, packed);
    } else {
      last_status = 0;
      LongMessage& m = long_messages.emplace_back();
      m.bytes = e.bytes;
      m.header.lpData = reinterpret_cast<LPSTR>(m.bytes.data());
      m.header.dwBufferLength = static_cast<DWORD>(m.bytes.size());
      r = midiOutPrepareHeader(out, &m.header, sizeof m.header);
      if (r == MMSYSERR_NOERROR) r = midiOutLongMsg(out, &m.header, sizeof m.header);
      ++sysex;
    }
    if (r != MMSYSERR_NOERROR && failures++ < 10)
      std::fprintf(stderr, "\nmidiplay: a message at %.3f s was refused: %s\n", e.time_us / 1e6,
                   midiio::error_text(true, r).c_str());
    bytes += e.bytes.size();
    // Long messages that are done give their memory back.
    while (!long_messages.empty() && (long_messages.front().header.dwFlags & MHDR_DONE)) {
      midiOutUnprepareHeader(out, &long_messages.front().header, sizeof(MIDIHDR));
      long_messages.pop_front();
    }
    if (!quiet && timeGetTime() - last_progress >= kProgressMs) {
      last_progress = timeGetTime();
      std::fprintf(stderr, "\rplayed %.1f of %.1f s", (last_progress - start) / 1000.0, total_s);
    }
  }
  // The last long messages, then the close, which waits until the card has
  // taken everything.
  const DWORD waiting_since = timeGetTime();
  while (!long_messages.empty() && timeGetTime() - waiting_since < kDoneWaitMs) {
    if (long_messages.front().header.dwFlags & MHDR_DONE) {
      midiOutUnprepareHeader(out, &long_messages.front().header, sizeof(MIDIHDR));
      long_messages.pop_front();
    } else {
      WaitForSingleObject(done_event.get(), 100);
    }
  }
  r = midiOutClose(out);
  if (!quiet) std::fprintf(stderr, "\n");
  if (r != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "midiplay: the close failed: %s\n", midiio::error_text(true, r).c_str());
    return 1;
  }
  std::printf("played %zu messages (%zu bytes, %zu long) in %.1f s\n", song->size(), bytes, sysex,
              (timeGetTime() - start) / 1000.0);
  return failures ? 1 : 0;
}
