#include "control_state.h"

#include <unistd.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine.h"
#include "window_tree.h"

namespace user32::controls {
namespace {

// The first 4 bytes hold the length, so at most 65536 - 4 = 65532 bytes of text fit.
constexpr size_t kMapSize = 64 * 1024;

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// Gives the edges as left,top,right,bottom, not a width and height.
std::string rect_text(const RECT& r) {
  char b[64];
  std::snprintf(b, sizeof b, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return b;
}

// Line breaks in texts are written as \n so that each value keeps its line.
std::string one_line(const std::string& s) {
  // The backslash is doubled as well, so a reader can undo this: a line feed becomes \n, while a
  // backslash followed by the letter n becomes \\n.
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The text may change between the two calls, so the string takes its size from what was copied,
// not from the length asked first. The extra byte is for the terminator.
std::string text_of(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return {};
  std::vector<char> b(static_cast<size_t>(n) + 1);
  int got = GetWindowTextA(hwnd, b.data(), n + 1);
  return std::string(b.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

// The value is written as it is: free text must go through one_line first, or a line break in it
// would start a false entry.
void line(std::string& out, const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; }
void line(std::string& out, const std::string& key, long long value) { line(out, key, std::to_string(value)); }

// Items of a list box or combo box, by the messages of its kind.
void items(HWND hwnd, std::string& out, UINT count_msg, UINT len_msg, UINT text_msg) {
  LRESULT n = SendMessageA(hwnd, count_msg, 0, 0);
  // An error result (negative) leaves out even the "items" line, so a reader can tell it from an
  // empty list, which gives items=0.
  if (n < 0) return;
  line(out, "items", n);
  // "items" holds the full count, but only the first 4096 entries are listed: with 5000 items the
  // last line is item4095.
  for (LRESULT i = 0; i < n && i < 4096; ++i) {
    LRESULT len = SendMessageA(hwnd, len_msg, static_cast<WPARAM>(i), 0);
    std::string s;
    // An item whose length is an error or 65536 and above still gets its line, with an empty
    // value, so the numbering has no gaps.
    if (len >= 0 && len < 65536) {
      std::vector<char> b(static_cast<size_t>(len) + 1);
      SendMessageA(hwnd, text_msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b.data()));
      s.assign(b.data(), static_cast<size_t>(len));
    }
    line(out, "item" + std::to_string(i), one_line(s));
  }
}

}  // namespace

std::string describe(HWND hwnd) {
  std::string out;
  tree::Info info;
  if (!tree::info(hwnd, &info)) return out;
  line(out, "class", info.class_name);
  line(out, "id", static_cast<long long>(static_cast<int>(info.id)));
  line(out, "text", one_line(text_of(hwnd)));
  line(out, "style", hex(info.style));
  line(out, "visible", IsWindowVisible(hwnd) ? 1 : 0);
  line(out, "enabled", IsWindowEnabled(hwnd) ? 1 : 0);
  line(out, "focused", GetFocus() == hwnd ? 1 : 0);
  // Where it lies in its top-level window's client area.
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  POINT origin{0, 0};
  ClientToScreen(tree::hwnd_of(tree::top_level(info.handle)), &origin);
  OffsetRect(&wr, -origin.x, -origin.y);
  line(out, "rect", rect_text(wr));
  const std::string& cls = info.class_name;
  if (machine::iequals(cls, "Button")) {
    line(out, "checked", SendMessageA(hwnd, BM_GETCHECK, 0, 0));
    line(out, "pushed", (SendMessageA(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) ? 1 : 0);
  } else if (machine::iequals(cls, "ListBox") || machine::iequals(cls, "ComboLBox")) {
    items(hwnd, out, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
    line(out, "selected", SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
    line(out, "top", SendMessageA(hwnd, LB_GETTOPINDEX, 0, 0));
    line(out, "item_height", SendMessageA(hwnd, LB_GETITEMHEIGHT, 0, 0));
  } else if (machine::iequals(cls, "ComboBox")) {
    items(hwnd, out, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    line(out, "selected", SendMessageA(hwnd, CB_GETCURSEL, 0, 0));
    line(out, "dropped", SendMessageA(hwnd, CB_GETDROPPEDSTATE, 0, 0));
    line(out, "top", SendMessageA(hwnd, CB_GETTOPINDEX, 0, 0));
    line(out, "item_height", SendMessageA(hwnd, CB_GETITEMHEIGHT, 0, 0));
    // Its list, a window of its own (owned by the top-level window).
    COMBOBOXINFO cbi{};
    cbi.cbSize = sizeof cbi;
    if (SendMessageA(hwnd, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&cbi))) {
      line(out, "list", hex(tree::value_of(cbi.hwndList)));
      if (cbi.hwndItem) line(out, "edit", hex(tree::value_of(cbi.hwndItem)));
    }
  } else if (machine::iequals(cls, "Edit")) {
    DWORD from = 0, to = 0;
    SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    line(out, "selection", std::to_string(from) + "," + std::to_string(to));
    line(out, "limit", SendMessageA(hwnd, EM_GETLIMITTEXT, 0, 0));
    line(out, "readonly", (info.style & ES_READONLY) ? 1 : 0);
    line(out, "modified", SendMessageA(hwnd, EM_GETMODIFY, 0, 0));
  } else if (machine::iequals(cls, "ScrollBar")) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    line(out, "min", si.nMin);
    line(out, "max", si.nMax);
    line(out, "page", si.nPage);
    line(out, "pos", si.nPos);
  } else if (machine::iequals(cls, TRACKBAR_CLASSA)) {
    line(out, "min", SendMessageA(hwnd, TBM_GETRANGEMIN, 0, 0));
    line(out, "max", SendMessageA(hwnd, TBM_GETRANGEMAX, 0, 0));
    line(out, "pos", SendMessageA(hwnd, TBM_GETPOS, 0, 0));
    line(out, "line", SendMessageA(hwnd, TBM_GETLINESIZE, 0, 0));
    line(out, "page", SendMessageA(hwnd, TBM_GETPAGESIZE, 0, 0));
    RECT thumb{}, channel{};
    SendMessageA(hwnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageA(hwnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    line(out, "thumb", rect_text(thumb));
    line(out, "channel", rect_text(channel));
  } else if (machine::iequals(cls, UPDOWN_CLASSA)) {
    int lo = 0, hi = 0;
    SendMessageA(hwnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    line(out, "min", lo);
    line(out, "max", hi);
    line(out, "pos", SendMessageA(hwnd, UDM_GETPOS32, 0, 0));
  } else if (machine::iequals(cls, WC_TABCONTROLA)) {
    LRESULT n = SendMessageA(hwnd, TCM_GETITEMCOUNT, 0, 0);
    line(out, "items", n);
    for (LRESULT i = 0; i < n && i < 4096; ++i) {
      char b[256] = {};
      TCITEMA item{TCIF_TEXT, 0, 0, b, sizeof b, 0, 0};
      SendMessageA(hwnd, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      RECT r{};
      SendMessageA(hwnd, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      line(out, "item" + std::to_string(i), one_line(b));
      line(out, "item" + std::to_string(i) + "_rect", rect_text(r));
    }
    line(out, "selected", SendMessageA(hwnd, TCM_GETCURSEL, 0, 0));
  } else if (machine::iequals(cls, PROGRESS_CLASSA)) {
    line(out, "pos", SendMessageA(hwnd, PBM_GETPOS, 0, 0));
  } else {
    std::vector<char> own(16 * 1024, '\0');
    LRESULT n = SendMessageA(hwnd, state_lines_message(), own.size() - 1, reinterpret_cast<LPARAM>(own.data()));
    if (n > 0) out.append(own.data(), std::min(static_cast<size_t>(n), std::strlen(own.data())));
  }
  return out;
}

UINT state_lines_message() {
  static UINT msg = RegisterWindowMessageA("User32.ControlStateLines");
  return msg;
}

// Registering the same string gives the same number in every process of the session, which is how
// asker and control agree on it. The static keeps it after the first call.
UINT state_message() {
  static UINT msg = RegisterWindowMessageA("User32.ControlState");
  return msg;
}

LRESULT answer_state(HWND hwnd, WPARAM serial, LPARAM pid) {
  // Must match the name read_state builds: pid 1234 and serial 7 give
  // "user32-control-state-1234-7".
  char name[96];
  std::snprintf(name, sizeof name, "user32-control-state-%lld-%llu", static_cast<long long>(pid),
                static_cast<unsigned long long>(serial));
  // Opened, never created: when the asker has given up and closed its handles, this fails and no
  // work is done for it.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
  if (mapping == nullptr) return 0;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kMapSize);
  if (view == nullptr) {
    CloseHandle(mapping);
    return 0;
  }
  std::string text = describe(hwnd);
  // Longer text is cut to what fits after the length, without regard to where a line ends.
  uint32_t n = static_cast<uint32_t>(std::min(text.size(), kMapSize - sizeof(uint32_t)));
  std::memcpy(static_cast<char*>(view) + sizeof n, text.data(), n);
  std::memcpy(view, &n, sizeof n);
  // Text and length are both in place before the event is set, since the asker reads as soon as it
  // wakes. The asker's own handle keeps the mapping alive after this side lets go.
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  std::string done = std::string(name) + "-done";
  if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, done.c_str())) {
    SetEvent(event);
    CloseHandle(event);
  }
  return 1;
}

std::optional<std::string> read_state(HWND hwnd, DWORD timeout_ms) {
  if (!IsWindow(hwnd)) return std::nullopt;
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  // A thread that posted to its own window and then waited could not answer itself and would run
  // into the timeout. A window of another thread in this process still takes the message path.
  if (owner == static_cast<DWORD>(getpid())) {
    tree::Info info;
    if (tree::info(hwnd, &info) && info.own_thread) return describe(hwnd);
  }
  // A new serial gives every request its own mapping, so a late answer to a request that timed out
  // cannot land in a later one.
  static std::atomic<uint64_t> serial{0};
  uint64_t s = ++serial;
  char name[96];
  std::snprintf(name, sizeof name, "user32-control-state-%lld-%llu", static_cast<long long>(getpid()),
                static_cast<unsigned long long>(s));
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapSize, name);
  // Manual-reset and unset at first: an answer that comes before the wait begins still ends it.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, (std::string(name) + "-done").c_str());
  std::optional<std::string> result;
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kMapSize) : nullptr;
  // Posted, not sent: a busy or stuck program makes the request time out instead of holding the asker.
  if (view != nullptr && done != nullptr && PostMessageA(hwnd, state_message(), static_cast<WPARAM>(s), static_cast<LPARAM>(getpid())) &&
      WaitForSingleObject(done, timeout_ms) == WAIT_OBJECT_0) {
    uint32_t n = 0;
    std::memcpy(&n, view, sizeof n);
    // The length was written by another process, so it is checked against the mapping before that
    // many bytes are copied; a larger one gives nullopt.
    if (n <= kMapSize - sizeof n) result = std::string(static_cast<char*>(view) + sizeof n, n);
  }
  // The result is already a copy, so the view can go. Each object is tested on its own because any
  // of the creations may have failed.
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  if (done) CloseHandle(done);
  return result;
}

}  // namespace user32::controls
