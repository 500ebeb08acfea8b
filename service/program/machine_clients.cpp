#include "machine_clients.h"

#include <unistd.h>


#include "account.h"
#include "object_holders.h"
#include "process_identity.h"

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

Requester requester_of(HANDLE reply_event) {
  Requester who;
  int others = 0;
  for (const k32::ObjectHolder& h : k32::object_holders(reply_event)) {
    if (h.pid == ::getpid()) continue;
    if (++others == 1) who.process = ProcessId{h.pid, h.start_time};
  }
  if (others != 1) who.process.reset();
  return who;
}

std::string account_of(int32_t pid) {
  std::optional<std::string> account = k32::process_environment_value(pid, machine::kAccountVariable);
  return account && !account->empty() ? *account : machine::kUserAccount;
}

}  // namespace quenalto
