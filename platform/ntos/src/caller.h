// "The current process": while the kernel host dispatches a user process's
// request, the dispatching thread stands for that process's calling thread.
// Mapping memory into the current process, naming its handles and checking
// its privileges go through the caller here.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "internal.h"

// A process of the machine as the kernel knows it (PEPROCESS).
struct _EPROCESS {
  pid_t pid = 0;
  uint64_t start_time = 0;
  uid_t uid = 0;
  std::string account;  // SYSTEM for services, else the logged-on user
  // Views mapped into this process for drivers: user address -> length.
  std::mutex mutex;
  std::map<uint64_t, uint64_t> views;
};

namespace ntos {

using Process = _EPROCESS;

class Caller {
 public:
  virtual ~Caller() = default;
  virtual Process& process() = 0;
  // Has the caller map `length` bytes of the object `fd` at `offset` below
  // 4 GiB; the address there, or 0.
  virtual uint64_t map_view(int fd, uint64_t offset, uint64_t length) = 0;
  virtual bool unmap_view(uint64_t address, uint64_t length) = 0;
  // The machine-wide id and type of the object behind one of its handles.
  virtual bool resolve_handle(uint32_t handle, uint64_t* global_id, std::string* type_name) = 0;
};

// The caller of the request this thread is dispatching; nullptr on the
// host's own threads (queues' workers, the card thread, Plug and Play).
Caller* current_caller();

class CallerScope {
 public:
  explicit CallerScope(Caller* caller);
  ~CallerScope();
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  Caller* saved_;
};

// The record of a process of the machine (made on its first connection).
std::shared_ptr<Process> process_for(pid_t pid, uid_t uid);
// The kernel's own process (PID 4, the system account).
Process& system_process();

// Buffers of METHOD_NEITHER requests, which stand for user memory while their
// requests are outstanding: what ProbeForRead/ProbeForWrite accept.
void add_user_buffer(const void* address, size_t length);
void remove_user_buffer(const void* address);

}  // namespace ntos
