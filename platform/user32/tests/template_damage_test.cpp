// Templates damaged byte by byte: every reader refuses or accepts them
// without reading past their end, and whatever it accepts makes a dialog,
// a menu or a table without harm.
#include <windows.h>
#include <winuser.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// The bytes in a buffer of exactly their size, so a read past the end is
// caught by the sanitizers a test build may run with.
std::unique_ptr<uint8_t[]> exact(const std::vector<uint8_t>& bytes) {
  auto p = std::make_unique<uint8_t[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(DamagedTemplates, EveryByteChangedOrCutIsHandled) {
  user32_test::shared_machine();
  res::Dialog d = dialog("Damaged", {
      item("Button", "OK", IDOK, BS_DEFPUSHBUTTON, 5, 5, 40, 14),
      item("ComboBox", "", 7, CBS_DROPDOWNLIST, 5, 25, 60, 40, {"a", "b"}),
      item("Static", "label", 8, SS_LEFT, 5, 45, 60, 8),
  });
  std::vector<uint8_t> dialog_bytes = res::encode(d);
  std::vector<uint8_t> menu_bytes =
      res::encode_menu({{MF_POPUP, 0, "&File", {{0, 1, "One", {}}, {MF_SEPARATOR, 0, "", {}}}}, {0, 2, "Two", {}}});
  std::vector<uint8_t> accel_bytes = res::encode(std::vector<res::Accelerator>{{FVIRTKEY, VK_F1, 1}, {0, 'x', 2}});
  int made = 0;
  for (const std::vector<uint8_t>* good : {&dialog_bytes, &menu_bytes, &accel_bytes}) {
    for (size_t i = 0; i < good->size(); ++i) {
      for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(good->at(i) ^ 0x5A)}) {
        std::vector<uint8_t> bytes = *good;
        bytes[i] = value;
        auto buffer = exact(bytes);
        size_t size = bytes.size();
        if (good == &dialog_bytes) {
          if (auto decoded = res::decode_dialog(buffer.get(), size)) {
            // Accepted: it has to make a dialog that can be destroyed (or fail to be made).
            decoded->style &= ~static_cast<uint32_t>(WS_CHILD);
            std::vector<uint8_t> again = res::encode(*decoded);
            HWND h = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(again.data()), nullptr,
                                                Quiet, 0);
            if (h) {
              ++made;
              DestroyWindow(h);
            }
          }
        } else if (good == &menu_bytes) {
          if (res::decode_menu(buffer.get(), size) && res::template_size(buffer.get()) <= size) {
            HMENU m = LoadMenuIndirectA(buffer.get());
            if (m) DestroyMenu(m);
          }
        } else {
          res::decode_accelerators(buffer.get(), size);
        }
      }
    }
    // Cut short at every length.
    for (size_t n = 0; n < good->size(); ++n) {
      auto buffer = exact(std::vector<uint8_t>(good->begin(), good->begin() + static_cast<ptrdiff_t>(n)));
      EXPECT_FALSE(res::decode_dialog(buffer.get(), n));
      EXPECT_FALSE(res::decode_menu(buffer.get(), n));
      EXPECT_FALSE(res::decode_accelerators(buffer.get(), n));
    }
  }
  EXPECT_GT(made, 0) << "some changes (texts, sizes, styles) still make a dialog";
}

}  // namespace
