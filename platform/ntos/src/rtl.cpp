// Run-time library: counted strings, GUID text, memory comparison, debug
// output, and the host's own log and completion signal.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "internal.h"
#include "machine.h"
#include "wide.h"

namespace ntos {

// Provides the string, logging and signalling helpers that the rest of the kernel code builds on.
// Text passes between UTF-8 and UTF-16 through narrow and widen, and the logging functions format
// into a fixed buffer before handing the line to the machine's log. The Rtl functions work on
// counted strings whose lengths are in bytes and whose terminator is optional. Strings made by
// make_unicode_string live in the pool and are released with RtlFreeUnicodeString. Completion
// wraps an eventfd so that a waiter can also notice a peer hanging up.
void log(std::string_view text) { machine::log("kernel", text); }

// Output beyond 1023 characters is cut off.
void logf(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  log(buf);
}

std::string narrow(const char16_t* text, size_t length) { return k32::narrow(std::u16string_view(text, length)); }

std::string narrow(PCUNICODE_STRING text) {
  if (!text || !text->Buffer) return {};
  return narrow(reinterpret_cast<const char16_t*>(text->Buffer), text->Length / sizeof(WCHAR));
}

std::u16string widen(std::string_view text) { return k32::widen(text); }

std::string lower(std::string_view text) { return machine::lower(text); }

std::string guid_string(const GUID& g) {
  // The text takes 38 characters plus the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// On success the caller owns the buffer and frees it with RtlFreeUnicodeString; on failure *out is
// untouched.
bool make_unicode_string(std::string_view text, PUNICODE_STRING out) {
  std::u16string wide = widen(text);
  size_t bytes = wide.size() * sizeof(WCHAR);
  // Both lengths are 16-bit byte counts and the maximum includes the terminator, which limits the
  // text to 32766 UTF-16 units.
  if (bytes + sizeof(WCHAR) > 0xFFFF) return false;
  auto* buffer = static_cast<WCHAR*>(ExAllocatePoolWithTag(NonPagedPool, bytes + sizeof(WCHAR), 'rtsU'));
  if (!buffer) return false;
  std::memcpy(buffer, wide.data(), bytes);
  buffer[wide.size()] = 0;
  out->Buffer = buffer;
  out->Length = static_cast<USHORT>(bytes);
  out->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
  return true;
}

Completion::Completion() : fd_(::eventfd(0, EFD_CLOEXEC)) {}
Completion::~Completion() {
  if (fd_ >= 0) ::close(fd_);
}

// A request completed in the thread that waits for it (most do) costs no
// system call: the eventfd is written only for a waiter that sleeps on it.
void Completion::notify() {
  if (state_.exchange(kNotified, std::memory_order_acq_rel) != kSleeping) return;
  uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool Completion::wait(int hangup_fd) {
  int seen = kIdle;
  if (!state_.compare_exchange_strong(seen, kSleeping, std::memory_order_acq_rel)) {
    // Notified already; or an earlier wait gave up asleep, and the eventfd
    // is written when the notification comes.
    if (seen == kNotified && !gave_up_) {
      state_.store(kIdle, std::memory_order_relaxed);
      return true;
    }
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {hangup_fd, POLLRDHUP, 0}};
  for (;;) {
    int n = ::poll(fds, hangup_fd >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      gave_up_ = true;
      return false;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t value;
      while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
      }
      gave_up_ = false;
      state_.store(kIdle, std::memory_order_relaxed);
      return true;
    }
    if (hangup_fd >= 0 && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      gave_up_ = true;
      return false;
    }
  }
}

}  // namespace ntos

extern "C" {

// Copies nothing: the result points at SourceString, which must outlive it. A null source gives an
// empty string with no buffer.
VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
  if (!DestinationString) return;
  size_t length = 0;
  if (SourceString)
    while (SourceString[length]) ++length;
  size_t bytes = length * sizeof(WCHAR);
  // The cap leaves room for the terminator in the 16-bit MaximumLength, 0xFFFE at most.
  if (bytes > 0xFFFC) bytes = 0xFFFC;
  DestinationString->Buffer = const_cast<PWSTR>(SourceString);
  DestinationString->Length = static_cast<USHORT>(bytes);
  DestinationString->MaximumLength = SourceString ? static_cast<USHORT>(bytes + sizeof(WCHAR)) : 0;
}

VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
  if (!DestinationString) return;
  if (!SourceString || !SourceString->Buffer) {
    DestinationString->Length = 0;
    return;
  }
  // A source that is too long is cut to fit without an error; the terminator is added only if
  // there is room left.
  USHORT n = SourceString->Length < DestinationString->MaximumLength ? SourceString->Length
                                                                      : DestinationString->MaximumLength;
  std::memmove(DestinationString->Buffer, SourceString->Buffer, n);
  DestinationString->Length = n;
  if (n + sizeof(WCHAR) <= DestinationString->MaximumLength) DestinationString->Buffer[n / sizeof(WCHAR)] = 0;
}

NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination, PCUNICODE_STRING Source) {
  if (!Destination || !Source) return STATUS_INVALID_PARAMETER;
  // Returning early also keeps an empty source with a null buffer away from the memmove.
  if (Source->Length == 0) return STATUS_SUCCESS;
  // Appends everything or nothing. An exact fit succeeds, just without a terminator.
  if (static_cast<size_t>(Destination->Length) + Source->Length > Destination->MaximumLength)
    return STATUS_BUFFER_TOO_SMALL;
  std::memmove(reinterpret_cast<char*>(Destination->Buffer) + Destination->Length, Source->Buffer, Source->Length);
  Destination->Length = static_cast<USHORT>(Destination->Length + Source->Length);
  if (Destination->Length + sizeof(WCHAR) <= Destination->MaximumLength)
    Destination->Buffer[Destination->Length / sizeof(WCHAR)] = 0;
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source) {
  UNICODE_STRING s;
  RtlInitUnicodeString(&s, Source);
  return RtlAppendUnicodeStringToString(Destination, &s);
}

BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2, BOOLEAN CaseInSensitive) {
  if (!String1 || !String2) return FALSE;
  if (String1->Length != String2->Length) return FALSE;
  size_t n = String1->Length / sizeof(WCHAR);
  for (size_t i = 0; i < n; ++i) {
    char16_t a = String1->Buffer[i], b = String2->Buffer[i];
    // Only the letters a to z are folded; other characters must match exactly.
    if (CaseInSensitive) {
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    }
    if (a != b) return FALSE;
  }
  return TRUE;
}

NTSTATUS NTAPI RtlIntegerToUnicodeString(ULONG Value, ULONG Base, PUNICODE_STRING String) {
  if (!String) return STATUS_INVALID_PARAMETER;
  if (Base == 0) Base = 10;
  if (Base != 2 && Base != 8 && Base != 10 && Base != 16) return STATUS_INVALID_PARAMETER;
  // Room for the longest case, 32 binary digits.
  char16_t digits[33];
  int n = 0;
  // Digits come out lowest first and are reversed when copied: 26 in base 16 gives A, then 1,
  // stored as 1A. The body runs at least once, so zero gives 0.
  do {
    ULONG d = Value % Base;
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10);
    Value /= Base;
  } while (Value);
  if (static_cast<size_t>(n) * sizeof(WCHAR) > String->MaximumLength) return STATUS_BUFFER_OVERFLOW;
  for (int i = 0; i < n; ++i) String->Buffer[i] = digits[n - 1 - i];
  String->Length = static_cast<USHORT>(n * sizeof(WCHAR));
  if (String->Length + sizeof(WCHAR) <= String->MaximumLength) String->Buffer[n] = 0;
  return STATUS_SUCCESS;
}

// The buffer must come from the pool. Clearing the fields makes a second call on the same string
// do nothing.
VOID NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString) {
  if (!UnicodeString || !UnicodeString->Buffer) return;
  ExFreePool(UnicodeString->Buffer);
  UnicodeString->Buffer = nullptr;
  UnicodeString->Length = UnicodeString->MaximumLength = 0;
}

NTSTATUS NTAPI RtlStringFromGUID(const GUID* Guid, PUNICODE_STRING GuidString) {
  if (!Guid || !GuidString) return STATUS_INVALID_PARAMETER;
  return ntos::make_unicode_string(ntos::guid_string(*Guid), GuidString) ? STATUS_SUCCESS
                                                                         : STATUS_INSUFFICIENT_RESOURCES;
}

// Returns the number of leading bytes that match, not an ordering; equal blocks give Length.
SIZE_T NTAPI RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length) {
  auto a = static_cast<const unsigned char*>(Source1);
  auto b = static_cast<const unsigned char*>(Source2);
  SIZE_T i = 0;
  while (i < Length && a[i] == b[i]) ++i;
  return i;
}

ULONG WINAPIV DbgPrint(PCSTR Format, ...) {
  if (!Format) return 0;
  char buf[1024];
  va_list args;
  va_start(args, Format);
  std::vsnprintf(buf, sizeof buf, Format, args);
  va_end(args);
  std::string line(buf);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  ntos::log(line);
  return 0;
}

}  // extern "C"
