// midirec: records a MIDI-in device of the machine into a standard MIDI file.
//
//   midirec [--device N|NAME] [--seconds S | --messages N] [--quiet] FILE
//   midirec --list
//
// Every message goes into the file at the time the driver gave it (1 ms
// ticks); SysEx arrives in long buffers. Without --seconds or --messages it
// records until it is stopped (Ctrl+C, or the end of its standard input).
// Each error the driver reports (bytes that belong to no message, a long
// buffer given back unfinished) is a line "error T ms: BYTES" on the standard
// output; the last line says what was recorded.
#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "drive_file.h"
#include "midi_devices.h"
#include "midi_file.h"
#include "options.h"

namespace {

constexpr int kBuffers = 8;
constexpr DWORD kBufferBytes = 1024;
constexpr DWORD kProgressMs = 250;


int usage() {
  std::fprintf(stderr,
               "usage: midirec [--device N|NAME] [--seconds S | --messages N] [--quiet] FILE\n"
               "       midirec --list\n");
  return 2;
}

// One callback's news, queued for the main loop. `header` is null for the short kinds, and
// `message` is 0 for the long ones.
struct Received {
  UINT kind;
  DWORD message;  // short messages
  DWORD time_ms;
  MIDIHDR* header;  // long buffers
};

// Guards g_received, which the driver's callback fills and main() empties.
std::mutex g_mutex;
std::vector<Received> g_received;

// Only queues the message and wakes the loop: the multimedia calls, such as giving a buffer back,
// must not be made from inside a MIDI-in callback.
void CALLBACK on_midi(HMIDIIN, UINT msg, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) {
  if (msg != MIM_DATA && msg != MIM_ERROR && msg != MIM_LONGDATA && msg != MIM_LONGERROR) return;
  {
    std::lock_guard lock(g_mutex);
    // The first parameter is a packed message for the short kinds and a MIDIHDR pointer for the
    // long ones, so the kind decides how it is read.
    const bool is_long = msg == MIM_LONGDATA || msg == MIM_LONGERROR;
    g_received.push_back({msg, is_long ? 0 : static_cast<DWORD>(p1), static_cast<DWORD>(p2),
                          is_long ? reinterpret_cast<MIDIHDR*>(p1) : nullptr});
  }
  SetEvent(midiio::wake_event());
}

// Unpacks the driver's DWORD, lowest byte first: 0x00403C90 with a length of 3 gives 90 3C 40. A
// first byte below 0x80 is no status and stands alone.
std::vector<uint8_t> short_bytes(DWORD message) {
  const auto status = static_cast<uint8_t>(message & 0xFF);
  const int n = status >= 0x80 ? quen::midi_message_length(status) : 1;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(message >> (8 * i)));
  return bytes;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  // Room for a space, two digits and the closing null.
  char b[4];
  for (size_t i = 0; i < bytes.size() && i < 32; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  if (bytes.size() > 32) s += " ...";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  midiio::ToolWords words;
  long long messages_wanted = -1;
  auto own = [&](midiio::Options& o) { return o.word() == "--messages" && o.count(messages_wanted); };
  if (!midiio::read_tool_line(argc, argv, words, own)) return usage();
  if (words.list) return 0;
  const std::string &device = words.device, &path = words.path;
  const double seconds = words.seconds;
  const bool quiet = words.quiet;
  // The end of the input stops the recording only when no limit was given; with --seconds or
  // --messages the tool can run with its input closed.
  midiio::stop_on_signals(seconds < 0 && messages_wanted < 0);
  HMIDIIN in = midiio::open_input("midirec", device, reinterpret_cast<DWORD_PTR>(on_midi));
  if (!in) return 1;
  // The driver writes into these buffers and headers, so they must stay in place until they are
  // unprepared at the end.
  std::array<std::array<char, kBufferBytes>, kBuffers> memory{};
  std::array<MIDIHDR, kBuffers> headers{};
  for (int i = 0; i < kBuffers; ++i) {
    headers[i].lpData = memory[i].data();
    headers[i].dwBufferLength = kBufferBytes;
    // A header has to be prepared before it can be queued, and all are queued before midiInStart()
    // so that the first SysEx finds a buffer.
    midiInPrepareHeader(in, &headers[i], sizeof(MIDIHDR));
    midiInAddBuffer(in, &headers[i], sizeof(MIDIHDR));
  }
  std::printf("recording from %s\n", device.c_str());
  std::fflush(stdout);
  midiInStart(in);

  std::vector<midifile::Event> events;
  std::vector<uint8_t> sysex;  // a SysEx that spans buffers
  DWORD sysex_time = 0;
  long long messages = 0, errors = 0, long_messages = 0;
  const DWORD start = timeGetTime();
  DWORD last_progress = start;
  // Turns one queued item into an event or an error line. `requeue` hands a long buffer back to
  // the driver and is false once recording has stopped.
  auto take = [&](const Received& x, bool requeue) {
    if (x.kind == MIM_DATA) {
      events.push_back({uint64_t{x.time_ms} * 1000, short_bytes(x.message)});
      ++messages;
    } else if (x.kind == MIM_ERROR) {
      std::printf("error %lu ms: %s\n", static_cast<unsigned long>(x.time_ms), hex(short_bytes(x.message)).c_str());
      ++errors;
    } else {
      const auto* data = reinterpret_cast<const uint8_t*>(x.header->lpData);
      // A SysEx keeps the time of its first buffer. One of 2500 bytes comes as 1024, 1024 and 452:
      // the two full buffers without a closing F7 only add to `sysex`, and the third completes the
      // event.
      if (sysex.empty()) sysex_time = x.time_ms;
      sysex.insert(sysex.end(), data, data + x.header->dwBytesRecorded);
      const bool ended = !sysex.empty() && sysex.back() == 0xF7;
      if (x.kind == MIM_LONGERROR) {
        std::printf("error %lu ms: %s (unfinished)\n", static_cast<unsigned long>(x.time_ms), hex(sysex).c_str());
        ++errors;
        sysex.clear();
      } else if (ended || x.header->dwBytesRecorded < x.header->dwBufferLength) {
        // Widened before the multiplication: the microseconds would overflow 32 bits after about
        // 71 minutes.
        events.push_back({uint64_t{sysex_time} * 1000, sysex});
        ++messages;
        ++long_messages;
        sysex.clear();
      }
      // Only after the bytes have been copied out, since the driver may overwrite the buffer from
      // here on.
      if (requeue) midiInAddBuffer(in, x.header, sizeof(MIDIHDR));
    }
  };
  for (;;) {
    // The timeout lets the time limit and the progress line work when nothing arrives. One wake
    // can stand for several messages, so the whole queue is taken each time.
    WaitForSingleObject(midiio::wake_event(), 100);
    std::vector<Received> got;
    {
      std::lock_guard lock(g_mutex);
      // Swapping keeps the lock short, so the callback does not wait while messages are handled
      // and printed.
      got.swap(g_received);
    }
    for (const Received& x : got) take(x, true);
    // The unsigned difference stays right when timeGetTime() wraps to 0, and the largest --seconds
    // gives 1e9 ms, which fits a DWORD.
    const bool enough = (messages_wanted >= 0 && messages >= messages_wanted) ||
                        (seconds >= 0 && timeGetTime() - start >= static_cast<DWORD>(seconds * 1000));
    if (enough || midiio::stop_requested()) break;
    if (!quiet && timeGetTime() - last_progress >= kProgressMs) {
      last_progress = timeGetTime();
      std::fprintf(stderr, "\rrecorded %lld messages in %.1f s", messages, (last_progress - start) / 1000.0);
    }
  }
  midiInStop(in);
  // The buffers come back through on_midi(), so the queue is read once more below.
  midiInReset(in);  // every buffer comes back
  {
    std::lock_guard lock(g_mutex);
    // An unused buffer returns with 0 bytes, which take() would see as a short last part and
    // record as a message. One holding part of a SysEx is still taken.
    for (const Received& x : g_received)
      if (x.kind != MIM_LONGDATA || x.header->dwBytesRecorded > 0) take(x, false);
    g_received.clear();
  }
  // Headers can be unprepared only once the driver has let go of them, and must be before the
  // device closes.
  for (auto& h : headers) midiInUnprepareHeader(in, &h, sizeof(MIDIHDR));
  midiInClose(in);
  if (!quiet) std::fprintf(stderr, "\n");
  // The file is made in one go from the events held in memory; error lines went to the output
  // only.
  const std::vector<uint8_t> smf = midifile::write(events);
  std::string error;
  if (!wavfile::write_drive_file(path, smf.data(), smf.size(), error)) {
    std::fprintf(stderr, "midirec: %s\n", error.c_str());
    return 1;
  }
  std::printf("recorded %lld messages (%lld long) and %lld errors in %.1f s\n", messages, long_messages, errors,
              (timeGetTime() - start) / 1000.0);
  return 0;
}
