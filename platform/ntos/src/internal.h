// What the pieces of the kernel host share: its log, string conversions and
// the waits the host itself does on requests it issues.
#pragma once

#include <ntddk.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>

namespace ntos {

// One line into the machine's kernel log.
void log(std::string_view text);
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-16 <-> UTF-8 for names and registry strings.
std::string narrow(const char16_t* text, size_t length);
std::string narrow(PCUNICODE_STRING text);
std::u16string widen(std::string_view text);
std::string lower(std::string_view text);
std::string guid_string(const GUID& guid);  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}

// A UNICODE_STRING with its own pool buffer (free with RtlFreeUnicodeString).
bool make_unicode_string(std::string_view text, PUNICODE_STRING out);

// A one-shot signal from whichever thread completes a request to the thread
// that waits for it, beside a socket whose hang-up ends the wait.
class Completion {
 public:
  Completion();
  ~Completion();
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  void notify();
  // Waits for a notification. With `hangup_fd`, also returns (false) when that
  // socket's peer goes away first.
  bool wait(int hangup_fd = -1);

 private:
  static constexpr int kIdle = 0, kNotified = 1, kSleeping = 2;
  int fd_;
  std::atomic<int> state_{kIdle};
  bool gave_up_ = false;  // the last wait returned asleep, before its notification
};

namespace timers {
// The machine's clock tick, on either side of the cards' period: runs the
// DPCs of the timers of that side that expired.
enum class Side { BeforeCards, AfterCards };
void clock_tick(Side side);
}  // namespace timers

}  // namespace ntos
