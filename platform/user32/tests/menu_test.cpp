// Menus and accelerator tables: what Windows does, call by call.
#include <windows.h>
#include <winuser.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "resource_templates.h"

using user32_test::shared_machine;
namespace res = user32::res;

namespace {

// Calls the menu and accelerator functions one by one and compares their results, last errors and
// the state they leave behind. The plain menu tests work on bars from make_bar and read texts back
// with text_of; the template tests go through encoded bytes; the WindowMenus tests add a frame
// whose procedure records commands in g_seen. A menu that no window holds must be destroyed by its
// test, while one attached to a window goes with that window. GetMenuState and GetMenuItemID
// report a missing item as all bits set, which is kNotThere.
constexpr UINT kNotThere = static_cast<UINT>(-1);

// Gives an empty string both for a missing item and for an empty text. The count from
// GetMenuStringA leaves out the terminator, and texts past 63 characters are cut.
std::string text_of(HMENU menu, UINT item, UINT flags) {
  char buffer[64];
  int n = GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// File (Export 100, Exit 101) | Card (1: 200 grayed, 2: 201) | Options (Top 300 checked)
HMENU make_bar() {
  // The caller owns the returned bar, and the pop-ups belong to it once appended. By-command calls
  // on the bar search the pop-ups too, so the ids must stay distinct across the whole tree.
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), card = CreatePopupMenu(), options = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&Export Presets...");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, 101, "E&xit");
  AppendMenuA(card, MF_STRING | MF_GRAYED, 200, "&1: Add Card");
  AppendMenuA(card, MF_STRING, 201, "&2: Add Card");
  AppendMenuA(options, MF_STRING | MF_CHECKED, 300, "Always on &Top");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(card), "&Card select");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(options), "&Options");
  return bar;
}

TEST(Menus, StatesByCommandReachIntoPopupsAndReportThePreviousState) {
  HMENU bar = make_bar();
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(GetMenuItemID(bar, 0), kNotThere);  // a pop-up has no command
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemID(file, 2), 101u);
  // For a pop-up the count of its entries sits above the low byte: File has three, separator
  // included, so the value is 0x300 | MF_POPUP.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (3u << 8) | MF_POPUP);

  // The result is the state before the call. Item 300 starts checked, so unchecking it reports
  // MF_CHECKED and checking it again reports MF_UNCHECKED.
  EXPECT_EQ(CheckMenuItem(bar, 300, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 300, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(bar, 300, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // EnableMenuItem reports the earlier state in the same way; 200 was made grey.
  EXPECT_EQ(EnableMenuItem(bar, 200, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 200, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(bar, 200, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));

  // What is not there: -1 from each of them.
  EXPECT_EQ(CheckMenuItem(bar, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND), -1);
  // The bar has positions 0 to 2.
  EXPECT_EQ(GetMenuState(bar, 7, MF_BYPOSITION), kNotThere);
  EXPECT_EQ(GetMenuItemID(bar, -1), kNotThere);
  EXPECT_EQ(GetSubMenu(bar, 3), nullptr);
  EXPECT_EQ(text_of(bar, 999, MF_BYCOMMAND), "");
  EXPECT_EQ(text_of(bar, 101, MF_BYCOMMAND), "E&xit");
  // With no buffer the call gives the length of the text, the ampersand counted: "E&xit" is 5.
  EXPECT_EQ(GetMenuStringA(bar, 101, nullptr, 0, MF_BYCOMMAND), 5);
  EXPECT_TRUE(DestroyMenu(bar));
}

TEST(Menus, ModifyReplacesTheWholeItem) {
  HMENU bar = make_bar();
  HMENU card = GetSubMenu(bar, 1);
  // A changed text with no state bits loses the grey; asking for it keeps it.
  ASSERT_TRUE(ModifyMenuA(card, 200, MF_BYCOMMAND | MF_STRING, 200, "&1: Quen Alto"));
  EXPECT_EQ(text_of(card, 0, MF_BYPOSITION), "&1: Quen Alto");
  EXPECT_EQ(GetMenuState(card, 200, MF_BYCOMMAND), 0u);
  // The id changes along with the text: the item is found as 300 inside Options and answers to 301
  // from then on.
  ASSERT_TRUE(ModifyMenuA(bar, 300, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 301, "On top"));
  EXPECT_EQ(GetMenuState(bar, 301, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(bar, 300, MF_BYCOMMAND), kNotThere);

  // A pop-up that is replaced by a plain item is destroyed with it.
  HMENU options = GetSubMenu(bar, 2);
  // By position, since a pop-up has no command id to be found by.
  ASSERT_TRUE(ModifyMenuA(bar, 2, MF_BYPOSITION | MF_STRING, 400, "&Help"));
  EXPECT_FALSE(IsMenu(options));
  EXPECT_EQ(GetMenuItemID(bar, 2), 400u);

  // Cleared first, so that the code read below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(ModifyMenuA(bar, 999, MF_BYCOMMAND | MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
  // A pop-up handle that is no menu is refused; a menu cannot hold itself.
  EXPECT_FALSE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_POPUP, 0x12345, "bad"));
  // card already hangs under bar, so this would close a ring and leave a walk down the tree
  // without an end.
  EXPECT_FALSE(AppendMenuA(card, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), "loop"));
  DestroyMenu(bar);
}

TEST(Menus, InsertByCommandGoesBeforeTheItemInItsPopup) {
  HMENU bar = make_bar();
  HMENU file = GetSubMenu(bar, 0);
  // File holds Export, a separator and Exit. The new item takes Exit's place at position 2 and
  // Exit moves to 3, while the bar itself keeps its three items.
  ASSERT_TRUE(InsertMenuA(bar, 101, MF_BYCOMMAND | MF_STRING, 102, "&Import Presets..."));
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 2), 102u);
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  // An id found nowhere puts the item at the end of the menu that was passed, here position 3 of
  // the bar.
  ASSERT_TRUE(InsertMenuA(bar, 999, MF_BYCOMMAND | MF_STRING, 500, "appended"));
  EXPECT_EQ(GetMenuItemID(bar, 3), 500u);
  ASSERT_TRUE(InsertMenuA(file, 0, MF_BYPOSITION | MF_STRING, 99, "first"));
  EXPECT_EQ(GetMenuItemID(file, 0), 99u);

  // Deleting by command reaches into the pop-up through the bar as well.
  ASSERT_TRUE(DeleteMenu(bar, 102, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), kNotThere);
  HMENU card = GetSubMenu(bar, 1);
  ASSERT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(card));  // removed, not destroyed
  // Once removed, the pop-up no longer goes with the bar and needs its own DestroyMenu.
  EXPECT_TRUE(DestroyMenu(card));
  DestroyMenu(bar);
}

TEST(Menus, ItemInfoRoundTripsAndRadioChecks) {
  HMENU popup = CreatePopupMenu();
  // Ids 10 to 13 sit at positions 0 to 3. The test writes item 11 by id and reads it back at
  // position 1, so both ways of addressing must meet at the same item.
  for (UINT id = 10; id < 14; ++id) AppendMenuA(popup, MF_STRING, id, ("item " + std::to_string(id)).c_str());
  MENUITEMINFOA set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_STRING | MIIM_DATA | MIIM_STATE;
  // The field is a plain char pointer because the same structure also receives text; here the text
  // is just read.
  set.dwTypeData = const_cast<char*>("renamed");
  set.dwItemData = 0xBEEF;
  set.fState = MFS_DEFAULT;
  ASSERT_TRUE(SetMenuItemInfoA(popup, 11, FALSE, &set));
  char buffer[32] = {};
  MENUITEMINFOA get{};
  get.cbSize = sizeof get;
  get.fMask = MIIM_STRING | MIIM_DATA | MIIM_STATE | MIIM_ID;
  get.dwTypeData = buffer;
  // Going in, cch is the room in the buffer; coming back, it is the length of the text, 7 for
  // "renamed".
  get.cch = sizeof buffer;
  ASSERT_TRUE(GetMenuItemInfoA(popup, 1, TRUE, &get));
  EXPECT_STREQ(buffer, "renamed");
  EXPECT_EQ(get.cch, 7u);
  EXPECT_EQ(get.dwItemData, 0xBEEFu);
  EXPECT_EQ(get.wID, 11u);
  // MFS_DEFAULT in the state written above is what makes 11 the default item.
  EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 11u);

  // Checks 12 and takes the mark off the others in the range 10 to 13.
  ASSERT_TRUE(CheckMenuRadioItem(popup, 10, 13, 12, MF_BYCOMMAND));
  for (UINT id = 10; id < 14; ++id)
    EXPECT_EQ((GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == 12) << id;
  // Positions end at 3, so a range that runs to 9 is refused.
  EXPECT_FALSE(CheckMenuRadioItem(popup, 0, 9, 2, MF_BYPOSITION));

  MENUITEMINFOA small{};
  // cbSize tells the callee how large the structure is; a size too small for its fields is
  // refused.
  small.cbSize = 8;
  EXPECT_FALSE(GetMenuItemInfoA(popup, 0, TRUE, &small));
  EXPECT_FALSE(GetMenuItemInfoA(popup, 0, TRUE, nullptr));
  DestroyMenu(popup);
}

TEST(Menus, DestroyingAMenuDestroysItsPopupsAndStaleHandlesFail) {
  HMENU bar = make_bar();
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  // Cleared so that the error below can be put down to the stale handle.
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_FALSE(AppendMenuA(bar, MF_STRING, 1, "x"));
  // A new menu in the old slot is not reached through the old handle.
  HMENU fresh = CreateMenu();
  // The old value must stay invalid even after another menu has been created.
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);
  DestroyMenu(fresh);
}

TEST(MenuTemplates, LoadBuildsTheTreeWithStates) {
  // Each entry is flags, id, text and children. No MF_END is given here; the encoded bytes carry
  // it on the last item of a level.
  std::vector<res::MenuItem> items = {
      {MF_POPUP, 0, "&File", {{0, 32786, "&Export Presets...", {}}, {MF_SEPARATOR, 0, "", {}}, {0, 57665, "E&xit", {}}}},
      {MF_POPUP, 0, "&Card select", {{MF_GRAYED, 32772, "&1: Add Card", {}}}},
      {MF_POPUP, 0, "&Options", {{MF_CHECKED, 32781, "Always on &Top", {}}}},
  };
  std::vector<uint8_t> bytes = res::encode_menu(items);
  HMENU menu = LoadMenuIndirectA(bytes.data());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(text_of(menu, 1, MF_BYPOSITION), "&Card select");
  // Both ids lie inside pop-ups and are found from the top menu.
  EXPECT_EQ(GetMenuState(menu, 32772, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 32781, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(GetSubMenu(menu, 0), 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  DestroyMenu(menu);
}

// Each case spoils a valid template in one way, or nests one too deeply, and decode_menu must
// refuse it and say why. The byte offsets follow the encoder's layout and have to change with it.
TEST(MenuTemplates, DamagedTemplatesAreRefused) {
  std::vector<uint8_t> good = res::encode_menu({{MF_POPUP, 0, "&File", {{0, 1, "One", {}}}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 2)});
  auto wrong_magic = good;
  wrong_magic[0] ^= 0xFF;
  cases.push_back({"wrong magic", wrong_magic});
  auto long_string = good;
  long_string[8 + 4] = 0xFF;  // the first text's length
  cases.push_back({"string past the end", long_string});
  auto no_end = good;
  no_end[no_end.size() - 9] &= ~MF_END;  // the last item (flags, id, "One") no longer ends the pop-up
  cases.push_back({"level never ends", no_end});
  std::vector<res::MenuItem> deep(1);
  res::MenuItem* level = &deep[0];
  // Builds a chain of pop-ups, two more than the depth limit, with a leaf at the end. The pointer
  // stays valid because the vector resized is the child list of the current level, not the one
  // that holds it.
  for (int i = 0; i < res::kMaxMenuDepth + 2; ++i) {
    level->flags = MF_POPUP;
    level->text = "deeper";
    level->children.resize(1);
    level = &level->children[0];
  }
  level->text = "leaf";
  cases.push_back({"nested too deep", res::encode_menu(deep)});
  for (const Case& c : cases) {
    std::string error;
    // decode_menu is told the size, so it can notice a template that stops early.
    EXPECT_FALSE(res::decode_menu(c.bytes.data(), c.bytes.size(), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // LoadMenuIndirectA gets no length, so it is given a fault that shows in the first byte.
  EXPECT_EQ(LoadMenuIndirectA(wrong_magic.data()), nullptr);
  EXPECT_EQ(LoadMenuIndirectA(nullptr), nullptr);
}

struct Seen {
  UINT msg;
  WPARAM wp;
};
std::vector<Seen> g_seen;

// Records the message, then stops system commands here, so the SC_CLOSE accelerator does not close
// the frame in the middle of the test.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND || msg == WM_SYSCOMMAND || msg == WM_INITMENU || msg == WM_INITMENUPOPUP)
    g_seen.push_back({msg, wp});
  if (msg == WM_SYSCOMMAND) return 0;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class WindowMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_machine();
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "MenuFrame";
    RegisterClassA(&wc);
    frame_ = CreateWindowExA(0, "MenuFrame", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // A fatal failure in SetUp keeps the test body from running without a frame.
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override { DestroyWindow(frame_); }
  HWND frame_ = nullptr;
};

TEST_F(WindowMenus, TopLevelWindowsHoldAMenuChildWindowsCannot) {
  HMENU bar = make_bar();
  ASSERT_TRUE(SetMenu(frame_, bar));
  EXPECT_EQ(GetMenu(frame_), bar);
  HWND child = CreateWindowExA(0, "MenuFrame", "", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, nullptr, nullptr);
  SetLastError(0);
  // A child window has a control id where a top-level window has its menu.
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
  EXPECT_FALSE(SetMenu(frame_, reinterpret_cast<HMENU>(0x99)));
  ASSERT_TRUE(SetMenu(frame_, nullptr));
  EXPECT_EQ(GetMenu(frame_), nullptr);
  EXPECT_TRUE(IsMenu(bar));  // taking a menu off leaves it to the caller
  // Put back on the frame, so that destroying the window has a menu to take along.
  SetMenu(frame_, bar);
  DestroyWindow(frame_);
  // TearDown then no longer passes on the handle of a window that is gone.
  frame_ = nullptr;
  EXPECT_FALSE(IsMenu(bar));  // a window's menu goes with it
}

TEST_F(WindowMenus, SystemMenuIsPerWindowAndRevertable) {
  HMENU sys = GetSystemMenu(frame_, FALSE);
  ASSERT_NE(sys, nullptr);
  // Asking again gives the same copy, not another one.
  EXPECT_EQ(GetSystemMenu(frame_, FALSE), sys);
  EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), kNotThere);
  EXPECT_NE(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND), kNotThere);
  EXPECT_NE(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND), kNotThere);
  // TRUE throws the window's copy away and returns no handle, so the one held in sys goes stale.
  EXPECT_EQ(GetSystemMenu(frame_, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
}

TEST_F(WindowMenus, AcceleratorsSendTheirCommands) {
  HMENU bar = make_bar();
  SetMenu(frame_, bar);
  // Entries with FVIRTKEY match virtual keys in key-down messages; the one without it matches a
  // character in WM_CHAR.
  ACCEL table[] = {
      {FVIRTKEY, VK_F1, 100},          // File > Export
      {FVIRTKEY | FALT, 'X', 101},     // Alt+X: Exit
      {FVIRTKEY, VK_F4, 200},          // Card 1, which is grey
      {0, 'q', 300},                   // the character q
      {FVIRTKEY | FALT, VK_F4, SC_CLOSE},
  };
  HACCEL acc = CreateAcceleratorTableA(table, 5);
  ASSERT_NE(acc, nullptr);
  // Bit 29 of a key message's lParam says that Alt was held.
  constexpr LPARAM kAltDown = 1 << 29;
  // A key to translate, the return value expected and the one command that should arrive. In a
  // WM_COMMAND the high word is 1 for an accelerator and 0 for a menu choice, hence
  // MAKEWPARAM(100, 1); a system command carries its plain id.
  struct Case {
    UINT msg;
    WPARAM key;
    LPARAM lp;
    int taken;
    UINT sent;   // 0: nothing
    WPARAM wp;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_F1, 0, 1, WM_COMMAND, MAKEWPARAM(100, 1)},
      {WM_KEYUP, VK_F1, 0, 0, 0, 0},
      {WM_KEYDOWN, VK_F1, kAltDown, 0, 0, 0},  // modifiers must match exactly
      {WM_SYSKEYDOWN, 'X', kAltDown, 1, WM_COMMAND, MAKEWPARAM(101, 1)},
      {WM_KEYDOWN, 'X', 0, 0, 0, 0},
      {WM_KEYDOWN, VK_F4, 0, 1, 0, 0},  // taken, but the grey item sends nothing
      {WM_CHAR, 'q', 0, 1, WM_COMMAND, MAKEWPARAM(300, 1)},
      {WM_CHAR, 'Q', 0, 0, 0, 0},
      {WM_KEYDOWN, 'Q', 0, 0, 0, 0},  // a character entry is no virtual key
      {WM_SYSKEYDOWN, VK_F4, kAltDown, 1, WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    MSG msg{frame_, c.msg, c.key, c.lp, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(frame_, acc, &msg), c.taken) << c.msg << " " << c.key;
    // The WM_INITMENU and WM_INITMENUPOPUP that come along are left out here and checked on their
    // own below.
    std::vector<Seen> commands;
    for (const Seen& s : g_seen)
      if (s.msg == WM_COMMAND || s.msg == WM_SYSCOMMAND) commands.push_back(s);
    if (c.sent == 0) {
      EXPECT_TRUE(commands.empty()) << c.msg << " " << c.key;
    } else {
      ASSERT_EQ(commands.size(), 1u) << c.msg << " " << c.key;
      EXPECT_EQ(commands[0].msg, c.sent);
      EXPECT_EQ(commands[0].wp, c.wp);
    }
  }
  // The menu hears first that it is about to be used, as if it opened.
  g_seen.clear();
  MSG f1{frame_, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  TranslateAcceleratorA(frame_, acc, &f1);
  // WM_INITMENU, WM_INITMENUPOPUP for the pop-up that holds item 100, which is File, and then the
  // command.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_INITMENU));
  EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_INITMENUPOPUP));
  EXPECT_EQ(g_seen[1].wp, reinterpret_cast<WPARAM>(GetSubMenu(bar, 0)));

  ACCEL copy[8];
  // Without a destination the call gives the number of entries; with one it copies no more than
  // asked, in table order, so copy[1] is Alt+X.
  EXPECT_EQ(CopyAcceleratorTableA(acc, nullptr, 0), 5);
  EXPECT_EQ(CopyAcceleratorTableA(acc, copy, 2), 2);
  EXPECT_EQ(copy[1].cmd, 101);
  EXPECT_TRUE(DestroyAcceleratorTable(acc));
  EXPECT_FALSE(DestroyAcceleratorTable(acc));
  // A destroyed table translates nothing, even for a key it used to hold.
  EXPECT_EQ(TranslateAcceleratorA(frame_, acc, &f1), 0);
  EXPECT_EQ(CreateAcceleratorTableA(table, 0), nullptr);
  EXPECT_EQ(CreateAcceleratorTableA(nullptr, 3), nullptr);
}

}  // namespace
