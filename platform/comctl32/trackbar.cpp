// The trackbar (msctls_trackbar32): a thumb on a channel between a range's
// ends, with line and page sizes.
//
// What tells the parent: the user only, with WM_HSCROLL (WM_VSCROLL for
// TBS_VERT) and the trackbar in lParam, after the position has moved. A click
// in the channel moves a page towards it (TB_PAGEUP/TB_PAGEDOWN, repeated
// while the button is held), a drag sends TB_THUMBTRACK with each new
// position, then TB_THUMBPOSITION where it is let go, and every press ends
// with TB_ENDTRACK; keys send TB_LINEUP/DOWN, TB_PAGEUP/DOWN, TB_TOP/BOTTOM
// when the position moved, and TB_ENDTRACK as the key comes up. TBM_SETPOS,
// TBM_SETRANGE and the other messages of the program tell nothing.
#include <windows.h>
#include <commctrl.h>
#include <wingdi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common_controls.h"
#include "control.h"
#include "control_paint.h"

namespace comctl32 {
namespace {

using user32::controls::Answer;
using user32::controls::style_of;
namespace paint = user32::paint;

// Turns mouse, keys and TBM_ messages into one position between min and max and reports the user's
// moves to the parent. Geometry isn't stored: offset_of and pos_at convert between a position and
// a place along the channel, and painting and mouse handling build on them. A press lasts from
// WM_LBUTTONDOWN until end_press, with page_step moving the thumb at timer ticks. The position is
// written before tell runs, so a parent that sends TBM_GETPOS from its handler reads the new
// value.
constexpr UINT_PTR kRepeatTimer = 0x7B01;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
constexpr int kThumbWidth = 11;    // along the channel
constexpr int kDefaultLength = 21; // across it
constexpr int kChannelInset = 8;   // from each end of the control

// The default page of 20 is a fifth of the default range, the same share range_changed works out.
// Once page_set is true the program's own page size outlives later range changes.
struct Trackbar {
  LONG min = 0, max = 100, pos = 0;
  LONG line = 1, page = 20;
  bool page_set = false;
  LONG sel_start = 0, sel_end = 0;
  LONG tic_freq = 1;
  std::vector<LONG> tics;
  int thumb_length = kDefaultLength;
  // The press in progress.
  enum class Press { kNone, kThumb, kPageUp, kPageDown } press = Press::kNone;
  LONG page_target = 0;  // where a held page press stops
  // Where the thumb was gripped, counted from its centre; negative when that was before the
  // centre.
  int drag_offset = 0;
  bool focused = false;
  HFONT font = nullptr;
};

bool vertical(HWND hwnd) { return (style_of(hwnd) & TBS_VERT) != 0; }
// The background needs no erasing, because draw fills the whole client area itself.
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

void tell(HWND hwnd, int code, LONG pos = 0) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  // Two codes carry the position, and in 16 bits: 70000 would arrive as 4464, so a parent with a
  // wide range has to ask with TBM_GETPOS.
  WPARAM wp = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, pos) : static_cast<WPARAM>(code);
  SendMessageA(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, wp, reinterpret_cast<LPARAM>(hwnd));
}

// std::clamp requires a lower bound that isn't above the upper one; the inner max keeps that true
// even for a reversed range.
LONG clamp(const Trackbar& t, LONG p) { return std::clamp(p, t.min, std::max(t.min, t.max)); }

// Run after each change of min or max. The range is put in order first, since the page size and
// the position are derived from it. A range of 0 to 50 gives a page of 10; 0 to 3 would give 0 and
// is raised to 1.
void range_changed(Trackbar& t) {
  if (t.max < t.min) t.max = t.min;
  if (!t.page_set) t.page = std::max<LONG>(1, (t.max - t.min) / 5);
  t.pos = clamp(t, t.pos);
}

// The channel's rectangle and the thumb's, in client coordinates.
RECT channel_rect(HWND hwnd, const Trackbar& t) {
  RECT c;
  GetClientRect(hwnd, &c);
  bool v = vertical(hwnd);
  int across = std::min<int>(t.thumb_length, v ? c.right : c.bottom);
  // The channel lies under the middle of the thumb, not of the control. A thumb length of 21 in a
  // control 30 high gives middle 10 and a channel from 8 to 12, which leaves the space below for
  // the ticks.
  int middle = (v ? c.right : c.bottom) >= across ? across / 2 : (v ? c.right : c.bottom) / 2;
  if (v) return RECT{middle - 2, c.top + kChannelInset, middle + 2, c.bottom - kChannelInset};
  return RECT{c.left + kChannelInset, middle - 2, c.right - kChannelInset, middle + 2};
}

// How far along the channel (from its start) the thumb's centre is for `pos`.
int offset_of(HWND hwnd, const Trackbar& t, LONG pos) {
  RECT ch = channel_rect(hwnd, t);
  // The thumb stays wholly inside the channel, so its centre travels the channel's length less one
  // thumb width. A control 127 wide has a channel of 111 and a travel of 100; position 25 of 0 to
  // 50 is then at 5 + 50 = 55.
  int travel = (vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left) - kThumbWidth;
  // Without room to travel or with an empty range the thumb rests at the start, and the division
  // below is never by zero.
  if (travel <= 0 || t.max <= t.min) return kThumbWidth / 2;
  return kThumbWidth / 2 + static_cast<int>(static_cast<long long>(travel) * (pos - t.min) / (t.max - t.min));
}

RECT thumb_rect(HWND hwnd, const Trackbar& t) {
  RECT ch = channel_rect(hwnd, t);
  RECT c;
  GetClientRect(hwnd, &c);
  int across = std::min<int>(t.thumb_length, vertical(hwnd) ? c.right : c.bottom);
  // Goes from the centre back to the leading edge. In the 127 wide control with position 25 of 0
  // to 50, the thumb spans 58 to 69.
  int at = offset_of(hwnd, t, t.pos) - kThumbWidth / 2;
  if (vertical(hwnd)) return RECT{0, ch.top + at, across, ch.top + at + kThumbWidth};
  return RECT{ch.left + at, 0, ch.left + at + kThumbWidth, across};
}

// The position a point along the channel stands for (the thumb's centre there).
LONG pos_at(HWND hwnd, const Trackbar& t, int along) {
  RECT ch = channel_rect(hwnd, t);
  int start = vertical(hwnd) ? ch.top : ch.left;
  int travel = (vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left) - kThumbWidth;
  if (travel <= 0) return t.min;
  // A point beyond either end counts as that end, so dragging too far holds the thumb at min or
  // max.
  int offset = std::clamp(along - start - kThumbWidth / 2, 0, travel);
  long long span = static_cast<long long>(t.max) - t.min;
  // Half the travel is added to round to the nearest position. With travel 100 and 0 to 50, a
  // point at 64 in a channel starting at 8 gives offset 51, which is 25.5 and becomes 26.
  return clamp(t, t.min + static_cast<LONG>((offset * span + travel / 2) / travel));
}

int along_of(HWND hwnd, LPARAM lp) {
  return vertical(hwnd) ? static_cast<short>(HIWORD(lp)) : static_cast<short>(LOWORD(lp));
}

// One step of a held page press; false once the thumb has reached the click.
bool page_step(HWND hwnd, Trackbar& t) {
  if (t.press == Trackbar::Press::kPageUp) {
    if (t.pos <= t.page_target) return false;
    // The step is cut short at the target so the thumb doesn't jump past the click and back. From
    // 50 with page 20 and target 15 it goes to 30, then 15, and the next call returns false.
    t.pos = clamp(t, std::max(t.pos - t.page, t.page_target));
    redraw(hwnd);
    tell(hwnd, TB_PAGEUP);
    return true;
  }
  if (t.press == Trackbar::Press::kPageDown) {
    if (t.pos >= t.page_target) return false;
    t.pos = clamp(t, std::min(t.pos + t.page, t.page_target));
    redraw(hwnd);
    tell(hwnd, TB_PAGEDOWN);
    return true;
  }
  return false;
}

// Several messages can end the same press, so this must work when called again. press is cleared
// before the parent is told: if its handler causes another call, that one returns at once and
// TB_ENDTRACK isn't sent twice.
void end_press(HWND hwnd, Trackbar& t) {
  if (t.press == Trackbar::Press::kNone) return;
  bool thumb = t.press == Trackbar::Press::kThumb;
  t.press = Trackbar::Press::kNone;
  KillTimer(hwnd, kRepeatTimer);
  redraw(hwnd);
  if (thumb) tell(hwnd, TB_THUMBPOSITION, t.pos);
  tell(hwnd, TB_ENDTRACK);
}

void draw(HWND hwnd, Trackbar& t, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  DWORD style = style_of(hwnd);
  HBRUSH brush = user32::controls::control_brush(hwnd, dc, WM_CTLCOLORSTATIC);
  paint::fill(dc, c, brush);
  RECT ch = channel_rect(hwnd, t);
  RECT edge = ch;
  // BF_ADJUST shrinks edge to the inside of the border, which is filled next; ch keeps the full
  // size, from which the ticks are placed.
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  paint::fill(dc, edge, COLOR_WINDOW);
  // Tick marks below (or right of) the channel: the ends, and every frequency step.
  if ((style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS) && t.max > t.min) {
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    bool v = vertical(hwnd);
    RECT thumb = thumb_rect(hwnd, t);
    int base = v ? thumb.right + 1 : thumb.bottom + 1;
    auto tick = [&](LONG p, int len) {
      // Uses the same conversion as the thumb, so a tick lines up with the thumb's centre at that
      // position.
      int at = (v ? ch.top : ch.left) + offset_of(hwnd, t, p);
      for (int k = 0; k < len; ++k) SetPixelV(dc, v ? base + k : at, v ? at : base + k, ink);
    };
    LONG freq = std::max<LONG>(1, t.tic_freq);
    for (LONG p = t.min; p <= t.max; p += freq) tick(p, 3);
    // The ends are drawn separately and a pixel longer. The last needs it, as the steps may miss
    // it: 0 to 10 with frequency 4 marks 0, 4 and 8.
    tick(t.max, 4);
    tick(t.min, 4);
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT thumb = thumb_rect(hwnd, t);
    paint::fill(dc, thumb, COLOR_3DFACE);
    RECT frame = thumb;
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  if (t.focused) DrawFocusRect(dc, &c);
}

// The position, the range and the line and page sizes.
Answer range_message(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_GETPOS:
      return t.pos;
    case TBM_SETPOS: {
      LONG p = clamp(t, static_cast<LONG>(lp));
      if (p != t.pos) {
        t.pos = p;
        // wParam decides about the repaint alone; the position has changed either way.
        if (wp) redraw(hwnd);
      }
      return 0;
    }
    case TBM_GETRANGEMIN:
      return t.min;
    case TBM_GETRANGEMAX:
      return t.max;
    case TBM_SETRANGE:
      // Each end is a signed 16-bit half of lParam, so 0xFFF6 means -10. A wider range has to be
      // set with TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      t.min = static_cast<short>(LOWORD(lp));
      t.max = static_cast<short>(HIWORD(lp));
      range_changed(t);
      if (wp) redraw(hwnd);
      return 0;
    case TBM_SETRANGEMIN:
      t.min = static_cast<LONG>(lp);
      // A new minimum above the maximum pulls it up: 120 on a range of 0 to 100 gives 120 to 120.
      if (t.max < t.min) t.max = t.min;
      range_changed(t);
      if (wp) redraw(hwnd);
      return 0;
    case TBM_SETRANGEMAX:
      // Here the minimum holds instead: a maximum of -5 on a range starting at 0 becomes 0.
      t.max = std::max(static_cast<LONG>(lp), t.min);
      range_changed(t);
      if (wp) redraw(hwnd);
      return 0;
    case TBM_SETLINESIZE:
      return std::exchange(t.line, static_cast<LONG>(lp));
    case TBM_GETLINESIZE:
      return t.line;
    case TBM_SETPAGESIZE: {
      LONG old = std::exchange(t.page, static_cast<LONG>(lp));
      t.page_set = true;
      return old;
    }
    case TBM_GETPAGESIZE:
      return t.page;
    default:
      return std::nullopt;
  }
}

// The tick marks and the selection range.
Answer mark_message(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_SETTICFREQ:
      // Zero and negative steps become 1, as the tick loop has to move forward.
      t.tic_freq = static_cast<LONG>(wp) > 0 ? static_cast<LONG>(wp) : 1;
      redraw(hwnd);
      return 0;
    case TBM_SETTIC:
      if (static_cast<LONG>(lp) < t.min || static_cast<LONG>(lp) > t.max) return FALSE;
      t.tics.push_back(static_cast<LONG>(lp));
      return TRUE;
    case TBM_GETTIC:
      return static_cast<size_t>(wp) < t.tics.size() ? t.tics[static_cast<size_t>(wp)] : -1;
    case TBM_GETNUMTICS:
      // The two ends are counted although they aren't kept in tics, so the answer is 2 for an
      // empty list.
      return static_cast<LRESULT>(t.tics.size()) + 2;
    case TBM_CLEARTICS:
      t.tics.clear();
      if (wp) redraw(hwnd);
      return 0;
    case TBM_SETSEL:
      t.sel_start = static_cast<short>(LOWORD(lp));
      t.sel_end = static_cast<short>(HIWORD(lp));
      if (wp) redraw(hwnd);
      return 0;
    case TBM_SETSELSTART:
      t.sel_start = static_cast<LONG>(lp);
      return 0;
    case TBM_SETSELEND:
      t.sel_end = static_cast<LONG>(lp);
      return 0;
    case TBM_GETSELSTART:
      return t.sel_start;
    case TBM_GETSELEND:
      return t.sel_end;
    case TBM_CLEARSEL:
      t.sel_start = t.sel_end = 0;
      return 0;
    default:
      return std::nullopt;
  }
}

// Where the thumb and the channel are.
Answer layout_message(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_GETTHUMBRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = thumb_rect(hwnd, t);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = channel_rect(hwnd, t);
      return 0;
    case TBM_SETTHUMBLENGTH:
      t.thumb_length = std::clamp(static_cast<int>(wp), 1, 255);
      redraw(hwnd);
      return 0;
    case TBM_GETTHUMBLENGTH:
      return t.thumb_length;
    default:
      return std::nullopt;
  }
}

// A press on the thumb or in the channel, held and let go.
Answer mouse_message(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      int along = along_of(hwnd, lp);
      RECT thumb = thumb_rect(hwnd, t);
      int thumb_start = vertical(hwnd) ? thumb.top : thumb.left;
      int thumb_end = vertical(hwnd) ? thumb.bottom : thumb.right;
      // The place along the channel decides alone, so a press beside the thumb but level with it
      // grabs it as well.
      if (along >= thumb_start && along < thumb_end) {
        t.press = Trackbar::Press::kThumb;
        // Keeps the thumb from jumping when it is gripped off centre. With the thumb at 58 to 69,
        // a press at 60 stores -3, and a move to 70 puts the centre at 73.
        t.drag_offset = along - (thumb_start + kThumbWidth / 2);
        redraw(hwnd);
        return 0;
      }
      // Fixed for the whole press: moving the mouse while the button is held doesn't shift the
      // place where paging stops.
      t.page_target = pos_at(hwnd, t, along);
      t.press = along < thumb_start ? Trackbar::Press::kPageUp : Trackbar::Press::kPageDown;
      page_step(hwnd, t);
      // The first page was moved at once; the longer first wait lets a short click move one page.
      // If the press is already over when the timer fires, page_step returns false and the timer
      // is stopped.
      SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp != kRepeatTimer) return DefWindowProcA(hwnd, msg, wp, lp);
      if (!page_step(hwnd, t)) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      // Setting a timer with the same id replaces it, which shortens the wait from 400 to 100 ms
      // after the first repeat.
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      if (t.press == Trackbar::Press::kThumb) {
        LONG p = pos_at(hwnd, t, along_of(hwnd, lp) - t.drag_offset);
        // Mouse moves that round to the same position send nothing.
        if (p != t.pos) {
          t.pos = p;
          redraw(hwnd);
          tell(hwnd, TB_THUMBTRACK, p);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      end_press(hwnd, t);
      return 0;
    default:
      return std::nullopt;
  }
}

// The keys and the focus.
Answer key_message(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      LONG old = t.pos;
      int code;
      switch (wp) {
        case VK_LEFT:
        case VK_UP:
          t.pos = clamp(t, t.pos - t.line);
          code = TB_LINEUP;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          t.pos = clamp(t, t.pos + t.line);
          code = TB_LINEDOWN;
          break;
        case VK_PRIOR:
          t.pos = clamp(t, t.pos - t.page);
          code = TB_PAGEUP;
          break;
        case VK_NEXT:
          t.pos = clamp(t, t.pos + t.page);
          code = TB_PAGEDOWN;
          break;
        case VK_HOME:
          t.pos = t.min;
          code = TB_TOP;
          break;
        case VK_END:
          t.pos = t.max;
          code = TB_BOTTOM;
          break;
        default:
          // Leaves before code is read, since no other key gives it a value.
          return 0;
      }
      // A key that can't move the thumb, such as VK_HOME at the minimum, sends no scroll code,
      // though letting it go still sends TB_ENDTRACK.
      if (t.pos != old) {
        redraw(hwnd);
        tell(hwnd, code);
      }
      return 0;
    }
    case WM_KEYUP:
      switch (wp) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          tell(hwnd, TB_ENDTRACK);
          return 0;
        default:
          return 0;
      }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t.focused = msg == WM_SETFOCUS;
      // Without the focus a held press is closed, so the repeat timer doesn't go on paging.
      if (!t.focused) end_press(hwnd, t);
      redraw(hwnd);
      return 0;
    default:
      return std::nullopt;
  }
}

// The handlers share nothing but the Trackbar they are given, so whatever must last from one
// message to the next belongs in it.
LRESULT trackbar_proc(HWND hwnd, Trackbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  return user32::controls::handle_in_turn(hwnd, t, msg, wp, lp,
                                          {range_message, mark_message, layout_message, mouse_message, key_message}, draw);
}

}  // namespace

void register_trackbar() {
  user32::controls::register_class(TRACKBAR_CLASSA, user32::controls::window_proc<Trackbar, trackbar_proc>,
                                   CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace comctl32
