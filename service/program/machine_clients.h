// The persistence manager's view of its clients on this machine: windows and
// messages through user32, processes through kernel32, and who sent a
// request from the processes that hold its reply event.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "client_platform.h"

namespace quenalto {

class MachineClients final : public ClientPlatform {
 public:
  bool post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) override;
  std::optional<int32_t> window_owner(uint32_t window) override;
  bool alive(const ProcessId& process) override;
};

// The process that sent a request: the one process besides this one that
// holds its reply event (no process when more than one does). Nothing when
// no other process holds it: nobody waits for the reply.
std::optional<Requester> requester_of(HANDLE reply_event);

// The SID of the account a process runs as (its token's user); empty when it cannot be told.
std::vector<BYTE> user_of(HANDLE process);

// Whether the process runs as the account this one runs as, by the accounts
// the machine gave both (their tokens), never by what a process says of itself.
bool runs_as_this_account(const ProcessId& process);

}  // namespace quenalto
