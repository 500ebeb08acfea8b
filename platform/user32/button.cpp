// The Button class: push buttons (default or not), check boxes (3-state and
// auto), radio buttons (auto radio groups), group boxes, push-like check
// boxes and radios, and buttons showing a bitmap.
//
// What notifies: a click by the mouse, the space bar or BM_CLICK sends
// BN_CLICKED, after an auto check box or auto radio button has changed its
// state (an auto radio also unchecks the others of its group). BM_SETCHECK
// and BM_SETSTATE notify nothing. A radio button that gets the focus other
// than by the mouse while unchecked is clicked (an auto one checks itself).
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include "control.h"
#include "control_paint.h"
#include "window_tree.h"

namespace user32 {
namespace {

using controls::notify_command;
using controls::style_of;

// Keeps the state of one button window and turns window messages into state changes, notifications
// and painting. button_proc is the entry point: mouse and space bar input goes through set_pushed
// for the pressed look and through click once a press is completed. click changes the check mark
// first and notifies last. The kind of button is not stored here but read from the window style
// each time, so a style change takes effect at once. State changes only invalidate the window;
// draw reads the state later. Some steps send messages to this or other buttons, so button_proc
// can be re-entered.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;   // drawn pressed
  bool tracking = false; // the mouse went down on it and has not come up
  bool space = false;    // the space bar is held on it
  bool focused = false;
  HFONT font = nullptr;
  // Set by BM_SETIMAGE and never deleted here; the handle stays the caller's to free.
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

UINT type_of(HWND hwnd) { return style_of(hwnd) & BS_TYPEMASK; }

bool is_radio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool is_check(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
// The highest check value a type can hold. Push buttons and group boxes get BST_UNCHECKED, so
// BM_SETCHECK cannot mark them.
UINT max_check(UINT type) {
  if (type == BS_3STATE || type == BS_AUTO3STATE) return BST_INDETERMINATE;
  return is_radio(type) || is_check(type) ? BST_CHECKED : BST_UNCHECKED;
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Clamps the value to what the type allows: 2 sent to a two-state check box is stored as 1. Sends
// no notification, so callers that need one send it themselves.
void set_check(HWND hwnd, Button& b, UINT value) {
  UINT type = type_of(hwnd);
  if (value > max_check(type)) value = max_check(type);
  if (is_radio(type)) {
    // A checked radio button is the group's tab stop.
    DWORD style = style_of(hwnd);
    // Done even when the check itself does not change: unchecking an already unchecked radio
    // button still takes its tab stop away.
    DWORD want = value ? (style | WS_TABSTOP) : (style & ~static_cast<DWORD>(WS_TABSTOP));
    if (want != style) SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(want));
  }
  if (b.check != value) {
    b.check = value;
    redraw(hwnd);
  }
}

// The other auto radio buttons of the group lose their check.
void uncheck_group(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  HWND h = hwnd;
  // The walk goes round the group and normally ends on coming back to hwnd. The bound ends it if
  // the ring never does.
  for (int i = 0; i < 256; ++i) {
    h = GetNextDlgGroupItem(parent, h, FALSE);
    if (h == nullptr || h == hwnd) break;
    // Another button's state is reachable only by message. BM_SETCHECK also drops that button's
    // tab stop and notifies nobody, so the parent hears of the one click only.
    if (tree::has_class(h, "Button") && (style_of(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The notification comes last so that a parent asking for BM_GETCHECK in its handler gets the new
// state. Types without an automatic state only notify, and the parent sets the check.
void click(HWND hwnd, Button& b) {
  switch (type_of(hwnd)) {
    case BS_AUTOCHECKBOX:
      set_check(hwnd, b, b.check ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked 0, checked 1, indeterminate 2, and back to 0.
      set_check(hwnd, b, (b.check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      set_check(hwnd, b, BST_CHECKED);
      uncheck_group(hwnd);
      break;
    default:
      break;
  }
  notify_command(hwnd, BN_CLICKED);
}

// Returning early when nothing changes keeps a stream of mouse moves from repeating the
// notification and the repaint.
void set_pushed(HWND hwnd, Button& b, bool pushed) {
  if (b.pushed == pushed) return;
  b.pushed = pushed;
  if (style_of(hwnd) & BS_NOTIFY) notify_command(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
  redraw(hwnd);
}

// Tells the dialog manager what the control is, for instance which button is the default one and
// which are radio buttons.
LRESULT dialog_code(UINT type) {
  switch (type) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_PUSHBOX:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

bool inside(HWND hwnd, LPARAM lp) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The coordinates are signed: a low word of 0xFFFB is -5, just left of the button, and would be
  // 65531 without the cast to short.
  return paint::contains(r, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
}

void draw_label(HWND hwnd, HDC dc, const Button& b, RECT r, UINT format) {
  DWORD style = style_of(hwnd);
  bool disabled = (style & WS_DISABLED) != 0;
  // Only a bitmap is drawn as an image; with an icon set, the text is drawn instead. This branch
  // returns before the focus rectangle below.
  if ((style & BS_BITMAP) && b.image && b.image_type == IMAGE_BITMAP) {
    BITMAP bm{};
    GetObjectA(b.image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b.image);
    // Centres the bitmap: 40 pixels wide in a space of 100, it starts 30 in. A larger one hangs
    // over both sides.
    int x = r.left + (r.right - r.left - bm.bmWidth) / 2, y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory DC before that is deleted, as a bitmap can be selected
    // into only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  std::string text = controls::window_text(hwnd);
  paint::text(dc, text, r, format, disabled, GetTextColor(dc));
  if (b.focused && !text.empty()) {
    RECT calc = r;
    // Measures into a copy, since DT_CALCRECT overwrites the rectangle and r is still needed to
    // place the result.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &calc, (format & ~DT_VCENTER) | DT_CALCRECT);
    int h = calc.bottom - calc.top, w = calc.right - calc.left;
    RECT focus = r;
    if ((format & DT_CENTER)) focus.left = r.left + (r.right - r.left - w) / 2;
    focus.right = focus.left + w;
    if (format & DT_VCENTER) focus.top = r.top + (r.bottom - r.top - h) / 2;
    focus.bottom = focus.top + h;
    focus.left -= 1;
    focus.right += 1;
    DrawFocusRect(dc, &focus);
  }
}

void draw(HWND hwnd, const Button& b, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = style_of(hwnd);
  UINT type = style & BS_TYPEMASK;
  bool disabled = (style & WS_DISABLED) != 0;
  HBRUSH brush = controls::control_brush(hwnd, dc, WM_CTLCOLORBTN);
  bool push_look = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON ||
                   type == BS_PUSHBOX || ((style & BS_PUSHLIKE) && (is_check(type) || is_radio(type)));
  if (type == BS_OWNERDRAW) {
    paint::fill(dc, client, brush);
    return;
  }
  if (push_look) {
    paint::fill(dc, client, COLOR_3DFACE);
    RECT r = client;
    // A push-like check box or radio button stays down while checked or indeterminate, even when
    // nothing is pressing it.
    bool down = b.pushed || ((style & BS_PUSHLIKE) && b.check != BST_UNCHECKED);
    paint::push_frame(dc, &r, type == BS_DEFPUSHBUTTON, down);
    if (down) {
      r.left += 1;
      r.top += 1;
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT label = r;
    paint::inset(&label, 1);
    std::string text = controls::window_text(hwnd);
    // A copy with focused off, so draw_label puts no focus rectangle round the text; the one below
    // follows the button's edge instead. The initializer goes by position and must follow the
    // order of Button's fields.
    draw_label(hwnd, dc, Button{b.check, b.pushed, false, false, false, b.font, b.image, b.image_type}, label,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b.focused) {
      RECT focus = client;
      paint::inset(&focus, type == BS_DEFPUSHBUTTON ? 4 : 3);
      DrawFocusRect(dc, &focus);
    }
    return;
  }
  // A group box draws its frame and its text only: the controls inside it
  // (its siblings) show through.
  if (type != BS_GROUPBOX) paint::fill(dc, client, brush);
  if (type == BS_GROUPBOX) {
    int h = paint::line_height(dc);
    // The top edge runs through the middle of the caption: with a line height of 16 the frame
    // starts 8 down.
    RECT frame{client.left, client.top + h / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = controls::window_text(hwnd);
    if (!text.empty()) {
      RECT t{client.left + 8, client.top, client.right - 8, client.top + h};
      // Shrinks t to the size of the text, so the fill below wipes out the frame line only behind
      // the caption and 2 pixels to each side.
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_CALCRECT);
      RECT back{t.left - 2, t.top, t.right + 2, t.bottom};
      paint::fill(dc, back, brush);
      paint::text(dc, text, t, DT_SINGLELINE, disabled, GetSysColor(COLOR_WINDOWTEXT));
    }
    return;
  }
  // Check boxes and radio buttons: the mark at the left (or right), the text beside it.
  bool left_text = (style & BS_LEFTTEXT) != 0;
  int box = is_radio(type) ? 12 : 13;
  // Centres the mark vertically: a 13 pixel box in a height of 21 starts 4 down. The label begins
  // 4 pixels beyond the mark, at 17 when the mark is at the left edge.
  int y = client.top + (client.bottom - client.top - box) / 2;
  int x = left_text ? client.right - box : client.left;
  if (is_radio(type))
    paint::radio_circle(dc, x, y, b.check == BST_CHECKED, b.pushed, disabled);
  else
    paint::check_box(dc, x, y, b.check, b.pushed, disabled);
  RECT label = client;
  if (left_text)
    label.right = x - 4;
  else
    label.left = x + box + 4;
  draw_label(hwnd, dc, b, label, DT_SINGLELINE | DT_VCENTER | (left_text ? DT_RIGHT : DT_LEFT));
}

LRESULT button_proc(HWND hwnd, Button& b, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE:
      return dialog_code(type_of(hwnd));
    case BM_GETCHECK:
      return b.check;
    case BM_SETCHECK:
      set_check(hwnd, b, static_cast<UINT>(wp));
      return 0;
    case BM_GETSTATE:
      // The check value takes the low two bits and the flags lie above it: checked, pressed and
      // focused gives 1 + 4 + 8 = 13.
      return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      set_pushed(hwnd, b, wp != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = style_of(hwnd);
      // Only the type bits come from wp; the rest of the window's style, BS_NOTIFY included, is
      // kept.
      DWORD want = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
      if (want != style) {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(want));
        if (lp) redraw(hwnd);
      }
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Goes through the mouse messages so that focus, pressed look and notifications are those of
      // a real click. The position 0, 0 is the top left corner of the client area, which inside()
      // has to accept on the way up.
      SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETIMAGE:
      return wp == b.image_type ? reinterpret_cast<LRESULT>(b.image) : 0;
    case BM_SETIMAGE: {
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
      // The previous handle is returned only if it is of the kind now being set.
      HANDLE old = b.image_type == wp ? b.image : nullptr;
      b.image = reinterpret_cast<HANDLE>(lp);
      b.image_type = static_cast<UINT>(wp);
      redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_LBUTTONDBLCLK: {
      UINT type = type_of(hwnd);
      // These buttons report the double click and start no press. For the others the second press
      // counts as an ordinary one, so two quick clicks toggle an auto check box twice.
      if ((style_of(hwnd) & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW) {
        notify_command(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
      if (type_of(hwnd) == BS_GROUPBOX) return 0;
      b.tracking = true;  // before the focus comes, so a radio is not clicked by it
      // Focus messages are handled before SetFocus returns. If a handler moves the focus on,
      // WM_KILLFOCUS clears tracking, which is what the next line tests.
      SetFocus(hwnd);
      if (!b.tracking) return 0;  // the focus went elsewhere meanwhile
      set_pushed(hwnd, b, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lifts it but keeps the press open, so dragging back pushes it down
      // again.
      if (b.tracking) set_pushed(hwnd, b, inside(hwnd, lp));
      return 0;
    case WM_LBUTTONUP: {
      if (!b.tracking) return 0;
      b.tracking = false;
      // Must be read before set_pushed clears it. A release counts as a click only if the button
      // was still down and the pointer is on it.
      bool was = b.pushed;
      set_pushed(hwnd, b, false);
      if (was && inside(hwnd, lp)) click(hwnd, b);
      return 0;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (b.tracking) {
        b.tracking = false;
        set_pushed(hwnd, b, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so auto-repeat does not start the press
      // again.
      if (wp == VK_SPACE && !(lp & (1 << 30)) && type_of(hwnd) != BS_GROUPBOX) {
        b.space = true;
        set_pushed(hwnd, b, true);
      }
      return 0;
    case WM_KEYUP:
      // Testing space ignores the release of a key that was pressed while another window had the
      // focus.
      if (wp == VK_SPACE && b.space) {
        b.space = false;
        set_pushed(hwnd, b, false);
        click(hwnd, b);
      }
      return 0;
    case WM_SETFOCUS: {
      b.focused = true;
      redraw(hwnd);
      if (style_of(hwnd) & BS_NOTIFY) notify_command(hwnd, BN_SETFOCUS);
      UINT type = type_of(hwnd);
      // Without the tracking test, a mouse click on an unchecked radio button would notify twice:
      // here and again on release.
      if (is_radio(type) && !b.tracking && b.check == BST_UNCHECKED) {
        if (type == BS_AUTORADIOBUTTON) {
          set_check(hwnd, b, BST_CHECKED);
          uncheck_group(hwnd);
        }
        notify_command(hwnd, BN_CLICKED);
      }
      return 0;
    }
    case WM_KILLFOCUS:
      b.focused = false;
      // Clearing space and tracking drops a press in progress, so the later key or mouse release
      // makes no click.
      b.space = false;
      if (b.tracking) b.tracking = false;
      set_pushed(hwnd, b, false);
      if (style_of(hwnd) & BS_NOTIFY) notify_command(hwnd, BN_KILLFOCUS);
      redraw(hwnd);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the new text first, so the repaint finds it.
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      redraw(hwnd);
      return r;
    }
    default:
      return controls::common_messages(hwnd, msg, wp, lp, b.font, [&](HDC dc) { draw(hwnd, b, dc); });
  }
}

}  // namespace

void register_button_class() {
  // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK at all. The class name must stay the
  // one uncheck_group looks for.
  controls::register_class("Button", controls::window_proc<Button, button_proc>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace user32
