// Window classes and windows in one process: what Windows does, call by call.
#include <windows.h>
#include <winuser.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

using user32_test::shared_machine;

namespace {

// Every message a recording window receives, in order.
std::vector<std::pair<HWND, UINT>> g_seen;
// The lpCreateParams of the latest WM_CREATE that Recorder handled. SetUp does not reset it, so a
// test has to create its own window before it reads this.
void* g_create_param = nullptr;

// Logs the message before passing it on, so messages that the default procedure sends while
// handling it are listed after it.
LRESULT CALLBACK Recorder(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.emplace_back(hwnd, msg);
  if (msg == WM_CREATE) g_create_param = reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Lets WM_NCCREATE through and answers -1 to WM_CREATE, so creation fails at its second step, when
// the window already has a handle and a table entry.
LRESULT CALLBACK RefusesCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return msg == WM_CREATE ? -1 : DefWindowProcA(hwnd, msg, wp, lp);
}

// There is no TearDown: a window left alive would stay in the table and could be found by a later
// test, so each test destroys what it made on the main thread.
class UserWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_machine();
    g_seen.clear();
    // Runs before every test. Nothing here unregisters the class, so later registrations in the
    // same process fail with ERROR_CLASS_ALREADY_EXISTS, and the result is deliberately not
    // checked.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recorder;
    // Room for two LONG_PTR values, at 0 and at 8. WindowLongsRoundTripAndBadIndexesFail depends
    // on 16 being the first index out of range.
    wc.cbWndExtra = 16;
    wc.lpszClassName = "Recorder";
    RegisterClassA(&wc);
  }
  // The default style lacks WS_VISIBLE, so windows made this way start hidden.
  static HWND create(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, void* param = nullptr) {
    return CreateWindowExA(0, "Recorder", title, style, 0, 0, 100, 50, parent, nullptr, nullptr, param);
  }
  static std::vector<UINT> messages_to(HWND hwnd) {
    std::vector<UINT> out;
    for (auto& [h, m] : g_seen)
      if (h == hwnd) out.push_back(m);
    return out;
  }
};

TEST_F(UserWindows, ClassRegistrationErrors) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Once";
  ATOM atom = RegisterClassA(&wc);
  // Atoms for string names start at 0xC000; smaller values are integer atoms.
  EXPECT_GE(atom, 0xC000);
  SetLastError(0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(byAtom, nullptr) << "a class can be named by its atom";
  EXPECT_FALSE(UnregisterClassA("ONCE", nullptr)) << "class names are case-insensitive";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(byAtom);
  EXPECT_TRUE(UnregisterClassA("Once", nullptr));
  EXPECT_FALSE(UnregisterClassA("Once", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

  EXPECT_EQ(CreateWindowExA(0, "Once", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  // The name "Once" is free again here, so the missing procedure is the only reason for the
  // refusal.
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&wc), 0) << "a class needs a procedure";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(UserWindows, CreationAndDestructionMessagesReachParentAndChildInOrder) {
  int param = 0;
  HWND parent = create("parent", WS_OVERLAPPEDWINDOW, nullptr, &param);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(g_create_param, &param);
  HWND child = create("child", WS_CHILD | WS_VISIBLE, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  // The child already exists at this point, so the list also shows that creating it sent the
  // parent nothing. It ends at WM_CREATE because the parent was never shown.
  EXPECT_EQ(messages_to(parent), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));

  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // The child's whole teardown lies between the parent's two messages: WM_DESTROY goes down the
  // tree, WM_NCDESTROY comes back up.
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(g_seen, expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindows, ClassNamesComeAsRegisteredAndAreCutToTheBuffer) {
  HWND parent = create("parent");
  // Made by names in any case; named back as the system registered them.
  const std::pair<const char*, const char*> cases[] = {
      {"button", "Button"},       {"EDIT", "Edit"},           {"Static", "Static"}, {"listbox", "ListBox"},
      {"ComboBox", "ComboBox"},   {"scrollbar", "ScrollBar"}, {"#32770", "#32770"}, {"recorder", "Recorder"},
  };
  for (const auto& [made_as, named] : cases) {
    HWND h = CreateWindowExA(0, made_as, "", WS_CHILD, 0, 0, 20, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << made_as;
    // Filled beforehand so that a call that leaves the buffer alone fails the comparison.
    char name[64] = "junk";
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), static_cast<int>(strlen(named))) << made_as;
    EXPECT_STREQ(name, named);
  }
  // The test relies on GW_CHILD giving the first child made, the Button.
  HWND button = GetWindow(parent, GW_CHILD);
  char small[4] = "xyz";
  EXPECT_EQ(GetClassNameA(button, small, sizeof small), 3) << "nMaxCount - 1 characters and the NUL";
  EXPECT_STREQ(small, "But");
  // One byte holds just the NUL: the result is an empty string. A size of 0, below, has no room
  // even for that and is an error.
  EXPECT_EQ(GetClassNameA(button, small, 1), 0);
  EXPECT_STREQ(small, "");

  SetLastError(0);
  EXPECT_EQ(GetClassNameA(button, small, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // In the handle layout of take_slot this is generation 0x7FF1 of slot 0x22, a generation reached
  // only after tens of thousands of reuses of one slot.
  EXPECT_EQ(GetClassNameA(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF10023)), small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(parent);
}

TEST_F(UserWindows, CreateFailsWhenTheProcedureRefusesAndAChildNeedsAParent) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusesCreate;
  wc.lpszClassName = "Refuses";
  RegisterClassA(&wc);
  EXPECT_EQ(CreateWindowExA(0, "Refuses", "no", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(FindWindowA("Refuses", nullptr), nullptr) << "the refused window is gone";
  EXPECT_EQ(create("orphan", WS_CHILD, nullptr), nullptr);
  // The upper half of this handle is 0, and generations start at 1, so no window can ever have it.
  EXPECT_EQ(create("bad parent", WS_CHILD, reinterpret_cast<HWND>(0x7123)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindows, WindowLongsRoundTripAndBadIndexesFail) {
  HWND hwnd = create("longs");
  ASSERT_NE(hwnd, nullptr);
  struct Case {
    int index;
    LONG_PTR value;
  };
  // The values probe the width of each field: GWL_USERDATA and the slot at 8 need all 64 bits, -5
  // must keep its sign, and WS_POPUP sets bit 31, which must not be sign-extended on the way back.
  for (Case c : {Case{GWL_USERDATA, 0x1122334455667788LL}, Case{GWL_ID, 77}, Case{GWL_EXSTYLE, WS_EX_TOOLWINDOW},
                 Case{GWL_STYLE, WS_POPUP | WS_CAPTION}, Case{0, -5}, Case{8, 0x0102030405060708LL}}) {
    LONG_PTR before = GetWindowLongPtrA(hwnd, c.index);
    EXPECT_EQ(SetWindowLongPtrA(hwnd, c.index, c.value), before) << "index " << c.index;
    EXPECT_EQ(GetWindowLongPtrA(hwnd, c.index), c.value) << "index " << c.index;
  }
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_USERDATA), 0x55667788) << "the 32-bit form keeps the low word";
  // The extra bytes are little-endian: 0x0102030405060708 at 8 puts 0x05060708 at 8..11 and
  // 0x01020304 at 12..15.
  EXPECT_EQ(SetWindowLongA(hwnd, 12, 9), 0x01020304) << "the high half of the value at 8";
  EXPECT_EQ(GetWindowLongA(hwnd, 12), 9);
  // 16 is the first index past the extra bytes, 36 lies well beyond them, and -100 is no GWL_
  // index.
  for (int bad : {16, 9 * 4, -100}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, bad), 0) << "index " << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << "index " << bad;
  }
  EXPECT_EQ(GetWindowLongA(hwnd, 13), 0) << "four bytes at 13 run past the 16 extra bytes";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  DestroyWindow(hwnd);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The procedure Subclass hands on to. It is a global because a window procedure gets no argument
// of its own, and it must be set before the window's next message.
WNDPROC g_previous = nullptr;
// Answers WM_USER itself, so Recorder does not log that message; everything else goes down the
// chain.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return 99;
  return CallWindowProcA(g_previous, hwnd, msg, wp, lp);
}

TEST_F(UserWindows, SubclassingKeepsTheChainAndThe32BitFormRoundTrips) {
  HWND hwnd = create("subclassed");
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_previous, Recorder);
  g_seen.clear();
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 99);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(messages_to(hwnd), std::vector<UINT>{WM_USER + 1}) << "the old procedure still runs behind the new one";

  // A 32-bit word cannot hold the procedure's address: the 32-bit form gives
  // a handle that CallWindowProcA and SetWindowLongA take back.
  LONG handle = GetWindowLongA(hwnd, GWL_WNDPROC);
  // The step through ULONG keeps a handle with bit 31 set from being sign-extended into a
  // different 64-bit value.
  auto as_proc = reinterpret_cast<WNDPROC>(static_cast<uintptr_t>(static_cast<ULONG>(handle)));
  EXPECT_EQ(CallWindowProcA(as_proc, hwnd, WM_USER, 0, 0), 99);
  LONG recorder = SetWindowLongA(hwnd, GWL_WNDPROC, handle);
  EXPECT_EQ(recorder, handle) << "setting the same procedure gives it back";
  // The window was last given the handle, yet the 64-bit form returns the real address: handles
  // are resolved before they are stored.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWL_WNDPROC)), Subclass);
  DestroyWindow(hwnd);
}

TEST_F(UserWindows, TextGoesThroughTheProcedureAndIsCutToTheBuffer) {
  HWND hwnd = create("first");
  // Drops the creation messages, so that the next check sees WM_SETTEXT alone.
  g_seen.clear();
  EXPECT_TRUE(SetWindowTextA(hwnd, "second title"));
  EXPECT_EQ(messages_to(hwnd), std::vector<UINT>{WM_SETTEXT});
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 12);
  char small[7];
  EXPECT_EQ(GetWindowTextA(hwnd, small, sizeof small), 6);
  EXPECT_STREQ(small, "second");
  // Found although it was never shown: hidden windows count, and the case of the title does not.
  EXPECT_EQ(FindWindowA("Recorder", "SECOND TITLE"), hwnd);
  EXPECT_TRUE(SetWindowTextA(hwnd, nullptr));
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 0);
  DestroyWindow(hwnd);
}

TEST_F(UserWindows, VisibilityFollowsShowWindowAndTheParent) {
  HWND parent = create("shown");
  HWND child = create("inner", WS_CHILD | WS_VISIBLE, parent);
  EXPECT_FALSE(IsWindowVisible(parent));
  EXPECT_FALSE(IsWindowVisible(child)) << "a visible child of a hidden parent is not visible";
  EXPECT_FALSE(ShowWindow(parent, SW_SHOW)) << "it was hidden";
  EXPECT_TRUE(IsWindowVisible(child));
  // ShowWindow returns whether the window was visible before. A minimized window keeps WS_VISIBLE,
  // so the restore below returns TRUE as well.
  EXPECT_TRUE(ShowWindow(parent, SW_MINIMIZE));
  EXPECT_TRUE(GetWindowLongA(parent, GWL_STYLE) & WS_MINIMIZE);
  EXPECT_TRUE(ShowWindow(parent, SW_RESTORE));
  EXPECT_FALSE(GetWindowLongA(parent, GWL_STYLE) & WS_MINIMIZE);
  EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(parent));
  EXPECT_FALSE(ShowWindow(parent, 99));
  DestroyWindow(parent);
}

TEST_F(UserWindows, FindWindowSkipsMessageOnlyAndChildWindowsAndPrefersTheTopmost) {
  HWND message_only = create("Same", 0, HWND_MESSAGE);
  ASSERT_NE(message_only, nullptr);
  // The message-only window is the sole one with this title so far, so null shows that it was
  // skipped.
  EXPECT_EQ(FindWindowA(nullptr, "Same"), nullptr);
  HWND first = create("Same");
  HWND second = create("Same");
  HWND inner = create("Inner", WS_CHILD, first);
  EXPECT_EQ(FindWindowA(nullptr, "Inner"), nullptr);
  // Both are hidden top-level windows; the newer one lies higher.
  EXPECT_EQ(FindWindowA(nullptr, "Same"), second);
  EXPECT_TRUE(SetForegroundWindow(inner)) << "the top-level window of a child comes forward";
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(FindWindowA(nullptr, "Same"), first);
  EXPECT_TRUE(BringWindowToTop(second));
  EXPECT_EQ(FindWindowA(nullptr, "Same"), second);
  DestroyWindow(first);
  // Raising second left first in the foreground, and destroying first leaves no foreground window
  // instead of choosing second.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  DestroyWindow(second);
  DestroyWindow(message_only);
}

TEST_F(UserWindows, AThreadThatEndsTakesItsWindowsAlong) {
  HWND hwnd = nullptr;
  // The join makes sure the thread has ended before the handle is checked, and keeps g_seen from
  // being written by two threads at once.
  std::thread([&] { hwnd = create("short-lived"); }).join();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST_F(UserWindows, OnlyTheOwningThreadDestroysAWindow) {
  HWND hwnd = create("mine");
  BOOL destroyed = TRUE;
  DWORD error = 0;
  std::thread([&] {
    destroyed = DestroyWindow(hwnd);
    // The last error is kept per thread, so it has to be read here and carried out.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), static_cast<DWORD>(gettid()));
  DestroyWindow(hwnd);
}

}  // namespace
