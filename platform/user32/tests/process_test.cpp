// Windows and messages between the processes of one machine.
#include <windows.h>
#include <winuser.h>

#include <string>
#include <thread>
#include <vector>

#include "child_protocol.h"
#include "fixture.h"

using user32_test::Child;
using user32_test::shared_machine;

namespace {

// Checks that windows can be found, posted to and sent to from another process of the same
// machine. Each test starts a Child with a mode and its arguments; handles go out as decimal text
// through number and come back through read_hwnd. Children in "serve" mode own a window and pump
// messages, and a posted WM_CLOSE makes them exit with 0. The other modes do one job, print a line
// and exit, so their line is read before wait.
std::string number(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }

class WindowsAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override { shared_machine(); }

  // A hidden window of this thread that only collects what reaches it.
  HWND make_window(const char* title = "receiver") {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CrossProcessReceiver";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, title, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    MSG m;
    // Leaves the queue empty, so that a test counting messages up to the limit starts from zero.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    return hwnd;
  }
};

TEST_F(WindowsAcrossProcesses, TenThousandPostedMessagesArriveInOrderAndTheNextIsRefused) {
  HWND hwnd = make_window();
  Child poster({"post", number(hwnd), "10000"});
  EXPECT_EQ(poster.read_line(), "extra=1816") << "a full queue refuses with ERROR_NOT_ENOUGH_QUOTA";
  // The child has finished before this thread reads anything, so the queue had to hold all 10,000
  // messages at once.
  ASSERT_EQ(poster.wait(), 0) << "every one of the 10,000 posts was taken";
  MSG m;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "message " << i;
    ASSERT_EQ(m.hwnd, hwnd);
    ASSERT_EQ(m.message, child_protocol::kNumbered);
    ASSERT_EQ(m.wParam, static_cast<WPARAM>(i));
    // Uses the upper 32 bits too, so a value cut to 32 bits would not match. The index changes the
    // low bits: message 1 ends in DEF1.
    ASSERT_EQ(m.lParam, static_cast<LPARAM>(0x123456789ABCDEF0LL ^ i));
  }
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "then " << m.message << " " << m.wParam;
  DestroyWindow(hwnd);
}

TEST_F(WindowsAcrossProcesses, AnotherProcesssWindowIsNamedButNeverReparented) {
  Child server({"serve", "named elsewhere", "ClassOfTheChild"});
  HWND theirs = server.read_hwnd();
  ASSERT_NE(theirs, nullptr);
  char name[32] = "";
  // The length without the terminating null.
  EXPECT_EQ(GetClassNameA(theirs, name, sizeof name), 15);
  EXPECT_STREQ(name, "ClassOfTheChild");

  HWND mine = make_window();
  HWND child = CreateWindowExA(0, "CrossProcessReceiver", "", WS_CHILD, 0, 0, 5, 5, mine, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  SetLastError(0);
  EXPECT_EQ(SetParent(child, theirs), nullptr) << "a parent of another process";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The refused call must leave the old parent in place.
  EXPECT_EQ(GetParent(child), mine);
  DestroyWindow(mine);
}

TEST_F(WindowsAcrossProcesses, PostToADestroyedWindowFails) {
  HWND hwnd = make_window();
  ASSERT_TRUE(DestroyWindow(hwnd));
  Child poster({"post-one", number(hwnd)});
  // 1400 is ERROR_INVALID_WINDOW_HANDLE, here as seen by the posting process.
  EXPECT_EQ(poster.read_line(), "error=1400");
  EXPECT_EQ(poster.wait(), 0);
}

TEST_F(WindowsAcrossProcesses, FindWindowFindsAHiddenWindowOfAnotherProcessByItsWholeTitleOnly) {
  // The title has two spaces in the middle, so the length of 24 below also shows that they are
  // kept.
  Child server({"serve", "Vireo Duo  Control Panel", "PanelClass"});
  HWND hwnd = server.read_hwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(FindWindowA(nullptr, "Vireo Duo  Control Panel"), hwnd);
  EXPECT_EQ(FindWindowA("PanelClass", nullptr), hwnd);
  EXPECT_EQ(FindWindowA("PanelClass", "Vireo Duo  Control Panel"), hwnd);
  EXPECT_EQ(FindWindowA(nullptr, "Vireo Duo"), nullptr) << "never by a prefix";
  EXPECT_EQ(FindWindowA(nullptr, "Vireo Duo  Control Panel 2"), nullptr);
  // When both a class and a title are given, both have to match.
  EXPECT_EQ(FindWindowA("OtherClass", "Vireo Duo  Control Panel"), nullptr);

  char text[64] = {};
  EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 24);
  EXPECT_STREQ(text, "Vireo Duo  Control Panel");
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(hwnd, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(server.pid()));
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  // WM_CLOSE destroys the window, WM_DESTROY posts quit code 0, and the child's loop ends.
  EXPECT_EQ(server.wait(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowsAcrossProcesses, AProcessThatDiesLeavesNoWindowBehind) {
  Child server({"serve", "Doomed window", "DoomedClass"});
  HWND hwnd = server.read_hwnd();
  ASSERT_TRUE(IsWindow(hwnd));
  // The child gets no chance to destroy its window, so the window has to disappear without its
  // help.
  server.kill_hard();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(FindWindowA(nullptr, "Doomed window"), nullptr);
  EXPECT_EQ(FindWindowA("DoomedClass", nullptr), nullptr);
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowsAcrossProcesses, SendMessageReturnsTheOtherProcesssAnswer) {
  Child server({"serve", "Echo", "EchoClass"});
  HWND hwnd = server.read_hwnd();
  ASSERT_NE(hwnd, nullptr);
  // The child doubles wParam and adds lParam: 20 * 2 + 2 = 42.
  EXPECT_EQ(SendMessageA(hwnd, child_protocol::kEcho, 20, 2), 42);
  // The other process sends back to this thread while this thread waits for it.
  WNDCLASSA wc{};
  // Multiplies by ten where the child multiplies by two, so the result shows which process
  // answered.
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    return msg == child_protocol::kEcho ? static_cast<LRESULT>(wp) * 10 + lp : DefWindowProcA(h, msg, wp, lp);
  };
  wc.lpszClassName = "SendBackTarget";
  RegisterClassA(&wc);
  HWND mine = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  // The child sends kEcho with 4 and 1 back to this window, gets 4 * 10 + 1 = 41 and adds 1. This
  // thread has no message loop running, so SendMessageA itself must answer while it waits.
  EXPECT_EQ(SendMessageA(hwnd, child_protocol::kSendBack, reinterpret_cast<WPARAM>(mine), 4), 42);
  // Text of another process's window, through the table.
  EXPECT_TRUE(SetWindowTextA(hwnd, "Renamed"));
  char text[16] = {};
  // The buffer belongs to this process, so the text has to be brought across, not written through
  // the pointer by the other one. 7 is its length without the null.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 7);
  EXPECT_STREQ(text, "Renamed");
  EXPECT_EQ(FindWindowA(nullptr, "Renamed"), hwnd);
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(server.wait(), 0);
  DestroyWindow(mine);
}

TEST_F(WindowsAcrossProcesses, SendToAProcessThatDiesAnsweringReturnsZero) {
  Child server({"serve", "Dies answering", "DiesClass"});
  HWND hwnd = server.read_hwnd();
  ASSERT_NE(hwnd, nullptr);
  // The child exits inside its window procedure and never answers; the send must end with 0
  // instead of waiting for ever.
  EXPECT_EQ(SendMessageA(hwnd, child_protocol::kDie, 0, 0), 0);
  EXPECT_EQ(server.wait(), 7);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowsAcrossProcesses, RegisteredMessagesAreTheSameNumberInEveryProcess) {
  UINT here = RegisterWindowMessageA("QuenNotify");
  // Registered messages start at 0xC000, above the ranges for system and private messages.
  EXPECT_GE(here, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("quennotify"), here) << "names are case-insensitive";
  EXPECT_NE(RegisterWindowMessageA("OtherNotify"), here);
  Child other({"atom", "QUENNOTIFY"});
  // The child registers the name in a third spelling and must still get this process's number.
  EXPECT_EQ(other.read_line(), std::to_string(here));
  EXPECT_EQ(other.wait(), 0);
}

}  // namespace
