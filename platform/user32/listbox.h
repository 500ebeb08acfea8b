// A list box's state, for the combo box whose dropped list is one.
#pragma once

#include <windows.h>

#include "list_model.h"

namespace user32 {

struct ListBox {
  ListModel own;
  ListModel* model = &own;  // a combo box's list shows the combo box's items
  HWND combo = nullptr;     // the combo box this list belongs to
  HFONT font = nullptr;
  int item_height = 0;      // 0: the font's line height
  bool focused = false;
  bool tracking = false;    // the left button is down in the list
  bool by_keyboard = false; // the notification being sent comes from a key
  bool scroll_bar = false;  // made with WS_VSCROLL: the list keeps its bar in step
  int wheel_delta = 0;      // wheel movement not yet turned into lines
};

// The state of a ListBox or ComboLBox window of this process.
ListBox* listbox_of(HWND hwnd);

}  // namespace user32
