// What the persistence manager asks of the machine about its clients: which
// process a request or a window comes from, whether that process still runs,
// and posting a notification to a client's window. The service implements it
// over user32 and kernel32; tests implement it with a record of their own.
#pragma once

#include <cstdint>
#include <optional>

namespace quenalto {

// A process of the machine, told from a later one with the same pid.
struct ProcessId {
  int32_t pid = 0;
  uint64_t start_time = 0;
  bool operator==(const ProcessId&) const = default;
};

// Who sent a client request: the process, when it could be told, and
// whether it runs as the service's own account.
struct Requester {
  std::optional<ProcessId> process;
  bool service_account = false;
};

class ClientPlatform {
 public:
  virtual ~ClientPlatform() = default;
  // Posts (message, wParam, lParam) to the window; false when it did not go out.
  virtual bool post(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) = 0;
  // The pid of the process that made the window; nothing when it is not a
  // window. (A window goes with its process, so the pid is enough.)
  virtual std::optional<int32_t> window_owner(uint32_t window) = 0;
  virtual bool alive(const ProcessId& process) = 0;
};

}  // namespace quenalto
