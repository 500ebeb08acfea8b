// Menus on the screen: the menu bar of a window (its height, wrapping onto
// more rows, and its drawing in the non-client area), pop-up menus in
// windows of their own, and the menu loop that runs while a menu is open:
// from a click on the bar or the system menu icon, from Alt, F10 or an Alt
// mnemonic, and from TrackPopupMenu.
//
// What the owner hears: WM_ENTERMENULOOP; WM_INITMENU as the loop starts;
// WM_INITMENUPOPUP before each pop-up opens (the system menu's with TRUE in
// the high word, after its entries have been greyed to fit the window);
// WM_MENUSELECT as the selection moves; WM_UNINITMENUPOPUP as a pop-up
// closes; WM_EXITMENULOOP; and then, for a chosen entry, WM_COMMAND (posted,
// the id in the low word, 0 in the high word) or WM_SYSCOMMAND for the system
// menu's. Grey and disabled entries cannot be chosen. While the loop runs the
// thread's other messages (timers, posts, paints) are dispatched as usual.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "control_paint.h"
#include "handles.h"
#include "menu.h"
#include "window_layer.h"
#include "window_tree.h"

namespace user32 {
namespace menus {
namespace {

constexpr int kBarPad = 8;        // either side of a bar item's text
constexpr int kCheckColumn = 18;  // the pop-up's column for check marks
constexpr int kArrowColumn = 18;  // and for the arrow of a sub-menu
// Counted in the width when at least one entry has text after a tab.
constexpr int kAccelGap = 12;
constexpr int kSeparatorHeight = 9;
constexpr int kPopupFrame = 3;  // a raised edge and a pixel of face
// open_popup refuses to go deeper, so a menu that contains itself cannot open pop-ups without end.
constexpr int kMaxLevels = 16;

// Made on first use and then kept. Measuring and drawing share this one handle, which keeps the
// computed widths in step with the painted text, so callers must not delete it.
HFONT menu_font() {
  static HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return font;
}

// The text of an item without its '&' marks, for measuring.
std::string label_of(const std::string& text) {
  std::string out;
  // A mark is skipped and the character after it kept, so "&File" gives "File" and "a&&b" gives
  // "a&b". A lone '&' at the very end has nothing to mark and stays.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Empty text gives a size of 0 by 0 without asking GDI.
SIZE measure(HDC dc, const std::string& text) {
  SIZE s{0, 0};
  std::string l = label_of(text);
  if (!l.empty()) GetTextExtentPoint32A(dc, l.c_str(), static_cast<int>(l.size()), &s);
  return s;
}

// A memory DC with the menu font selected, for the life of one layout. `dc` must be declared
// before `old`, because members are initialised in that order and `old` selects into it. The
// destructor puts the old font back before it deletes the DC, so the shared font is not left
// selected.
struct Measuring {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  ~Measuring() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

int row_height() { return GetSystemMetrics(SM_CYMENU); }

// The bar's items in bar coordinates (0, 0 at the bar's top-left), and how many rows it takes.
std::vector<RECT> bar_layout(const std::vector<Item>& items, int width, int* rows_out) {
  Measuring m;
  std::vector<RECT> rects(items.size());
  // A row is one pixel less than the system's menu height. menu_bar_height adds that pixel back
  // once for the whole bar.
  int rows = 1, x = 0, h = row_height() - 1;
  for (size_t i = 0; i < items.size(); ++i) {
    int w = measure(m.dc, items[i].text).cx + 2 * kBarPad;
    // A break on the first item is ignored, since it would leave an empty row above it.
    bool breaks = (items[i].type & (MFT_MENUBARBREAK | MFT_MENUBREAK)) && i > 0;
    // The x > 0 test lets an item wider than the bar stay on the row it starts instead of wrapping
    // again. With width 100 and items 60 and 50 wide, 60 + 50 passes 100, so the second goes to
    // row 2 at x = 0.
    if ((x > 0 && x + w > width) || breaks) {
      ++rows;
      x = 0;
    }
    rects[i] = RECT{x, (rows - 1) * h, x + w, (rows - 1) * h + h};
    x += w;
  }
  // An MF_HELP item and those after it stand at the right of their row.
  for (size_t i = 0; i < items.size(); ++i) {
    // The first flagged item decides, and the ones after it on its row move by the same amount,
    // which is why the loop ends there. On a one-row bar 300 wide whose last item ends at 180,
    // they all shift by 120.
    if (!(items[i].type & MFT_RIGHTJUSTIFY)) continue;
    int shift = width - static_cast<int>(rects.back().right);
    if (shift > 0)
      for (size_t k = i; k < items.size() && rects[k].top == rects[i].top; ++k) {
        rects[k].left += shift;
        rects[k].right += shift;
      }
    break;
  }
  if (rows_out) *rows_out = rows;
  return rects;
}

// One open pop-up. `rects` is laid out once, at opening, in the coordinates of the pop-up's
// window, and has one entry per item the menu had then. A `selected` of -1 means no entry is lit.
struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  int selected = -1;
  std::vector<RECT> rects;
  bool system = false;
};

// The menu loop of a thread, while one runs.
struct Tracker {
  // The object lives on the stack of track_window_menu or TrackPopupMenu, and the functions below
  // pass it along by reference.
  HWND owner = nullptr;
  HMENU bar = nullptr;     // the window's menu bar, when the loop is on it
  int bar_selected = -1;   // the bar item that is lit (its pop-up open or not)
  bool system_open = false;
  std::vector<Level> levels;  // the open pop-ups, outermost first
  // Checked by run before it takes each message. Setting it is how the key, mouse and choosing
  // code ends the loop.
  bool done = false;
  // Meaningful when `chose` is true; the separate flag is needed because 0 can also be an item's
  // id.
  UINT chosen = 0;
  bool chosen_system = false;
  bool chose = false;
  bool return_command = false;  // TrackPopupMenu with TPM_RETURNCMD
};

// Set by run for as long as its loop lasts. It is how code reached through window messages or API
// calls (popup_proc, paint_menu_bar, EndMenu) finds the state of the loop.
thread_local Tracker* t_tracker = nullptr;

// Text before a tab is the label and text after it the accelerator. The widest of each is found
// separately, so the two columns line up down the whole menu even when those widths come from
// different entries.
std::vector<RECT> popup_layout(const std::vector<Item>& items, SIZE* size) {
  Measuring m;
  int label = 0, accel = 0;
  for (const Item& item : items) {
    if (item.is_separator()) continue;
    size_t tab = item.text.find('\t');
    label = std::max<int>(label, measure(m.dc, item.text.substr(0, tab)).cx);
    if (tab != std::string::npos) accel = std::max<int>(accel, measure(m.dc, item.text.substr(tab + 1)).cx);
  }
  // With a label of 60 and an accelerator of 40 this is 18 + 60 + (12 + 40) + 18 = 148, and the
  // window is 154 wide with its frame.
  int width = kCheckColumn + label + (accel ? kAccelGap + accel : 0) + kArrowColumn;
  int item_h = row_height() - 2;
  std::vector<RECT> rects;
  int y = kPopupFrame;
  for (const Item& item : items) {
    // With a system menu height of 20, an entry, a separator and an entry take 18 + 9 + 18.
    // Starting at 3, y ends at 48, and the window is 51 high.
    int h = item.is_separator() ? kSeparatorHeight : item_h;
    rects.push_back(RECT{kPopupFrame, y, kPopupFrame + width, y + h});
    y += h;
  }
  *size = SIZE{width + 2 * kPopupFrame, y + kPopupFrame};
  return rects;
}

void draw_item_text(HDC dc, const Item& item, RECT r, bool selected) {
  bool grey = (item.state & MFS_GRAYED) != 0;
  size_t tab = item.text.find('\t');
  std::string label = item.text.substr(0, tab);
  std::string accel = tab == std::string::npos ? std::string() : item.text.substr(tab + 1);
  SetBkMode(dc, TRANSPARENT);
  auto put = [&](const std::string& s, RECT box, UINT align) {
    UINT format = DT_SINGLELINE | DT_VCENTER | align;
    // Grey text gets its etched look from two passes: a light copy one pixel right and down, then
    // the shadow colour over it. The light copy must come first. On a selected entry the grey text
    // is drawn flat, in one pass.
    if (grey && !selected) {
      RECT shifted{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
      SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
      DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &shifted, format);
      SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    } else {
      SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &box, format);
  };
  // Label and accelerator share one box between the check and arrow columns. One is set to its
  // left and the other to its right, so the accelerators end on a common edge.
  RECT lr{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
  put(label, lr, DT_LEFT);
  if (!accel.empty()) put(accel, lr, DT_RIGHT);
}

void draw_popup(HWND hwnd, const Level& level, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  paint::fill(dc, c, COLOR_MENU);
  RECT frame = c;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  SelectObject(dc, menu_font());
  std::vector<Item> items = items_of(level.menu);
  // The items are read afresh while the rectangles date from the opening, so the loop stops at the
  // shorter list in case the menu changed in between.
  for (size_t i = 0; i < items.size() && i < level.rects.size(); ++i) {
    const Item& item = items[i];
    RECT r = level.rects[i];
    if (item.is_separator()) {
      // A two-pixel band across the middle of the separator: for a top of 21 and a bottom of 30 it
      // runs from 24 to 26.
      RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool selected = static_cast<int>(i) == level.selected;
    if (selected) paint::fill(dc, r, COLOR_HIGHLIGHT);
    // The check mark and the sub-menu arrow use the same colour, so both stay visible on the
    // highlight.
    COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : (item.state & MFS_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    if (item.state & MFS_CHECKED) {
      int cx = r.left + kCheckColumn / 2, cy = (r.top + r.bottom) / 2;
      if (item.type & MFT_RADIOCHECK) {
        static const char* const kDot[] = {".xx.", "xxxx", "xxxx", ".xx."};
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x)
            if (kDot[y][x] == 'x') SetPixelV(dc, cx - 2 + x, cy - 2 + y, ink);
      } else {
        // The top of each of the tick's seven columns, every column three pixels tall. The offsets
        // go down to 4 in the third column and then climb to 0, which gives a short left stroke
        // and a long right one.
        static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int x = 0; x < 7; ++x)
          for (int k = 0; k < 3; ++k) SetPixelV(dc, cx - 3 + x, cy - 3 + kTop[x] + k, ink);
      }
    }
    draw_item_text(dc, item, r, selected);
    if (item.submenu) {
      int ax = r.right - kArrowColumn / 2 - 1, ay = (r.top + r.bottom) / 2;
      // Four columns of 7, 5, 3 and 1 pixels, making a triangle that points right.
      for (int i2 = 0; i2 < 4; ++i2)
        for (int k = -(3 - i2); k <= 3 - i2; ++k) SetPixelV(dc, ax + i2 - 1, ay + k, ink);
    }
  }
}

// The pointer goes into the tracker's vector, so it must not be kept across anything that opens or
// closes a pop-up.
Level* level_of_window(HWND hwnd) {
  if (t_tracker == nullptr) return nullptr;
  for (Level& l : t_tracker->levels)
    if (l.window == hwnd) return &l;
  return nullptr;
}

// The items of an open pop-up as another process reads them (control_state.h):
// "items=N", then for each its text, id, and whether it is checked, enabled
// and a separator.
LRESULT popup_state_lines(HWND hwnd, WPARAM room, LPARAM buffer) {
  Level* level = level_of_window(hwnd);
  if (level == nullptr || buffer == 0 || room == 0) return 0;
  std::vector<Item> items = items_of(level->menu);
  std::string out = "items=" + std::to_string(items.size()) + "\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string n = "item" + std::to_string(i);
    const Item& item = items[i];
    out += n + "=" + (item.is_separator() ? std::string() : item.text) + "\n";
    out += n + "_id=" + std::to_string(item.id) + "\n";
    out += n + "_checked=" + std::string((item.state & MFS_CHECKED) ? "1" : "0") + "\n";
    out += n + "_enabled=" + std::string((item.state & (MFS_GRAYED | MFS_DISABLED)) ? "0" : "1") + "\n";
    out += n + "_separator=" + std::string(item.is_separator() ? "1" : "0") + "\n";
  }
  if (out.size() >= room) return 0;
  std::memcpy(reinterpret_cast<char*>(buffer), out.c_str(), out.size() + 1);
  return static_cast<LRESULT>(out.size());
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0xC000 && msg == controls::state_message()) return controls::answer_state(hwnd, wp, lp);
  if (msg >= 0xC000 && msg == controls::state_lines_message()) return popup_state_lines(hwnd, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      Level* level = level_of_window(hwnd);
      if (level == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);
      Level copy = *level;
      return paint::paint_message(hwnd, msg, wp, menu_font(), [&](HDC dc) { draw_popup(hwnd, copy, dc); });
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// The owner's menu bar on the screen (empty when it has none).
RECT bar_on_screen(HWND owner) {
  HMENU menu = window_menu(tree::value_of(owner));
  if (menu == nullptr) return RECT{};
  RECT wr;
  GetWindowRect(owner, &wr);
  POINT client{0, 0};
  ClientToScreen(owner, &client);
  DWORD ex = static_cast<DWORD>(GetWindowLongA(owner, GWL_EXSTYLE));
  int edge = ((ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0) + ((ex & WS_EX_STATICEDGE) ? 1 : 0);
  // The bar's place is worked back from the client area, which lies just below it inside any
  // client or static edge. With the window's left at 100, the client's at 106 and an edge of 2,
  // `side` is 4. The right frame is taken to be as wide as the left.
  int side = client.x - wr.left - edge;
  int height = layer::menu_bar_height(tree::value_of(owner), wr.right - wr.left);
  int bottom = client.y - edge;
  return RECT{wr.left + side, bottom - height, wr.right - side, bottom};
}

// The same layout as the painting uses, moved to screen coordinates for hit testing and for
// placing pop-ups.
std::vector<RECT> bar_items_on_screen(HWND owner, HMENU bar) {
  RECT b = bar_on_screen(owner);
  std::vector<RECT> rects = bar_layout(items_of(bar), b.right - b.left, nullptr);
  for (RECT& r : rects) OffsetRect(&r, b.left, b.top);
  return rects;
}

void redraw_bar(Tracker& t) {
  if (t.bar) DrawMenuBar(t.owner);
}

void tell_select(Tracker& t, HMENU menu, int index) {
  // No menu or no entry is reported with all flag bits set and a null menu. That covers both the
  // end of the loop and a selection that has been cleared.
  if (menu == nullptr || index < 0) {
    SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  UINT state = GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION);
  HMENU sub = GetSubMenu(menu, index);
  // An entry that opens a sub-menu is named by its position, a command by its id.
  UINT id = sub ? static_cast<UINT>(index) : GetMenuItemID(menu, index);
  // For an entry with a sub-menu GetMenuState puts the sub-menu's item count in the high byte, so
  // only the low byte is taken as flags.
  UINT flags = (state & 0xFF) | (sub ? MF_POPUP : 0) | MF_HILITE;
  if (t.system_open && !t.levels.empty() && t.levels.front().menu == menu) flags |= MF_SYSMENU;
  SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(menu));
}

// Closes innermost first until `from` levels are left; 0 closes them all. References to the
// removed levels are dead afterwards.
void close_levels_from(Tracker& t, size_t from) {
  while (t.levels.size() > from) {
    Level l = t.levels.back();
    // The level leaves the vector before its window is destroyed, so messages sent during the
    // destruction no longer find it.
    t.levels.pop_back();
    if (IsWindow(l.window)) DestroyWindow(l.window);
    SendMessageA(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), l.system ? MAKELONG(0, MF_SYSMENU) : 0);
  }
}

// Opens `menu` as a pop-up whose top-left corner would be at `at` (screen),
// kept on the screen.
bool open_popup(Tracker& t, HMENU menu, POINT at, int index_in_parent, bool system, int first_selected) {
  if (t.levels.size() >= static_cast<size_t>(kMaxLevels) || !IsMenu(menu)) return false;
  if (system) update_system_menu(t.owner, menu);
  SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index_in_parent, system ? 1 : 0));
  // The owner's handler has just run and may have ended the loop or destroyed the menu, so both
  // are checked again. Measuring waits until after that message because the owner may fill or
  // change the menu in it.
  if (t.done || !IsMenu(menu)) return false;
  Level level;
  level.menu = menu;
  level.system = system;
  SIZE size;
  level.rects = popup_layout(items_of(menu), &size);
  int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // Moves the pop-up back just far enough: 200 wide at x = 900 on a screen of 1024 goes to 824.
  // One larger than the screen starts at 0 and loses its far end.
  if (at.x + size.cx > screen_w) at.x = std::max<LONG>(0, screen_w - size.cx);
  if (at.y + size.cy > screen_h) at.y = std::max<LONG>(0, screen_h - size.cy);
  std::vector<Item> items = items_of(menu);
  // `first_selected` acts as a yes or no: 0 or more selects the first entry that is no separator,
  // and -1 leaves nothing selected. Keyboard openings pass 0, mouse openings -1.
  if (first_selected >= 0) {
    level.selected = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].is_separator()) {
        level.selected = static_cast<int>(i);
        break;
      }
  }
  // This may move the vector's storage, so callers must not use a Level reference they took before
  // calling open_popup.
  t.levels.push_back(level);
  HWND owner_top = tree::hwnd_of(tree::top_level(tree::value_of(t.owner)));
  HWND w = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP, at.x, at.y, size.cx, size.cy,
                           owner_top, nullptr, nullptr, nullptr);
  t.levels.back().window = w;
  // Shown without activation, so the owner keeps the focus and its caption stays lit.
  if (w) ShowWindow(w, SW_SHOWNOACTIVATE);
  if (t.levels.back().selected >= 0) tell_select(t, menu, t.levels.back().selected);
  return w != nullptr;
}

void select_in_level(Tracker& t, size_t li, int index) {
  Level& l = t.levels[li];
  // Mouse moves within one entry stop here, which spares the owner a repeated WM_MENUSELECT and
  // the pop-up a repaint.
  if (l.selected == index) return;
  l.selected = index;
  InvalidateRect(l.window, nullptr, FALSE);
  tell_select(t, l.menu, index);
}

// The pop-up of bar item `index` (or nothing for a plain item), lighting it.
void open_bar_item(Tracker& t, int index, bool select_first) {
  close_levels_from(t, 0);
  t.bar_selected = index;
  redraw_bar(t);
  tell_select(t, t.bar, index);
  HMENU sub = GetSubMenu(t.bar, index);
  if (sub == nullptr) return;
  std::vector<RECT> rects = bar_items_on_screen(t.owner, t.bar);
  // The owner has just been sent messages and may have shortened the menu, so the index is checked
  // against a fresh layout.
  if (static_cast<size_t>(index) >= rects.size()) return;
  open_popup(t, sub, POINT{rects[static_cast<size_t>(index)].left, rects[static_cast<size_t>(index)].bottom}, index,
             false, select_first ? 0 : -1);
}

// Only records the choice and ends the loop. The command itself goes out from track_window_menu or
// TrackPopupMenu after the pop-ups have closed.
void choose(Tracker& t, HMENU menu, int index, bool system) {
  std::vector<Item> items = items_of(menu);
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  const Item& item = items[static_cast<size_t>(index)];
  // These entries are ignored without ending the loop, so the menu stays open. MFS_GRAYED covers
  // both the grey and the disabled bit, so either one blocks the choice.
  if (item.is_separator() || (item.state & MFS_GRAYED) || item.submenu) return;
  t.chosen = item.id;
  t.chosen_system = system;
  t.chose = true;
  t.done = true;
}

// The next item of a pop-up that is no separator, going `step` (+1, -1), wrapping.
int step_item(const std::vector<Item>& items, int from, int step) {
  int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    // With nothing selected, down starts before the first item and up wraps to the last. Adding 2n
    // keeps the sum from going negative: with n = 5, from 0 and step -1 it is 0 - 1 + 10 = 9, and
    // 9 % 5 = 4. At k = n the search is back at `from`, so a sole entry finds itself. An empty
    // menu gives -1.
    int i = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * k % n + n * 2) % n;
    if (!items[static_cast<size_t>(i)].is_separator()) return i;
  }
  return -1;
}

// Opens the sub-menu of the selected item of level `li`.
bool open_submenu(Tracker& t, size_t li, bool select_first) {
  Level& l = t.levels[li];
  if (l.selected < 0) return false;
  HMENU sub = GetSubMenu(l.menu, l.selected);
  if (sub == nullptr) return false;
  // Removing deeper levels leaves level `li` in place, so `l` is still usable for the rectangle
  // below.
  close_levels_from(t, li + 1);
  RECT wr;
  GetWindowRect(l.window, &wr);
  RECT ir = t.levels[li].rects[static_cast<size_t>(t.levels[li].selected)];
  // The frames overlap by their thickness, and the child's first entry lines up with the entry
  // that opened it. For a parent at y = 100 and an entry at 21, the child's top is 118 and its
  // first entry sits at 121, level with its parent entry.
  return open_popup(t, sub, POINT{wr.right - kPopupFrame, wr.top + ir.top - kPopupFrame}, t.levels[li].selected,
                    false, select_first ? 0 : -1);
}

void key(Tracker& t, WPARAM vk) {
  if (vk == VK_MENU || vk == VK_F10) {  // the menu key ends the menu, open or not
    t.done = true;
    return;
  }
  if (t.levels.empty()) {
    // On the bar with nothing open.
    int n = t.bar ? GetMenuItemCount(t.bar) : 0;
    switch (vk) {
      case VK_LEFT:
      case VK_RIGHT:
        if (n > 0) {
          t.bar_selected = ((t.bar_selected < 0 ? 0 : t.bar_selected) + (vk == VK_LEFT ? n - 1 : 1)) % n;
          redraw_bar(t);
          tell_select(t, t.bar, t.bar_selected);
        }
        return;
      case VK_DOWN:
      case VK_UP:
      case VK_RETURN:
        if (t.bar_selected >= 0) {
          if (GetSubMenu(t.bar, t.bar_selected))
            open_bar_item(t, t.bar_selected, true);
          else if (vk == VK_RETURN)
            choose(t, t.bar, t.bar_selected, false);
        }
        return;
      case VK_ESCAPE:
        t.done = true;
        return;
      default:
        return;
    }
  }
  size_t li = t.levels.size() - 1;
  Level& l = t.levels[li];
  std::vector<Item> items = items_of(l.menu);
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
      if (!items.empty()) select_in_level(t, li, step_item(items, l.selected, vk == VK_DOWN ? 1 : -1));
      return;
    case VK_RIGHT:
      if (open_submenu(t, li, true)) return;
      if (t.bar && GetMenuItemCount(t.bar) > 0 && !t.system_open)
        open_bar_item(t, (t.bar_selected + 1) % GetMenuItemCount(t.bar), true);
      return;
    case VK_LEFT:
      if (li > 0) {
        close_levels_from(t, li);
        return;
      }
      if (t.bar && GetMenuItemCount(t.bar) > 0 && !t.system_open) {
        int n = GetMenuItemCount(t.bar);
        open_bar_item(t, (t.bar_selected + n - 1) % n, true);
      }
      return;
    case VK_RETURN:
      if (l.selected >= 0 && GetSubMenu(l.menu, l.selected)) {
        open_submenu(t, li, true);
        return;
      }
      choose(t, l.menu, l.selected, l.system);
      return;
    case VK_ESCAPE:
      close_levels_from(t, li);
      if (t.levels.empty() && (!t.bar || t.system_open || t.return_command)) t.done = true;
      redraw_bar(t);
      return;
    default:
      return;
  }
}

void character(Tracker& t, char ch) {
  if (t.levels.empty()) {
    if (!t.bar) return;
    int at = find_mnemonic(t.bar, ch, 0);
    if (at < 0) return;
    if (GetSubMenu(t.bar, at))
      open_bar_item(t, at, true);
    else
      choose(t, t.bar, at, false);
    return;
  }
  size_t li = t.levels.size() - 1;
  Level& l = t.levels[li];
  // The search starts after the present selection, so pressing a shared letter again walks through
  // its entries.
  int at = find_mnemonic(l.menu, ch, l.selected + 1);
  if (at < 0) return;
  select_in_level(t, li, at);
  // A letter that more than one entry has only moves the selection to the next of them.
  if (find_mnemonic(l.menu, ch, at + 1) != at) return;
  if (GetSubMenu(l.menu, at))
    open_submenu(t, li, true);
  else
    choose(t, t.levels[li].menu, at, t.levels[li].system);
}

void mouse(Tracker& t, UINT msg, POINT screen) {
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN ||
              msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK;
  bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_NCRBUTTONUP;
  // The pop-ups, innermost first.
  for (size_t k = t.levels.size(); k-- > 0;) {
    Level& l = t.levels[k];
    RECT wr;
    if (!GetWindowRect(l.window, &wr) || !PtInRect(&wr, screen)) continue;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    int at = -1;
    for (size_t i = 0; i < l.rects.size(); ++i)
      if (PtInRect(&l.rects[i], p)) at = static_cast<int>(i);
    std::vector<Item> items = items_of(l.menu);
    // A separator counts as no entry, so pointing at it clears the selection and a release there
    // chooses nothing.
    if (at >= 0 && items[static_cast<size_t>(at)].is_separator()) at = -1;
    // Pop-ups deeper than the one under the pointer belong to an earlier selection and go first.
    close_levels_from(t, k + 1);
    select_in_level(t, k, at);
    if (at >= 0 && GetSubMenu(l.menu, at)) {
      open_submenu(t, k, false);
      return;
    }
    // The button let go over an entry chooses it, whether it went down there or on the bar.
    if (up && at >= 0) choose(t, t.levels[k].menu, at, t.levels[k].system);
    return;
  }
  // The bar.
  if (t.bar && !t.system_open) {
    std::vector<RECT> rects = bar_items_on_screen(t.owner, t.bar);
    for (size_t i = 0; i < rects.size(); ++i) {
      if (!PtInRect(&rects[i], screen)) continue;
      int index = static_cast<int>(i);
      if (down && index == t.bar_selected && !t.levels.empty()) {
        t.done = true;  // a click on the open item closes the menu
        return;
      }
      // A press opens the item. A mere move does so only while another item's pop-up is open,
      // which lets the user slide along the bar.
      if (down || (index != t.bar_selected && !t.levels.empty())) open_bar_item(t, index, false);
      // A plain item is chosen on release, provided it is the lit one, as it is after a press on
      // it.
      if (up && !GetSubMenu(t.bar, index) && index == t.bar_selected) choose(t, t.bar, index, false);
      return;
    }
  }
  if (down) t.done = true;  // a click anywhere else closes the menu
}

bool is_mouse(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// The menu loop. Returns once the user chose (t.chose) or left.
void run(Tracker& t) {
  // Saved and put back at the end, so the pointer does not outlive the tracker it refers to.
  Tracker* outer = t_tracker;
  t_tracker = &t;
  MSG msg;
  while (!t.done) {
    // A message dispatched in the last round may have destroyed the owner.
    if (!IsWindow(t.owner)) break;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The loop has taken the thread's quit message, so it is posted again for the program's own
      // message loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Turns the key press into the character message that the mnemonic search below waits for.
        TranslateMessage(&msg);
        key(t, msg.wParam);
        continue;
      case WM_CHAR:
      case WM_SYSCHAR:
        // Control characters such as Enter's and Escape's are dropped, since key() has dealt with
        // those keys, and so is the space.
        if (msg.wParam > ' ') character(t, static_cast<char>(msg.wParam));
        continue;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // Key releases are swallowed. Otherwise letting go of Alt could reach DefWindowProc and
        // ask for the menu again.
        continue;
      default:
        break;
    }
    if (is_mouse(msg.message)) {
      // The casts to short keep the sign, as coordinates left of or above the origin are negative.
      POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      bool nc = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK;
      // Non-client mouse messages already carry screen coordinates; the others are relative to
      // their window.
      if (!nc && msg.hwnd) ClientToScreen(msg.hwnd, &p);
      mouse(t, msg.message, p);
      continue;
    }
    if (msg.message == WM_CANCELMODE) {
      t.done = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Every way out of the loop passes here, so each opened pop-up is closed and its
  // WM_UNINITMENUPOPUP sent while the tracker is still in place.
  close_levels_from(t, 0);
  t_tracker = outer;
}

// The loop on a window's menu bar or system menu, and what was chosen sent.
LRESULT track_window_menu(HWND owner, bool system, int bar_item, bool open, bool keyboard) {
  // One loop per thread: a second request, say from a handler running inside the first, is
  // dropped.
  if (t_tracker != nullptr) return 0;  // a menu is open already
  Tracker t;
  t.owner = owner;
  t.bar = system ? nullptr : window_menu(tree::value_of(owner));
  t.system_open = system;
  HMENU sys = system ? GetSystemMenu(owner, FALSE) : nullptr;
  if (system && sys == nullptr) return 0;
  if (!system && t.bar == nullptr) return 0;
  SendMessageA(owner, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(system ? sys : t.bar), 0);
  if (system) {
    // Under the caption, at the window's left.
    POINT at{0, 0};
    ClientToScreen(owner, &at);
    RECT wr, bar = bar_on_screen(owner);
    GetWindowRect(owner, &wr);
    // A bar with no height means the window has none, and the pop-up then opens at the top of the
    // client area.
    int y = bar.bottom > bar.top ? bar.top : at.y;
    open_popup(t, sys, POINT{wr.left + GetSystemMetrics(SM_CXDLGFRAME), y}, 0, true, keyboard ? 0 : -1);
  } else if (bar_item >= 0) {
    if (open)
      open_bar_item(t, bar_item, keyboard);
    else {
      // Alt or F10 alone only lights the item; a pop-up waits for the next key.
      t.bar_selected = bar_item;
      redraw_bar(t);
      tell_select(t, t.bar, bar_item);
    }
  }
  if (!t.done) run(t);
  tell_select(t, nullptr, -1);
  // Cleared before the redraw so the bar is painted with nothing lit.
  t.bar_selected = -1;
  redraw_bar(t);
  SendMessageA(owner, WM_EXITMENULOOP, FALSE, 0);
  // The owner may have been destroyed during the loop or in its last handlers. Posting lets those
  // calls return before the command is handled.
  if (t.chose && IsWindow(owner)) {
    if (t.chosen_system)
      PostMessageA(owner, WM_SYSCOMMAND, t.chosen, 0);
    else
      PostMessageA(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  }
  return 0;
}

}  // namespace

// Tells about the calling thread; a loop in another thread does not count.
bool menu_loop_running() { return t_tracker != nullptr; }

}  // namespace menus

namespace layer {

int menu_bar_height(uint32_t hwnd, int window_width) {
  HMENU menu = menus::window_menu(hwnd);
  if (menu == nullptr) return 0;
  int rows = 1;
  // The width is kept at 1 or more for windows narrower than their frames. With a system menu
  // height of 20, one row gives 1 + 19 = 20 and two rows give 39.
  menus::bar_layout(menus::items_of(menu), std::max(1, window_width - 2 * GetSystemMetrics(SM_CXDLGFRAME)), &rows);
  return 1 + rows * (menus::row_height() - 1);
}

void paint_menu_bar(HWND hwnd, HDC dc, const RECT& bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HMENU menu = menus::window_menu(tree::value_of(hwnd));
  if (menu == nullptr) return;
  std::vector<menus::Item> items = menus::items_of(menu);
  std::vector<RECT> rects = menus::bar_layout(items, bar.right - bar.left, nullptr);
  int saved = SaveDC(dc);
  SelectObject(dc, menus::menu_font());
  // An item is lit when this thread's loop is on this very window and bar. Otherwise `lit` is -1,
  // which also keeps the next line from reading a null tracker.
  int lit = menus::t_tracker && menus::t_tracker->owner == hwnd && menus::t_tracker->bar == menu
                ? menus::t_tracker->bar_selected
                : -1;
  bool open = lit >= 0 && !menus::t_tracker->levels.empty();
  for (size_t i = 0; i < items.size(); ++i) {
    RECT r = rects[i];
    OffsetRect(&r, bar.left, bar.top);
    if (static_cast<int>(i) == lit) {
      RECT edge = r;
      // The item looks raised while merely lit and sunken once its pop-up is open, when its text
      // also shifts by a pixel as if pressed.
      DrawEdge(dc, &edge, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    RECT text = r;
    if (static_cast<int>(i) == lit && open) OffsetRect(&text, 1, 1);
    bool grey = (items[i].state & MFS_GRAYED) != 0;
    SetBkMode(dc, TRANSPARENT);
    std::string s = items[i].text;
    if (grey) {
      RECT shifted = text;
      OffsetRect(&shifted, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
      DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &shifted, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetTextColor(dc, GetSysColor(grey ? COLOR_3DSHADOW : COLOR_MENUTEXT));
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  RestoreDC(dc, saved);
}

// SC_MOUSEMENU (a click on the bar or the system menu's icon, at lparam on
// the screen) and SC_KEYMENU (Alt or F10 with lparam 0, an Alt mnemonic with
// its character, the space bar for the system menu).
LRESULT menu_command(HWND hwnd, WPARAM command, LPARAM lparam) {
  // The command may come from a child, but the bar and the system menu used are those of its
  // top-level window.
  HWND top = tree::hwnd_of(tree::top_level(tree::value_of(hwnd)));
  if (top == nullptr || !IsWindowEnabled(top)) return 0;
  // The low four bits of the command carry the hit-test code, so they are masked off before the
  // comparison and read separately.
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    if ((command & 0x000F) == HTSYSMENU) return menus::track_window_menu(top, true, -1, true, false);
    HMENU bar = menus::window_menu(tree::value_of(top));
    if (bar == nullptr) return 0;
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    std::vector<RECT> rects = menus::bar_items_on_screen(top, bar);
    for (size_t i = 0; i < rects.size(); ++i)
      if (PtInRect(&rects[i], p)) return menus::track_window_menu(top, false, static_cast<int>(i), true, false);
    return 0;
  }
  HMENU bar = menus::window_menu(tree::value_of(top));
  char ch = static_cast<char>(lparam);
  // Tested before the bar, because the system menu can open on a window that has no menu bar.
  if (ch == ' ') return menus::track_window_menu(top, true, -1, true, true);
  if (bar == nullptr) return 0;
  if (ch == 0) return menus::track_window_menu(top, false, 0, false, true);
  int at = menus::find_mnemonic(bar, ch, 0);
  if (at < 0) return 0;
  // A mnemonic on a plain item posts its command straight away without starting a loop, unless the
  // item is grey.
  if (GetSubMenu(bar, at) == nullptr) {
    UINT state = GetMenuState(bar, static_cast<UINT>(at), MF_BYPOSITION);
    if (!(state & MF_GRAYED)) PostMessageA(top, WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar, at), 0), 0);
    return 0;
  }
  return menus::track_window_menu(top, false, at, true, true);
}

}  // namespace layer

void register_menu_class() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // CS_DBLCLKS makes the second of two quick clicks arrive as a double-click message, which
  // mouse() counts as a press.
  wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = menus::popup_proc;
  wc.lpszClassName = "#32768";
  RegisterClassExA(&wc);
}

}  // namespace user32

using namespace user32;
using namespace user32::menus;

extern "C" {

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect) {
  if (!IsMenu(hMenu)) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  tree::Info info;
  if (!tree::info(hWnd, &info) || !info.own_thread) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (t_tracker != nullptr) return k32::fail(ERROR_POPUP_ALREADY_ACTIVE, FALSE);
  Tracker t;
  t.owner = hWnd;
  t.return_command = (uFlags & TPM_RETURNCMD) != 0;
  SendMessageA(hWnd, WM_ENTERMENULOOP, TRUE, 0);
  SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
  SIZE size;
  popup_layout(items_of(hMenu), &size);
  if (uFlags & TPM_CENTERALIGN) x -= size.cx / 2;
  else if (uFlags & TPM_RIGHTALIGN) x -= size.cx;
  if (uFlags & TPM_VCENTERALIGN) y -= size.cy / 2;
  else if (uFlags & TPM_BOTTOMALIGN) y -= size.cy;
  bool shown = open_popup(t, hMenu, POINT{x, y}, 0, false, -1);
  if (shown && !t.done) run(t);
  tell_select(t, nullptr, -1);
  SendMessageA(hWnd, WM_EXITMENULOOP, TRUE, 0);
  if (t.return_command) return t.chose ? static_cast<BOOL>(t.chosen) : 0;
  if (t.chose && !(uFlags & TPM_NONOTIFY) && IsWindow(hWnd))
    PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return shown ? TRUE : FALSE;
}

BOOL WINAPI EndMenu(void) {
  if (t_tracker == nullptr) return FALSE;
  t_tracker->done = true;
  // run tests `done` between messages and may be blocked in GetMessageA, so an empty message is
  // posted to make that call return.
  PostMessageA(t_tracker->owner, WM_NULL, 0, 0);  // wakes the loop
  return TRUE;
}

}  // extern "C"
