// The machine-wide table of kernel objects: events, semaphores, mutexes,
// mappings and thread-exit events of every process of one simulated PC.
//
// The table lives in a shared file (ROOT/run/objects) mapped below 4 GiB in
// every process. One robust process-shared mutex guards it. Each object is a
// fixed slot with its kind, name, state and a futex word (`seq`) that is bumped
// whenever the object may have become signalled, so that waiters in any
// process sleep on it. Holder records say which process holds which slot, so
// that the references of a process that died are swept and its objects go
// when nobody else holds them.
//
// In each process one SlotRef stands for one slot; handles (and mapped views)
// share it. Without a machine root, a process-private table stands in, so the
// objects still work inside one process.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "handles.h"

namespace k32::objects {

enum class Kind : uint32_t { Free = 0, Event, Semaphore, Mutex, Mapping, Thread };

inline constexpr uint32_t kSlotCount = 8192;
inline constexpr uint32_t kHolderCount = 32768;
inline constexpr uint32_t kProcessCount = 1024;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr size_t kNameMax = MAX_PATH;

// Slot flags.
inline constexpr uint32_t kManualReset = 1;  // events
inline constexpr uint32_t kReadOnly = 2;     // mappings created PAGE_READONLY

// The DACL a named object was made with, checked when it is opened by name.
inline constexpr uint32_t kAceMax = 6;
inline constexpr uint32_t kAceSidMax = 28;  // bytes: a SID of up to five sub-authorities
struct StoredAce {
  uint8_t type;  // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
  uint8_t sid_length;
  uint16_t pad;
  uint32_t mask;
  uint8_t sid[kAceSidMax];
};
struct StoredDacl {
  uint32_t present;  // 0: made without one (or with a null one), open to everyone
  uint32_t count;
  StoredAce aces[kAceMax];
};

struct Slot {
  std::atomic<uint32_t> seq;  // futex word: bumped whenever the object may have become signalled
  Kind kind;
  uint32_t generation;  // bumped when the slot is freed: a global id names one object only
  uint32_t refs;        // holder records (processes) referring to the slot
  uint32_t waiters;     // threads asleep on `seq`, so setters wake only when someone sleeps
  uint32_t next_free;
  uint32_t flags;
  // Event: 1 when signalled. Semaphore: the count. Mutex: the recursion count (0 when free).
  // Thread: 1 once the thread has ended.
  int32_t count;
  int32_t maximum;  // semaphore
  // Mutex owner, and whether the last owner died holding it.
  int32_t owner_pid;
  uint32_t owner_tid;
  uint64_t owner_start;
  uint32_t abandoned;
  // PulseEvent: releases the threads asleep at the time of the pulse.
  uint32_t pulse_count;
  uint32_t pulse_tokens;  // auto-reset: how many sleepers a pulse may still release (0 or 1)
  uint32_t pad;
  uint64_t size;  // mapping
  StoredDacl dacl;
  char name[kNameMax + 1];
};

struct Holder {
  uint32_t process;  // index into processes, kNone when free
  uint32_t slot;
  uint32_t count;  // SlotRefs of that process for the slot (1, briefly 2 while one is replaced)
  uint32_t next;   // next holder of the same process, or next free holder
  uint32_t prev;
};

struct ProcessRecord {
  int32_t pid;  // 0 when free
  uint32_t first_holder;
  uint64_t start_time;
};

// The machine's clock (clock.cpp), one for every process. Running, machine
// time is `base_ns` plus the CLOCK_MONOTONIC time since `base_mono_ns` times
// the rate; stopped (manual), it is `manual_ns`. Changes are made under the
// table lock with `seq` odd while one is under way, so that a reader sees one
// whole state; `tick` is bumped (and woken) after every change.
struct ClockState {
  std::atomic<uint32_t> seq;
  std::atomic<uint32_t> tick;  // futex word
  std::atomic<uint32_t> manual;
  uint32_t pad;
  std::atomic<int64_t> base_mono_ns;
  std::atomic<uint64_t> base_ns;
  std::atomic<uint64_t> manual_ns;
};

struct Shared {
  uint64_t magic;
  uint32_t version;
  uint32_t layout_size;
  char boot_id[40];  // the host's boot: a table from an earlier boot is started afresh
  pthread_mutex_t lock;
  int64_t epoch_wall_ns;  // CLOCK_REALTIME at machine time 0
  double clock_rate;      // machine microseconds per real microsecond
  ClockState clock;
  uint32_t free_slot;
  uint32_t free_holder;
  uint32_t live_slots;
  uint32_t pad;
  uint32_t name_hash[kSlotCount];  // 0 for unnamed or free slots: a quick scan for names
  ProcessRecord processes[kProcessCount];
  Holder holders[kHolderCount];
  Slot slots[kSlotCount];
};

class SlotRef;

// One attached table. Operations on slots run under `Locked` (the shared
// mutex); operations that also make or drop this process's references run
// under `Guard` (the process-local mutex, then the shared one).
class Table : public std::enable_shared_from_this<Table> {
 public:
  // The table of the machine this process is in now (machine::root()), or the
  // process-private table when there is none.
  static std::shared_ptr<Table> current();

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  Shared& shared() { return *shared_; }
  // The clock's futex word; the table stays mapped while its holder keeps the table.
  const uint32_t* clock_tick() const { return reinterpret_cast<const uint32_t*>(&shared_->clock.tick); }
  Slot& slot(uint32_t index) { return shared_->slots[index]; }
  bool is_private() const { return private_; }

  class Locked {
   public:
    explicit Locked(Table& table);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    Table& table_;
  };

  class Guard {
   public:
    explicit Guard(Table& table) : local_(table.local_mutex_), locked_(table) { table.check_fork(); }

   private:
    std::lock_guard<std::mutex> local_;
    Locked locked_;
  };

  // --- under Guard, or Locked for sweep ---
  // Drops the references of dead processes and abandons their mutexes (cheap when none died).
  void sweep();
  // The slot named `name` (exactly, case-sensitive), or kNone.
  uint32_t find(std::string_view name) const;
  // A new slot of `kind`, with one reference of this process; nullptr when the table is full.
  std::shared_ptr<SlotRef> create(Kind kind, std::string_view name);
  // A reference of this process to a live slot (reusing this process's SlotRef);
  // nullptr when the table of holders is full.
  std::shared_ptr<SlotRef> reference(uint32_t index);

  // --- under Locked ---
  // Marks a mutex of a dead owner abandoned and wakes its waiters.
  void abandon(uint32_t index);
  // True when the process `pid` started at `start_time` is gone.
  bool process_dead(int32_t pid, uint64_t start_time);
  // Whether threads sleep on the slot; read under the lock with a change that
  // may signal it, then publish() that change once the lock is dropped.
  bool sleepers(uint32_t index) const { return shared_->slots[index].waiters != 0; }

  // Backing store of mapping slots: a file under the machine's run folder,
  // or a memory file of this process for the private table.
  int open_backing(uint32_t index);  // a new descriptor, -1 on failure
  bool make_backing(uint32_t index, uint64_t size);

  // --- without the lock ---
  // Bumps the slot's `seq`, so spinning waiters look again, and wakes the
  // sleepers when there are any. Done after unlocking, so that a waiter that
  // sees the change finds the lock free.
  void publish(uint32_t index, bool wake_sleepers);

 private:
  friend class SlotRef;
  Table() = default;
  static std::shared_ptr<Table> attach_machine(const std::filesystem::path& root);
  static std::shared_ptr<Table> make_private();
  void initialise(const std::string& boot_id, double clock_rate, bool clock_manual);
  void check_fork();      // after fork, the child's references are its own: start them afresh
  uint32_t my_process();  // this process's record, registered on first use; kNone when full
  void drop_process(uint32_t record);
  void free_slot(uint32_t index);
  void clear_slot(uint32_t index);  // ends the object in a slot, without the free list
  void repair();                    // after a process died inside the lock: rebuilds the links from the records
  void release(uint32_t index);     // under Guard: a SlotRef of this process for `index` ended
  std::string backing_path(uint32_t index) const;

  struct Entry {
    std::weak_ptr<SlotRef> ref;
    uint32_t holder = kNone;
  };

  Shared* shared_ = nullptr;
  size_t mapped_size_ = 0;
  bool private_ = false;
  std::filesystem::path root_;
  std::filesystem::path mappings_dir_;
  std::mutex local_mutex_;
  std::atomic<uint32_t> process_record_{kNone};  // read by sweeps under the shared lock alone
  uint64_t fork_generation_ = 0;
  std::unordered_map<uint32_t, Entry> entries_;        // this process's references, by slot
  std::unordered_map<uint32_t, int> private_backing_;  // private table: memory files by slot
};

// This process's reference to one slot; what handles of sync objects and
// mappings stand for in the handle table.
class SlotRef : public Object {
 public:
  SlotRef(std::shared_ptr<Table> table, uint32_t index, Kind kind);
  ~SlotRef() override;
  const char* type_name() const override;

  Table& table() const { return *table_; }
  const std::shared_ptr<Table>& table_ptr() const { return table_; }
  uint32_t index() const { return index_; }
  Kind kind() const { return kind_; }
  Slot& slot() const { return table_->slot(index_); }
  uint64_t global_id() const { return (uint64_t{generation_} << 32) | (index_ + 1); }

 private:
  std::shared_ptr<Table> table_;
  uint32_t index_;
  uint32_t generation_;
  Kind kind_;
  uint64_t fork_generation_;
};

// Identity of the calling thread and process, cached and kept right across fork.
pid_t self_pid();
uint32_t self_tid();
uint64_t self_start_time();
uint64_t fork_generation();

// Names as the Create/Open calls take them: the "Global\" and "Local\" prefixes
// name the one namespace of the machine. Returns false with the last error set
// for a name that is too long.
bool normalise_name(const char* name, std::string_view& out);

// Mutexes the calling thread owns, abandoned when it ends.
void note_mutex_owned(const std::shared_ptr<Table>& table, uint32_t index);
void note_mutex_released(const Table& table, uint32_t index);
void abandon_thread_mutexes();

}  // namespace k32::objects
