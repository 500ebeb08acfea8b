// The one waiting primitive behind WaitForSingleObject, WaitForMultipleObjects
// and, in user32, MsgWaitForMultipleObjects: a wait on kernel objects and,
// optionally, on extra 32-bit words in shared memory (a message queue's
// change counter), across the processes of the machine.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace k32 {

struct ExtraWord {
  const uint32_t* word;  // in shared memory (or process memory); futex-waitable
  uint32_t expected;     // the wait ends as soon as *word != expected
};

// Waits like WaitForMultipleObjects on `handles`; when any extra word differs
// from its expected value first, returns WAIT_OBJECT_0 + count. Sets the last
// error and returns WAIT_FAILED for bad handles or arguments.
DWORD wait_objects(DWORD count, const HANDLE* handles, bool wait_all, DWORD timeout_ms, const ExtraWord* extra,
                   size_t extra_count);

// Wakes every waiter blocked on `word` (after the caller changed it).
void wake_word(const uint32_t* word);

}  // namespace k32
