// The up-down control (msctls_updown32): two arrows that step a position
// within a range, optionally wrapping (UDS_WRAP) and writing the number into
// a buddy window (UDS_SETBUDDYINT; the buddy is the control made just before
// it with UDS_AUTOBUDDY). The default range runs from 100 down to 0, so the
// up arrow counts down unless a range is set, as in Windows.
//
// A click on an arrow asks the parent first (UDN_DELTAPOS through WM_NOTIFY;
// a non-zero answer refuses the step), moves the position, writes the buddy
// (whose own notifications follow, EN_CHANGE for an edit), then sends
// WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the
// position, and SB_ENDSCROLL when the button comes up. UDM_SETPOS writes the
// buddy but sends nothing itself.
#include <windows.h>
#include <commctrl.h>
#include <wingdi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "common_controls.h"
#include "control.h"
#include "control_paint.h"
#include "window_tree.h"

namespace comctl32 {
namespace {

using user32::controls::style_of;
namespace paint = user32::paint;
namespace tree = user32::tree;

constexpr UINT_PTR kRepeatTimer = 0x7D01;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;

struct UpDown {
  int min = 100;  // the "lower" end (UDM_SETRANGE's high word)
  int max = 0;    // the "upper" end
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  int pressed = 0;  // +1 the up (or right) arrow, -1 the down one
  std::vector<UDACCEL> accel{{0, 1}};
};

bool horizontal(HWND hwnd) { return (style_of(hwnd) & UDS_HORZ) != 0; }
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

bool in_range(const UpDown& u, int v) {
  return u.max >= u.min ? (v >= u.min && v <= u.max) : (v >= u.max && v <= u.min);
}

std::string format(const UpDown& u, int v, bool thousands) {
  char buffer[32];
  if (u.base == 16) {
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(v));
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%d", v);
  std::string digits = buffer[0] == '-' ? buffer + 1 : buffer;
  std::string out = buffer[0] == '-' ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The buddy's number, when its text is one.
bool read_buddy(const UpDown& u, int* out) {
  if (u.buddy == nullptr || !IsWindow(u.buddy)) return false;
  char text[64] = {};
  GetWindowTextA(u.buddy, text, sizeof text);
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ',') s += *p;
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, u.base == 16 ? 16 : 10);
  while (end && (*end == ' ')) ++end;
  if (end == nullptr || *end != 0) return false;
  *out = static_cast<int>(v);
  return true;
}

void write_buddy(HWND hwnd, const UpDown& u) {
  if (!(style_of(hwnd) & UDS_SETBUDDYINT) || u.buddy == nullptr || !IsWindow(u.buddy)) return;
  std::string text = format(u, u.pos, !(style_of(hwnd) & UDS_NOTHOUSANDS));
  SetWindowTextA(u.buddy, text.c_str());
}

// Moves `delta` steps as Windows does: past an end it wraps to the other end
// with UDS_WRAP, or stops at the end. False when the position stayed.
bool offset(HWND hwnd, UpDown& u, int delta) {
  int target = u.pos + delta;
  if (!in_range(u, target)) {
    if (style_of(hwnd) & UDS_WRAP) {
      bool towards_max = (u.max >= u.min) == (delta > 0);
      target = towards_max ? u.min : u.max;
    } else {
      bool past_max = (u.max > u.min && target > u.max) || (u.max < u.min && target < u.max);
      target = past_max ? u.max : u.min;
    }
  }
  bool moved = target != u.pos;
  u.pos = target;
  return moved;
}

// One step of an arrow: asked, moved, written and told.
void step(HWND hwnd, UpDown& u, int direction) {
  if (style_of(hwnd) & UDS_SETBUDDYINT) {
    int v;
    if (read_buddy(u, &v) && in_range(u, v)) u.pos = v;
  }
  int delta = direction * static_cast<int>(u.accel.empty() ? 1 : u.accel[0].nInc);
  if (u.max < u.min) delta = -delta;  // the up arrow goes towards the upper end
  NMUPDOWN nm{};
  nm.iPos = u.pos;
  nm.iDelta = delta;
  if (user32::controls::notify(hwnd, &nm.hdr, UDN_DELTAPOS)) return;
  delta = nm.iDelta;
  // At an end nothing moves, but the parent still hears the position.
  if (offset(hwnd, u, delta)) write_buddy(hwnd, u);
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, u.pos),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Places the control beside its buddy (UDS_ALIGNRIGHT/LEFT), taking its width from it.
void align_to_buddy(HWND hwnd, UpDown& u) {
  DWORD style = style_of(hwnd);
  if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || u.buddy == nullptr) return;
  RECT buddy = tree::rect_in_parent(u.buddy), me = tree::rect_in_parent(hwnd);
  int width = me.right - me.left;
  if (width <= 0) width = 16;
  int bw = std::max(0, static_cast<int>(buddy.right - buddy.left) - width + 2);
  int bh = buddy.bottom - buddy.top;
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(u.buddy, nullptr, buddy.left, buddy.top, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, buddy.left + bw - 2, buddy.top, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(u.buddy, nullptr, buddy.left + width - 2, buddy.top, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, buddy.left, buddy.top, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// With UDS_ARROWKEYS the buddy's Up and Down keys step the control: the
// buddy's procedure is wrapped, the rest of its messages go on to its own.
struct Wrapped {
  WNDPROC original = nullptr;
  HWND updown = nullptr;
};

std::mutex& wraps_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, Wrapped>& wraps() {
  static auto* m = new std::map<HWND, Wrapped>;
  return *m;
}

LRESULT CALLBACK buddy_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Wrapped w;
  {
    std::lock_guard g(wraps_mutex());
    auto it = wraps().find(hwnd);
    if (it == wraps().end()) return DefWindowProcA(hwnd, msg, wp, lp);
    w = it->second;
    if (msg == WM_NCDESTROY) wraps().erase(it);
  }
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && IsWindow(w.updown)) {
    UpDown* u = user32::controls::state_of<UpDown>(w.updown);
    if (u && u->buddy == hwnd) {
      step(w.updown, *u, wp == VK_UP ? 1 : -1);
      return 0;
    }
  }
  if (msg == WM_GETDLGCODE) return CallWindowProcA(w.original, hwnd, msg, wp, lp) | DLGC_WANTARROWS;
  return CallWindowProcA(w.original, hwnd, msg, wp, lp);
}

void wrap_buddy(HWND hwnd, HWND buddy) {
  if (buddy == nullptr || !(style_of(hwnd) & UDS_ARROWKEYS)) return;
  std::lock_guard g(wraps_mutex());
  auto it = wraps().find(buddy);
  if (it != wraps().end()) {
    it->second.updown = hwnd;
    return;
  }
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC));
  if (original == nullptr) return;
  wraps()[buddy] = Wrapped{original, hwnd};
  SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buddy_proc));
}

HWND set_buddy(HWND hwnd, UpDown& u, HWND buddy) {
  HWND old = u.buddy;
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  align_to_buddy(hwnd, u);
  wrap_buddy(hwnd, u.buddy);
  return old;
}

// Which arrow a point is on: +1 the up (right) one, -1 the other.
int arrow_at(HWND hwnd, LPARAM lp) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (horizontal(hwnd)) return static_cast<short>(LOWORD(lp)) >= c.right / 2 ? 1 : -1;
  return static_cast<short>(HIWORD(lp)) < c.bottom / 2 ? 1 : -1;
}

void draw(HWND hwnd, UpDown& u, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  bool h = horizontal(hwnd);
  bool disabled = (style_of(hwnd) & WS_DISABLED) != 0;
  RECT first = c, second = c;
  if (h) {
    first.right = second.left = c.right / 2;
  } else {
    first.bottom = second.top = c.bottom / 2;
  }
  for (int k = 0; k < 2; ++k) {
    RECT box = k == 0 ? first : second;
    bool pushed = (k == 0 && u.pressed == (h ? -1 : 1)) || (k == 1 && u.pressed == (h ? 1 : -1));
    paint::fill(dc, box, COLOR_3DFACE);
    RECT frame = box;
    paint::push_frame(dc, &frame, false, pushed);
    int cx = (box.left + box.right) / 2 + (pushed ? 1 : 0), cy = (box.top + box.bottom) / 2 + (pushed ? 1 : 0);
    COLORREF ink = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    for (int i = 0; i < 3; ++i)
      for (int j = -i; j <= i; ++j) {
        int d = k == 0 ? i : 2 - i;  // the first arrow points up (left), the second down (right)
        if (h)
          SetPixelV(dc, cx - 1 + d, cy + j, ink);
        else
          SetPixelV(dc, cx + j, cy - 1 + d, ink);
      }
  }
}

LRESULT updown_proc(HWND hwnd, UpDown& u, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      if (style_of(hwnd) & UDS_AUTOBUDDY) {
        // The buddy is the window made just before this one.
        HWND parent = GetParent(hwnd);
        HWND before = nullptr;
        for (uint32_t c : tree::children(tree::value_of(parent))) {
          if (c == tree::value_of(hwnd)) break;
          before = tree::hwnd_of(c);
        }
        set_buddy(hwnd, u, before);
      }
      return 0;
    case UDM_SETRANGE:
      u.max = static_cast<short>(LOWORD(lp));
      u.min = static_cast<short>(HIWORD(lp));
      if (!in_range(u, u.pos)) u.pos = u.min;
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(u.max), static_cast<WORD>(u.min));
    case UDM_SETRANGE32:
      u.min = static_cast<int>(wp);
      u.max = static_cast<int>(lp);
      if (!in_range(u, u.pos)) u.pos = u.min;
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = u.min;
      if (lp) *reinterpret_cast<int*>(lp) = u.max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u.pos;
      int want = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp);
      int lo = std::min(u.min, u.max), hi = std::max(u.min, u.max);
      u.pos = std::clamp(want, lo, hi);
      write_buddy(hwnd, u);
      return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool ok = true;
      if (style_of(hwnd) & UDS_SETBUDDYINT) {
        int v;
        if (read_buddy(u, &v) && in_range(u, v))
          u.pos = v;
        else if (u.buddy)
          ok = false;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
        return u.pos;
      }
      return MAKELONG(static_cast<WORD>(u.pos), ok ? 0 : 1);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(set_buddy(hwnd, u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(u.buddy);
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      return std::exchange(u.base, static_cast<int>(wp));
    }
    case UDM_GETBASE:
      return u.base;
    case UDM_SETACCEL: {
      auto* list = reinterpret_cast<const UDACCEL*>(lp);
      if (list == nullptr || wp == 0 || wp > 64) return FALSE;
      u.accel.assign(list, list + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* list = reinterpret_cast<UDACCEL*>(lp);
      size_t n = std::min(u.accel.size(), static_cast<size_t>(wp));
      if (list)
        for (size_t i = 0; i < n; ++i) list[i] = u.accel[i];
      return static_cast<LRESULT>(u.accel.size());
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd)) return 0;
      u.pressed = arrow_at(hwnd, lp);
      redraw(hwnd);
      step(hwnd, u, u.pressed);
      SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wp != kRepeatTimer) return DefWindowProcA(hwnd, msg, wp, lp);
      if (u.pressed == 0) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      step(hwnd, u, u.pressed);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: {
      if (u.pressed == 0) return 0;
      u.pressed = 0;
      KillTimer(hwnd, kRepeatTimer);
      redraw(hwnd);
      HWND parent = GetParent(hwnd);
      if (parent)
        SendMessageA(parent, horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, u.pos),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_ENABLE:
      redraw(hwnd);
      return 0;
    default:
      return user32::controls::paint_messages(hwnd, msg, wp, lp, nullptr, [&](HDC dc) { draw(hwnd, u, dc); });
  }
}

}  // namespace

void register_updown() {
  user32::controls::register_class(UPDOWN_CLASSA, user32::controls::window_proc<UpDown, updown_proc>, CS_DBLCLKS);
}

}  // namespace comctl32
