// The tab control (SysTabControl32): a row of tabs over a display area.
//
// What tells the parent: the user only. A click on another tab (or an arrow
// key with the focus) sends TCN_SELCHANGING through WM_NOTIFY (a non-zero
// answer keeps the current tab), then changes the tab and sends
// TCN_SELCHANGE. TCM_SETCURSEL, TCM_INSERTITEM and the other messages of the
// program tell nothing. The first tab inserted becomes the current one.
#include <windows.h>
#include <commctrl.h>
#include <wingdi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common_controls.h"
#include "control.h"
#include "control_paint.h"

namespace comctl32 {
namespace {

using user32::controls::Answer;
using user32::controls::style_of;
namespace paint = user32::paint;

// Keeps the tabs in one vector and works their rectangles out afresh for painting, hit tests and
// queries, so no stored geometry can go stale. tab_proc hands messages to four handlers, which
// return std::nullopt for those they don't take. Clicks and arrow keys go through choose, which
// asks the parent first, whereas TCM_SETCURSEL, inserting and deleting write selected and focus
// directly. Both are indexes into tabs, with -1 for none, so code that adds or removes a tab must
// shift them.
constexpr int kMaxTabs = 4096;
constexpr int kPadX = 6;     // space either side of a tab's text
constexpr int kRowExtra = 7; // a tab's height beyond its text
constexpr int kBorder = 2;   // the display area's frame and margin

struct Tab {
  std::string text;
  LPARAM data = 0;
  int image = -1;
  DWORD state = 0;
};

// A positive fixed_height replaces the measured row height in any style, but fixed_width counts
// only together with TCS_FIXEDWIDTH.
struct TabControl {
  std::vector<Tab> tabs;
  int selected = -1;
  int focus = -1;
  HFONT font = nullptr;
  int fixed_width = 0, fixed_height = 0;
  int pad_x = kPadX;
  bool focused = false;
};

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Measures the text as it is shown: an ampersand is dropped and the character after it kept, so
// "&File" measures as "File" and "A&&B" as "A&B", while a lone one at the end counts. The height
// is the font's line height, which is there for empty text too; row_height relies on that.
int text_width(HFONT font, const std::string& s, int* height) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, user32::controls::font_or_default(font));
  SIZE sz{0, 0};
  std::string shown;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    shown += s[i];
  }
  if (!shown.empty()) GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
  if (height) *height = paint::line_height(dc);
  // The former font goes back in before the DC is deleted, so the control's font is no longer
  // selected anywhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return sz.cx;
}

int row_height(const TabControl& t) {
  if (t.fixed_height > 0) return t.fixed_height;
  int h = 13;
  text_width(t.font, "", &h);
  return h + kRowExtra;
}

// Each tab's rectangle: one row from the left, the current tab unraised.
std::vector<RECT> layout(HWND hwnd, const TabControl& t) {
  std::vector<RECT> out;
  // Tabs touch without a gap. With a padding of 6, texts 30 and 40 pixels wide give widths 42 and
  // 52, so the tabs span 2 to 44 and 44 to 96.
  int x = kBorder, h = row_height(t);
  bool fixed = (style_of(hwnd) & TCS_FIXEDWIDTH) && t.fixed_width > 0;
  for (const Tab& tab : t.tabs) {
    int w = fixed ? t.fixed_width : text_width(t.font, tab.text, nullptr) + 2 * t.pad_x;
    out.push_back(RECT{x, kBorder, x + w, kBorder + h});
    x += w;
  }
  return out;
}

// Tests the plain rectangles from layout, so the extra pixels draw gives the current tab don't
// count as part of it. A point on no tab gives -1.
int hit(HWND hwnd, const TabControl& t, POINT p) {
  std::vector<RECT> rects = layout(hwnd, t);
  for (size_t i = 0; i < rects.size(); ++i)
    if (paint::contains(rects[i], p)) return static_cast<int>(i);
  return -1;
}

// The user's choice of a tab: asked, changed, told.
void choose(HWND hwnd, TabControl& t, int index) {
  // A click on the current tab ends here, so the parent isn't asked about a change that would
  // change nothing.
  if (index < 0 || index >= static_cast<int>(t.tabs.size()) || index == t.selected) return;
  NMHDR nm{};
  if (user32::controls::notify(hwnd, &nm, TCN_SELCHANGING)) return;
  // The parent's code runs inside notify and may destroy the control there; in that case neither
  // the state nor the window is touched again.
  if (!IsWindow(hwnd)) return;
  // Written between the two notifications: a parent that sends TCM_GETCURSEL reads the old tab
  // during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
  t.selected = t.focus = index;
  redraw(hwnd);
  NMHDR done{};
  user32::controls::notify(hwnd, &done, TCN_SELCHANGE);
}

// Turns a window rectangle into its display area, or back again when larger is set; the two
// branches must stay exact opposites. With a row height of 20, top is 24, so 0,0,200,100 becomes
// 4,25,196,96, and larger restores it.
void adjust(HWND hwnd, const TabControl& t, BOOL larger, RECT* r) {
  int top = kBorder + row_height(t) + kBorder;
  if (larger) {
    r->left -= kBorder + 2;
    r->right += kBorder + 2;
    r->top -= top + 1;
    r->bottom += kBorder + 2;
  } else {
    r->left += kBorder + 2;
    r->right -= kBorder + 2;
    r->top += top + 1;
    r->bottom -= kBorder + 2;
  }
}

void draw(HWND hwnd, TabControl& t, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  HBRUSH brush = user32::controls::control_brush(hwnd, dc, WM_CTLCOLORSTATIC);
  paint::fill(dc, c, brush);
  int h = row_height(t);
  // The body and its frame are painted before the tabs, so the current tab, reaching one pixel
  // lower, covers the frame's top line beneath it.
  RECT body{c.left, c.top + kBorder + h, c.right, c.bottom};
  paint::fill(dc, body, COLOR_3DFACE);
  RECT frame = body;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  std::vector<RECT> rects = layout(hwnd, t);
  bool disabled = (style_of(hwnd) & WS_DISABLED) != 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    bool current = static_cast<int>(i) == t.selected;
    if (current) {
      // The current tab stands 2 pixels taller and wider, open into the body.
      r.left -= 2;
      r.right += 2;
      r.top -= 2;
      r.bottom += 1;
    }
    paint::fill(dc, r, COLOR_3DFACE);
    RECT edge = r;
    // BF_BOTTOM is left out so that no line separates a tab from the body.
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    RECT text = r;
    if (current) text.top -= 1;
    paint::text(dc, t.tabs[i].text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, disabled,
                GetSysColor(COLOR_BTNTEXT));
    if (current && t.focused) {
      RECT focus = r;
      paint::inset(&focus, 3);
      DrawFocusRect(dc, &focus);
    }
  }
}

bool copy_out(const Tab& tab, TCITEMA* item) {
  if (item->mask & TCIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) {
      // One byte is kept for the terminator: with cchTextMax 4, "Files" comes out as "Fil".
      size_t n = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::memcpy(item->pszText, tab.text.data(), n);
      item->pszText[n] = 0;
    }
  }
  if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
  if (item->mask & TCIF_PARAM) item->lParam = tab.data;
  if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
  return true;
}

// Fields the mask leaves out keep their values, so TCM_SETITEMA can change one property alone; a
// null pszText keeps the old text as well. State is merged bit by bit: state 5 with dwStateMask 1
// and dwState 0 becomes 4. Text is read up to 1024 bytes, even if no terminator comes before that.
void copy_in(Tab& tab, const TCITEMA& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText) tab.text.assign(item.pszText, strnlen(item.pszText, 1024));
  if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
  if (item.mask & TCIF_PARAM) tab.data = item.lParam;
  if (item.mask & TCIF_STATE) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

// The tabs.
Answer item_message(HWND hwnd, TabControl& t, UINT msg, WPARAM wp, LPARAM lp) {
  int count = static_cast<int>(t.tabs.size());
  // The signed cast turns a wParam of -1 into a negative index, which the range checks below
  // refuse.
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_INSERTITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lp);
      if (item == nullptr || index < 0 || count >= kMaxTabs) return -1;
      // An index past the end appends: with 3 tabs, index 10 inserts at 3, and 3 is the answer.
      index = std::min(index, count);
      Tab tab;
      copy_in(tab, *item);
      t.tabs.insert(t.tabs.begin() + index, std::move(tab));
      if (count == 0) {
        t.selected = 0;
        t.focus = 0;
      } else {
        // Keeps both indexes on the tab they meant before. With selected 2, inserting at 1 or 2
        // makes it 3 and inserting at 3 leaves it; -1 stays -1, as index is never negative here.
        if (index <= t.selected) ++t.selected;
        if (index <= t.focus) ++t.focus;
      }
      redraw(hwnd);
      return index;
    }
    case TCM_SETITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lp);
      if (item == nullptr || index < 0 || index >= count) return FALSE;
      copy_in(t.tabs[static_cast<size_t>(index)], *item);
      redraw(hwnd);
      return TRUE;
    }
    case TCM_GETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lp);
      if (item == nullptr || index < 0 || index >= count) return FALSE;
      return copy_out(t.tabs[static_cast<size_t>(index)], item);
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      t.tabs.erase(t.tabs.begin() + index);
      // Deleting the current tab leaves none selected, and the parent hears nothing. Deleting an
      // earlier one moves the index down with its tab: selected 3 becomes 2 when tab 1 goes.
      if (index == t.selected)
        t.selected = -1;
      else if (index < t.selected)
        --t.selected;
      if (index == t.focus)
        t.focus = -1;
      else if (index < t.focus)
        --t.focus;
      redraw(hwnd);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t.tabs.clear();
      t.selected = t.focus = -1;
      redraw(hwnd);
      return TRUE;
    case TCM_SETITEMEXTRA:
      return static_cast<INT_PTR>(wp) >= 0 && count == 0;
    case TCM_GETIMAGELIST:
    case TCM_SETIMAGELIST:
      return 0;
    default:
      // An empty answer differs from 0, which is a real result for several of these messages.
      return std::nullopt;
  }
}

// The current tab and the focused one.
Answer selection_message(HWND hwnd, TabControl& t, UINT msg, WPARAM wp, LPARAM lp) {
  int count = static_cast<int>(t.tabs.size());
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case TCM_GETCURSEL:
      return t.selected;
    case TCM_SETCURSEL: {
      int old = t.selected;
      // The answer -1 means a refused index, but it also comes back after a successful change when
      // no tab was selected before.
      if (index < 0 || index >= count) return -1;
      t.selected = t.focus = index;
      redraw(hwnd);
      return old;
    }
    case TCM_GETCURFOCUS:
      return t.focus;
    case TCM_SETCURFOCUS:
      if (index < 0 || index >= count) return 0;
      // With TCS_BUTTONS the focus moves alone and the selection stays. Otherwise the tab is
      // chosen as if by the user, so the parent gets both notifications and may refuse.
      if (style_of(hwnd) & TCS_BUTTONS) {
        t.focus = index;
        redraw(hwnd);
      } else {
        choose(hwnd, t, index);
      }
      return 0;
    case TCM_DESELECTALL:
      return 0;
    default:
      return std::nullopt;
  }
}

// Where the tabs and the display area are.
Answer layout_message(HWND hwnd, TabControl& t, UINT msg, WPARAM wp, LPARAM lp) {
  int count = static_cast<int>(t.tabs.size());
  auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case TCM_GETITEMRECT: {
      // The check must come first, because layout returns exactly one rectangle for each tab.
      if (index < 0 || index >= count || lp == 0) return FALSE;
      *reinterpret_cast<RECT*>(lp) = layout(hwnd, t)[static_cast<size_t>(index)];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (info == nullptr) return -1;
      int at = hit(hwnd, t, info->pt);
      // The whole tab counts as its label; image and text aren't told apart.
      info->flags = at < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return at;
    }
    case TCM_ADJUSTRECT:
      if (lp) adjust(hwnd, t, static_cast<BOOL>(wp), reinterpret_cast<RECT*>(lp));
      return 0;
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(t.fixed_width, t.fixed_height);
      // Read as signed values: zero or a negative number switches that fixed size off, and layout
      // and row_height measure the text again.
      t.fixed_width = static_cast<short>(LOWORD(lp));
      t.fixed_height = static_cast<short>(HIWORD(lp));
      redraw(hwnd);
      return old;
    }
    case TCM_SETPADDING:
      // The padding is added on both sides, so raising it from 6 to 10 widens each measured tab by
      // 8 pixels.
      t.pad_x = std::clamp(static_cast<int>(static_cast<short>(LOWORD(lp))), 0, 64);
      redraw(hwnd);
      return 0;
    case TCM_GETROWCOUNT:
      return 1;
    default:
      return std::nullopt;
  }
}

// The mouse, the keys and the focus.
Answer input_message(HWND hwnd, TabControl& t, UINT msg, WPARAM wp, LPARAM lp) {
  int count = static_cast<int>(t.tabs.size());
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      // The casts to short keep coordinates left of or above the control negative instead of
      // turning them into large positive ones.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int at = hit(hwnd, t, p);
      if (at < 0) return 0;
      // Comes before choose, so WM_SETFOCUS is already dealt with when the parent is asked about
      // the new tab.
      if (!(style_of(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
      choose(hwnd, t, at);
      return 0;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(wp);
      nm.flags = static_cast<UINT>(lp >> 16);
      user32::controls::notify(hwnd, &nm.hdr, TCN_KEYDOWN);
      // Selected is read after TCN_KEYDOWN, whose handler may have changed it. The arrows stop at
      // the ends instead of wrapping, and with no tab selected VK_RIGHT picks tab 0. choose checks
      // the index against the tabs once more.
      if (wp == VK_LEFT && t.selected > 0) choose(hwnd, t, t.selected - 1);
      if (wp == VK_RIGHT && t.selected + 1 < count) choose(hwnd, t, t.selected + 1);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t.focused = msg == WM_SETFOCUS;
      redraw(hwnd);
      return 0;
    default:
      return std::nullopt;
  }
}

// No message is taken by two of the four handlers; a new case should keep to that, so that their
// order doesn't matter.
LRESULT tab_proc(HWND hwnd, TabControl& t, UINT msg, WPARAM wp, LPARAM lp) {
  return user32::controls::handle_in_turn(hwnd, t, msg, wp, lp,
                                          {item_message, selection_message, layout_message, input_message}, draw);
}

}  // namespace

// The template pairs the state type with the procedure that receives it, so the two must change
// together.
void register_tab() {
  user32::controls::register_class(WC_TABCONTROLA, user32::controls::window_proc<TabControl, tab_proc>,
                                   CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace comctl32
