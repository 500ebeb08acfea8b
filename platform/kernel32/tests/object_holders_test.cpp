// Which processes hold a kernel object.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>

#include "object_holders.h"
#include "objects_fixture.h"

namespace {

using objects_test::Child;
using objects_test::TempMachine;

// Compares the holders reported for a named event while a child process also has it open with
// those reported after the child is killed, and checks that a value which is no handle yields an
// empty list and an error. Holders are searched by pid while there are two of them, so the checks
// do not depend on the order of the list.
bool holds(const std::vector<k32::ObjectHolder>& holders, pid_t pid) {
  return std::any_of(holders.begin(), holders.end(), [&](const k32::ObjectHolder& h) { return h.pid == pid; });
}

TEST(ObjectHolders, TheProcessesThatHoldAnObjectAndNoOthersOnceOneHasEnded) {
  TempMachine machine;
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "holders.ready");
  ASSERT_NE(ready, nullptr);
  Child child({"hold", "holders.event", "holders.mutex", "holders.ready"});
  // The child sets this event only after it has made its own objects, so the open below cannot
  // come too early.
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, "holders.event");
  ASSERT_NE(event, nullptr);

  auto holders = k32::object_holders(event);
  EXPECT_EQ(holders.size(), 2u);
  EXPECT_TRUE(holds(holders, getpid()));
  EXPECT_TRUE(holds(holders, child.pid()));
  HANDLE mine = CreateEventA(nullptr, TRUE, FALSE, "holders.mine");
  EXPECT_EQ(k32::object_holders(mine).size(), 1u) << "only this process ever held it";
  CloseHandle(mine);

  // A killed child closes nothing itself, so the next query has to leave out a holder that ended
  // without cleaning up.
  child.kill_hard();
  holders = k32::object_holders(event);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, getpid());
  CloseHandle(event);
  CloseHandle(ready);
}

TEST(ObjectHolders, NotAnObjectHandle) {
  TempMachine machine;
  SetLastError(0);
  EXPECT_TRUE(k32::object_holders(reinterpret_cast<HANDLE>(0x1234)).empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
