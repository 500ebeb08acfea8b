// The ComboBox class: drop-down lists (CBS_DROPDOWNLIST), drop-downs with
// an edit (CBS_DROPDOWN) and simple combo boxes, sorted or not.
//
// What notifies: the user's choices only. Picking an item with the mouse in
// the dropped list sends CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE; a key
// that moves the selection of a closed list sends CBN_SELENDOK then
// CBN_SELCHANGE; keys in the dropped list send CBN_SELCHANGE, and Enter or
// Esc closes it with CBN_SELENDOK or CBN_SELENDCANCEL. CB_SETCURSEL,
// CB_SELECTSTRING and the other messages of the program notify nothing.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>

#include "control.h"
#include "handles.h"
#include "control_paint.h"
#include "list_model.h"
#include "listbox.h"
#include "window_tree.h"

namespace user32 {
namespace {

using controls::Answer;
using controls::notify_command;
using controls::style_of;

constexpr int kButtonWidth = 16;  // the drop button, as wide as a scroll bar
// The ids passed when the edit and the list are created as children. The popup list of the other
// kinds is created without one, so WM_COMMAND below tells the parts apart by window handle, not by
// id.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// The state of one combo box. The list shows `items` through a pointer set in create_parts, so
// this object has to stay at its address for as long as the list uses it.
struct Combo {
  ListModel items;
  HFONT font = nullptr;
  HWND list = nullptr;  // the ComboLBox that shows `items`
  HWND edit = nullptr;  // CBS_DROPDOWN and CBS_SIMPLE
  // Set only by drop_down, which turns CBS_SIMPLE away, so it stays false for a simple combo box
  // although its list is visible.
  bool dropped = false;
  // Follows EN_SETFOCUS and EN_KILLFOCUS of the edit, or the combo's own focus messages when there
  // is no edit. It is tested before each change, so the parent hears of a gain or a loss once.
  bool focused = false;
  bool extended_ui = false;
  int field_height = 0;  // 0: from the font
  int dropped_height = 0;  // the whole height with the list down, as created
  // A minimum only: the list is never made narrower than the combo box, and 0 leaves it at the
  // combo's width.
  int dropped_width = 0;
};

// The kind is a number in the two low bits (simple 1, drop-down 2, drop-down list 3), not a set of
// flags. Testing the CBS_DROPDOWN bit alone would also match CBS_DROPDOWNLIST.
UINT kind_of(HWND hwnd) { return style_of(hwnd) & 3; }
bool drop_list(HWND hwnd) { return kind_of(hwnd) == CBS_DROPDOWNLIST; }
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Measures on a memory DC, so no window is needed. The old font goes back before DeleteDC, so the
// caller's font is not left selected in a DC.
int text_height(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, controls::font_or_default(font));
  int h = paint::line_height(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  return h;
}

// The field is the text and 2 pixels; the closed box adds 3 above and 3 below, where the edit is
// placed. A line of 16 pixels gives a field of 18 and a closed box of 24.
int field_height(Combo& c) { return c.field_height > 0 ? c.field_height : text_height(c.font) + 2; }
int closed_height(Combo& c) { return field_height(c) + 6; }

// Without a valid selection the edit is emptied. A drop-down list has no edit and draws the
// selected item itself, so callers also redraw the combo.
void show_selection_in_edit(Combo& c) {
  if (c.edit == nullptr) return;
  std::string text = c.items.valid(c.items.selection) ? c.items.at(c.items.selection).text : std::string();
  // The edit's own text changes; the combo tells its parent nothing of it.
  SendMessageA(c.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Selects the whole text, so that typing replaces it.
  SendMessageA(c.edit, EM_SETSEL, 0, -1);
}

// Places the popup list under the combo box, in screen coordinates. A simple combo's list is a
// child with a fixed place and is left alone.
void layout_list(HWND hwnd, Combo& c) {
  if (c.list == nullptr || kind_of(hwnd) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  int width = std::max(c.dropped_width, static_cast<int>(r.right - r.left));
  int h = text_height(c.font);
  // As many rows as there are items, limited by what fits under the field, and at least one even
  // if nothing fits. With a dropped height of 120, a closed height of 24 and lines of 16, (120 -
  // 24) / 16 allows 6 rows: 3 items take 3 rows, 50 pixels with the border, and 20 items take 6
  // rows, 98 pixels.
  int rows = std::max(1, std::min(c.items.count(), (c.dropped_height - closed_height(c)) / std::max(1, h)));
  if (c.items.count() == 0) rows = 1;
  SetWindowPos(c.list, nullptr, r.left, r.bottom, width, rows * h + 2, SWP_NOZORDER | SWP_NOACTIVATE);
}

void drop_down(HWND hwnd, Combo& c) {
  if (c.dropped || kind_of(hwnd) == CBS_SIMPLE) return;
  // Told before the rows are counted, so a parent that fills the list in its handler gets a list
  // of the right height. The handler may also destroy the combo box, hence the check before `c` is
  // touched again.
  notify_command(hwnd, CBN_DROPDOWN);
  if (!IsWindow(hwnd)) return;
  c.dropped = true;
  if (ListBox* lb = listbox_of(c.list)) {
    lb->model->caret = c.items.selection >= 0 ? c.items.selection : 0;
    lb->tracking = false;
  }
  layout_list(hwnd, c);
  // The list opens on the selection.
  if (c.items.valid(c.items.selection)) SendMessageA(c.list, LB_SETCARETINDEX, c.items.selection, 0);
  // Shown without being activated: the focus stays with the combo box or its edit, and WM_KEYDOWN
  // below passes keys on to the list.
  ShowWindow(c.list, SW_SHOWNA);
  redraw(hwnd);
}

// Closes the list: CBN_SELENDOK (or CBN_SELENDCANCEL) always, CBN_CLOSEUP
// when it was down.
void roll_up(HWND hwnd, Combo& c, bool ok) {
  // Sent even if the list is closed, which is how a key that moves the selection of a closed list
  // gets its CBN_SELENDOK. The parent may destroy the window in its handler, so `c` is read only
  // after IsWindow.
  notify_command(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(hwnd) || kind_of(hwnd) == CBS_SIMPLE || !c.dropped) return;
  // Cleared before CBN_CLOSEUP, so a parent that asks for CB_GETDROPPEDSTATE in its handler hears
  // FALSE, and a nested call stops at the test above instead of closing twice.
  c.dropped = false;
  ShowWindow(c.list, SW_HIDE);
  redraw(hwnd);
  notify_command(hwnd, CBN_CLOSEUP);
}

// The list told of a choice (LBN_SELCHANGE).
void list_chose(HWND hwnd, Combo& c, bool by_keyboard) {
  // The edit is filled before anything is sent, so the parent's handlers already read the new
  // text.
  show_selection_in_edit(c);
  redraw(hwnd);
  // Keys in a dropped list browse and leave it down. A click, or a key while the list is closed,
  // is a final choice and goes through roll_up, which in the closed case sends CBN_SELENDOK and
  // nothing more.
  if (!(by_keyboard && c.dropped)) roll_up(hwnd, c, true);
  if (!IsWindow(hwnd)) return;
  notify_command(hwnd, CBN_SELCHANGE);
}

void draw(HWND hwnd, Combo& c, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = style_of(hwnd);
  bool disabled = (style & WS_DISABLED) != 0;
  // Only the strip of the closed height is painted; below it a simple combo box has its list
  // window.
  RECT field{client.left, client.top, client.right, client.top + closed_height(c)};
  HBRUSH brush = controls::control_brush(hwnd, dc, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  paint::fill(dc, field, brush);
  RECT inner = field;
  // BF_ADJUST shrinks `inner` to the inside of the sunken edge, and the button and the text are
  // laid out from what remains.
  DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (kind_of(hwnd) != CBS_SIMPLE) {
    RECT button{inner.right - kButtonWidth, inner.top, inner.right, inner.bottom};
    paint::fill(dc, button, COLOR_3DFACE);
    RECT frame = button;
    paint::push_frame(dc, &frame, false, c.dropped);
    // The arrow: a triangle of 7, 5, 3 and 1 pixels.
    int cx = (button.left + button.right) / 2 + (c.dropped ? 1 : 0);
    // The 2 pixels taken off centre the four rows of the arrow. While the list is down the arrow
    // moves one pixel right and down with the pressed button.
    int cy = (button.top + button.bottom) / 2 - 2 + (c.dropped ? 1 : 0);
    COLORREF arrow = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    for (int row = 0; row < 4; ++row)
      for (int x = cx - 3 + row; x <= cx + 3 - row; ++x) SetPixelV(dc, x, cy + row, arrow);
    inner.right = button.left;
  }
  // In the other kinds the edit paints the text itself.
  if (drop_list(hwnd)) {
    RECT text{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    std::string s = c.items.valid(c.items.selection) ? c.items.at(c.items.selection).text : std::string();
    SetBkMode(dc, TRANSPARENT);
    if (c.focused && !c.dropped && !disabled) {
      paint::fill(dc, text, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // The colour in the DC is the one control_brush set, or the one the parent put there while
      // answering it; reading it back keeps the parent's choice.
      SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc));
    }
    RECT tr{text.left + 2, text.top, text.right, text.bottom};
    // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (c.focused && !c.dropped) DrawFocusRect(dc, &text);
  }
}

void create_parts(HWND hwnd, Combo& c, const CREATESTRUCTA* cs) {
  c.items.sorted = (cs->style & CBS_SORT) != 0;
  // The height asked for at creation is that of the box with its list down. The window itself is
  // cut to the field further on, so the value has to be kept here.
  c.dropped_height = cs->cy;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWL_HINSTANCE));
  int width = cs->cx;
  if (kind_of(hwnd) != CBS_DROPDOWNLIST) {
    // Takes off 3 pixels on each side and, where there is one, the button: a width of 100 leaves
    // 94 in a simple combo box and 78 in a drop-down.
    int edit_width = kind_of(hwnd) == CBS_SIMPLE ? width - 6 : width - 6 - kButtonWidth;
    c.edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3, std::max(0, edit_width),
                             field_height(c), hwnd, reinterpret_cast<HMENU>(kEditId), instance, nullptr);
  }
  // The list scrolls with a bar of its own, kept (disabled) when everything fits with CBS_DISABLENOSCROLL.
  DWORD disable_no_scroll = (cs->style & CBS_DISABLENOSCROLL) ? LBS_DISABLENOSCROLL : 0;
  if (kind_of(hwnd) == CBS_SIMPLE) {
    c.list = CreateWindowExA(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | disable_no_scroll, 0, closed_height(c),
                             width, std::max(0, cs->cy - closed_height(c)), hwnd, reinterpret_cast<HMENU>(kListId),
                             instance, nullptr);
  } else {
    // A popup can reach outside the parent's client area, which a child could not. Its owner is
    // the top-level window, because a child window cannot own another.
    HWND owner = tree::hwnd_of(tree::top_level(tree::value_of(hwnd)));
    c.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | disable_no_scroll, 0, 0, width,
                             std::max(0, cs->cy - closed_height(c)), owner, nullptr, instance, nullptr);
    // The combo box is as high as its field; the list drops below it.
    SetWindowPos(hwnd, nullptr, 0, 0, width, closed_height(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Both windows work on one model: what the CB_ messages change in `items` is what the list
  // shows, and a choice in the list is at once the combo's selection.
  if (ListBox* lb = listbox_of(c.list)) {
    lb->model = &c.items;
    lb->combo = hwnd;
  }
}

// The items and the selection (the list's model).
Answer item_message(HWND hwnd, Combo& c, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = c.items;
  // Narrowed to a signed int, so a WPARAM of -1 arrives as -1, which means no selection for
  // CB_SETCURSEL.
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case CB_ADDSTRING: {
      int r = m.add(reinterpret_cast<const char*>(lp));
      // A negative result is a failure and goes back to the sender as it is; only lack of space is
      // also told to the parent.
      if (r == ListModel::kErrSpace) notify_command(hwnd, CBN_ERRSPACE);
      if (r >= 0) redraw(c.list);
      return r;
    }
    case CB_INSERTSTRING: {
      int r = m.insert(index, reinterpret_cast<const char*>(lp));
      if (r == ListModel::kErrSpace) notify_command(hwnd, CBN_ERRSPACE);
      if (r >= 0) redraw(c.list);
      return r;
    }
    case CB_DELETESTRING: {
      // Read before the removal, while `index` still names the item to be deleted. Deleting
      // another item leaves the edit's text as it is.
      bool was_selected = index == m.selection;
      int r = m.remove(index);
      if (r >= 0) {
        if (was_selected) show_selection_in_edit(c);
        redraw(hwnd);
      }
      return r;
    }
    case CB_RESETCONTENT:
      m.clear();
      if (c.edit) SendMessageA(c.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      redraw(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT:
      return m.count();
    case CB_GETCURSEL:
      return m.selection >= 0 ? m.selection : CB_ERR;
    case CB_SETCURSEL:
      // Out of range (or -1) takes the selection away.
      m.selection = m.valid(index) ? index : -1;
      // The caret goes along, so the next arrow key starts from the new selection. Clearing the
      // selection leaves the caret where it was.
      if (m.selection >= 0) m.caret = m.selection;
      show_selection_in_edit(c);
      redraw(hwnd);
      redraw(c.list);
      // Taking the selection away on purpose with -1 also answers CB_ERR, so that answer alone
      // does not mean a bad index.
      return m.selection >= 0 ? m.selection : CB_ERR;
    case CB_GETLBTEXT: {
      if (!m.valid(index)) return CB_ERR;
      const std::string& s = m.at(index).text;
      // Copies the closing zero too, and the message carries no buffer size: the sender needs one
      // byte more than CB_GETLBTEXTLEN answers. A null buffer just gets the length.
      if (lp) std::memcpy(reinterpret_cast<char*>(lp), s.c_str(), s.size() + 1);
      return static_cast<LRESULT>(s.size());
    }
    case CB_GETLBTEXTLEN:
      return m.valid(index) ? static_cast<LRESULT>(m.at(index).text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return m.valid(index) ? static_cast<LRESULT>(m.at(index).data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!m.valid(index)) return CB_ERR;
      m.at(index).data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    case CB_FINDSTRING:
      return m.find(index, reinterpret_cast<const char*>(lp), false);
    case CB_FINDSTRINGEXACT:
      return m.find(index, reinterpret_cast<const char*>(lp), true);
    case CB_SELECTSTRING: {
      int found = m.find(index, reinterpret_cast<const char*>(lp), false);
      // A failed search leaves the selection and the edit untouched, unlike CB_SETCURSEL with a
      // bad index.
      if (found < 0) return CB_ERR;
      m.selection = m.caret = found;
      show_selection_in_edit(c);
      redraw(hwnd);
      return found;
    }
    case CB_GETTOPINDEX:
      return m.top;
    case CB_SETTOPINDEX:
      if (!m.valid(index)) return CB_ERR;
      m.top = index;
      redraw(c.list);
      return CB_OKAY;
    default:
      // No answer means that the message is not one of this group's, which differs from answering
      // 0.
      return std::nullopt;
  }
}

// The parts (field, button, list), the dropped list and their sizes.
Answer part_message(HWND hwnd, Combo& c, UINT msg, WPARAM wp, LPARAM lp) {
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case WM_CREATE:
      create_parts(hwnd, c, reinterpret_cast<CREATESTRUCTA*>(lp));
      // Answering -1 makes the creation of the window fail; a combo box without its list is not
      // allowed to exist.
      return c.list ? 0 : -1;
    case WM_DESTROY:
      // The dropped list is a window of its own (owned, not a child): it goes too.
      if (c.list && kind_of(hwnd) != CBS_SIMPLE) DestroyWindow(c.list);
      // Forgotten at once, so the tests of `c.list` elsewhere skip a window that is gone or going.
      // A simple combo's list is a child and is destroyed along with its parent.
      c.list = nullptr;
      return 0;
    case CB_SHOWDROPDOWN:
      if (wp)
        drop_down(hwnd, c);
      else if (c.dropped)
        roll_up(hwnd, c, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (lp == 0) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      // Worked out from the stored height, so the answer is the same whether the list is down or
      // not.
      r.bottom = r.top + c.dropped_height;
      *reinterpret_cast<RECT*>(lp) = r;
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
      // An index of -1 means the field; any other index sets the height for the list, which is
      // always sent index 0.
      if (index == -1) {
        c.field_height = LOWORD(lp);
        if (kind_of(hwnd) != CBS_SIMPLE) {
          RECT r;
          GetWindowRect(hwnd, &r);
          SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, closed_height(c), SWP_NOMOVE | SWP_NOZORDER);
        }
      } else if (c.list) {
        SendMessageA(c.list, LB_SETITEMHEIGHT, 0, lp);
      }
      redraw(hwnd);
      return CB_OKAY;
    case CB_GETITEMHEIGHT:
      if (index == -1) return field_height(c);
      return c.list ? SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0) : CB_ERR;
    case CB_SETEXTENDEDUI:
      c.extended_ui = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c.extended_ui ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
      if (info == nullptr || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      RECT client;
      GetClientRect(hwnd, &client);
      int h = closed_height(c);
      // The rectangles follow the closed layout. With a client width of 100 and a closed height of
      // 24, the item is (3, 3)-(81, 21) and the button (82, 2)-(98, 22).
      info->rcItem = RECT{3, 3, client.right - 3 - (kind_of(hwnd) == CBS_SIMPLE ? 0 : kButtonWidth), h - 3};
      info->rcButton = kind_of(hwnd) == CBS_SIMPLE ? RECT{} : RECT{client.right - 2 - kButtonWidth, 2, client.right - 2, h - 2};
      info->stateButton = c.dropped ? 0x00000008 /* STATE_SYSTEM_PRESSED */ : 0;
      info->hwndCombo = hwnd;
      info->hwndItem = c.edit;
      info->hwndList = c.list;
      return TRUE;
    }
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max(c.dropped_width, static_cast<int>(r.right - r.left));
    }
    case CB_SETDROPPEDWIDTH:
      c.dropped_width = index < 0 ? 0 : index;
      // Answers the width in effect, not the one stored: on a combo box 100 wide, setting 60
      // answers 100 and setting 150 answers 150. The list itself is resized the next time it
      // drops.
      return SendMessageA(hwnd, CB_GETDROPPEDWIDTH, 0, 0);
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, static_cast<BOOL>(wp));
      if (!wp && c.dropped) roll_up(hwnd, c, false);
      redraw(hwnd);
      return 0;
    case WM_SETFONT:
      c.font = reinterpret_cast<HFONT>(wp);
      if (c.edit) SendMessageA(c.edit, WM_SETFONT, wp, lp);
      if (c.list) SendMessageA(c.list, WM_SETFONT, wp, lp);
      // A height set with CB_SETITEMHEIGHT wins over the font; otherwise the box is resized to the
      // new line height. This needs `c.font` stored first, since closed_height measures it.
      if (kind_of(hwnd) != CBS_SIMPLE && c.field_height == 0) {
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, closed_height(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (lp) redraw(hwnd);
      return 0;
    default:
      return std::nullopt;
  }
}

// The field's text: the edit's when there is one, else the selected item's.
Answer text_message(HWND hwnd, Combo& c, UINT msg, WPARAM wp, LPARAM lp) {
  ListModel& m = c.items;
  switch (msg) {
    case CB_LIMITTEXT:
      if (c.edit == nullptr) return FALSE;
      SendMessageA(c.edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (c.edit == nullptr) return CB_ERR;
      return SendMessageA(c.edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      if (c.edit == nullptr) return CB_ERR;
      // Both halves are widened as signed shorts, so 0xFFFF reaches the edit as -1: a start of 0
      // and an end of -1 select everything.
      SendMessageA(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                   static_cast<short>(HIWORD(lp)));
      return TRUE;
    case WM_SETTEXT:
      if (c.edit == nullptr) return CB_ERR;
      return SendMessageA(c.edit, WM_SETTEXT, wp, lp);
    case WM_GETTEXT: {
      if (c.edit) return SendMessageA(c.edit, WM_GETTEXT, wp, lp);
      // A size of 0 has to stop here, as `wp - 1` below would wrap round to a huge count.
      if (wp == 0 || lp == 0) return 0;
      std::string s = m.valid(m.selection) ? m.at(m.selection).text : std::string();
      // The size includes the closing zero: for "Orange" and a size of 5, "Oran" and a zero are
      // written and the answer is 4.
      size_t n = std::min(s.size(), static_cast<size_t>(wp - 1));
      std::memcpy(reinterpret_cast<char*>(lp), s.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      if (c.edit) return SendMessageA(c.edit, WM_GETTEXTLENGTH, 0, 0);
      return m.valid(m.selection) ? static_cast<LRESULT>(m.at(m.selection).text.size()) : 0;
    default:
      return std::nullopt;
  }
}

// The parts' notifications, the mouse, the keys and the focus.
Answer input_message(HWND hwnd, Combo& c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* msg_in = reinterpret_cast<MSG*>(lp);
      // Enter and Esc are claimed only while the list is down, where they close it. Otherwise the
      // dialog keeps them for its default and cancel buttons.
      if (msg_in && msg_in->message == WM_KEYDOWN && (msg_in->wParam == VK_RETURN || msg_in->wParam == VK_ESCAPE) &&
          c.dropped)
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      int code = HIWORD(wp);
      // The null test matters: a menu or accelerator command has a null `lp`, which would equal
      // the null edit of a drop-down list in the branch below.
      if (from == c.list && from != nullptr) {
        if (code == LBN_SELCHANGE) {
          ListBox* lb = listbox_of(c.list);
          list_chose(hwnd, c, lb && lb->by_keyboard);
        } else if (code == LBN_DBLCLK) {
          notify_command(hwnd, CBN_DBLCLK);
        }
      } else if (from == c.edit && from != nullptr) {
        if (code == EN_CHANGE) notify_command(hwnd, CBN_EDITCHANGE);
        else if (code == EN_UPDATE) notify_command(hwnd, CBN_EDITUPDATE);
        else if (code == EN_SETFOCUS && !c.focused) {
          c.focused = true;
          notify_command(hwnd, CBN_SETFOCUS);
        } else if (code == EN_KILLFOCUS && c.focused) {
          c.focused = false;
          if (c.dropped) roll_up(hwnd, c, false);
          // Closing the list has notified the parent, which may have destroyed the combo box in
          // the meantime.
          if (IsWindow(hwnd)) notify_command(hwnd, CBN_KILLFOCUS);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (c.edit) {
        // The field belongs to the edit; the drop button is the rest.
        RECT client;
        GetClientRect(hwnd, &client);
        // With a client width of 100, clicks left of x = 82 do nothing here. The coordinate is
        // signed, so a position left of the window stays negative.
        if (static_cast<short>(LOWORD(lp)) < client.right - kButtonWidth - 2) return 0;
        SetFocus(c.edit);
      } else {
        SetFocus(hwnd);
      }
      if (c.dropped)
        roll_up(hwnd, c, true);
      else
        drop_down(hwnd, c);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The wheel scrolls a dropped list.
      if (c.dropped && c.list) return SendMessageA(c.list, msg, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_KEYDOWN:
      if ((wp == VK_RETURN || wp == VK_ESCAPE) && c.dropped) {
        // Enter accepts and Esc cancels. With the list closed both fall through to the tests
        // below.
        roll_up(hwnd, c, wp == VK_RETURN);
        return 0;
      }
      if (wp == VK_F4 && !c.extended_ui) {
        if (c.dropped)
          roll_up(hwnd, c, true);
        else
          drop_down(hwnd, c);
        return 0;
      }
      if ((wp == VK_DOWN || wp == VK_UP) && (GetKeyState(VK_MENU) & 0x8000)) {
        if (c.dropped)
          roll_up(hwnd, c, true);
        else
          drop_down(hwnd, c);
        return 0;
      }
      // The list gets the key even while hidden. If its selection moves, LBN_SELCHANGE comes back
      // through WM_COMMAND to list_chose.
      if (c.list) SendMessageA(c.list, WM_KEYDOWN, wp, lp);
      return 0;
    case WM_CHAR:
      if (c.edit) return SendMessageA(c.edit, WM_CHAR, wp, lp);
      if (c.list) SendMessageA(c.list, WM_CHAR, wp, lp);
      return 0;
    case WM_SETFOCUS:
      if (c.edit) {
        // The edit reports its new focus with EN_SETFOCUS, and that branch sends CBN_SETFOCUS;
        // sending it here too would tell the parent twice.
        SetFocus(c.edit);
        return 0;
      }
      if (!c.focused) {
        c.focused = true;
        redraw(hwnd);
        notify_command(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (c.edit) return 0;  // the edit's focus is the combo's; it tells through EN_KILLFOCUS
      if (c.focused) {
        c.focused = false;
        if (c.dropped) roll_up(hwnd, c, false);
        redraw(hwnd);
        if (IsWindow(hwnd)) notify_command(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    default:
      return std::nullopt;
  }
}

// No message has a case in more than one of the four groups, so a new case should go into one
// group only, or the order of the list starts to matter.
LRESULT combo_proc(HWND hwnd, Combo& c, UINT msg, WPARAM wp, LPARAM lp) {
  return controls::handle_in_turn(hwnd, c, msg, wp, lp,
                                  {item_message, part_message, text_message, input_message}, draw);
}

}  // namespace

// With CS_DBLCLKS a quick second click arrives as WM_LBUTTONDBLCLK; input_message treats it like a
// first click, so each click still opens or closes the list.
void register_combobox_class() {
  controls::register_class("ComboBox", controls::window_proc<Combo, combo_proc>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace user32

// Fills the structure through the combo's own message. The class is checked first, because another
// window could give that message number a different meaning.
extern "C" BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  if (pcbi == nullptr || pcbi->cbSize != sizeof(COMBOBOXINFO)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!user32::tree::has_class(hwndCombo, "ComboBox")) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return static_cast<BOOL>(SendMessageA(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)));
}
