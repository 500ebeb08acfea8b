// Events, semaphores and mutexes: what Windows does, call by call, within a
// process and across the processes of one machine.
#include <atomic>
#include <string>
#include <thread>

#include "object_export.h"
#include "object_table.h"
#include "objects_fixture.h"

using objects_test::Child;
using objects_test::kLongWait;
using objects_test::TempMachine;

namespace {

// Exercises named and unnamed objects from one thread, from several threads and from child
// processes that share the test's temporary machine. The fixture makes a machine for each test,
// which lets names such as "ready" recur. Tests with children keep to an order: create the event a
// child will signal, start the child, wait for the signal, and only then open what the child made.
// Threads stand in where ownership matters, since a mutex belongs to a thread and not to a
// process.
class Sync : public ::testing::Test {
 protected:
  TempMachine machine_;
};

TEST_F(Sync, SetEventInAnotherProcessWakesTheWaiter) {
  // Created before the child starts, because set-event mode only opens the event. The signal stays
  // set until a wait takes it, so it does not matter whether the child or the wait below comes
  // first.
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "wake");
  ASSERT_NE(e, nullptr);
  Child child({"set-event", "wake"});
  EXPECT_EQ(WaitForSingleObject(e, kLongWait), WAIT_OBJECT_0);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the wait consumed the auto-reset signal";
  CloseHandle(e);
}

TEST_F(Sync, SemaphoreSerialisesFourProcessesOnASharedCounter) {
  // One free slot out of at most one makes the semaphore a lock that any process may take and
  // release.
  HANDLE s = CreateSemaphoreA(nullptr, 1, 1, "counter.lock");
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "counter");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(m, nullptr);
  auto* counter = static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(counter, nullptr);
  {
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 4; ++i)
      children.push_back(
          std::make_unique<Child>(std::vector<std::string>{"hammer", "counter.lock", "counter", "25000"}));
    for (auto& c : children) EXPECT_EQ(c->wait(), 0);
  }
  // Four children add 25000 each. The additions are a separate read and write, so two processes
  // inside the lock at once could lose an update and leave a smaller total.
  EXPECT_EQ(*counter, 100000);
  UnmapViewOfFile(const_cast<LONG*>(counter));
  CloseHandle(m);
  CloseHandle(s);
}

TEST_F(Sync, NamedObjectOutlivesItsCreatorWhileHeldAndGoesAfterTheLastClose) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  Child child({"create-and-exit", "shared", "hello", "ready", "go"});
  ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
  // Has to be opened before "go" is set: once the child exits, an event nobody else holds would be
  // gone.
  HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, "shared");
  ASSERT_NE(e, nullptr);
  // The child creates this event before it signals "ready", so the open finds it.
  HANDLE go = OpenEventA(EVENT_MODIFY_STATE, FALSE, "go");
  ASSERT_NE(go, nullptr);
  SetEvent(go);
  ASSERT_EQ(child.wait(), 0);

  // A new open by name shows that the name itself survives the creator, not just the handle
  // already held.
  HANDLE again = OpenEventA(SYNCHRONIZE, FALSE, "shared");
  EXPECT_NE(again, nullptr) << "this process still holds the event";
  CloseHandle(again);
  CloseHandle(e);
  SetLastError(0);
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "shared"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The child made this mapping too, but nobody here opened it, so it went when the child ended.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "shared.map"), nullptr) << "held only by the process that ended";
  CloseHandle(go);
  CloseHandle(ready);
}

TEST_F(Sync, KilledProcessLosesItsObjectsAndAbandonsItsMutex) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  Child child({"hold", "held.event", "held.mutex", "ready"});
  ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
  // This handle keeps the mutex in existence after its owner is killed; without it there would be
  // nothing left to report as abandoned.
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "held.mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT) << "the child owns it";
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] {  // most likely asleep on the mutex when its owner dies
    result = WaitForSingleObject(m, kLongWait);
    // An abandoned wait still gives ownership to the waiter. Releasing it here lets the main
    // thread take the mutex below as an ordinary free one.
    ReleaseMutex(m);
  });
  child.kill_hard();
  waiter.join();
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_ABANDONED));

  // Only the child held this event, so it vanishes with the child, unlike the mutex that is still
  // open here.
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "held.event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "abandoned once, then an ordinary mutex";
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
  CloseHandle(ready);
}

TEST_F(Sync, ProcessesKilledInTheMiddleOfCallsLeaveTheTableWhole) {
  // The round counter lives in a mapping that this process holds, so it keeps its value while one
  // group of children after another is killed.
  HANDLE progress = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "progress");
  auto* rounds = static_cast<volatile LONG*>(MapViewOfFile(progress, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(rounds, nullptr);
  // The wait before each kill differs: 50 rounds plus kill * 37 modulo 200. Kill 0 waits for 50
  // more rounds, kill 6 for 72, and no two of the 40 get the same number.
  for (int kill = 0; kill < 40; ++kill) {
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 3; ++i)
      children.push_back(std::make_unique<Child>(std::vector<std::string>{"churn", "progress"}));
    // Kill them at some point of their work: after a few more rounds, whichever call they are in.
    LONG target = *rounds + 50 + (kill * 37) % 200;
    // Bounded by 30000 sleeps of a millisecond, so children stuck behind something a dead process
    // left locked fail the test instead of hanging it.
    for (int i = 0; i < 30000 && *rounds < target; ++i) Sleep(1);
    ASSERT_GE(*rounds, target) << "the children stopped making progress";
    for (auto& c : children) c->kill_hard();
  }
  HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);  // also sweeps the dead
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  // Opening every name as an event is enough: a name still in use by another kind of object would
  // give ERROR_INVALID_HANDLE, not file not found.
  for (const char* name : {"churn.event", "churn.semaphore", "churn.mutex0", "churn.mapping"}) {
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << name << " is held by nobody alive";
  }
  // The count also covers what the names above leave out, such as the other four churn mutexes.
  EXPECT_EQ(k32::objects::Table::current()->shared().live_slots, 2u) << "only this process's mapping and event remain";
  CloseHandle(e);
  UnmapViewOfFile(const_cast<LONG*>(rounds));
  CloseHandle(progress);
}

TEST_F(Sync, MutexOfAnEndedThreadIsAbandoned) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  // The thread takes the mutex and ends without releasing it. The process and its handle live on,
  // so the end of the thread alone has to mark the mutex abandoned.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, kLongWait), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(Sync, CreateOfAnExistingNameOpensTheSameObject) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Global\\same");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "same");  // the existing object's settings hold
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(k32::object_global_id(a), k32::object_global_id(b));
  // The second create asked for a signalled event, but the existing one was not signalled and
  // stays that way.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "manual reset, as created first";
  EXPECT_NE(CreateEventA(nullptr, TRUE, FALSE, "Same"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(Sync, NameErrors) {
  // Nothing closes this handle, so the name stays taken by an event for the whole test.
  CreateEventA(nullptr, TRUE, FALSE, "an.event");
  // One character over the limit; the last check of the test uses a name exactly at it.
  std::string too_long(MAX_PATH + 1, 'x');
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers, and each row
    // supplies its name as an argument.
    HANDLE (*call)(const char*);
    std::string name;
    DWORD error;
  } cases[] = {
      {"semaphore over an event", [](const char* n) { return CreateSemaphoreA(nullptr, 0, 1, n); }, "an.event",
       ERROR_INVALID_HANDLE},
      {"mutex over an event", [](const char* n) { return CreateMutexA(nullptr, FALSE, n); }, "an.event",
       ERROR_INVALID_HANDLE},
      {"mapping over an event",
       [](const char* n) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, n); },
       "an.event", ERROR_INVALID_HANDLE},
      {"open an event as a mutex", [](const char* n) { return OpenMutexA(SYNCHRONIZE, FALSE, n); }, "an.event",
       ERROR_INVALID_HANDLE},
      {"open a missing event", [](const char* n) { return OpenEventA(SYNCHRONIZE, FALSE, n); }, "missing",
       ERROR_FILE_NOT_FOUND},
      {"open a missing semaphore", [](const char* n) { return OpenSemaphoreA(SYNCHRONIZE, FALSE, n); }, "missing",
       ERROR_FILE_NOT_FOUND},
      {"create with a long name", [](const char* n) { return CreateEventA(nullptr, TRUE, FALSE, n); }, too_long,
       ERROR_FILENAME_EXCED_RANGE},
      {"open with a long name", [](const char* n) { return OpenMutexA(SYNCHRONIZE, FALSE, n); }, too_long,
       ERROR_FILENAME_EXCED_RANGE},
      {"open without a name", [](const char*) { return OpenEventA(SYNCHRONIZE, FALSE, nullptr); }, "",
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(c.call(c.name.c_str()), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_NE(CreateEventA(nullptr, TRUE, FALSE, std::string(MAX_PATH, 'y').c_str()), nullptr)
      << "MAX_PATH itself is fine";
}

TEST_F(Sync, AutoResetEventReleasesOneWaitManualResetReleasesAll) {
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  // The first wait uses up the automatic event's signal, so the second times out; the manual event
  // stays set until ResetEvent.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  CloseHandle(automatic);
  CloseHandle(manual);
}

TEST_F(Sync, PulseEventReleasesASleeperAndLeavesTheEventReset) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(PulseEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "nobody was waiting: nothing is left signalled";
  std::atomic<DWORD> result{WAIT_FAILED};
  // The result stays WAIT_FAILED until the wait returns, which the loop below reads as "still
  // asleep". Its 3000 pulses, 10 ms apart, last about as long as kLongWait.
  std::thread waiter([&] { result = WaitForSingleObject(e, kLongWait); });
  // Pulse until the sleeper is released: a pulse before it sleeps releases nobody.
  for (int i = 0; i < 3000 && result == WAIT_FAILED; ++i) {
    PulseEvent(e);
    Sleep(10);
  }
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // Even a manual-reset event is left unsignalled by a pulse that released someone.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST_F(Sync, SemaphoreCounts) {
  HANDLE s = CreateSemaphoreA(nullptr, 1, 3, nullptr);
  ASSERT_NE(s, nullptr);
  LONG previous = -1;
  // The count goes from 1 to 3, the maximum, and the call reports the count before the change.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 1);
  // One more would make 4, so the call fails and adds nothing; the three waits that succeed below,
  // and the fourth that times out, confirm the count is still 3.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 0);
  CloseHandle(s);

  // A maximum of zero, a negative start and a start above the maximum are each refused.
  for (auto [initial, maximum] : {std::pair{0, 0}, {-1, 1}, {2, 1}}) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreA(nullptr, initial, maximum, nullptr), nullptr) << initial << "/" << maximum;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(Sync, MutexIsRecursiveAndOwnedByOneThread) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  // Created owned and taken again, the mutex is held twice, so it becomes free only after the
  // second release below; a third release fails.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";
  // Needs another thread, because the same wait on the owning thread would succeed and raise the
  // count.
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT) << "still held once"; }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  }).join();
  CloseHandle(m);
}

TEST_F(Sync, ObjectByGlobalId) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uint64_t id = k32::object_global_id(e);
  ASSERT_NE(id, 0u);
  HANDLE other = k32::open_by_global_id(id);
  ASSERT_NE(other, nullptr);
  // Signalling through the second handle and waiting on the first proves that both refer to one
  // object.
  SetEvent(other);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(other);
  CloseHandle(e);
  // An id does not keep its object alive: with both handles closed, the lookup fails.
  EXPECT_EQ(k32::open_by_global_id(id), nullptr) << "the object is gone";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE later = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // may reuse the slot, never the id
  EXPECT_NE(k32::object_global_id(later), id);
  EXPECT_EQ(k32::open_by_global_id(id), nullptr);
  // Zero stands for no object in both directions: a null handle has id 0, and id 0 opens nothing.
  EXPECT_EQ(k32::object_global_id(nullptr), 0u);
  EXPECT_EQ(k32::open_by_global_id(0), nullptr);
  CloseHandle(later);
}

}  // namespace
