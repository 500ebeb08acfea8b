// The ListBox class, and the list a combo box drops down (ComboLBox).
//
// What notifies (with LBS_NOTIFY): the user's choice by mouse (LBN_SELCHANGE
// as the button comes up, even on the item that was selected) and by keys
// (LBN_SELCHANGE for every key that aims at an item, even the selected one),
// a double click (LBN_DBLCLK).
// LBN_SETFOCUS and LBN_KILLFOCUS come always. LB_SETCURSEL, LB_SELECTSTRING
// and the other messages of the program notify nothing. The list of a combo
// box tells the combo box instead of its parent.
#include "listbox.h"

#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>

#include "control.h"
#include "control_paint.h"

namespace user32 {
namespace {

using controls::Answer;
using controls::style_of;

// Runs a list window by answering its messages from a ListBox record and the ListModel that its
// `model` pointer names, which is either the list's own or the one of the combo box it drops from.
// Five handlers cover items, selection, view, mouse and keys; each answers std::nullopt for a
// message outside its set. A change to the items is followed by update_scroll_bar and then redraw,
// while scrolling goes through set_top, which clamps first. What the user chooses is stored in the
// model before notify tells the combo box or the parent, so the receiver can read the new
// selection at once.
bool multiple(HWND hwnd) { return (style_of(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool no_selection(HWND hwnd) { return (style_of(hwnd) & LBS_NOSEL) != 0; }

// Only marks the client area as needing paint, so several calls while one message is handled still
// lead to a single later drawing.
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Measured on first use and then kept in the record; 0 stands for "not measured yet". A height
// given by LB_SETITEMHEIGHT is kept the same way and lasts until WM_SETFONT sets the field back to
// 0.
int item_height(HWND hwnd, ListBox& lb) {
  if (lb.item_height > 0) return lb.item_height;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, controls::font_or_default(lb.font));
  int h = paint::line_height(dc);
  // The old font goes back first, so that the list's font is not still selected into a DC that is
  // being deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  lb.item_height = h;
  return h;
}

// Counts whole rows only: a client area 100 high with rows of 16 gives 6, and the partial seventh
// row is not counted. The result is at least 1, even for a window lower than a row, so that paging
// and clamping have a usable page.
int visible_count(HWND hwnd, ListBox& lb) {
  RECT r;
  GetClientRect(hwnd, &r);
  int h = item_height(hwnd, lb);
  int n = h > 0 ? (r.bottom - r.top) / h : 1;
  return n > 0 ? n : 1;
}

void notify(HWND hwnd, ListBox& lb, int code) {
  // The combo box gets every code, whatever LBS_NOTIFY says, with the code in the high word and
  // the list's window in lParam. The send is synchronous: the combo box has finished with it when
  // this returns.
  if (lb.combo) {
    SendMessageA(lb.combo, WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(hwnd));
    return;
  }
  bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
  if (always || (style_of(hwnd) & LBS_NOTIFY)) controls::notify_command(hwnd, code);
}

// The highest first item: the last page is a full one.
int max_top(HWND hwnd, ListBox& lb) { return std::max(0, lb.model->count() - visible_count(hwnd, lb)); }

// The list's own scroll bar follows its content: the range is the items, the
// page the rows shown and the position the first item shown. Without
// LBS_DISABLENOSCROLL the bar goes when everything fits (which widens the
// client area, so the page is measured again).
void update_scroll_bar(HWND hwnd, ListBox& lb) {
  if (!lb.scroll_bar) return;
  // The second pass runs only if setting the bar changed the number of rows shown. Stopping at two
  // keeps a bar that comes and goes from looping.
  for (int pass = 0; pass < 2; ++pass) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (style_of(hwnd) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range is inclusive. Ten items give 0 to 9, and with a page of 4 the furthest thumb
    // position is 9 - 4 + 1 = 6, the same as max_top's 10 - 4.
    si.nMax = std::max(0, lb.model->count() - 1);
    si.nPage = static_cast<UINT>(visible_count(hwnd, lb));
    // After items are removed `top` can lie beyond the last full page, so it is pulled back before
    // it becomes the bar's position.
    lb.model->top = std::clamp(lb.model->top, 0, max_top(hwnd, lb));
    si.nPos = lb.model->top;
    int before = visible_count(hwnd, lb);
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    if (visible_count(hwnd, lb) == before) break;
  }
}

// Shows the items from `top` on (clamped), with the scroll bar.
void set_top(HWND hwnd, ListBox& lb, int top) {
  // Callers may pass a value out of range and leave the limits to this line: a line up from 0 asks
  // for -1 and stays at 0. With ten items and 4 rows, 8 becomes 6. If nothing changes after
  // clamping, there is no repaint.
  top = std::clamp(top, 0, max_top(hwnd, lb));
  if (top == lb.model->top) return;
  lb.model->top = top;
  update_scroll_bar(hwnd, lb);
  redraw(hwnd);
}

// Keeps `index` in view.
void show_item(HWND hwnd, ListBox& lb, int index) {
  ListModel& m = *lb.model;
  // select passes -1 here when it clears the selection; nothing has to be scrolled then.
  if (!m.valid(index)) return;
  int n = visible_count(hwnd, lb);
  // Scrolls by the least that shows the item. With 4 rows and top 2, items 2 to 5 are in view:
  // index 1 makes top 1, index 7 makes top 7 - 4 + 1 = 4.
  if (index < m.top) set_top(hwnd, lb, index);
  else if (index >= m.top + n) set_top(hwnd, lb, index - n + 1);
}

// What WM_VSCROLL asks of the list: lines, pages of the rows shown less one,
// the ends, and the thumb where it is dragged to.
void scroll(HWND hwnd, ListBox& lb, int code, int thumb) {
  int top = lb.model->top;
  // One row of the old page stays in view as a landmark. The minimum of 1 keeps paging working in
  // a list that shows a single row.
  int page = std::max(1, visible_count(hwnd, lb) - 1);
  switch (code) {
    case SB_LINEUP: set_top(hwnd, lb, top - 1); break;
    case SB_LINEDOWN: set_top(hwnd, lb, top + 1); break;
    case SB_PAGEUP: set_top(hwnd, lb, top - page); break;
    case SB_PAGEDOWN: set_top(hwnd, lb, top + page); break;
    case SB_TOP: set_top(hwnd, lb, 0); break;
    case SB_BOTTOM: set_top(hwnd, lb, max_top(hwnd, lb)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      set_top(hwnd, lb, thumb);
      break;
    default: break;
  }
}

// Moves the single selection; true when it changed.
bool select(HWND hwnd, ListBox& lb, int index) {
  ListModel& m = *lb.model;
  // -1 is a valid request and clears the selection; another index outside the list is refused with
  // nothing changed.
  if (index != -1 && !m.valid(index)) return false;
  // The caret follows even when the selection stays the same, and keeps its place when the
  // selection is cleared.
  m.caret = index >= 0 ? index : m.caret;
  if (m.selection == index) return false;
  m.selection = index;
  show_item(hwnd, lb, index);
  redraw(hwnd);
  return true;
}

// Turns a client y into an item: with rows of 16 and top 3, y 40 is row 2 and so item 5. A
// negative y has to be refused first, because -5 / 16 truncates to 0 and would hit the top row.
// Space below the last item gives -1.
int item_at(HWND hwnd, ListBox& lb, int y) {
  int h = item_height(hwnd, lb);
  if (h <= 0 || y < 0) return -1;
  int index = lb.model->top + y / h;
  return lb.model->valid(index) ? index : -1;
}

void draw(HWND hwnd, ListBox& lb, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = controls::control_brush(hwnd, dc, WM_CTLCOLORLISTBOX);
  paint::fill(dc, client, brush);
  ListModel& m = *lb.model;
  int h = item_height(hwnd, lb);
  // Read after control_brush, since answering WM_CTLCOLORLISTBOX may set the text colour in this
  // DC. Rows that are not highlighted go back to it after a highlighted one changed the colour.
  COLORREF text = GetTextColor(dc);
  bool disabled = (style_of(hwnd) & WS_DISABLED) != 0;
  // Runs until y reaches the bottom edge, so a partly visible last row is drawn although
  // visible_count leaves it out.
  for (int i = m.top, y = 0; i < m.count() && y < client.bottom; ++i, y += h) {
    RECT r{client.left, y, client.right, y + h};
    // Multiple-selection lists keep a flag in each item; the others keep one index in the model.
    // Only the one that fits the style is looked at.
    bool selected = multiple(hwnd) ? m.at(i).selected : i == m.selection;
    if (selected && !disabled) {
      paint::fill(dc, r, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : text);
    }
    RECT tr{r.left + 2, r.top, r.right, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    const std::string& s = m.at(i).text;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    if (style_of(hwnd) & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &tr, format);
    if (i == m.caret && lb.focused && !lb.combo) DrawFocusRect(dc, &r);
  }
}

// The items.
Answer item_message(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = *lb.model;
  // Going through INT_PTR keeps the sign, so a wParam of -1 reaches the model as -1, for "the end"
  // or "from the first".
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case LB_ADDSTRING: {
      int r = m.add(reinterpret_cast<const char*>(lp));
      // Both negative results go back to the caller unchanged; only the lack of room (-2) is also
      // notified.
      if (r >= 0) {
        update_scroll_bar(hwnd, lb);
        redraw(hwnd);
      }
      else if (r == ListModel::kErrSpace) notify(hwnd, lb, LBN_ERRSPACE);
      return r;
    }
    case LB_INSERTSTRING: {
      int r = m.insert(index, reinterpret_cast<const char*>(lp));
      if (r >= 0) {
        update_scroll_bar(hwnd, lb);
        redraw(hwnd);
      }
      else if (r == ListModel::kErrSpace) notify(hwnd, lb, LBN_ERRSPACE);
      return r;
    }
    case LB_DELETESTRING: {
      int r = m.remove(index);
      // The result is the number of items left, so 0 means that the last item was removed and
      // still counts as success.
      if (r >= 0) {
        update_scroll_bar(hwnd, lb);
        redraw(hwnd);
      }
      return r;
    }
    case LB_RESETCONTENT:
      m.clear();
      update_scroll_bar(hwnd, lb);
      redraw(hwnd);
      return 0;
    case LB_GETCOUNT:
      return m.count();
    case LB_GETTEXT: {
      if (!m.valid(index)) return LB_ERR;
      const std::string& s = m.at(index).text;
      // The message carries no buffer size: the caller's buffer must hold LB_GETTEXTLEN + 1 bytes,
      // as the closing zero is copied too. With a null lParam only the length is returned.
      if (lp) {
        std::memcpy(reinterpret_cast<char*>(lp), s.c_str(), s.size() + 1);
      }
      return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN:
      return m.valid(index) ? static_cast<LRESULT>(m.at(index).text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return m.valid(index) ? static_cast<LRESULT>(m.at(index).data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!m.valid(index)) return LB_ERR;
      m.at(index).data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    case LB_FINDSTRING:
      return m.find(index, reinterpret_cast<const char*>(lp), false);
    case LB_FINDSTRINGEXACT:
      return m.find(index, reinterpret_cast<const char*>(lp), true);
    default:
      return std::nullopt;
  }
}

// The selection (one item, or any number in a multiple-selection list) and the caret.
Answer selection_message(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = *lb.model;
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case LB_GETCURSEL:
      // A multiple-selection list has no single selected item, so it answers with the caret; an
      // empty one answers LB_ERR.
      if (multiple(hwnd)) return m.count() ? m.caret : LB_ERR;
      return m.selection >= 0 ? m.selection : LB_ERR;
    case LB_SETCURSEL:
      if (multiple(hwnd)) return LB_ERR;
      // Clearing the selection answers LB_ERR although it worked.
      if (index == -1) {
        select(hwnd, lb, -1);
        return LB_ERR;
      }
      if (!m.valid(index)) return LB_ERR;
      select(hwnd, lb, index);
      return index;
    case LB_SELECTSTRING: {
      if (multiple(hwnd)) return LB_ERR;
      int found = m.find(index, reinterpret_cast<const char*>(lp), false);
      if (found >= 0) select(hwnd, lb, found);
      return found;
    }
    case LB_GETSEL:
      if (!m.valid(index)) return LB_ERR;
      return multiple(hwnd) ? (m.at(index).selected ? 1 : 0) : (index == m.selection ? 1 : 0);
    case LB_SETSEL: {
      if (!multiple(hwnd)) return LB_ERR;
      // Here lParam names the item and wParam the new state, the other way round from most item
      // messages. An lParam of -1 sets or clears every item.
      int which = static_cast<int>(lp);
      if (which == -1) {
        for (int i = 0; i < m.count(); ++i) m.at(i).selected = wp != 0;
      } else {
        if (!m.valid(which)) return LB_ERR;
        m.at(which).selected = wp != 0;
      }
      redraw(hwnd);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multiple(hwnd)) return LB_ERR;
      int n = 0;
      for (int i = 0; i < m.count(); ++i) n += m.at(i).selected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!multiple(hwnd) || lp == 0) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int n = 0;
      // For this message wParam is the room in the caller's array, not an item. With items 1, 4
      // and 7 selected and room for 2, it writes 1 and 4 and returns 2.
      for (int i = 0; i < m.count() && n < index; ++i)
        if (m.at(i).selected) out[n++] = i;
      return n;
    }
    case LB_GETCARETINDEX:
      return m.count() ? m.caret : LB_ERR;
    case LB_SETCARETINDEX:
      if (!m.valid(index)) return LB_ERR;
      m.caret = index;
      show_item(hwnd, lb, index);
      redraw(hwnd);
      return 0;
    default:
      return std::nullopt;
  }
}

// The rows shown: scrolling, item heights and where items are.
Answer view_message(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = *lb.model;
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case WM_CREATE:
      // The style is read once, at creation. Sorting is set on the list's own model, not through
      // `model`, and later scroll bar updates go by the flag and not by the style.
      lb.own.sorted = (style_of(hwnd) & LBS_SORT) != 0;
      lb.scroll_bar = (style_of(hwnd) & WS_VSCROLL) != 0;
      update_scroll_bar(hwnd, lb);
      return 0;
    case WM_SIZE:
      update_scroll_bar(hwnd, lb);
      return 0;
    case WM_VSCROLL:
      scroll(hwnd, lb, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_MOUSEWHEEL: {
      // Three lines a notch, never more than the rows shown less one.
      lb.wheel_delta += static_cast<short>(HIWORD(wp));
      // Small wheel movements add up until they make a whole notch of 120: three of 50 give one
      // notch and leave 30. Division truncates towards zero, so turning the other way behaves
      // alike.
      int notches = lb.wheel_delta / WHEEL_DELTA;
      lb.wheel_delta -= notches * WHEEL_DELTA;
      int lines = std::max(1, std::min(3, visible_count(hwnd, lb) - 1));
      // A positive delta moves towards the start of the list, hence the minus.
      if (notches) set_top(hwnd, lb, lb.model->top - notches * lines);
      return 0;
    }
    case LB_GETTOPINDEX:
      return m.top;
    case LB_SETTOPINDEX:
      // As far as it goes: the last page stays full.
      if (!m.valid(index) && !(index == 0 && m.count() == 0)) return LB_ERR;
      set_top(hwnd, lb, index);
      return 0;
    case LB_GETITEMHEIGHT:
      return item_height(hwnd, lb);
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      lb.item_height = LOWORD(lp);
      update_scroll_bar(hwnd, lb);
      redraw(hwnd);
      return 0;
    case LB_GETITEMRECT: {
      if (!m.valid(index) || lp == 0) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      // The rectangle is relative to the first row shown and is not clipped to the window: with
      // top 3 and rows of 16, item 1 lies from -32 to -16.
      int h = item_height(hwnd, lb);
      *reinterpret_cast<RECT*>(lp) = RECT{client.left, (index - m.top) * h, client.right, (index - m.top + 1) * h};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      // The cast to short keeps the sign of a point above the client area, which item_at then
      // refuses.
      int y = static_cast<short>(HIWORD(lp));
      int at = item_at(hwnd, lb, y);
      // The high word 1 says that no item is under the point; the low word is then the last index,
      // or 0 for an empty list.
      if (at < 0) return MAKELRESULT(m.count() ? m.count() - 1 : 0, 1);
      return MAKELRESULT(at, 0);
    }
    case WM_SETFONT:
      lb.font = reinterpret_cast<HFONT>(wp);
      // Must come before the scroll bar update, which would otherwise count rows with the old
      // font's height.
      lb.item_height = 0;
      update_scroll_bar(hwnd, lb);
      if (lp) redraw(hwnd);
      return 0;
    default:
      return std::nullopt;
  }
}

// The mouse.
Answer mouse_message(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = *lb.model;
  switch (msg) {
    case WM_LBUTTONDOWN: {
      // A dropped list leaves the focus where it is, with the combo box.
      if (!lb.combo) SetFocus(hwnd);
      int at = item_at(hwnd, lb, static_cast<short>(HIWORD(lp)));
      // Set even when the press hits no item, so the release still ends the drag and notifies.
      lb.tracking = true;
      if (at < 0 || no_selection(hwnd)) return 0;
      if (multiple(hwnd)) {
        // A click toggles the item and leaves the others alone, for LBS_EXTENDEDSEL as for
        // LBS_MULTIPLESEL.
        m.at(at).selected = !m.at(at).selected;
        m.caret = at;
        redraw(hwnd);
      } else {
        select(hwnd, lb, at);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      // A held button drags the selection along (the combo's list follows the mouse always).
      if (!lb.tracking && !lb.combo) return 0;
      if (multiple(hwnd) || no_selection(hwnd)) return 0;
      int at = item_at(hwnd, lb, static_cast<short>(HIWORD(lp)));
      // Away from the items the last selection stays.
      if (at >= 0) select(hwnd, lb, at);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!lb.tracking && !lb.combo) return 0;
      // Cleared before the notification, since its receiver may send messages back to this list
      // before returning.
      lb.tracking = false;
      if (m.count()) notify(hwnd, lb, LBN_SELCHANGE);
      return 0;
    }
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so it
    // does not start tracking.
    case WM_LBUTTONDBLCLK:
      notify(hwnd, lb, LBN_DBLCLK);
      return 0;
    case WM_MOUSEACTIVATE:
      // A combo box's dropped list never takes the activation from the combo box's window.
      if (lb.combo) return MA_NOACTIVATE;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // The drag ends without a notification; a selection already moved by it stays.
      lb.tracking = false;
      return 0;
    default:
      return std::nullopt;
  }
}

// The keys and the focus.
Answer key_message(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = *lb.model;
  switch (msg) {
    case WM_GETDLGCODE:
      // Inside a dialog, this keeps the arrow keys and typed characters coming to the list instead
      // of being used for navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      if (m.count() == 0 || no_selection(hwnd)) return 0;
      // -1 means that nothing is selected yet; the cases below then start from the first item.
      int from = multiple(hwnd) ? m.caret : (m.selection >= 0 ? m.selection : -1);
      int page = visible_count(hwnd, lb);
      int to = from;
      switch (wp) {
        case VK_UP: to = from > 0 ? from - 1 : 0; break;
        case VK_DOWN: to = from < 0 ? 0 : std::min(from + 1, m.count() - 1); break;
        // A page is the rows shown less one step: with 5 rows, item 10 goes up to 6 or down to 14,
        // held within the list.
        case VK_PRIOR: to = std::max((from < 0 ? 0 : from) - page + 1, 0); break;
        case VK_NEXT: to = std::min((from < 0 ? 0 : from) + page - 1, m.count() - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = m.count() - 1; break;
        // Space toggles the caret's item in a multiple-selection list and does nothing in others.
        // It returns here, so the code for moving below is not reached.
        case VK_SPACE:
          if (multiple(hwnd) && m.valid(m.caret)) {
            m.at(m.caret).selected = !m.at(m.caret).selected;
            redraw(hwnd);
            notify(hwnd, lb, LBN_SELCHANGE);
          }
          return 0;
        default: return 0;
      }
      // In a multiple-selection list the keys move only the caret; selections stay and nothing is
      // notified.
      if (multiple(hwnd)) {
        m.caret = to;
        show_item(hwnd, lb, to);
        redraw(hwnd);
        return 0;
      }
      // Windows tells of a key that aims at an item even when the selection stays.
      select(hwnd, lb, to);
      // True only while the synchronous notification runs, so a receiver can tell a key from a
      // click during that call.
      lb.by_keyboard = true;
      notify(hwnd, lb, LBN_SELCHANGE);
      lb.by_keyboard = false;
      return 0;
    }
    case WM_CHAR: {
      // Values below the space are control characters such as Enter, Tab and Escape, which select
      // nothing.
      if (wp < ' ' || m.count() == 0 || multiple(hwnd) || no_selection(hwnd)) return 0;
      char text[2] = {static_cast<char>(wp), 0};
      // Searching after the current item lets a repeated letter walk through the matches: with
      // "Beta" at 2 selected and "Blue" at 4, "b" goes to 4 and the next "b" wraps round to 2.
      // Each key searches by itself; earlier letters are not collected.
      int found = m.find(m.selection, text, false);
      if (found < 0) return 0;
      select(hwnd, lb, found);
      lb.by_keyboard = true;
      notify(hwnd, lb, LBN_SELCHANGE);
      lb.by_keyboard = false;
      return 0;
    }
    case WM_SETFOCUS:
      lb.focused = true;
      redraw(hwnd);
      notify(hwnd, lb, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb.focused = false;
      // A button released after the focus has gone then no longer counts as a choice in an
      // ordinary list.
      lb.tracking = false;
      redraw(hwnd);
      notify(hwnd, lb, LBN_KILLFOCUS);
      return 0;
    default:
      return std::nullopt;
  }
}

// No message is handled in two of the five handlers, so their order does not change the result. A
// new message must be added to just one of them.
LRESULT listbox_proc(HWND hwnd, ListBox& lb, UINT msg, WPARAM wp, LPARAM lp) {
  return controls::handle_in_turn(hwnd, lb, msg, wp, lp,
                                  {item_message, selection_message, view_message, mouse_message, key_message}, draw);
}

}  // namespace

// A handle that is no window gives nullptr before its state is asked for.
ListBox* listbox_of(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  return controls::state_of<ListBox>(hwnd);
}

void register_listbox_class() {
  // Both classes share one procedure; what sets a dropped list apart is `combo` in its record, not
  // its class. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
  controls::register_class("ListBox", controls::window_proc<ListBox, listbox_proc>, CS_DBLCLKS | CS_PARENTDC);
  controls::register_class("ComboLBox", controls::window_proc<ListBox, listbox_proc>, CS_SAVEBITS | CS_DBLCLKS);
}

}  // namespace user32
