// Mouse and keyboard events into messages. The screen (or a test's
// injector) puts raw events into the input list of the thread that owns the
// window under the mouse or in front; when that thread next looks at its
// queue and no posted message waits, each event becomes a message there:
//
//   mouse: the window under the point (the capture window while there is
//   one; disabled windows let it through to their parent, HTTRANSPARENT too),
//   WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE and activation for a press
//   on an inactive window, then the client message with client coordinates
//   and the MK_ flags of the moment, or the non-client one with the hit
//   code. A second press of the same button on the same window within the
//   double-click time and distance is a double click for a class with
//   CS_DBLCLKS (always on the non-client area); the press after it starts over.
//
//   keyboard: WM_KEYDOWN/WM_KEYUP to the focus window, WM_SYSKEYDOWN and
//   WM_SYSKEYUP with Alt, for F10 and Alt themselves, and to the active
//   window when nothing has the focus; lParam carries the repeat count, scan
//   code, extended, context and previous-state bits as Windows sets them.
//
// An event is turned into its message once (the sends happen then) and kept
// until the message is removed, so PeekMessageA without PM_REMOVE sees the
// same message GetMessageA takes later. GetKeyState follows the messages as
// they are removed.
#include <windows.h>
#include <winuser.h>

#include <cstdlib>

#include "handles.h"
#include "input_state.h"
#include "metrics.h"
#include "state.h"
#include "window_layer.h"

namespace user32::layer {
namespace {

using input::thread_input;

constexpr int64_t kRaw = 0, kCooking = 1, kCooked = 2;

bool filter_matches(UINT msg, uint32_t hwnd, uint32_t hwnd_filter, UINT min, UINT max) {
  if (!(min == 0 && max == 0)) {
    bool in = min <= max ? (msg >= min && msg <= max) : (msg >= min || msg <= max);
    if (!in) return false;
  }
  return hwnd_filter == 0 || is_self_or_descendant(hwnd, hwnd_filter);
}

struct Cooked {
  bool drop = true;
  uint32_t hwnd = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  uint32_t update = 0;  // what GetKeyState learns when it is removed: kind << 16 | key
};

UINT button_message(UINT kind, UINT button, bool client) {
  UINT base_client = button == 2 ? WM_RBUTTONDOWN : button == 3 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  UINT base_nc = button == 2 ? WM_NCRBUTTONDOWN : button == 3 ? WM_NCMBUTTONDOWN : WM_NCLBUTTONDOWN;
  UINT base = client ? base_client : base_nc;
  return kind == kRawButtonUp ? base + 1 : base;
}

bool class_has_dblclks(uint32_t hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  return w && (w->class_style & CS_DBLCLKS);
}

Cooked cook_mouse(UINT kind, uint32_t target, POINT pt, WPARAM wparam, LPARAM lparam, DWORD time) {
  Cooked c;
  auto& ti = thread_input();
  UINT mk = static_cast<UINT>(lparam & 0xFF);
  uint32_t win = 0;
  bool captured = false;
  {
    Lock lock;
    // The thread's capture takes the event, whichever of its windows it was meant for.
    WindowRecord* cw = find_window(table().header.capture);
    if (cw && owned_by_this_thread(*cw)) {
      captured = true;
      win = cw->handle;
    } else {
      WindowRecord* t = find_window(target);
      t = t ? top_of(*t) : nullptr;
      if (t == nullptr || !is_shown(*t) || (t->style & WS_DISABLED)) return c;
      win = window_at(t->handle, pt);
    }
  }
  if (win == 0) return c;
  if (kind == kRawWheel) {
    uint32_t focus = ti.focus ? ti.focus : active_window();
    if (focus == 0) return c;
    c.drop = false;
    c.hwnd = focus;
    c.message = WM_MOUSEWHEEL;
    c.wparam = MAKEWPARAM(mk, static_cast<WORD>(static_cast<SHORT>(wparam)));
    c.lparam = MAKELPARAM(pt.x, pt.y);
    return c;
  }
  LPARAM screen = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  int hit = HTCLIENT;
  if (!captured) {
    for (int step = 0; step < 32; ++step) {
      hit = static_cast<int>(send(win, WM_NCHITTEST, 0, screen));
      if (hit != HTTRANSPARENT) break;
      Lock lock;
      WindowRecord* w = find_window(win);
      WindowRecord* p = w ? parent_of(*w) : nullptr;
      if (p == nullptr) break;
      win = p->handle;
    }
    if (hit == HTTRANSPARENT || hit == HTERROR) return c;
  }
  UINT button = static_cast<UINT>(wparam);
  bool client = hit == HTCLIENT;
  UINT msg = kind == kRawMove ? (client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE) : button_message(kind, button, client);
  if (!captured) send(win, WM_SETCURSOR, static_cast<WPARAM>(win), MAKELPARAM(hit, msg));
  if (kind == kRawButtonDown && !captured) {
    uint32_t top = 0;
    {
      Lock lock;
      WindowRecord* w = find_window(win);
      WindowRecord* t = w ? top_of(*w) : nullptr;
      top = t && owned_by_this_thread(*t) ? t->handle : 0;
    }
    if (top && top != active_window()) {
      LRESULT ma = send(win, WM_MOUSEACTIVATE, static_cast<WPARAM>(top), MAKELPARAM(hit, msg));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) activate(top, true);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return c;
    }
  }
  if (kind == kRawButtonDown) {
    int cx = metrics::get(SM_CXDOUBLECLK), cy = metrics::get(SM_CYDOUBLECLK);
    bool second = ti.click_hwnd == win && ti.click_button == button && time - ti.click_time <= metrics::kDoubleClickMs &&
                  std::abs(pt.x - ti.click_at.x) <= cx / 2 && std::abs(pt.y - ti.click_at.y) <= cy / 2;
    if (second) {
      ti.click_hwnd = 0;
      if (!client || class_has_dblclks(win)) msg += 2;  // ...DOWN to ...DBLCLK
    } else {
      ti.click_hwnd = win;
      ti.click_button = button;
      ti.click_time = time;
      ti.click_at = pt;
    }
  }
  c.drop = false;
  c.hwnd = win;
  c.message = msg;
  if (client) {
    POINT origin{0, 0};
    {
      Lock lock;
      if (WindowRecord* w = find_window(win)) origin = client_screen_origin(*w);
    }
    c.wparam = mk;
    c.lparam = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(pt.x - origin.x)),
                          static_cast<WORD>(static_cast<SHORT>(pt.y - origin.y)));
  } else {
    c.wparam = static_cast<WPARAM>(hit);
    c.lparam = screen;
  }
  if (kind != kRawMove) c.update = (kind << 16) | button;
  return c;
}

Cooked cook_key(UINT kind, WPARAM wparam, LPARAM lparam) {
  Cooked c;
  UINT vk = static_cast<UINT>(wparam & 0xFF);
  bool down = kind == kRawKeyDown;
  uint32_t win = GetFocus() ? from_hwnd(GetFocus()) : 0;
  bool sys = false;
  if (win == 0) {
    win = active_window();
    sys = true;
  }
  if (win == 0) return c;
  bool alt = (lparam & input::kRawAlt) != 0;
  if (vk == VK_MENU || vk == VK_F10 || (alt && !(lparam & input::kRawControl))) sys = true;
  bool previous = down ? (wparam & input::kRawRepeat) != 0 : true;
  bool extended = (wparam & input::kRawExtended) != 0 || input::is_extended(vk);
  c.drop = false;
  c.hwnd = win;
  c.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  c.wparam = vk;
  uint32_t lp = 1u | (input::scan_code(vk) << 16) | (extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) |
                (previous ? 1u << 30 : 0) | (down ? 0 : 1u << 31);
  c.lparam = static_cast<LPARAM>(lp);
  c.update = (kind << 16) | vk | ((wparam & input::kRawRepeat) ? 0x100 : 0);
  return c;
}

// What GetKeyState knows once a message is removed.
void learn(uint32_t update) {
  auto& ti = thread_input();
  UINT kind = update >> 16;
  UINT key = update & 0xFF;
  bool repeat = (update & 0x100) != 0;
  if (kind == kRawButtonDown || kind == kRawButtonUp) {
    static const UINT kButtons[] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    UINT vk = key < 4 ? kButtons[key] : 0;
    if (vk == 0) return;
    if (kind == kRawButtonDown) {
      ti.keys[vk] = static_cast<uint8_t>((ti.keys[vk] ^ 0x01) | 0x80);
      ti.alt_alone = false;
    } else {
      ti.keys[vk] &= 0x01;
    }
    return;
  }
  if (kind == kRawKeyDown) {
    if (!repeat) ti.keys[key] ^= 0x01;
    ti.keys[key] |= 0x80;
    if (key == VK_MENU)
      ti.alt_alone = !repeat ? true : ti.alt_alone;
    else
      ti.alt_alone = false;
  } else if (kind == kRawKeyUp) {
    ti.keys[key] &= 0x01;
  }
}

Cooked cook(UINT kind, uint32_t hwnd, POINT pt, WPARAM wparam, LPARAM lparam, DWORD time) {
  switch (kind) {
    case kRawMove:
    case kRawButtonDown:
    case kRawButtonUp:
    case kRawWheel:
      return cook_mouse(kind, hwnd, pt, wparam, lparam, time);
    case kRawKeyDown:
    case kRawKeyUp:
      return cook_key(kind, wparam, lparam);
    case kRawActivate:
      activate(hwnd, false);
      return Cooked{};
    case kRawDeactivate:
      deactivate_thread(static_cast<uint32_t>(wparam), static_cast<DWORD>(lparam));
      return Cooked{};
    default:
      return Cooked{};
  }
}

uint32_t predecessor(const MessageList& list, uint32_t ref) {
  uint32_t prev = 0;
  for (uint32_t r = list.head, steps = 0; r != 0 && r <= kMaxMessages && steps < kMaxMessages; ++steps) {
    if (r == ref) return prev;
    prev = r;
    r = message(r).next;
  }
  return prev;
}

}  // namespace

bool queue_raw(Lock& lock, uint32_t hwnd, RawKind kind, POINT pt, WPARAM wparam, LPARAM lparam, DWORD time) {
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr || w->queue >= kMaxQueues) return false;
  QueueRecord& q = table().queues[w->queue];
  if (q.generation == 0) return false;
  if (kind == kRawMove && q.input.tail != 0 && q.input.tail <= kMaxMessages) {
    MessageRecord& last = message(q.input.tail);
    if (last.state == MessageState::kInput && last.result == kRaw && last.message == kRawMove && last.hwnd == hwnd) {
      // The newer position replaces one not yet taken, as Windows keeps one mouse move.
      last.pt_x = pt.x;
      last.pt_y = pt.y;
      last.lparam = lparam;
      last.time = time;
      bump(q.change);
      lock.wake_later(&q.change);
      return true;
    }
  }
  if (q.input.count >= kPostedLimit) return false;
  uint32_t ref = alloc_message();
  if (ref == 0) return false;
  MessageRecord& m = message(ref);
  m.state = MessageState::kInput;
  m.target_queue = w->queue;
  m.target_generation = q.generation;
  m.hwnd = hwnd;
  m.message = kind;
  m.wparam = wparam;
  m.lparam = lparam;
  m.pt_x = pt.x;
  m.pt_y = pt.y;
  m.time = time;
  m.result = kRaw;
  append(q.input, ref);
  bump(q.change);
  lock.wake_later(&q.change);
  return true;
}

bool take_input(Lock& lock, QueueRecord*& q, uint32_t hwnd_filter, bool thread_only, UINT min, UINT max,
                bool remove, MSG* out) {
  for (int round = 0; round < 4096 && q != nullptr; ++round) {
    uint32_t ref = q->input.head, prev = 0;
    for (uint32_t steps = 0; ref != 0 && ref <= kMaxMessages && steps < kPostedLimit; ++steps) {
      MessageRecord& m = message(ref);
      if (m.result != kCooked) break;
      if (!thread_only && filter_matches(m.message, m.hwnd, hwnd_filter, min, max)) {
        *out = MSG{to_hwnd(m.hwnd), m.message, m.wparam, m.lparam, m.time, POINT{m.pt_x, m.pt_y}};
        if (remove) {
          uint32_t update = m.sender_queue;
          unlink(q->input, prev, ref);
          free_message(ref);
          learn(update);
        }
        return true;
      }
      prev = ref;
      ref = m.next;
    }
    if (ref == 0 || ref > kMaxMessages) return false;
    MessageRecord& raw = message(ref);
    if (raw.result != kRaw) return false;
    raw.result = kCooking;
    UINT kind = raw.message;
    uint32_t hwnd = raw.hwnd;
    POINT pt{raw.pt_x, raw.pt_y};
    WPARAM wparam = raw.wparam;
    LPARAM lparam = raw.lparam;
    DWORD time = raw.time;
    lock.unlock();
    Cooked c = cook(kind, hwnd, pt, wparam, lparam, time);
    lock.relock();
    q = my_queue(lock);
    if (q == nullptr) return false;
    MessageRecord& done = message(ref);
    if (done.state != MessageState::kInput) continue;
    if (c.drop) {
      unlink(q->input, predecessor(q->input, ref), ref);
      free_message(ref);
      continue;
    }
    done.hwnd = c.hwnd;
    done.message = c.message;
    done.wparam = c.wparam;
    done.lparam = c.lparam;
    done.sender_queue = c.update;
    done.result = kCooked;
  }
  return false;
}

LRESULT default_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  auto& ti = thread_input();
  *handled = true;
  auto top = [&] {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root ? root : hwnd;
  };
  auto parent = [&]() -> HWND { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr; };
  switch (msg) {
    case WM_SETCURSOR: {
      if (HWND p = parent(); p && SendMessageA(p, WM_SETCURSOR, wparam, lparam)) return TRUE;
      int hit = static_cast<SHORT>(LOWORD(lparam));
      HCURSOR cursor = nullptr;
      if (hit == HTCLIENT) {
        ProcessState& ps = ProcessState::get();
        std::lock_guard local(ps.mutex);
        auto it = ps.windows.find(from_hwnd(hwnd));
        if (it != ps.windows.end())
          if (const WindowClass* c = find_class(ps, MAKEINTATOM(it->second.class_atom))) cursor = c->info.hCursor;
        if (cursor == nullptr) return FALSE;
      } else {
        LPCSTR shape = IDC_ARROW;
        switch (hit) {
          case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
          case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
          case HTTOPLEFT: case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
          case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
          default: break;
        }
        cursor = LoadCursorA(nullptr, shape);
      }
      SetCursor(cursor);
      return TRUE;
    }
    case WM_SYSKEYDOWN:
      if ((lparam & (1 << 29)) && wparam == VK_F4) {
        SendMessageA(top(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if ((wparam == VK_MENU && ti.alt_alone) || wparam == VK_F10) {
        ti.alt_alone = false;
        SendMessageA(top(), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (lparam & (1 << 29)) SendMessageA(top(), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      if (HWND p = parent()) return SendMessageA(p, msg, wparam, lparam);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

bool translate_key(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  auto& ti = thread_input();
  bool shift = ti.keys[VK_SHIFT] & 0x80, control = ti.keys[VK_CONTROL] & 0x80, caps = ti.keys[VK_CAPITAL] & 0x01;
  bool alt = (msg.lParam & (1 << 29)) != 0;
  int ch = input::key_char(static_cast<UINT>(msg.wParam), shift, caps, control && !alt);
  if (ch == 0) return false;
  UINT char_msg = msg.message == WM_SYSKEYDOWN && alt ? WM_SYSCHAR : WM_CHAR;
  return PostMessageA(msg.hwnd, char_msg, static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg.lParam) != FALSE;
}

}  // namespace user32::layer
