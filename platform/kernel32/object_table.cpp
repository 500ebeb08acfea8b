/*
 * Keeps kernel objects in a table of fixed slots mapped from a shared file, or from anonymous
 * memory when no machine root can be used. Table::current finds or attaches the table, and callers
 * then take a Guard or Locked before touching slots. Creating or referencing a slot links a holder
 * record to this process, and the last SlotRef to end unlinks it; a slot whose count of holders
 * reaches zero is freed. Processes that die are found by sweep, which drops their holders and
 * abandons their mutexes, while a death inside the lock is mended by repair. Cached identities and
 * references are tied to a fork generation, so that a child never gives back what its parent
 * holds.
 */
#include "object_table.h"

#include <fcntl.h>
#include <immintrin.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "clock.h"
#include "futex.h"
#include "machine.h"
#include "process_identity.h"

namespace k32::objects {
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMagic = 0x314A424F3233364BULL;  // "K632OBJ1"
constexpr uint32_t kVersion = 3;

// Rounds the layout up to whole pages: with 4096-byte pages, 10000 bytes would take (10000 + 4095)
// / 4096 = 3 pages, 12288 bytes. attach_machine compares the file's size with this value exactly.
size_t table_bytes() {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (sizeof(Shared) + page - 1) / page * page;
}

int64_t realtime_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Cut to 39 characters so that it fits Shared::boot_id with its terminator; the comparison at
// attach then sees the same text that was stored.
std::string host_boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id.substr(0, sizeof(Shared::boot_id) - 1);
}

// 32-bit FNV-1a. A result of 0 becomes 1, because 0 in name_hash marks an unnamed or free slot.
uint32_t hash_name(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h ? h : 1;
}

// A missing setting gives 1.0. The range test is written so that NaN fails it too, and an
// exception from the settings is logged rather than passed on, so a bad value never keeps the
// table from being made.
double configured_clock_rate() {
  try {
    double rate = machine::settings().get_double("machine", "clock_rate", 1.0);
    if (rate > 0 && rate <= 1e6) return rate;
    machine::log("kernel32", "[machine] clock_rate must be above 0 and at most 1000000; running at real time");
  } catch (const std::exception& e) {
    machine::log("kernel32", std::string(e.what()) + "; running at real time");
  }
  return 1.0;
}

bool configured_clock_manual() {
  try {
    return k32::clock::configured_manual();
  } catch (const std::exception& e) {
    machine::log("kernel32", std::string(e.what()) + "; the clock runs");
  }
  return false;
}

// --- identity of this process and thread, right across fork ---

std::atomic<uint64_t> g_fork_generation{0};
// In these caches 0 means not read yet; the accessors below fill them on first use.
std::atomic<pid_t> g_pid{0};
std::atomic<uint64_t> g_start_time{0};
thread_local uint32_t t_tid = 0;

// Runs in the child before fork returns there. Without it the child would go on using the parent's
// pid, start time and thread id, and would take the parent's references for its own.
void on_fork_child() {
  g_fork_generation.fetch_add(1);
  g_pid.store(0);
  g_start_time.store(0);
  t_tid = 0;  // the forking thread is the child's only thread
}

[[maybe_unused]] const int g_atfork = pthread_atfork(nullptr, nullptr, on_fork_child);

// --- which processes are gone: pidfds of the processes seen alive ---

struct Liveness {
  // The map owns the pidfd: whoever erases an entry closes it first. The start time tells apart
  // two processes that had the same pid.
  struct Known {
    uint64_t start_time;
    int pidfd;
  };
  std::mutex mutex;
  std::unordered_map<int32_t, Known> known;
};

Liveness& liveness() {
  static auto* l = new Liveness;  // never destroyed: used from exit paths
  return *l;
}

// A pidfd becomes readable when its process ends, so a poll with no timeout answers at once
// without reading /proc.
bool pidfd_exited(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// --- tables of this process, by machine root ---

struct TableCache {
  std::mutex mutex;
  std::string variable;  // the machine variable as it was when machine_table was found for it
  std::string root;
  // Also holds the private table when attaching to `root` failed, so the failure is reported once
  // and not tried again for as long as the root stays the same.
  std::shared_ptr<Table> machine_table;
  std::shared_ptr<Table> private_table;
};

TableCache& table_cache() {
  static auto* c = new TableCache;
  return *c;
}

// --- mutexes owned by each thread ---

struct Owned {
  // Weak, so that a note about an owned mutex does not keep a table mapped. The generation shows
  // later whether the slot still holds the same object.
  std::weak_ptr<Table> table;
  uint32_t index;
  uint32_t generation;
};

// Its destructor runs as the thread ends, which is how mutexes still held by that thread come to
// be abandoned.
struct OwnedList {
  std::vector<Owned> items;
  ~OwnedList() { abandon_thread_mutexes(); }
};

thread_local OwnedList t_owned;

}  // namespace

// Threads may race to fill the cache, but they store the same value, so relaxed order is enough.
pid_t self_pid() {
  pid_t p = g_pid.load(std::memory_order_relaxed);
  if (p == 0) {
    p = ::getpid();
    g_pid.store(p, std::memory_order_relaxed);
  }
  return p;
}

uint32_t self_tid() {
  if (t_tid == 0) t_tid = static_cast<uint32_t>(::syscall(SYS_gettid));
  return t_tid;
}

uint64_t self_start_time() {
  uint64_t s = g_start_time.load(std::memory_order_relaxed);
  if (s == 0) {
    s = process_start_time(self_pid());
    g_start_time.store(s, std::memory_order_relaxed);
  }
  return s;
}

uint64_t fork_generation() { return g_fork_generation.load(std::memory_order_relaxed); }

// `out` points into the caller's string and lives no longer than it. A null or empty name succeeds
// with an empty view, meaning unnamed. The length limit counts the prefix, and strnlen stops after
// kNameMax + 1 bytes. One prefix at most is taken off, in any case: "global\Foo" gives "Foo",
// while "Global\Local\X" gives "Local\X".
bool normalise_name(const char* name, std::string_view& out) {
  out = {};
  if (!name || !*name) return true;
  size_t length = ::strnlen(name, kNameMax + 1);
  if (length > kNameMax) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::string_view v(name, length);
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
    if (v.size() >= prefix.size() && machine::iequals(v.substr(0, prefix.size()), prefix)) {
      v.remove_prefix(prefix.size());
      break;
    }
  }
  out = v;
  return true;
}

// ---------------------------------------------------------------------------
// Attaching

std::shared_ptr<Table> Table::current() {
  TableCache& c = table_cache();
  {
    // The common case without building a path: the root follows the variable
    // (machine::set_root sets both), so an unchanged variable means the same table.
    const char* env = std::getenv(machine::kRootVariable);
    std::lock_guard lock(c.mutex);
    if ((!env || !*env) && c.private_table) return c.private_table;
    if (env && *env && c.machine_table && c.variable == env) return c.machine_table;
  }
  const char* env = std::getenv(machine::kRootVariable);
  std::string variable = env ? env : "";
  fs::path root = machine::root();
  std::lock_guard lock(c.mutex);
  if (root.empty()) {
    if (!c.private_table) c.private_table = make_private();
    return c.private_table;
  }
  // The variable changed its text but still leads to the same root: keep the table, and remember
  // the new text so that the quick path matches next time.
  if (c.machine_table && c.root == root.string()) {
    c.variable = variable;
    return c.machine_table;
  }
  std::shared_ptr<Table> t = attach_machine(root);
  if (!t) {
    std::fprintf(stderr, "kernel32: cannot attach the object table of %s; objects stay inside this process\n",
                 root.c_str());
    if (!c.private_table) c.private_table = make_private();
    t = c.private_table;
  }
  c.variable = variable;
  c.root = root.string();
  c.machine_table = t;
  return t;
}

std::shared_ptr<Table> Table::attach_machine(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return nullptr;  // never make a machine folder by accident
  fs::path run = root / "run";
  fs::path mappings = run / "mappings";
  fs::create_directories(mappings, ec);
  if (ec) return nullptr;
  // The file lock taken next covers sizing, checking and initialising, so two processes starting
  // together cannot both initialise the table or see it half made.
  int fd = ::open((run / "objects").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::flock(fd, LOCK_EX);
  size_t bytes = table_bytes();
  struct stat st {};
  ::fstat(fd, &st);
  // A file just created has size 0, and one of another layout has some other size; both are
  // emptied and reserved again.
  bool fresh = static_cast<size_t>(st.st_size) != bytes;
  // The whole table is reserved on disk: a full disk fails here, not with a bus error later.
  if (fresh && (::ftruncate(fd, 0) != 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0)) {
    ::close(fd);
    return nullptr;
  }
  // MAP_32BIT keeps the table at a low address, so pointers to its futex words fit in 32 bits. The
  // mapping outlives the descriptor, which is closed below.
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_32BIT, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<Table> t(new Table);
  t->shared_ = static_cast<Shared*>(p);
  t->mapped_size_ = bytes;
  t->root_ = root;
  t->mappings_dir_ = mappings;
  t->fork_generation_ = fork_generation();
  std::string boot = host_boot_id();
  Shared& s = *t->shared_;
  // Generations start again at 1 in a new table, so old backing files have to go first: their
  // names are built from index and generation and could come up again.
  if (fresh || s.magic != kMagic || s.version != kVersion || s.layout_size != sizeof(Shared) ||
      std::strncmp(s.boot_id, boot.c_str(), sizeof s.boot_id) != 0) {
    // A new machine, or one whose processes all belong to an earlier boot of the host.
    for (const auto& stale : fs::directory_iterator(mappings, ec)) fs::remove(stale.path(), ec);
    t->initialise(boot, configured_clock_rate(), configured_clock_manual());
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return t;
}

// There is nothing left to fall back on here, hence the abort. The clock runs at real time
// whatever the settings say.
std::shared_ptr<Table> Table::make_private() {
  size_t bytes = table_bytes();
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "kernel32: no memory for the object table\n");
    std::abort();
  }
  std::shared_ptr<Table> t(new Table);
  t->shared_ = static_cast<Shared*>(p);
  t->mapped_size_ = bytes;
  t->private_ = true;
  t->fork_generation_ = fork_generation();
  t->initialise("private", 1.0, false);
  return t;
}

// The caller must have the table to itself, as the lock inside it is made here. Zeroing alone
// already makes slots Free, process records unused, name hashes empty and machine time 0; the rest
// sets what must not be zero.
void Table::initialise(const std::string& boot_id, double clock_rate, bool clock_manual) {
  Shared& s = *shared_;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.version = kVersion;
  s.layout_size = sizeof(Shared);
  std::snprintf(s.boot_id, sizeof s.boot_id, "%s", boot_id.c_str());
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  // Robust, so that the next locker gets EOWNERDEAD when a holder dies instead of waiting forever.
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&s.lock, &attr);
  pthread_mutexattr_destroy(&attr);
  // Taken together with the wall clock on the next line: both readings stand for machine time 0.
  s.clock.base_mono_ns = futex::monotonic_ns();
  s.epoch_wall_ns = realtime_ns();
  s.clock_rate = clock_rate;
  s.clock.manual = clock_manual ? 1 : 0;
  // Chains the free list in index order: 0 leads to 1, and so on to 8191, which ends it with
  // kNone. Generations start at 1 because 0 is never used as one.
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    s.slots[i].next_free = i + 1 < kSlotCount ? i + 1 : kNone;
    s.slots[i].generation = 1;
  }
  for (uint32_t i = 0; i < kHolderCount; ++i) {
    s.holders[i].process = kNone;
    s.holders[i].next = i + 1 < kHolderCount ? i + 1 : kNone;
  }
  s.free_slot = 0;
  s.free_holder = 0;
  // Written last, so that a table left half initialised by a crash lacks the magic and is started
  // afresh at the next attach.
  __atomic_store_n(&s.magic, kMagic, __ATOMIC_RELEASE);
}

Table::~Table() {
  for (auto& [index, fd] : private_backing_) ::close(fd);
  if (shared_) ::munmap(shared_, mapped_size_);
}

Table::Locked::Locked(Table& table) : table_(table) {
  // The lock is held for a few stores at a time: spin a little before the
  // mutex puts this thread to sleep (glibc's robust mutexes do not spin).
  pthread_mutex_t* mutex = &table_.shared_->lock;
  int r = EBUSY;
  for (int i = 0; i < 100 && r == EBUSY; ++i) {
    // Reads glibc's lock word first and tries the lock only when it looks free, which spares the
    // other processors a contended write on each turn.
    if (__atomic_load_n(&mutex->__data.__lock, __ATOMIC_RELAXED) == 0) r = pthread_mutex_trylock(mutex);
    if (r == EBUSY) _mm_pause();
  }
  if (r == EBUSY) r = pthread_mutex_lock(mutex);
  if (r == EOWNERDEAD) {
    // A process died inside the lock, perhaps halfway through linking a record.
    table_.repair();
    // Must come after the repair and before the unlock: a robust mutex unlocked without it can
    // never be locked again.
    pthread_mutex_consistent(&table_.shared_->lock);
  } else if (r != 0) {
    std::fprintf(stderr, "kernel32: the object table lock failed (%d)\n", r);
    std::abort();
  }
}

Table::Locked::~Locked() { pthread_mutex_unlock(&table_.shared_->lock); }

// ---------------------------------------------------------------------------
// Processes and their references

void Table::check_fork() {
  uint64_t g = fork_generation();
  if (g == fork_generation_) return;
  // The references copied from the parent are the parent's; this process starts with none.
  fork_generation_ = g;
  // Clearing drops weak pointers only. SlotRefs copied by fork still exist in the child, but their
  // destructors see the older generation and do nothing.
  process_record_ = kNone;
  entries_.clear();
}

// The remembered record is trusted only while it still carries this pid; otherwise the first free
// record is taken.
uint32_t Table::my_process() {
  Shared& s = *shared_;
  if (process_record_ != kNone && s.processes[process_record_].pid == self_pid()) return process_record_;
  for (uint32_t i = 0; i < kProcessCount; ++i) {
    ProcessRecord& r = s.processes[i];
    if (r.pid != 0) continue;
    r.pid = self_pid();
    r.start_time = self_start_time();
    r.first_holder = kNone;
    process_record_ = i;
    return i;
  }
  return kNone;
}

// Answers from a cached pidfd where it can, since sweeps ask this for each registered process. A
// record with our own pid but another start time is left from an earlier process that had the pid.
bool Table::process_dead(int32_t pid, uint64_t start_time) {
  if (pid == self_pid()) return start_time != self_start_time();
  Liveness& l = liveness();
  std::lock_guard lock(l.mutex);
  auto it = l.known.find(pid);
  if (it != l.known.end()) {
    // Three outcomes: same start time and still running means alive; same start time but exited
    // means dead; another start time means the entry is about a different process, so it is
    // dropped and the question is settled below.
    if (it->second.start_time == start_time && !pidfd_exited(it->second.pidfd)) return false;
    bool same = it->second.start_time == start_time;
    ::close(it->second.pidfd);
    l.known.erase(it);
    if (same) return true;
  }
  if (!process_alive(pid, start_time)) return true;
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // No pidfd to be had: ask once more, as the process may have ended in between, and cache
  // nothing.
  if (fd < 0) return !process_alive(pid, start_time);
  if (process_start_time(pid) != start_time) {  // the pid was reused between the two looks
    ::close(fd);
    return true;
  }
  // Closes the descriptors of exited processes once 256 are kept. Live ones stay, so the map may
  // grow past that.
  if (l.known.size() >= 256) {
    for (auto k = l.known.begin(); k != l.known.end();) {
      if (pidfd_exited(k->second.pidfd)) {
        ::close(k->second.pidfd);
        k = l.known.erase(k);
      } else {
        ++k;
      }
    }
  }
  l.known[pid] = {start_time, fd};
  return false;
}

// This process's own record is skipped, so its references are never swept from under it.
void Table::sweep() {
  Shared& s = *shared_;
  for (uint32_t i = 0; i < kProcessCount; ++i) {
    ProcessRecord& r = s.processes[i];
    if (r.pid == 0 || i == process_record_) continue;
    if (process_dead(r.pid, r.start_time)) drop_process(i);
  }
}

// Gives back the holders first, which may free slots and the mutexes in them, then abandons the
// mutexes that other processes still refer to. The pid and start time are copied beforehand
// because the record is cleared in between. `steps` bounds the walk even if the links form a loop.
void Table::drop_process(uint32_t record) {
  Shared& s = *shared_;
  ProcessRecord& r = s.processes[record];
  int32_t pid = r.pid;
  uint64_t start = r.start_time;
  for (uint32_t h = r.first_holder, steps = 0; h < kHolderCount && steps < kHolderCount; ++steps) {
    Holder& holder = s.holders[h];
    // Read before the holder is overwritten, as the same field then links it into the free list.
    uint32_t next = holder.next;
    uint32_t index = holder.slot;
    holder = Holder{kNone, 0, 0, s.free_holder, kNone};
    s.free_holder = h;
    if (index < kSlotCount) {
      Slot& slot = s.slots[index];
      if (slot.kind != Kind::Free && slot.refs > 0 && --slot.refs == 0) free_slot(index);
    }
    h = next;
  }
  r = ProcessRecord{};
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = s.slots[i];
    if (slot.kind == Kind::Mutex && slot.count > 0 && slot.owner_pid == pid && slot.owner_start == start) abandon(i);
  }
}

// The hash array is scanned without touching the much larger slots; a hit is confirmed by
// comparing the whole name, as two names can share a hash. Unnamed objects are never found.
uint32_t Table::find(std::string_view name) const {
  if (name.empty()) return kNone;
  const Shared& s = *shared_;
  uint32_t h = hash_name(name);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (s.name_hash[i] != h) continue;
    const Slot& slot = s.slots[i];
    if (slot.kind != Kind::Free && name == std::string_view(slot.name)) return i;
  }
  return kNone;
}

// Does not look for an existing object of that name: the caller must call find under the same
// Guard. Everything that can run out is checked before the slot leaves the free list.
std::shared_ptr<SlotRef> Table::create(Kind kind, std::string_view name) {
  Shared& s = *shared_;
  if (my_process() == kNone || s.free_slot == kNone || s.free_holder == kNone) return nullptr;
  uint32_t index = s.free_slot;
  Slot& slot = s.slots[index];
  s.free_slot = slot.next_free;
  uint32_t generation = slot.generation;
  // `seq` and the generation survive the wipe. If `seq` went back to 0, a waiter still holding an
  // older value could meet the same number again and sleep through a change.
  uint32_t seq = slot.seq.load(std::memory_order_relaxed);
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  slot.seq.store(seq, std::memory_order_relaxed);
  slot.generation = generation;
  slot.next_free = kNone;
  slot.kind = kind;
  size_t n = std::min(name.size(), kNameMax);
  if (n) std::memcpy(slot.name, name.data(), n);
  slot.name[n] = 0;
  s.name_hash[index] = name.empty() ? 0 : hash_name(name);
  ++s.live_slots;
  return reference(index);
}

// At most one holder record stands for this process and slot, however many handles share the
// SlotRef. Must run under Guard, since it changes both entries_ and the shared lists.
std::shared_ptr<SlotRef> Table::reference(uint32_t index) {
  Shared& s = *shared_;
  Slot& slot = s.slots[index];
  auto it = entries_.find(index);
  if (it != entries_.end()) {
    if (auto existing = it->second.ref.lock()) return existing;
    // The last SlotRef is being destroyed on another thread: count a new one.
    ++s.holders[it->second.holder].count;
    auto ref = std::make_shared<SlotRef>(shared_from_this(), index, slot.kind);
    it->second.ref = ref;
    return ref;
  }
  uint32_t process = my_process();
  if (process == kNone || s.free_holder == kNone) {
    // A slot fresh from create has no references yet and would be lost, so it goes back to the
    // free list.
    if (slot.refs == 0) free_slot(index);
    return nullptr;
  }
  uint32_t h = s.free_holder;
  Holder& holder = s.holders[h];
  s.free_holder = holder.next;
  ProcessRecord& record = s.processes[process];
  // Linked in at the head of the process's list, so the old head needs its `prev` set.
  holder = Holder{process, index, 1, record.first_holder, kNone};
  if (record.first_holder != kNone) s.holders[record.first_holder].prev = h;
  record.first_holder = h;
  ++slot.refs;
  auto ref = std::make_shared<SlotRef>(shared_from_this(), index, slot.kind);
  entries_[index] = Entry{ref, h};
  return ref;
}

void Table::release(uint32_t index) {
  auto it = entries_.find(index);
  if (it == entries_.end()) return;
  Shared& s = *shared_;
  uint32_t h = it->second.holder;
  Holder& holder = s.holders[h];
  if (--holder.count > 0) return;  // a newer SlotRef of this process holds the slot
  entries_.erase(it);
  if (holder.process < kProcessCount) {
    ProcessRecord& record = s.processes[holder.process];
    if (holder.prev != kNone)
      s.holders[holder.prev].next = holder.next;
    else
      record.first_holder = holder.next;
    if (holder.next != kNone) s.holders[holder.next].prev = holder.prev;
  }
  holder = Holder{kNone, 0, 0, s.free_holder, kNone};
  s.free_holder = h;
  Slot& slot = s.slots[index];
  // `refs` counts processes, not handles: the object ends when the last process lets go.
  if (slot.refs > 0 && --slot.refs == 0) free_slot(index);
}

// The backing file goes first, because its path contains the generation that is raised further
// down. Views already mapped keep their pages after the unlink.
void Table::clear_slot(uint32_t index) {
  Shared& s = *shared_;
  Slot& slot = s.slots[index];
  if (slot.kind == Kind::Mapping) {
    if (private_) {
      auto it = private_backing_.find(index);
      if (it != private_backing_.end()) {
        ::close(it->second);
        private_backing_.erase(it);
      }
    } else {
      ::unlink(backing_path(index).c_str());
    }
  }
  s.name_hash[index] = 0;
  slot.name[0] = 0;
  slot.kind = Kind::Free;
  slot.refs = 0;
  slot.count = 0;
  slot.owner_pid = 0;
  slot.owner_tid = 0;
  // Skips 0 on wrapping: 0xFFFFFFFF is followed by 1.
  slot.generation = slot.generation + 1 ? slot.generation + 1 : 1;
  // Sleepers are woken so that they look again and find that their object is gone.
  slot.seq.fetch_add(1, std::memory_order_release);
  if (slot.waiters) futex::wake_all(reinterpret_cast<const uint32_t*>(&slot.seq));
  slot.waiters = 0;
}

void Table::free_slot(uint32_t index) {
  Shared& s = *shared_;
  clear_slot(index);
  s.slots[index].next_free = s.free_slot;
  s.free_slot = index;
  --s.live_slots;
}

void Table::repair() {
  // The records hold the truth: a holder belongs to the process and slot it
  // names while both are in use. Every link is made again from them.
  Shared& s = *shared_;
  // Counted anew from the holders, since the stored counts may have been caught between two
  // stores.
  std::vector<uint32_t> refs(kSlotCount, 0);
  for (ProcessRecord& r : s.processes) r.first_holder = kNone;
  s.free_holder = kNone;
  // Runs backwards so that the free list, built by pushing at the head, comes out in ascending
  // order; the slots below do the same. Records of the dead process stay linked here and are left
  // to sweep.
  for (uint32_t h = kHolderCount; h-- > 0;) {
    Holder& holder = s.holders[h];
    bool owned = holder.process < kProcessCount && s.processes[holder.process].pid != 0 && holder.slot < kSlotCount &&
                 s.slots[holder.slot].kind != Kind::Free && holder.count > 0;
    if (!owned) {
      holder = Holder{kNone, 0, 0, s.free_holder, kNone};
      s.free_holder = h;
      continue;
    }
    ProcessRecord& r = s.processes[holder.process];
    holder.prev = kNone;
    holder.next = r.first_holder;
    if (r.first_holder != kNone) s.holders[r.first_holder].prev = h;
    r.first_holder = h;
    ++refs[holder.slot];
  }
  s.free_slot = kNone;
  s.live_slots = 0;
  for (uint32_t i = kSlotCount; i-- > 0;) {
    Slot& slot = s.slots[i];
    // In use but held by nobody, as when a process died in create before its holder was linked.
    // Once cleared, the slot falls into the free branch that follows.
    if (slot.kind != Kind::Free && refs[i] == 0) clear_slot(i);
    if (slot.kind == Kind::Free) {
      slot.next_free = s.free_slot;
      s.free_slot = i;
    } else {
      slot.refs = refs[i];
      // The name may have been only partly copied, so it is terminated again before it is hashed.
      slot.name[kNameMax] = 0;
      s.name_hash[i] = slot.name[0] ? hash_name(slot.name) : 0;
      ++s.live_slots;
    }
  }
}

// ---------------------------------------------------------------------------
// State changes

void Table::publish(uint32_t index, bool wake_sleepers) {
  Slot& slot = shared_->slots[index];
  // The bump comes before the wake: a waiter about to sleep on the old value is then turned back
  // by the futex instead of missing the change.
  slot.seq.fetch_add(1, std::memory_order_release);
  if (wake_sleepers) futex::wake_all(reinterpret_cast<const uint32_t*>(&slot.seq));
}

// The slot keeps its references and stays usable; only the ownership is cleared. Must run under
// the lock.
void Table::abandon(uint32_t index) {
  Slot& slot = shared_->slots[index];
  slot.count = 0;
  slot.owner_pid = 0;
  slot.owner_tid = 0;
  slot.owner_start = 0;
  slot.abandoned = 1;
  publish(index, sleepers(index));  // rare: under the lock is fine
}

// ---------------------------------------------------------------------------
// Backing store of mappings

std::string Table::backing_path(uint32_t index) const {
  // Slot 5 in generation 2 gives "5-2", so a later mapping in the same slot never shares a file
  // with an earlier one.
  return (mappings_dir_ / (std::to_string(index) + "-" + std::to_string(shared_->slots[index].generation))).string();
}

// A private table keeps the descriptor, as a memory file has no path to open again; a machine
// table closes it and reopens by name. A size of 0 returns false, because posix_fallocate refuses
// it.
bool Table::make_backing(uint32_t index, uint64_t size) {
  int fd = private_ ? ::memfd_create("k32-mapping", MFD_CLOEXEC)
                    : ::open(backing_path(index).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Reserve the space now: a mapping that cannot be backed fails here, not
  // with a bus error when a view is first written.
  if (::posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    if (!private_) ::unlink(backing_path(index).c_str());
    return false;
  }
  if (private_)
    private_backing_[index] = fd;
  else
    ::close(fd);
  return true;
}

// The caller owns the descriptor returned and must close it; the one kept in private_backing_
// stays open until the slot is cleared or the table ends.
int Table::open_backing(uint32_t index) {
  if (private_) {
    auto it = private_backing_.find(index);
    return it == private_backing_.end() ? -1 : ::fcntl(it->second, F_DUPFD_CLOEXEC, 0);
  }
  return ::open(backing_path(index).c_str(), O_RDWR | O_CLOEXEC);
}

// ---------------------------------------------------------------------------
// SlotRef

SlotRef::SlotRef(std::shared_ptr<Table> table, uint32_t index, Kind kind)
    : table_(std::move(table)),
      index_(index),
      generation_(table_->slot(index).generation),
      kind_(kind),
      fork_generation_(fork_generation()) {}

// Takes the Guard, whose mutex is not recursive, so the last pointer to a SlotRef must not be
// dropped while this thread holds that table's Guard.
SlotRef::~SlotRef() {
  if (fork_generation_ != fork_generation()) return;  // copied from the parent by fork: the parent's reference
  Table::Guard guard(*table_);
  table_->release(index_);
}

const char* SlotRef::type_name() const {
  switch (kind_) {
    case Kind::Event:
      return "Event";
    case Kind::Semaphore:
      return "Semaphore";
    case Kind::Mutex:
      return "Mutex";
    case Kind::Mapping:
      return "Section";
    case Kind::Thread:
      return "Thread";
    case Kind::Free:
      break;
  }
  return "?";
}

// ---------------------------------------------------------------------------
// Mutexes owned by the calling thread

void note_mutex_owned(const std::shared_ptr<Table>& table, uint32_t index) {
  // Reads the generation without locking, so the caller must still own the mutex and hold a
  // reference to its slot.
  t_owned.items.push_back(Owned{table, index, table->slot(index).generation});
}

// Removes one entry at most, and does nothing if the mutex was not noted by this thread.
void note_mutex_released(const Table& table, uint32_t index) {
  auto& items = t_owned.items;
  for (auto it = items.begin(); it != items.end(); ++it) {
    auto t = it->table.lock();
    if (t.get() == &table && it->index == index) {
      items.erase(it);
      return;
    }
  }
}

void abandon_thread_mutexes() {
  // The list is moved out first, so a second call finds nothing to do. Locked is enough here, as
  // no references change.
  std::vector<Owned> items = std::move(t_owned.items);
  t_owned.items.clear();
  for (const Owned& o : items) {
    std::shared_ptr<Table> t = o.table.lock();
    if (!t) continue;
    Table::Locked lock(*t);
    Slot& slot = t->slot(o.index);
    // Checked again under the lock, as the slot may have been freed and reused since. In a forked
    // child the copied list names mutexes of the parent; the pid differs, so they are left alone.
    if (slot.kind == Kind::Mutex && slot.generation == o.generation && slot.count > 0 && slot.owner_tid == self_tid() &&
        slot.owner_pid == self_pid())
      t->abandon(o.index);
  }
}

}  // namespace k32::objects
