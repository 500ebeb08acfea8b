/*
 * Answers the service's questions about other processes through Win32 and the k32 helpers: posting
 * to their windows, finding a window's owner, telling whether a process still runs, who holds a
 * reply event and which account a process runs as. A process is named by pid and start time
 * together, since a pid alone can be reused.
 */
#include "machine_clients.h"

#include <unistd.h>

#include <vector>

#include "object_holders.h"
#include "process_identity.h"
#include "unique_handle.h"

namespace quenalto {

namespace {

HWND to_window(uint32_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

}  // namespace

bool MachineClients::post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  return PostMessageA(to_window(window), message, wparam, lparam) != FALSE;
}

std::optional<int32_t> MachineClients::window_owner(uint32_t window) {
  DWORD pid = 0;
  if (window == 0 || GetWindowThreadProcessId(to_window(window), &pid) == 0 || pid == 0) return std::nullopt;
  return static_cast<int32_t>(pid);
}

bool MachineClients::alive(const ProcessId& process) { return k32::process_alive(process.pid, process.start_time); }

std::optional<Requester> requester_of(HANDLE reply_event) {
  Requester who;
  int others = 0;
  for (const k32::ObjectHolder& h : k32::object_holders(reply_event)) {
    if (h.pid == ::getpid()) continue;
    if (++others == 1) who.process = ProcessId{h.pid, h.start_time};
  }
  if (others == 0) return std::nullopt;
  // With several other holders the sender cannot be told, so the Requester comes back without a
  // process; that differs from nullopt, which means nobody is waiting.
  if (others != 1) who.process.reset();
  return who;
}

std::vector<BYTE> user_of(HANDLE process) {
  k32::UniqueHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) return {};
  DWORD needed = 0;
  // Called without a buffer only to learn the size; needed stays 0 if that fails, and the SID is
  // returned empty.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  std::vector<BYTE> sid;
  if (needed && GetTokenInformation(token.get(), TokenUser, buffer.data(), needed, &needed)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(user);
    // The SID lies inside buffer, so its bytes are copied out before buffer goes.
    sid.assign(bytes, bytes + GetLengthSid(user));
  }
  return sid;
}

bool runs_as_this_account(const ProcessId& process) {
  const k32::UniqueHandle other(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(process.pid)));
  if (!other) return false;
  std::vector<BYTE> theirs = user_of(other.get());
  // The handle was of that process, not of a later one given its pid.
  if (!k32::process_alive(process.pid, process.start_time)) return false;
  std::vector<BYTE> ours = user_of(GetCurrentProcess());
  // An empty SID on either side counts as no match, so two failed lookups do not pass as the same
  // account.
  return !theirs.empty() && !ours.empty() && EqualSid(theirs.data(), ours.data());
}

}  // namespace quenalto
