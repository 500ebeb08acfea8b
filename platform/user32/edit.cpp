// The Edit class: single-line edits (left, centred, right, password,
// numbers only, upper or lower case, read-only) and plain multi-line ones.
//
// What notifies: every change of the text sends EN_UPDATE then EN_CHANGE,
// whether the user typed it, EM_REPLACESEL made it, or WM_SETTEXT (and so
// SetWindowTextA and SetDlgItemTextA) replaced it; a multi-line edit sends
// nothing for WM_SETTEXT, as in Windows. Typing past the limit sends
// EN_MAXTEXT. EM_LIMITTEXT limits what the user types and EM_REPLACESEL,
// never what WM_SETTEXT sets.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "control.h"
#include "control_paint.h"

namespace user32 {
namespace {

using controls::Answer;
using controls::notify_command;
using controls::style_of;

// Single-line edits start with this limit; WM_CREATE raises it for multi-line ones, and
// EM_LIMITTEXT can change either.
constexpr size_t kDefaultLimit = 0x7FFF;
constexpr size_t kMaxText = 1u << 20;  // the most text an edit holds

// The state of one edit window. The positions are byte offsets into text, and anchor and caret
// stay between 0 and text.size(): code that shortens or replaces the text must also set both
// again.
struct Edit {
  std::string text;
  // The anchor is the end that stays put and the caret the end that moves, so the anchor may be
  // the larger of the two. Use sel_start and sel_end wherever an ordered range is needed.
  size_t anchor = 0;  // the selection runs from the anchor to the caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  // Zero means the text is shown as it is.
  char password = 0;
  HFONT font = nullptr;
  bool focused = false;
  // Set from the button press until its release, a cancel or the loss of the focus; while it is
  // set, mouse moves extend the selection of a single-line edit.
  bool tracking = false;
  size_t first_visible = 0;  // single line: the first character shown
  // One step of undo: the whole text as it was before the last change that asked for it to be
  // kept.
  std::string undo_text;
  bool can_undo = false;
};

bool multiline(HWND hwnd) { return (style_of(hwnd) & ES_MULTILINE) != 0; }
bool read_only(HWND hwnd) { return (style_of(hwnd) & ES_READONLY) != 0; }
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

size_t sel_start(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t sel_end(const Edit& e) { return std::max(e.anchor, e.caret); }

// What the user sees of the text (password characters in its place).
std::string shown(const Edit& e) {
  // The mask has exactly as many characters as the text, so caret and selection offsets hold for
  // both strings.
  if (e.password) return std::string(e.text.size(), e.password);
  return e.text;
}

// Callers put the text and the selection in their final state first, so that a parent reading the
// edit in answer to the notifications finds the new contents.
void changed(HWND hwnd, Edit& e) {
  e.modified = true;
  // This goes straight to DefWindowProcA. Sending WM_SETTEXT to the window would come back through
  // text_message, which resets the selection and calls this function again without end.
  DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));  // what other processes read
  redraw(hwnd);
  notify_command(hwnd, EN_UPDATE);
  notify_command(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert`, within the limit when `limited`;
// false when nothing could be put in.
bool replace_selection(HWND hwnd, Edit& e, std::string insert, bool limited, bool keep_undo) {
  DWORD style = style_of(hwnd);
  // A single-line edit drops line breaks instead of cutting the text at them: "a\r\nb" goes in as
  // "ab".
  if (!multiline(hwnd)) insert.erase(std::remove(insert.begin(), insert.end(), '\n'), insert.end());
  if (!multiline(hwnd)) insert.erase(std::remove(insert.begin(), insert.end(), '\r'), insert.end());
  for (char& c : insert) {
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // values, which characters above 127 can be where char is signed.
    if (style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  size_t from = sel_start(e), to = sel_end(e);
  size_t rest = e.text.size() - (to - from);
  // The selected text is about to go, so its space counts as free. With a limit of 10, 8
  // characters of text and 3 of them selected, rest is 5 and room is 5, so an insert of 7 is cut
  // to its first 5. The comparison comes before the subtraction because the limit may have been
  // set below the present length, and the unsigned difference would wrap.
  size_t room = limited ? (e.limit > rest ? e.limit - rest : 0) : (kMaxText > rest ? kMaxText - rest : 0);
  bool cut = insert.size() > room;
  if (cut) insert.resize(room);
  // With nothing to insert and nothing selected the text stays as it is, so there is no undo step
  // and no EN_CHANGE. With a selection the code goes on even for an empty insert, which is how
  // deletions are made.
  if (insert.empty() && from == to) {
    if (cut) notify_command(hwnd, EN_MAXTEXT);
    return !cut;
  }
  if (keep_undo) {
    e.undo_text = e.text;
    e.can_undo = true;
  }
  e.text.replace(from, to - from, insert);
  // The selection collapses to just after the inserted text. For a deletion that is the start of
  // the removed range.
  e.anchor = e.caret = from + insert.size();
  changed(hwnd, e);
  // When only part of the insert fitted, EN_MAXTEXT follows EN_UPDATE and EN_CHANGE.
  if (cut) notify_command(hwnd, EN_MAXTEXT);
  return true;
}

// Offsets past the end are clamped to it, and a negative end means the end of the text, so 0 and
// -1 select everything. A start beyond the end is kept in that order, with the caret at the lower
// offset. The parent is not notified.
void set_selection(HWND hwnd, Edit& e, long long start, long long end) {
  size_t n = e.text.size();
  if (start < 0) {
    // -1 takes the selection away and leaves the caret where it is.
    e.anchor = e.caret;
  } else {
    size_t s = static_cast<size_t>(start) > n ? n : static_cast<size_t>(start);
    size_t t = (end < 0 || static_cast<size_t>(end) > n) ? n : static_cast<size_t>(end);
    e.anchor = s;
    e.caret = t;
  }
  redraw(hwnd);
}

// Lines of a multi-line edit: starts of each line in the text.
std::vector<size_t> line_starts(const std::string& text) {
  // There is at least one line, even in an empty text. "ab\r\ncd" gives 0 and 4, and a text that
  // ends in '\n' has an empty last line starting at text.size().
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// The length without the line break: for "ab\r\ncd" and start 0, the '\n' is at 3, the '\r' before
// it is taken off, and the result is 2. The test end > start keeps an empty line from looking at
// the character before it.
size_t line_length(const std::string& text, size_t start) {
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return end - start;
}

int text_width(HDC dc, const std::string& s) {
  SIZE sz{0, 0};
  if (!s.empty()) GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  return sz.cx;
}

// The character position under x in a single-line edit.
size_t position_at(HWND hwnd, Edit& e, int x) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Widths depend on the font, so the edit's own one is selected for measuring; the old object
  // goes back before the DC is deleted.
  HGDIOBJ old = SelectObject(dc, controls::font_or_default(e.font));
  std::string s = shown(e);
  size_t best = e.first_visible;
  // The same one-pixel margin that draw leaves before left-aligned text.
  int left = 1;
  for (size_t i = e.first_visible; i <= s.size(); ++i) {
    int w = text_width(dc, s.substr(e.first_visible, i - e.first_visible));
    if (left + w > x) {
      int prev = i > e.first_visible ? text_width(dc, s.substr(e.first_visible, i - 1 - e.first_visible)) : 0;
      // Picks the nearer edge of the character under x. With characters 8 pixels wide, x = 12 lies
      // 3 pixels past the edge at 1 and 5 before the next, giving position 1; x = 14 lies 5 past
      // and 3 before, giving position 2.
      best = (x - left - prev) < (w - (x - left)) ? (i > e.first_visible ? i - 1 : i) : i;
      break;
    }
    // When x is beyond the last character the loop runs out and leaves the end of the text.
    best = i;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void draw(HWND hwnd, Edit& e, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = style_of(hwnd);
  bool disabled = (style & WS_DISABLED) != 0;
  UINT colour_msg = (disabled || read_only(hwnd)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH brush = controls::control_brush(hwnd, dc, colour_msg);
  paint::fill(dc, client, brush);
  // The colour is read back from the DC after control_brush has worked on it, so one set there is
  // used; a disabled edit is grey regardless.
  COLORREF text_colour = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  int h = paint::line_height(dc);
  if (multiline(hwnd)) {
    SetTextColor(dc, text_colour);
    RECT r{client.left + 1, client.top, client.right - 1, client.bottom};
    // DT_NOPREFIX keeps an '&' in the text from being taken as a mnemonic mark.
    DrawTextA(dc, e.text.c_str(), static_cast<int>(e.text.size()), &r, DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS);
    return;
  }
  std::string s = shown(e);
  // The text may have become shorter since the last paint, and substr throws when its start is
  // past the end.
  if (e.first_visible > s.size()) e.first_visible = 0;
  std::string visible = s.substr(e.first_visible);
  int width = text_width(dc, visible);
  int x = client.left + 1;
  UINT align = style & (ES_CENTER | ES_RIGHT);
  if (align == ES_CENTER) x = (client.right - width) / 2;
  else if (align == ES_RIGHT) x = client.right - 1 - width;
  int y = client.top + ((client.bottom - client.top) - h) / 2;
  // The centred position is held to 0 or 1: with 16-pixel text, a client height of 30 gives 7,
  // which becomes 1, and a height of 12 gives -2, which becomes 0.
  if (y > 1) y = 1;
  if (y < 0) y = 0;
  SetTextColor(dc, text_colour);
  TextOutA(dc, x, y, visible.c_str(), static_cast<int>(visible.size()));
  size_t from = sel_start(e), to = sel_end(e);
  if (e.focused && from != to && !disabled) {
    // Offsets are made relative to the visible part, and what lies left of it is clamped away:
    // with first_visible 3, a selection from 1 to 5 becomes 0 to 2. The selected part is then
    // drawn a second time over the highlight.
    size_t a = std::max(from, e.first_visible) - e.first_visible, b = std::max(to, e.first_visible) - e.first_visible;
    int xa = x + text_width(dc, visible.substr(0, a)), xb = x + text_width(dc, visible.substr(0, b));
    RECT sel{xa, y, xb, y + h};
    paint::fill(dc, sel, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    std::string part = visible.substr(a, b - a);
    TextOutA(dc, xa, y, part.c_str(), static_cast<int>(part.size()));
  } else if (e.focused && !disabled) {
    size_t c = std::max(e.caret, e.first_visible) - e.first_visible;
    int xc = x + text_width(dc, visible.substr(0, c));
    // The caret is a one-pixel bar painted with the text, so whatever moves it or changes the
    // focus must invalidate the window.
    RECT caret{xc, y, xc + 1, y + h};
    paint::fill(dc, caret, COLOR_WINDOWTEXT);
  }
}

void move_caret(HWND hwnd, Edit& e, size_t to, bool extend) {
  // Callers may pass a position past the end, as VK_RIGHT does with caret + 1; the clamp happens
  // here.
  e.caret = std::min(to, e.text.size());
  if (!extend) e.anchor = e.caret;
  if (e.caret < e.first_visible) e.first_visible = e.caret;
  redraw(hwnd);
}

// The text, its limit and the settings of the field.
Answer text_message(HWND hwnd, Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      if (cs && cs->lpszName) e.text.assign(cs->lpszName, strnlen(cs->lpszName, kMaxText));
      if (style_of(hwnd) & ES_PASSWORD) e.password = '*';
      if (multiline(hwnd)) e.limit = 0xFFFFFFFFu;
      return 0;
    }
    case WM_GETDLGCODE: {
      // IsDialogMessageA reads these: the edit keeps characters, so they are not tried as
      // mnemonics, and the arrows. Tab is not claimed, so it still moves the focus out of a
      // single-line edit.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // DLGC_WANTALLKEYS is the same bit as DLGC_WANTMESSAGE, so a multi-line edit also receives
      // Tab, Enter and Esc itself.
      if (multiline(hwnd)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(lp);
      e.text.assign(s ? s : "", s ? strnlen(s, kMaxText) : 0);
      if (!multiline(hwnd)) {
        e.text.erase(std::remove(e.text.begin(), e.text.end(), '\n'), e.text.end());
        e.text.erase(std::remove(e.text.begin(), e.text.end(), '\r'), e.text.end());
      }
      e.anchor = e.caret = 0;
      e.first_visible = 0;
      e.can_undo = false;
      if (multiline(hwnd)) {
        DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        e.modified = false;
        redraw(hwnd);
      } else {
        changed(hwnd, e);
        // changed sets the flag, so it has to be cleared afterwards: text set by the program does
        // not count as a modification.
        e.modified = false;
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      // A zero size must leave here, because wp - 1 below would wrap. With a size of 5, "abcdefg"
      // is copied as "abcd" with its terminator, and 4 is returned.
      if (wp == 0 || lp == 0) return 0;
      size_t n = std::min(e.text.size(), static_cast<size_t>(wp - 1));
      std::memcpy(reinterpret_cast<char*>(lp), e.text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e.text.size());
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is kept; only later
      // inserts are held to it.
      e.limit = wp ? static_cast<size_t>(wp) : (multiline(hwnd) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e.limit);
    case EM_SETREADONLY: {
      DWORD style = style_of(hwnd);
      // The style bit is the only record of the read-only state; read_only looks it up afresh at
      // each call.
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wp ? style | ES_READONLY : style & ~static_cast<DWORD>(ES_READONLY)));
      redraw(hwnd);
      return TRUE;
    }
    case EM_GETMODIFY:
      return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e.modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      if (multiline(hwnd)) return 0;
      e.password = static_cast<char>(wp);
      redraw(hwnd);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(e.password);
    case EM_SCROLLCARET:
      return TRUE;
    case EM_GETFIRSTVISIBLELINE:
      return multiline(hwnd) ? 0 : static_cast<LRESULT>(e.first_visible);
    default:
      return std::nullopt;
  }
}

// The selection, its replacement and the undo.
Answer selection_message(HWND hwnd, Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case EM_GETSEL: {
      auto from = static_cast<DWORD>(sel_start(e)), to = static_cast<DWORD>(sel_end(e));
      if (wp) *reinterpret_cast<DWORD*>(wp) = from;
      if (lp) *reinterpret_cast<DWORD*>(lp) = to;
      // The return value has 16 bits for each offset, so beyond 65535 it is -1, while the pointers
      // still receive the full values.
      return (from > 0xFFFF || to > 0xFFFF) ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL:
      // Narrowing to int first makes a 32-bit 0xFFFFFFFF passed in a 64-bit WPARAM count as -1.
      set_selection(hwnd, e, static_cast<int>(static_cast<INT_PTR>(wp)), static_cast<int>(lp));
      return 0;
    case EM_REPLACESEL: {
      const char* s = reinterpret_cast<const char*>(lp);
      // A null string deletes the selection. Read-only edits are not refused here, since that
      // style holds back the user and not the program.
      replace_selection(hwnd, e, s ? std::string(s, strnlen(s, kMaxText)) : std::string(), true, wp != 0);
      return 0;
    }
    case EM_CANUNDO:
      return e.can_undo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
      if (!e.can_undo) return FALSE;
      // The swap keeps the present text as the next undo step, so a second undo brings it back.
      // Afterwards the whole text is selected.
      std::swap(e.text, e.undo_text);
      e.anchor = 0;
      e.caret = e.text.size();
      changed(hwnd, e);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
      e.can_undo = false;
      e.undo_text.clear();
      return 0;
    case WM_CLEAR:
      if (!read_only(hwnd) && sel_start(e) != sel_end(e)) replace_selection(hwnd, e, "", false, true);
      return 0;
    default:
      return std::nullopt;
  }
}

// The lines of a multi-line field.
Answer line_message(HWND hwnd, Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case EM_GETLINECOUNT:
      return multiline(hwnd) ? static_cast<LRESULT>(line_starts(e.text).size()) : 1;
    case EM_LINEINDEX: {
      if (!multiline(hwnd)) return 0;
      auto starts = line_starts(e.text);
      auto line = static_cast<INT_PTR>(wp);
      // -1 asks for the line with the caret: with starts 0 and 4 and the caret at 5, the answer is
      // 4.
      if (line == -1) {
        size_t at = 0;
        for (size_t i = 0; i < starts.size(); ++i)
          if (starts[i] <= e.caret) at = i;
        return static_cast<LRESULT>(starts[at]);
      }
      if (line < 0 || static_cast<size_t>(line) >= starts.size()) return -1;
      return static_cast<LRESULT>(starts[static_cast<size_t>(line)]);
    }
    case EM_LINELENGTH: {
      if (!multiline(hwnd)) return static_cast<LRESULT>(e.text.size());
      // The parameter is a character offset, not a line number; the last start at or before it
      // picks the line.
      auto index = static_cast<INT_PTR>(wp);
      auto starts = line_starts(e.text);
      size_t line = 0;
      size_t at = index < 0 ? e.caret : static_cast<size_t>(index);
      for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= at) line = i;
      return static_cast<LRESULT>(line_length(e.text, starts[line]));
    }
    case EM_LINEFROMCHAR: {
      if (!multiline(hwnd)) return 0;
      auto index = static_cast<INT_PTR>(wp);
      size_t at = index < 0 ? e.caret : static_cast<size_t>(index);
      auto starts = line_starts(e.text);
      size_t line = 0;
      for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= at) line = i;
      return static_cast<LRESULT>(line);
    }
    case EM_GETLINE: {
      if (lp == 0) return 0;
      auto* buffer = reinterpret_cast<char*>(lp);
      WORD size;
      // On entry the first WORD of the buffer holds its size, so it must be read before the line
      // is copied over it. The copy gets no terminator, and the caller relies on the returned
      // count.
      std::memcpy(&size, buffer, sizeof size);
      auto starts = line_starts(e.text);
      size_t line = multiline(hwnd) ? static_cast<size_t>(wp) : 0;
      if (line >= starts.size()) return 0;
      size_t n = std::min(line_length(e.text, starts[line]), static_cast<size_t>(size));
      std::memcpy(buffer, e.text.data() + starts[line], n);
      return static_cast<LRESULT>(n);
    }
    default:
      return std::nullopt;
  }
}

// Typing, the mouse and the focus.
Answer input_message(HWND hwnd, Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CHAR: {
      if (read_only(hwnd)) return 0;
      auto c = static_cast<unsigned char>(wp);
      if (c == VK_BACK) {
        // With no selection, Backspace selects the character before the caret and then deletes
        // like any selection; at the start of the text it does nothing.
        if (sel_start(e) == sel_end(e) && e.caret > 0) e.anchor = e.caret - 1;
        if (sel_start(e) != sel_end(e)) replace_selection(hwnd, e, "", false, true);
        return 0;
      }
      if (c == '\r') {
        if (multiline(hwnd) && (style_of(hwnd) & ES_WANTRETURN)) replace_selection(hwnd, e, "\r\n", true, true);
        return 0;
      }
      // Ctrl combinations arrive as control characters and are dropped here.
      if (c < ' ' && c != '\t') return 0;
      if (c == '\t' && !multiline(hwnd)) return 0;
      // ES_NUMBER filters typed characters only; EM_REPLACESEL and WM_SETTEXT do not pass through
      // here.
      if ((style_of(hwnd) & ES_NUMBER) && !std::isdigit(c)) return 0;
      replace_selection(hwnd, e, std::string(1, static_cast<char>(c)), true, true);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      switch (wp) {
        case VK_LEFT:
          move_caret(hwnd, e, e.caret > 0 ? e.caret - 1 : 0, shift);
          return 0;
        case VK_RIGHT:
          move_caret(hwnd, e, e.caret + 1, shift);
          return 0;
        case VK_HOME:
          move_caret(hwnd, e, 0, shift);
          return 0;
        case VK_END:
          move_caret(hwnd, e, e.text.size(), shift);
          return 0;
        case VK_DELETE:
          if (read_only(hwnd)) return 0;
          // Delete selects the character after the caret, and replace_selection then leaves the
          // caret where it was.
          if (sel_start(e) == sel_end(e) && e.caret < e.text.size()) e.anchor = e.caret + 1;
          if (sel_start(e) != sel_end(e)) replace_selection(hwnd, e, "", false, true);
          return 0;
        default:
          return 0;
      }
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      e.tracking = true;
      // The coordinate is signed: x is negative when the mouse is left of the client area.
      if (!multiline(hwnd)) move_caret(hwnd, e, position_at(hwnd, e, static_cast<short>(LOWORD(lp))), false);
      return 0;
    case WM_MOUSEMOVE:
      if (e.tracking && !multiline(hwnd)) move_caret(hwnd, e, position_at(hwnd, e, static_cast<short>(LOWORD(lp))), true);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      e.tracking = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      set_selection(hwnd, e, 0, -1);
      return 0;
    case WM_SETFOCUS:
      e.focused = true;
      redraw(hwnd);
      notify_command(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      e.tracking = false;
      redraw(hwnd);
      notify_command(hwnd, EN_KILLFOCUS);
      return 0;
    default:
      return std::nullopt;
  }
}

LRESULT edit_proc(HWND hwnd, Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
  // A handler returns nullopt for a message it does not know. No message appears in two of the
  // four, so each has a single place to change.
  return controls::handle_in_turn(hwnd, e, msg, wp, lp,
                                  {text_message, selection_message, line_message, input_message}, draw);
}

}  // namespace

void register_edit_class() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; without it a double click is two
  // plain presses and never selects the whole text.
  controls::register_class("Edit", controls::window_proc<Edit, edit_proc>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace user32
