// The current process, process records, privileges and user-buffer probes.
#include "caller.h"

#include <unistd.h>

#include <vector>

#include "machine.h"
#include "process_identity.h"
#include "token.h"

namespace ntos {
namespace {

// Set only through CallerScope, and separate for each thread, so requests dispatched in parallel
// each see their own caller.
thread_local Caller* t_caller = nullptr;

struct Processes {
  std::mutex mutex;
  std::map<pid_t, std::shared_ptr<Process>> by_pid;
};
Processes& processes() {
  // Allocated once and never freed, so threads still running while the host exits can use the map
  // and its mutex.
  static Processes* p = new Processes;
  return *p;
}

struct UserBuffers {
  std::mutex mutex;
  // Start address -> length in bytes.
  std::map<uintptr_t, size_t> ranges;
};
UserBuffers& user_buffers() {
  static UserBuffers* u = new UserBuffers;
  return *u;
}

// Returns if the whole span lies in one registered buffer, otherwise throws. A zero length passes
// before the address or its alignment is looked at.
void probe(const volatile void* address, SIZE_T length, ULONG alignment) {
  if (length == 0) return;
  auto a = reinterpret_cast<uintptr_t>(address);
  // The mask works for powers of two: alignment 4 tests the low two bits, so 0x1002 throws.
  if (alignment > 1 && (a & (alignment - 1)) != 0) throw StructuredException{STATUS_DATATYPE_MISALIGNMENT};
  std::lock_guard lock(user_buffers().mutex);
  auto& r = user_buffers().ranges;
  // upper_bound finds the first buffer starting after the address, so the one before it is the
  // only candidate.
  auto it = r.upper_bound(a);
  if (it != r.begin()) {
    --it;
    // Subtracting instead of adding address and length keeps a huge length from wrapping around.
    // With 0x100 bytes at 0x1000, a probe of 0x10 bytes at 0x10F0 passes (0xF0 <= 0xF0), one of
    // 0x11 fails (0xF0 > 0xEF).
    if (a >= it->first && length <= it->second && a - it->first <= it->second - length) return;
  }
  throw StructuredException{STATUS_ACCESS_VIOLATION};
}

}  // namespace

Caller* current_caller() { return t_caller; }

CallerScope::CallerScope(Caller* caller) : saved_(t_caller) { t_caller = caller; }
// Puts back the previous caller rather than nullptr, so scopes can nest.
CallerScope::~CallerScope() { t_caller = saved_; }

std::shared_ptr<Process> process_for(pid_t pid, uid_t uid) {
  uint64_t start = k32::process_start_time(pid);
  Processes& p = processes();
  {
    std::lock_guard lock(p.mutex);
    auto it = p.by_pid.find(pid);
    if (it != p.by_pid.end() && it->second->start_time == start) return it->second;
  }
  // The account is the one the process's token holds (the service manager's
  // record of who started it), asked once per process, outside the lock.
  std::string account = start == 0 ? std::string("User") : advapi::process_account({pid, start});
  std::lock_guard lock(p.mutex);
  // Looked up again because another thread may have added the record while the lock was released;
  // both then share one record.
  auto it = p.by_pid.find(pid);
  if (it != p.by_pid.end() && it->second->start_time == start) return it->second;
  // A new process (or a reused pid): forget the records of processes that are gone.
  for (auto i = p.by_pid.begin(); i != p.by_pid.end();)
    i = k32::process_alive(i->first, i->second->start_time) ? std::next(i) : p.by_pid.erase(i);
  auto record = std::make_shared<Process>();
  record->pid = pid;
  record->start_time = start;
  record->uid = uid;
  record->account = std::move(account);
  p.by_pid[pid] = record;
  return record;
}

Process& system_process() {
  static Process* p = [] {
    auto* s = new Process;
    s->pid = 4;
    s->account = "SYSTEM";
    return s;
  }();
  return *p;
}

void add_user_buffer(const void* address, size_t length) {
  if (!address || !length) return;
  std::lock_guard lock(user_buffers().mutex);
  // Registering the same address again replaces its length, and a single removal then drops it.
  user_buffers().ranges[reinterpret_cast<uintptr_t>(address)] = length;
}

void remove_user_buffer(const void* address) {
  std::lock_guard lock(user_buffers().mutex);
  user_buffers().ranges.erase(reinterpret_cast<uintptr_t>(address));
}

}  // namespace ntos

extern "C" {

PEPROCESS NTAPI IoGetCurrentProcess(void) {
  ntos::Caller* c = ntos::current_caller();
  // Without a caller the system process stands in, so PsGetCurrentProcessId gives 4 and
  // SeSinglePrivilegeCheck succeeds even for UserMode.
  return c ? &c->process() : &ntos::system_process();
}

HANDLE NTAPI PsGetCurrentProcessId(void) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(IoGetCurrentProcess()->pid));
}

HANDLE NTAPI PsGetCurrentThreadId(void) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(::gettid()));
}

BOOLEAN NTAPI SeSinglePrivilegeCheck(LUID PrivilegeValue, KPROCESSOR_MODE PreviousMode) {
  if (PreviousMode == KernelMode) return TRUE;
  // The account alone decides; PrivilegeValue is not consulted.
  return machine::iequals(IoGetCurrentProcess()->account, "SYSTEM") ? TRUE : FALSE;
}

VOID NTAPI ProbeForRead(const volatile VOID* Address, SIZE_T Length, ULONG Alignment) {
  ntos::probe(Address, Length, Alignment);
}

VOID NTAPI ProbeForWrite(volatile VOID* Address, SIZE_T Length, ULONG Alignment) {
  ntos::probe(Address, Length, Alignment);
}

VOID NTAPI ExRaiseStatus(NTSTATUS Status) { throw ntos::StructuredException{Status}; }

}  // extern "C"
