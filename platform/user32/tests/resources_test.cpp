// Dialogs, menus and accelerator tables from the program's own resources.
#include <windows.h>
#include <winuser.h>

#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// Loads a dialog, a menu and an accelerator table from the program's own resources, which a null
// module stands for, and checks a few known entries. AboutProc stores what it sees in the two
// globals and closes the dialog during WM_INITDIALOG, so the modal calls return without user
// input.
int g_items = 0;
std::string g_title;

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // FALSE leaves the message to the dialog's default handling.
  if (msg != WM_INITDIALOG) return FALSE;
  // Nothing here adds entries to the combo box, so the count shows that loading the dialog filled
  // it.
  g_items = static_cast<int>(SendDlgItemMessageA(hwnd, 1015, CB_GETCOUNT, 0, 0));
  g_title = text_of(hwnd);
  EndDialog(hwnd, IDOK);
  return TRUE;
}

LRESULT CALLBACK Frame(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

TEST(ProgramResources, DialogsMenusAndAcceleratorsLoadByName) {
  user32_test::shared_machine();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, AboutProc, 0), IDOK);
  EXPECT_EQ(g_title, "    About Nova");
  EXPECT_EQ(g_items, 2);
  EXPECT_EQ(DialogBoxParamA(nullptr, "#100", nullptr, AboutProc, 0), IDOK) << "a number written as #100";

  HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(128));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuState(menu, 32772, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  DestroyMenu(menu);
  HACCEL acc = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(128));
  ASSERT_NE(acc, nullptr);
  ACCEL entry{};
  EXPECT_EQ(CopyAcceleratorTableA(acc, &entry, 1), 1);
  EXPECT_EQ(entry.cmd, 57664);
  DestroyAcceleratorTable(acc);

  // What is not there, or is of another type, is not found.
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(100)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // 128 names a menu and an accelerator table but no dialog. The -1 marks failure and differs from
  // the IDOK that AboutProc gives.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(128), nullptr, AboutProc, 0), -1);
  EXPECT_EQ(CreateDialogParamA(nullptr, "NOWHERE", nullptr, AboutProc, 0), nullptr);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(100)), nullptr);

  // A class's menu comes with each top-level window of it.
  WNDCLASSA wc{};
  wc.lpfnWndProc = Frame;
  wc.lpszClassName = "FrameWithMenu";
  // The window is created with a null menu, so the menu found below can come only from the class.
  wc.lpszMenuName = MAKEINTRESOURCEA(128);
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "FrameWithMenu", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(GetMenu(frame), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame)), 2);
  DestroyWindow(frame);
}

}  // namespace
