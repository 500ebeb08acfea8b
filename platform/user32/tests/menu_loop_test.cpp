// The menu loop: the menu bar and the system menu by keyboard and mouse,
// pop-up menus, and what the owner hears on the way.
#include <windows.h>
#include <winuser.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace {

// Drives the modal menu loop of a real frame window and compares what its window procedure heard
// with the expected messages. FrameProc appends menu and command messages to g_heard before
// passing them on, and the tests read that list back through commands() and sequence(). The loop
// keeps hold of the calling thread until the menu ends, so input has to be queued before it starts
// or posted by a second thread. A pump afterwards delivers what the loop left in the queue. SetUp
// empties the shared list and flag for the next test.
struct Heard {
  UINT msg;
  WPARAM wp;
};
std::vector<Heard> g_heard;
bool g_rename_on_popup = false;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      g_heard.push_back({msg, wp});
      break;
    default:
      break;
  }
  // The high word of lp is set for the system menu, which is left as it is.
  if (msg == WM_INITMENUPOPUP && g_rename_on_popup && !HIWORD(lp)) {
    // As a class library's command updates do: a new text and a check mark.
    HMENU popup = reinterpret_cast<HMENU>(wp);
    // GetMenuState gives -1 for an id the pop-up does not have, so File passes through unchanged
    // and Card select is updated.
    if (GetMenuState(popup, 32772, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
      ModifyMenuA(popup, 32772, MF_BYCOMMAND | MF_STRING, 32772, "&1: Quen Alto");
      // The check comes second because ModifyMenuA replaces the item's state, which also takes the
      // grey off.
      CheckMenuItem(popup, 32772, MF_BYCOMMAND | MF_CHECKED);
    }
  }
  if (msg == WM_CLOSE) return 0;  // the tests look at the command, the window stays
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class MenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    user32_test::shared_machine();
    g_heard.clear();
    g_rename_on_popup = false;
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "MenuLoopFrame";
    RegisterClassA(&wc);
    // No sizing frame and no maximize box, but a minimize box: the system menu test relies on this
    // choice of styles for its grey entries.
    frame_ = CreateWindowExA(0, "MenuLoopFrame", "Vireo Nova  Control Panel", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), card = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 32786, "&Export Presets...");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 57665, "E&xit");
    AppendMenuA(card, MF_STRING | MF_GRAYED, 32772, "&1: Add Card");
    AppendMenuA(card, MF_STRING, 32773, "&2: Add Card");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(card), "&Card select");
    AppendMenuA(bar, MF_STRING, 57664, "&Help");
    SetMenu(frame_, bar);
    ShowWindow(frame_, SW_SHOW);
    pump();
    // Creating and showing the window may have been heard too; a test starts from an empty list.
    g_heard.clear();
  }
  // The bar is attached to the frame, so it and its pop-ups are destroyed along with the window.
  void TearDown() override { DestroyWindow(frame_); }

  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Keys the menu loop will find waiting, then the menu command that starts it.
  void keys_then(std::initializer_list<WPARAM> keys, WPARAM command, LPARAM lparam) {
    // The keys must be in the queue first: the SendMessageA below does not return while the menu
    // is open, and a list that leaves the menu open would keep it waiting for input.
    for (WPARAM k : keys) PostMessageA(frame_, WM_KEYDOWN, k, 1);
    SendMessageA(frame_, WM_SYSCOMMAND, command, lparam);
    pump();
  }
  std::vector<WPARAM> commands(UINT msg) const {
    std::vector<WPARAM> out;
    for (const Heard& h : g_heard)
      if (h.msg == msg) out.push_back(h.wp);
    return out;
  }
  // Everything heard, in order, except the SC_KEYMENU command with which the test itself started
  // the menu.
  std::vector<UINT> sequence() const {
    std::vector<UINT> out;
    for (const Heard& h : g_heard)
      if (h.msg != WM_SYSCOMMAND || h.wp != SC_KEYMENU) out.push_back(h.msg);
    return out;
  }
  HWND frame_ = nullptr;
};

TEST_F(MenuLoop, AnAltMnemonicOpensItsPopupAndEnterChooses) {
  // 'f' opens File with Export selected; Down passes the separator to Exit, and Enter chooses
  // 57665.
  keys_then({VK_DOWN, VK_RETURN}, SC_KEYMENU, 'f');
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(57665, 0)}) << "Down skips the separator";
  EXPECT_EQ(sequence(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
                                           WM_EXITMENULOOP, WM_COMMAND}));
  EXPECT_EQ(commands(WM_INITMENU), std::vector<WPARAM>{reinterpret_cast<WPARAM>(GetMenu(frame_))});
  EXPECT_EQ(commands(WM_INITMENUPOPUP), std::vector<WPARAM>{reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(frame_), 0))});
  // The pop-up's window may still exist afterwards, as long as it is hidden.
  EXPECT_EQ(FindWindowA("#32768", nullptr) != nullptr && IsWindowVisible(FindWindowA("#32768", nullptr)), false)
      << "the pop-up is gone";
}

TEST_F(MenuLoop, GreyEntriesAreNotChosenAndEscapeBacksOut) {
  // Enter falls on the grey 32772 and chooses nothing; the first Escape closes the pop-up and the
  // second leaves the bar.
  keys_then({VK_RETURN, VK_ESCAPE, VK_ESCAPE}, SC_KEYMENU, 'c');
  EXPECT_TRUE(commands(WM_COMMAND).empty());
  // A plain item of the bar is chosen by its mnemonic at once.
  g_heard.clear();
  keys_then({}, SC_KEYMENU, 'h');
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(57664, 0)});
  // A letter no item has starts nothing.
  g_heard.clear();
  keys_then({}, SC_KEYMENU, 'q');
  // The WM_SYSCOMMAND that asked for the menu is itself recorded, so what counts is that no loop
  // was entered.
  EXPECT_TRUE(g_heard.empty() || commands(WM_ENTERMENULOOP).empty());
}

TEST_F(MenuLoop, F10LightsTheBarAndTheArrowsWalkIt) {
  // With no letter the bar lights up at File and nothing opens. Right moves to Card select, Down
  // opens it on the grey 32772, the next Down reaches 32773 and Enter chooses it.
  keys_then({VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, SC_KEYMENU, 0);
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(32773, 0)}) << "Card select, its second entry";
  g_heard.clear();
  // From an open pop-up, Right goes on to the next pop-up of the bar.
  keys_then({VK_RIGHT, VK_DOWN, VK_RETURN}, SC_KEYMENU, 'f');
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(32773, 0)});
  // One for File and one for Card select, which Right opened.
  EXPECT_EQ(commands(WM_INITMENUPOPUP).size(), 2u);
}

TEST_F(MenuLoop, PopupsHearTheirUpdateBeforeTheyShow) {
  g_rename_on_popup = true;
  // 32772 starts out grey, so Enter can choose it only if the update ran before the key was
  // handled.
  keys_then({VK_RETURN}, SC_KEYMENU, 'c');
  HMENU card = GetSubMenu(GetMenu(frame_), 1);
  char text[32];
  GetMenuStringA(card, 32772, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&1: Quen Alto");
  EXPECT_EQ(GetMenuState(card, 32772, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED)) << "no longer grey";
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(32772, 0)});
}

TEST_F(MenuLoop, TheSystemMenuSendsSystemCommands) {
  // Esc ends the system menu with nothing chosen.
  keys_then({VK_ESCAPE}, SC_KEYMENU, ' ');
  EXPECT_EQ(commands(WM_SYSCOMMAND), std::vector<WPARAM>{SC_KEYMENU});
  g_heard.clear();
  // A letter inside an open menu arrives as a character; 'c' is the mnemonic of Close.
  PostMessageA(frame_, WM_CHAR, 'c', 1);
  SendMessageA(frame_, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  pump();
  std::vector<WPARAM> sys = commands(WM_SYSCOMMAND);
  ASSERT_FALSE(sys.empty());
  // The last entry is compared because the SC_KEYMENU that opened the menu was recorded before it.
  EXPECT_EQ(sys.back(), static_cast<WPARAM>(SC_CLOSE));
  // The entries that do not fit the window are grey.
  HMENU menu = GetSystemMenu(frame_, FALSE);
  EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "no sizing frame";
  EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // Minimize by its mnemonic, then Restore.
  g_heard.clear();
  PostMessageA(frame_, WM_CHAR, 'n', 1);
  SendMessageA(frame_, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  pump();
  EXPECT_TRUE(IsIconic(frame_));
  PostMessageA(frame_, WM_CHAR, 'r', 1);
  SendMessageA(frame_, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  pump();
  EXPECT_FALSE(IsIconic(frame_));
}

TEST_F(MenuLoop, TheMouseOpensAPopupAndChoosesOnRelease) {
  // Where the bar's first item is: just below the caption, at the left.
  RECT wr;
  GetWindowRect(frame_, &wr);
  POINT client{0, 0};
  ClientToScreen(frame_, &client);
  // The bar lies directly above the client area, so half a menu height up from the client's top is
  // the middle of the bar.
  POINT on_file{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
  std::atomic<bool> clicked{false};
  // The pop-up exists only while the SendMessageA below is running, so a second thread has to find
  // it and click.
  std::thread user([&] {
    HWND popup = nullptr;
    for (int i = 0; i < 30000 && popup == nullptr; ++i) {
      HWND h = FindWindowA("#32768", nullptr);
      if (h && IsWindowVisible(h)) popup = h;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(popup, nullptr);
    // The third entry (Exit): two items and a separator down.
    int item = GetSystemMetrics(SM_CYMENU) - 2;
    // Past one entry and the separator, then half an entry into Exit: with SM_CYMENU at 20, item
    // is 18 and y is 3 + 18 + 9 + 9 = 39.
    int y = 3 + item + 9 + item / 2;
    PostMessageA(popup, WM_MOUSEMOVE, 0, MAKELPARAM(20, y));
    PostMessageA(popup, WM_LBUTTONDOWN, 1, MAKELPARAM(20, y));
    PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(20, y));
    clicked = true;
  });
  // The low bits of the command carry the hit-test code, and lParam the mouse position in screen
  // coordinates.
  SendMessageA(frame_, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, MAKELPARAM(on_file.x, on_file.y));
  user.join();
  pump();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(57665, 0)});
}

TEST_F(MenuLoop, TrackPopupMenuReturnsOrSendsTheCommand) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 10, "&Copy");
  AppendMenuA(popup, MF_STRING | MF_GRAYED, 11, "&Paste");
  AppendMenuA(popup, MF_STRING, 12, "&Delete");
  // The keys walk over the grey entry (which Enter would not choose) to the third.
  for (WPARAM k : {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}) PostMessageA(frame_, WM_KEYDOWN, k, 1);
  // Nothing is selected at first: Down takes Copy, Down takes the grey Paste, Enter does nothing
  // there, Down takes Delete and Enter returns its id, 12.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 150, 150, 0, frame_, nullptr), 12);
  pump();
  EXPECT_TRUE(commands(WM_COMMAND).empty()) << "TPM_RETURNCMD sends nothing";
  PostMessageA(frame_, WM_KEYDOWN, VK_ESCAPE, 1);
  // With TPM_RETURNCMD, 0 means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 150, 150, 0, frame_, nullptr), 0);
  PostMessageA(frame_, WM_CHAR, 'c', 1);
  // Without TPM_RETURNCMD the result is just success, and the choice arrives as WM_COMMAND once
  // the queue is pumped.
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 150, 150, 0, frame_, nullptr));
  pump();
  EXPECT_EQ(commands(WM_COMMAND), std::vector<WPARAM>{MAKEWPARAM(10, 0)});
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x77), 0, 0, 0, 0, frame_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, nullptr, nullptr));
  // No window holds this menu, so the test has to destroy it.
  DestroyMenu(popup);
}

}  // namespace
