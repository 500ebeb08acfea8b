/*
 * Maps the window table and implements its lock, handle lookups, message pool and clean-up.
 * table() maps on first use, from a file under the machine root or, failing that, from anonymous
 * memory. The helpers after Lock do no locking themselves, so a caller holds a Lock across the
 * call and for as long as it uses a returned record. Messages are named by index + 1, which lets
 * zero-filled memory stand for empty lists. When a lock holder has died, the next Lock sweeps:
 * dead queues go first, taking their windows and messages along.
 */
#include "table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "machine.h"
#include "process_identity.h"
#include "wait.h"

namespace user32 {
namespace {

constexpr uint32_t kMagic = 0x54333255;  // "U23T"
// Raise this when the layout changes but sizeof(Table) does not; the size check alone would accept
// the old file.
constexpr uint32_t kVersion = 2;

void init_header(Table& t) {
  Header& h = t.header;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  // Robust, so that a holder's death gives the next locker EOWNERDEAD instead of blocking it
  // forever.
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h.lock, &attr);
  pthread_mutexattr_destroy(&attr);
  h.next_queue_generation = 1;
  h.next_z = 1;
  h.size = sizeof(Table);
  h.version = kVersion;
  // Stored last, with release order, so that the magic is not seen before the fields it vouches
  // for.
  __atomic_store_n(&h.magic, kMagic, __ATOMIC_RELEASE);
}

Table* map_private() {
  void* p = mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "user32: cannot map a window table: %s\n", std::strerror(errno));
    std::abort();
  }
  auto* t = static_cast<Table*>(p);
  init_header(*t);
  return t;
}

Table* map_machine(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::create_directories(root / "run", ec);
  std::string path = (root / "run" / "user32.shm").string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    machine::log("user32", "cannot open the window table " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  // Held through sizing and header set-up, so a second process starting now waits and then finds a
  // finished header.
  flock(fd, LOCK_EX);
  struct stat st {};
  fstat(fd, &st);
  bool fresh = st.st_size != static_cast<off_t>(sizeof(Table));
  // Cutting to 0 first discards old contents; growing again yields zeroed pages, which read as
  // free slots and empty lists.
  if (fresh && (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(Table)) != 0)) {
    machine::log("user32", "cannot size the window table " + path + ": " + std::strerror(errno));
    flock(fd, LOCK_UN);
    ::close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_32BIT, fd, 0);
  if (p == MAP_FAILED) {
    machine::log("user32", "cannot map the window table " + path + ": " + std::strerror(errno));
    flock(fd, LOCK_UN);
    ::close(fd);
    return nullptr;
  }
  auto* t = static_cast<Table*>(p);
  // A new file also comes through here, since its magic is still 0.
  if (t->header.magic != kMagic || t->header.version != kVersion || t->header.size != sizeof(Table)) {
    std::memset(static_cast<void*>(t), 0, sizeof(Table));
    init_header(*t);
  }
  // The mapping stays valid after the descriptor is closed.
  flock(fd, LOCK_UN);
  ::close(fd);
  return t;
}

// Liveness of the processes seen during one sweep, so each is looked up once.
class LivenessCache {
 public:
  bool alive(int32_t pid, uint64_t start) {
    // The start time is part of the key, so a reused pid counts as a different process.
    auto key = std::make_pair(pid, start);
    auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    bool a = k32::process_alive(pid, start);
    seen_.emplace(key, a);
    return a;
  }

 private:
  std::map<std::pair<int32_t, uint64_t>, bool> seen_;
};

}  // namespace

Table& table() {
  static Table* t = [] {
    std::filesystem::path root = machine::root();
    Table* mapped = root.empty() ? nullptr : map_machine(root);
    // If the shared file cannot be used, the process goes on with a table of its own, where other
    // processes' windows do not appear. map_private aborts on failure, so the result is never
    // null.
    return mapped ? mapped : map_private();
  }();
  return *t;
}

// --- Lock ---

Lock::Lock() { relock(); }

Lock::~Lock() { unlock(); }

void Lock::relock() {
  if (held_) return;
  Header& h = table().header;
  int rc = pthread_mutex_lock(&h.lock);
  held_ = true;
  if (rc == EOWNERDEAD) {
    // Must come before the next unlock: a robust mutex released while still inconsistent becomes
    // permanently unusable.
    pthread_mutex_consistent(&h.lock);
    sweep_dead_processes();
  }
}

void Lock::unlock() {
  if (!held_) return;
  pthread_mutex_unlock(&table().header.lock);
  held_ = false;
  // Wakes only after the release, so woken threads do not run straight into the held mutex.
  wake_all();
}

void Lock::wake_later(uint32_t* word) {
  for (uint32_t* w : wakes_)
    if (w == word) return;
  wakes_.push_back(word);
}

void Lock::wake_all() {
  for (uint32_t* w : wakes_) k32::wake_word(w);
  wakes_.clear();
}

// --- Lookups ---

WindowRecord* find_window(uint32_t handle) {
  // The low 16 bits are the slot number plus one: 0x00030005 selects windows[4]. The whole handle
  // is then compared, so an older handle for the same slot fails.
  uint32_t slot = (handle & 0xFFFF);
  if (slot == 0 || slot > kMaxWindows) return nullptr;
  WindowRecord& w = table().windows[slot - 1];
  return (w.handle == handle && handle != 0) ? &w : nullptr;
}

QueueRecord* queue_at(uint32_t index, uint32_t generation) {
  if (index >= kMaxQueues) return nullptr;
  QueueRecord& q = table().queues[index];
  return (q.generation != 0 && q.generation == generation) ? &q : nullptr;
}

bool owner_alive(const WindowRecord& w) { return k32::process_alive(w.owner_pid, w.owner_start); }

// --- Messages ---

MessageRecord& message(uint32_t ref) { return table().messages[ref - 1]; }

uint32_t alloc_message() {
  Header& h = table().header;
  uint32_t ref = h.message_free;
  if (ref != 0 && ref <= kMaxMessages) {
    // Freed records are reused first; the high-water mark moves only when the free list is empty.
    // The first allocation of all turns `message_high` from 0 to 1 and returns 1, meaning
    // messages[0].
    h.message_free = message(ref).next;
  } else if (h.message_high < kMaxMessages) {
    ref = ++h.message_high;
  } else {
    return 0;
  }
  MessageRecord& m = message(ref);
  // Leaves the state at kFree, so the caller must set it; free_queue passes over records that are
  // still kFree.
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  return ref;
}

void free_message(uint32_t ref) {
  if (ref == 0 || ref > kMaxMessages) return;
  MessageRecord& m = message(ref);
  // The record must already be out of its list, because `next` now links the free list. Freeing it
  // twice would make it point to itself.
  m.state = MessageState::kFree;
  m.next = table().header.message_free;
  table().header.message_free = ref;
}

void append(MessageList& list, uint32_t ref) {
  message(ref).next = 0;
  if (list.tail != 0 && list.tail <= kMaxMessages)
    message(list.tail).next = ref;
  else
    list.head = ref;
  list.tail = ref;
  ++list.count;
}

void unlink(MessageList& list, uint32_t prev, uint32_t ref) {
  uint32_t next = message(ref).next;
  if (prev == 0)
    list.head = next;
  else
    message(prev).next = next;
  // When the only entry goes, `prev` is 0 and both ends become 0.
  if (list.tail == ref) list.tail = prev;
  if (list.count > 0) --list.count;
  message(ref).next = 0;
}

// --- Windows and queues ---

void free_window(WindowRecord& w) {
  Table& t = table();
  uint32_t handle = w.handle;
  // Posted messages for the window go with it.
  if (QueueRecord* q = w.queue < kMaxQueues ? &t.queues[w.queue] : nullptr; q && q->generation != 0) {
    uint32_t prev = 0;
    uint32_t ref = q->posted.head;
    // The step limit ends the walk even if a damaged list loops.
    for (uint32_t steps = 0; ref != 0 && ref <= kMaxMessages && steps < kMaxMessages; ++steps) {
      // Read before the record is freed, since free_message overwrites `next`. `prev` stays put
      // after a removal: in 3, 7, 9, dropping 7 leaves `prev` at 3 when 9 is examined.
      uint32_t next = message(ref).next;
      if (message(ref).hwnd == handle) {
        unlink(q->posted, prev, ref);
        free_message(ref);
      } else {
        prev = ref;
      }
      ref = next;
    }
  }
  if (t.header.foreground == handle) t.header.foreground = 0;
  // Needs the record's fields, so it runs before they are cleared.
  release_window_layer(w);
  uint32_t generation = w.generation;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // Kept across the wipe so that the slot's next handle can differ from the old ones.
  w.generation = generation;
}

void free_queue(uint32_t index) {
  Table& t = table();
  if (index >= kMaxQueues) return;
  QueueRecord& q = t.queues[index];
  if (q.generation == 0) return;
  uint32_t generation = q.generation;
  // Done while the queue's generation is still set, because free_window skips the posted list of a
  // queue whose generation is 0.
  for (WindowRecord& w : t.windows)
    if (w.handle != 0 && w.queue == index) free_window(w);
  for (uint32_t i = 0; i < t.header.message_high && i < kMaxMessages; ++i) {
    MessageRecord& m = t.messages[i];
    uint32_t ref = i + 1;
    if (m.state == MessageState::kFree) continue;
    // Comparing the generation too spares messages meant for another holder of this slot.
    bool to_us = m.target_queue == index && m.target_generation == generation;
    bool from_us = m.sender_queue == index && m.sender_generation == generation &&
                   m.state != MessageState::kPosted;
    if (to_us && (m.state == MessageState::kPosted || m.state == MessageState::kInput)) {
      free_message(ref);
    } else if (to_us && (m.state == MessageState::kSentQueued || m.state == MessageState::kSentProcessing)) {
      // Nobody will answer: the sender gets 0.
      if (m.sender_gone) {
        free_message(ref);
      } else {
        m.result = 0;
        m.state = MessageState::kSentDone;
        if (QueueRecord* s = queue_at(m.sender_queue, m.sender_generation)) {
          // The word changes before the wake, so a sender about to wait on the old value does not
          // sleep through the answer.
          bump(s->change);
          k32::wake_word(&s->change);
        }
      }
    } else if (from_us) {
      // An answer already given has nobody left to collect it. An unanswered message is still in
      // the receiver's hands, so it is only marked.
      if (m.state == MessageState::kSentDone)
        free_message(ref);
      else
        m.sender_gone = 1;
    }
  }
  clear_queue(q);
  // Anyone still waiting on the old queue's word looks again.
  bump(q.change);
  k32::wake_word(&q.change);
}

void clear_queue(QueueRecord& q) {
  q.generation = 0;
  q.pid = 0;
  q.start = 0;
  q.tid = 0;
  // Only the list heads are reset; free_queue has dealt with the message records by then.
  q.posted = MessageList{};
  q.sent = MessageList{};
  q.quit = 0;
  q.quit_code = 0;
  q.input = MessageList{};
  q.paints = 0;
  q.waiting = 0;
  q.idle_change = 0;
}

void sweep_dead_processes() {
  Table& t = table();
  LivenessCache cache;
  for (uint32_t i = 0; i < kMaxQueues; ++i) {
    QueueRecord& q = t.queues[i];
    if (q.generation != 0 && !cache.alive(q.pid, q.start)) free_queue(i);
  }
  // Catches windows of dead processes that did not go with a freed queue.
  for (WindowRecord& w : t.windows)
    if (w.handle != 0 && !cache.alive(w.owner_pid, w.owner_start)) free_window(w);
}

uint32_t find_atom(const char* name, bool add) {
  if (name == nullptr || name[0] == 0 || std::strlen(name) >= kNameMax) return 0;
  Header& h = table().header;
  // kMaxAtoms stands for no free slot. The scan continues past a free one because the name may be
  // stored further on; a match in slot 2 returns 0xC002.
  uint32_t free_slot = kMaxAtoms;
  for (uint32_t i = 0; i < kMaxAtoms; ++i) {
    if (!h.atoms[i].used) {
      if (free_slot == kMaxAtoms) free_slot = i;
      continue;
    }
    if (machine::iequals(h.atoms[i].name, name)) return kFirstAtom + i;
  }
  if (!add || free_slot == kMaxAtoms) return 0;
  h.atoms[free_slot].used = 1;
  std::strncpy(h.atoms[free_slot].name, name, kNameMax - 1);
  return kFirstAtom + free_slot;
}

}  // namespace user32
