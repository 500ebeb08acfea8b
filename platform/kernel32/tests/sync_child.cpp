// A process of the test's machine that uses kernel objects the test made or
// will open. Usage: kernel32_sync_child <mode> <args...>; exit status 0 when
// the mode did its job, 2 when an object could not be made or opened, 3 when
// a wait failed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock.h"

namespace {

constexpr DWORD kLongWait = 30000;

int set_event(const char* name) {
  HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
  if (!e) return 2;
  SetEvent(e);
  CloseHandle(e);
  return 0;
}

// Adds 1 to the first word of a named mapping `count` times, each time under a
// named 1/1 semaphore, with a plain read and write so that only the semaphore
// keeps updates from being lost.
int hammer(const char* semaphore, const char* mapping, int count) {
  HANDLE s = OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, semaphore);
  HANDLE m = OpenFileMappingA(FILE_MAP_WRITE, FALSE, mapping);
  if (!s || !m) return 2;
  auto* counter = static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  if (!counter) return 2;
  for (int i = 0; i < count; ++i) {
    if (WaitForSingleObject(s, kLongWait) != WAIT_OBJECT_0) return 3;
    LONG v = *counter;
    *counter = v + 1;
    ReleaseSemaphore(s, 1, nullptr);
  }
  return 0;
}

// Makes an event and a mutex it owns, says so through `ready`, and waits to be killed.
int hold(const char* event_name, const char* mutex_name, const char* ready) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, event_name);
  HANDLE m = CreateMutexA(nullptr, TRUE, mutex_name);
  if (!e || !m || set_event(ready) != 0) return 2;
  Sleep(INFINITE);
  return 0;
}

// Makes an event and a mapping holding `text`, says so through `ready`, waits
// for `go`, and exits without closing anything.
int create_and_exit(const char* name, const char* text, const char* ready, const char* go) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, name);
  std::string mapping_name = std::string(name) + ".map";
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, mapping_name.c_str());
  HANDLE g = CreateEventA(nullptr, TRUE, FALSE, go);
  if (!e || !m || !g) return 2;
  char* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  if (!view) return 2;
  std::snprintf(view, 4096, "%s", text);
  if (set_event(ready) != 0) return 2;
  return WaitForSingleObject(g, kLongWait) == WAIT_OBJECT_0 ? 0 : 3;
}

// Writes this process's machine time into the first 8 bytes of a named mapping.
int write_time(const char* mapping) {
  HANDLE m = OpenFileMappingA(FILE_MAP_WRITE, FALSE, mapping);
  if (!m) return 2;
  auto* word = static_cast<volatile uint64_t*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 8));
  if (!word) return 2;
  *word = k32::clock::now_us();
  return 0;
}

// Says so through `ready`, sleeps until machine time `deadline_us`, then writes its time as write_time does.
int sleep_until(const char* mapping, const char* ready, const char* deadline_us) {
  if (set_event(ready) != 0) return 2;
  k32::clock::sleep_until_us(std::strtoull(deadline_us, nullptr, 10));
  return write_time(mapping);
}

// Makes, uses and closes named objects without end, counting rounds in the
// first word of the mapping `progress`, until it is killed.
int churn(const char* progress) {
  HANDLE m = OpenFileMappingA(FILE_MAP_WRITE, FALSE, progress);
  if (!m) return 2;
  auto* rounds = static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  if (!rounds) return 2;
  for (unsigned i = 0;; ++i) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "churn.event");
    HANDLE s = CreateSemaphoreA(nullptr, 1, 1, "churn.semaphore");
    HANDLE x = CreateMutexA(nullptr, FALSE, ("churn.mutex" + std::to_string(i % 5)).c_str());
    HANDLE v = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "churn.mapping");
    SetEvent(e);
    HANDLE all[] = {e, s, x};
    if (WaitForMultipleObjects(3, all, TRUE, 1) == WAIT_OBJECT_0) {
      ReleaseMutex(x);
      ReleaseSemaphore(s, 1, nullptr);
    }
    CloseHandle(v);
    CloseHandle(x);
    CloseHandle(s);
    CloseHandle(e);
    InterlockedIncrement(const_cast<LONG*>(rounds));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::string mode = argv[1];
  if (mode == "set-event" && argc == 3) return set_event(argv[2]);
  if (mode == "hammer" && argc == 5) return hammer(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "hold" && argc == 5) return hold(argv[2], argv[3], argv[4]);
  if (mode == "create-and-exit" && argc == 6) return create_and_exit(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "write-time" && argc == 3) return write_time(argv[2]);
  if (mode == "churn" && argc == 3) return churn(argv[2]);
  if (mode == "sleep-until" && argc == 5) return sleep_until(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "kernel32_sync_child: bad arguments\n");
  return 64;
}
