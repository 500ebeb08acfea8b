// Bitmaps, icons, cursors and strings from the program's own resources and
// from files, damaged ones refused; and pictures of the program's windows.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <fstream>

#include "capture.h"
#include "machine.h"
#include "module_resources.h"
#include "resource_format.h"

namespace {

namespace fs = std::filesystem;

// The machine this test program's own windows live in (one per process),
// removed when the tests are done.
const fs::path& own_machine() {
  // GoogleTest runs the TearDown of an environment after the last test, so the folder outlives
  // every test that shares it.
  struct Cleanup : ::testing::Environment {
    explicit Cleanup(fs::path r) : root(std::move(r)) {}
    void TearDown() override {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
    fs::path root;
  };
  // Set up by the first call and reused by later ones. Each test calls own_machine() before
  // anything else, so the root is set before the first window or resource call, whichever test
  // runs first.
  static fs::path root = [] {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/display-own-XXXXXX";
    fs::path r = mkdtemp(pattern);
    // The temporary stream closes the file at the end of the statement, so the settings are on
    // disk before set_root is called.
    std::ofstream(r / "machine.ini") << "[machine]\nclock_rate = 1\n";
    fs::create_directories(r / "drive_c");
    machine::set_root(r);
    ::testing::AddGlobalTestEnvironment(new Cleanup(r));
    return r;
  }();
  return root;
}

COLORREF at(HDC dc, int x, int y) { return GetPixel(dc, x, y); }

// Resource 139 is 4 by 2 pixels with different colours in three corners, so a picture loaded
// upside down or mirrored would fail the pixel checks.
TEST(Loading, BitmapsComeInTheDisplaysFormatFromTheProgramsResources) {
  own_machine();
  HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(139));
  ASSERT_NE(b, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(b, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  HDC screen = GetDC(nullptr);
  // The loaded bitmap takes the depth of the screen, whatever depth the resource has.
  EXPECT_EQ(info.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(at(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(at(dc, 3, 0), RGB(0, 255, 0));
  EXPECT_EQ(at(dc, 0, 1), RGB(0, 0, 255));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);

  // Cleared so that the code read below comes from this load and not from an earlier call.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(140)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(139)), nullptr) << "a null instance names the system's bitmaps";
  // An instance that belongs to no module gives a different error from a missing resource.
  EXPECT_EQ(LoadBitmapA(reinterpret_cast<HINSTANCE>(0x12340000), MAKEINTRESOURCEA(139)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Loading, StringsAreCutToTheBufferAndMissingOnesAreEmpty) {
  own_machine();
  HINSTANCE self = GetModuleHandleA(nullptr);
  char buffer[64];
  EXPECT_EQ(LoadStringA(self, 57344, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "Nova");
  // Ten bytes hold nine characters and the terminator, and the returned count leaves the
  // terminator out.
  char small[10];
  EXPECT_EQ(LoadStringA(self, 200, small, sizeof small), 9);
  EXPECT_STREQ(small, "a string ");
  // With old text in the buffer, the test can tell an empty string written for a missing id from a
  // buffer left alone.
  std::strcpy(buffer, "left over");
  EXPECT_EQ(LoadStringA(self, 201, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  // With no buffer, or no room even for a terminator, the count is 0.
  EXPECT_EQ(LoadStringA(self, 57344, nullptr, 10), 0);
  EXPECT_EQ(LoadStringA(self, 57344, buffer, 0), 0);
}

TEST(Loading, WideStringsAreUtf16AndCutBetweenWholeCharacters) {
  own_machine();
  HINSTANCE self = GetModuleHandleA(nullptr);
  WCHAR buffer[64];
  EXPECT_EQ(LoadStringW(self, 57344, buffer, 64), 4);
  EXPECT_EQ(std::u16string(buffer), u"Nova");
  // Six characters of one unit each, the space among them, and one pair make 8 units.
  EXPECT_EQ(LoadStringW(self, 202, buffer, 64), 8);
  EXPECT_EQ(std::u16string(buffer), u"Gr\u00f6\u00dfe \U0001D11E") << "a character beyond 16 bits is a pair";
  // A buffer of 8 has room for 7 units and the terminator. The seventh would be the first half of
  // the pair, so the text ends after 6.
  EXPECT_EQ(LoadStringW(self, 202, buffer, 8), 6) << "the pair is not cut in half";
  EXPECT_EQ(std::u16string(buffer), u"Gr\u00f6\u00dfe ");
  EXPECT_EQ(LoadStringW(self, 201, buffer, 64), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadStringW(self, 57344, buffer, 0), 0);
}

TEST(Loading, IconsAndCursorsAreSharedAndDrawThroughTheirMask) {
  own_machine();
  HINSTANCE self = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(self, MAKEINTRESOURCEA(128));
  ASSERT_NE(icon, nullptr);
  // "#128" is the string form of the id 128, so both calls name the same resource and must give
  // the same handle.
  EXPECT_EQ(LoadIconA(self, "#128"), icon) << "a resource's icon is loaded once";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  // GetIconInfo makes new bitmaps for its caller, who has to delete them. The icon itself is not
  // affected.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  HCURSOR cursor = LoadCursorA(self, MAKEINTRESOURCEA(130));
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 4u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // Drawn over white with the DC's colours set otherwise: the icon's own colours show.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 32, 32};
  // A white canvas shows both what the icon paints and what its mask leaves alone.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // One-bit masks are drawn in the DC's text and background colours. With magenta and cyan set,
  // drawing that relied on the DC's own colours would tint the result.
  SetTextColor(dc, RGB(255, 0, 255));
  SetBkColor(dc, RGB(0, 255, 255));
  // A size of 0 by 0 without DI_DEFAULTSIZE means the icon's own size. It is drawn at (4, 4), so
  // canvas pixel (6, 6) is the icon's (2, 2).
  ASSERT_TRUE(DrawIconEx(dc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(at(dc, 4, 4), RGB(0, 0, 0));
  EXPECT_EQ(at(dc, 6, 6), RGB(0, 255, 0));
  EXPECT_EQ(at(dc, 20, 20), RGB(255, 255, 255)) << "outside the icon nothing changed";
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 255)) << "the DC's colours are given back";
  HICON hand = LoadIconA(nullptr, IDI_HAND);
  ASSERT_NE(hand, nullptr);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, hand));
  EXPECT_EQ(at(dc, 16, 4), RGB(255, 0, 0)) << "the system's stop icon is a red disc";
  EXPECT_EQ(at(dc, 0, 0), RGB(255, 255, 255)) << "with the corners left alone";
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  EXPECT_TRUE(DestroyIcon(icon)) << "destroying a shared icon does nothing";
  // The icon is drawn again after DestroyIcon, which shows that the shared handle still works.
  HDC any = GetDC(nullptr);
  EXPECT_TRUE(DrawIconEx(any, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  // A handle that was never given out is refused.
  EXPECT_FALSE(DrawIcon(any, 0, 0, reinterpret_cast<HICON>(0x777)));
  ReleaseDC(nullptr, any);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
}

TEST(Loading, DamagedResourcesAndFilesAreRefusedWithoutACrash) {
  own_machine();
  // A second block of this program's, with a bitmap, an icon and a cursor that are damaged.
  static std::vector<uint8_t> block = [] {
    // The block is static, so its bytes stay in place for the rest of the process after they are
    // registered.
    resources::Writer w;
    // The bitmap has four bytes, the icon six and the cursor none: too few for a picture, yet each
    // is found by its id, so the refusal comes from reading it.
    w.add(resources::kBitmap, resources::Name::id(900), {'B', 'M', 0, 0});
    w.add(resources::kIcon, resources::Name::id(901), {0, 0, 1, 0, 1, 0});
    w.add(resources::kCursor, resources::Name::id(902), {});
    return w.finish();
  }();
  // The comma expression lets a static's initializer do the registering, so the block is
  // registered once even when the test is repeated in one process.
  static bool registered = (resources_register_block(block.data(), block.size()), true);
  (void)registered;
  HINSTANCE self = GetModuleHandleA(nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCEA(900)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(901)), nullptr);
  EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCEA(902)), nullptr);
  EXPECT_NE(LoadBitmapA(self, MAKEINTRESOURCEA(139)), nullptr) << "the program's own block still answers";

  fs::path c = own_machine() / "drive_c";
  std::ofstream(c / "broken.bmp", std::ios::binary) << "BM\x10\x00\x00\x00garbage";
  std::ofstream(c / "broken.ico", std::ios::binary) << "\x00\x00\x01\x00\xff\xff";
  EXPECT_EQ(LoadImageA(nullptr, "C:\\broken.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "C:\\broken.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  // 99 is none of the image types, so the load fails although the resource exists.
  EXPECT_EQ(LoadImageA(self, MAKEINTRESOURCEA(139), 99, 0, 0, 0), nullptr);
  // Copied under a lower-case name and asked for in capitals: the lookup in drive_c has to ignore
  // case.
  fs::copy_file(fs::path(DATA_DIR) / "quarters.bmp", c / "quarters.bmp", fs::copy_options::overwrite_existing);
  HANDLE fine = LoadImageA(nullptr, "C:\\QUARTERS.BMP", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  EXPECT_NE(fine, nullptr) << "a file of drive C:, named as on Windows";
  DeleteObject(fine);
}

LRESULT CALLBACK Painted(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint erases with the class brush and marks the window as painted. Without it WM_PAINT
    // would keep coming and the test's message loop would never run dry.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{0, 0, 10, 10};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(Capture, APictureOfAWindowIsWhatItDrew) {
  own_machine();
  WNDCLASSA wc{};
  wc.lpfnWndProc = Painted;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "CapturePainted";
  RegisterClassA(&wc);
  // Without WS_VISIBLE the window never reaches the screen, so the capture has to fail with a
  // reason.
  HWND hidden = CreateWindowExA(0, "CapturePainted", "never shown", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
  std::string why;
  EXPECT_FALSE(display::capture(hidden, false, &why));
  EXPECT_NE(why.find("never been shown"), std::string::npos) << why;
  HWND h = CreateWindowExA(0, "CapturePainted", "shown", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 42, 22, nullptr, nullptr,
                           nullptr, nullptr);
  // WM_PAINT comes once no other message is waiting, so the queue is emptied before the picture is
  // taken.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  auto whole = display::capture(h, false);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width, 42);
  EXPECT_EQ(whole->at(0, 0), 0x000000u) << "the border";
  // The border is one pixel wide, so (1, 1) of the window is (0, 0) of its client area, and 42
  // across leaves 40 inside.
  EXPECT_EQ(whole->at(1, 1), 0x000000u) << "the painted square";
  EXPECT_EQ(whole->at(20, 10), 0xFFFFFFu) << "erased with the class brush";
  auto client = display::capture(h, true);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->width, 40);
  // The square covers 0 to 9 both ways: (9, 9) is its last pixel and (10, 10) the first one beyond
  // it.
  EXPECT_EQ(client->at(9, 9), 0x000000u);
  EXPECT_EQ(client->at(10, 10), 0xFFFFFFu);
  // Writing the picture and reading it back must give the same pixels in the same order.
  fs::path png = own_machine() / "shot.png";
  ASSERT_TRUE(display::write_png(*client, png));
  auto back = display::read_png(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, client->pixels);
  DestroyWindow(h);
  EXPECT_FALSE(display::capture(h, false, &why)) << "a window that is gone has no picture";
  DestroyWindow(hidden);
}

}  // namespace
