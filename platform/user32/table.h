// The machine-wide window table: every window of the machine, every thread's
// message queue and the pool of queued messages, in one block of shared
// memory (ROOT/run/user32.shm, mapped below 4 GiB in every process) guarded by
// one robust process-shared mutex. Window handles are 32-bit values that name
// a slot and its generation, so a stale handle never reaches a newer window.
//
// Everything in here is plain data that any process of the machine may read;
// pointers into a process (window procedures, classes) stay in that process.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace user32 {

inline constexpr uint32_t kMaxWindows = 4096;
inline constexpr uint32_t kMaxQueues = 1024;
inline constexpr uint32_t kMaxMessages = 65536;  // shared by every queue
inline constexpr uint32_t kPostedLimit = 10000;  // posted messages waiting in one queue
inline constexpr uint32_t kMaxAtoms = 1024;
inline constexpr uint32_t kFirstAtom = 0xC000;
inline constexpr size_t kNameMax = 256;    // class names and atoms, with the NUL
inline constexpr size_t kTitleMax = 512;   // window titles, with the NUL
inline constexpr size_t kExtraMax = 128;   // cbWndExtra bytes a window may have

// Window flags (beside the Windows style bits).
inline constexpr uint32_t kWindowChild = 1u << 0;
inline constexpr uint32_t kWindowMessageOnly = 1u << 1;
inline constexpr uint32_t kWindowDestroying = 1u << 2;

// Painting: rectangles an update region keeps before it becomes its bounding box.
inline constexpr uint32_t kUpdateRects = 8;
// paint_flags of a window.
inline constexpr uint32_t kPaintErase = 1u << 0;     // WM_ERASEBKGND due with the next BeginPaint
inline constexpr uint32_t kPaintFrame = 1u << 1;     // the non-client area needs drawing
inline constexpr uint32_t kPaintInternal = 1u << 2;  // RDW_INTERNALPAINT: a WM_PAINT without an update region
inline constexpr uint32_t kPaintNeedSize = 1u << 3;  // WM_SIZE and WM_MOVE still owed (first show)
inline constexpr uint32_t kPaintActive = 1u << 4;    // the frame is drawn active (WM_NCACTIVATE)

struct WindowRecord {
  uint32_t handle;      // 0 while the slot is free
  uint32_t generation;  // bumped each time the slot is taken
  uint32_t flags;
  int32_t owner_pid;
  uint64_t owner_start;  // the owner process's start time (pid reuse)
  uint32_t owner_tid;
  uint32_t queue;        // index of the owning thread's queue
  uint32_t parent;       // child windows: their parent
  uint32_t owner;        // owned top-level windows: their owner
  uint32_t style;
  uint32_t ex_style;
  uint64_t id;           // GWL_ID
  uint64_t user_data;    // GWL_USERDATA
  uint64_t instance;     // GWL_HINSTANCE
  uint64_t wndproc;      // the owner's procedure, for reading only (calls use the owner's own record of it)
  uint32_t z_order;      // larger is nearer the top
  uint32_t class_atom;
  // For the drawing layer: where the window is, and the framebuffer it draws into.
  RECT window_rect;      // screen coordinates for top-level windows, the parent's client for children
  RECT client_rect;      // inside the window: relative to the window's top-left corner
  uint32_t framebuffer;  // top-level windows: the serial of their framebuffer file (0: none yet)
  RECT restore_rect;     // where a minimized or maximized window goes back to
  uint32_t class_style;  // CS_ bits of the window's class
  uint32_t paint_flags;  // kPaint... bits
  uint32_t update_count; // rectangles in `update`
  RECT update[kUpdateRects];  // the update region, in client coordinates
  uint32_t icon_small;   // WM_SETICON icons (handles of the owner's process)
  uint32_t icon_big;
  uint32_t first_child;  // children, bottom of the z order first (the order they were made in)
  uint32_t next_sibling;
  uint32_t extra_size;
  uint8_t extra[kExtraMax];
  char class_name[kNameMax];
  char title[kTitleMax];
  uint8_t reserved[128];
};

// A message waiting in a queue: posted, or sent and waiting for its result.
// kInput: a mouse or keyboard event from the screen or an injector, turned
// into window messages by the receiving thread.
enum class MessageState : uint32_t { kFree = 0, kPosted, kSentQueued, kSentProcessing, kSentDone, kInput };

struct MessageRecord {
  uint32_t next;  // next message of the same list, as index + 1
  MessageState state;
  uint32_t target_queue;
  uint32_t target_generation;
  uint32_t sender_queue;       // sent messages: who waits for the result
  uint32_t sender_generation;
  uint32_t sender_gone;        // sent messages whose sender died: freed once answered
  uint32_t hwnd;
  uint32_t message;
  uint32_t time;
  int32_t pt_x;
  int32_t pt_y;
  uint64_t wparam;
  int64_t lparam;
  int64_t result;
};

struct MessageList {
  uint32_t head;  // index + 1, 0 when empty
  uint32_t tail;
  uint32_t count;
};

struct QueueRecord {
  uint32_t generation;  // 0 while the slot is free
  int32_t pid;
  uint64_t start;
  uint32_t tid;
  // Bumped on every arrival and every answer to a send this thread made;
  // the thread waits on it (a futex word).
  uint32_t change;
  MessageList posted;
  MessageList sent;  // sent to this thread, not yet taken
  uint32_t quit;
  int32_t quit_code;
  MessageList input;     // mouse and keyboard events not yet taken
  uint32_t paints;       // windows of the thread with something to paint
  uint32_t waiting;      // the thread found nothing to do and waits (or polls)
  uint32_t idle_change;  // the change word when it last found nothing to do
};

struct AtomRecord {
  uint32_t used;
  char name[kNameMax];
};

struct Header {
  uint32_t magic;
  uint32_t version;
  uint64_t size;
  pthread_mutex_t lock;
  uint32_t next_queue_generation;
  uint32_t next_z;
  uint32_t foreground;
  uint32_t window_hint;  // where the search for a free window slot starts
  uint32_t message_free;  // free list of messages (index + 1)
  uint32_t message_high;  // messages beyond this index were never used
  AtomRecord atoms[kMaxAtoms];
  // Input of the machine: what the mouse and keyboard are doing.
  uint32_t capture;       // the window that has the mouse captured
  int32_t cursor_x;       // where the mouse is, in screen coordinates
  int32_t cursor_y;
  uint32_t cursor_clipped;
  RECT cursor_clip;       // ClipCursor's rectangle
  uint32_t cursor_shape;  // the system cursor shown (IDC_ number; 0 for the arrow)
  uint8_t keys_down[256]; // the physical key state (GetAsyncKeyState), 0x80 when down
  uint32_t framebuffer_serial;  // the last framebuffer file made
};

struct Table {
  Header header;
  WindowRecord windows[kMaxWindows];
  QueueRecord queues[kMaxQueues];
  MessageRecord messages[kMaxMessages];
};

// The table of this process's machine (mapped on first use). Without a
// machine root the table is private to the process.
Table& table();

// Holds the table's lock. When the previous holder died while holding it,
// the table is made consistent again and the dead processes are swept.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void unlock();
  void relock();
  // Words to wake once the lock is released.
  void wake_later(uint32_t* word);

 private:
  bool held_ = false;
  std::vector<uint32_t*> wakes_;
  void wake_all();
};

// --- Helpers, all called with the lock held ---

// The record a handle names, or nullptr for a handle that names no live window.
WindowRecord* find_window(uint32_t handle);
inline WindowRecord* find_window(HWND hwnd) {
  return find_window(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)));
}
QueueRecord* queue_at(uint32_t index, uint32_t generation);

// Frees the windows, queues and messages of processes that have ended.
void sweep_dead_processes();
bool owner_alive(const WindowRecord& w);

uint32_t alloc_message();  // index + 1, 0 when the pool is exhausted
void free_message(uint32_t ref);
MessageRecord& message(uint32_t ref);
void append(MessageList& list, uint32_t ref);
// Unlinks `ref`, whose predecessor in the list is `prev` (0 for the head).
void unlink(MessageList& list, uint32_t prev, uint32_t ref);

// Frees a window slot and drops what is queued for it.
void free_window(WindowRecord& w);
// What the window layer holds for a window that goes: its framebuffer file,
// the capture, its share of its thread's pending paints (lock held).
void release_window_layer(WindowRecord& w);
// Frees a queue: its windows, its posted messages, and answers 0 to every
// message sent to it; messages it sent are marked as having no sender.
void free_queue(uint32_t index);

// Empties a queue slot; its change word keeps counting (threads may wait on it).
void clear_queue(QueueRecord& q);

// The atom of `name` (case-insensitive), added when `add`; 0 when there is none or no room.
uint32_t find_atom(const char* name, bool add);

// A queue's change word is read without the lock by the threads waiting on it.
inline void bump(uint32_t& word) { __atomic_add_fetch(&word, 1, __ATOMIC_RELEASE); }
inline uint32_t load_word(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }

inline HWND to_hwnd(uint32_t handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)); }
inline uint32_t from_hwnd(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

}  // namespace user32
