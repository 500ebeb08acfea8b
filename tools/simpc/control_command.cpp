/*
 * Finds one control inside a titled window, reads its state and parses the words shared by the
 * commands that drive controls. A command first passes its arguments through `words` or
 * `at_option`, then calls `find`, which polls the window tree until the id turns up and returns
 * the control's rectangle relative to the window. `state` turns the control's text into a map,
 * whose rectangle values `rect_of` can parse. Nothing is kept between calls, so a `Target`
 * describes the window only as it was when found.
 */
#include "control_command.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "control_state.h"
#include "window_tree.h"

namespace simpc::control_command {
namespace tree = user32::tree;

namespace {

// The shown control of that id (a dialog's hidden pages may have one too),
// else the first one there is.
HWND find_by_id(HWND top, int id) {
  // Walks breadth first: the list grows while it is read, so it is indexed rather than iterated,
  // and the count limit ends the walk however large the tree is. The top window itself is never a
  // match.
  std::vector<uint32_t> todo = tree::children(tree::value_of(top));
  HWND first = nullptr;
  for (size_t i = 0; i < todo.size() && i < 100000; ++i) {
    tree::Info info;
    if (tree::info(todo[i], &info) && static_cast<int>(info.id) == id) {
      HWND found = tree::hwnd_of(todo[i]);
      if (IsWindowVisible(found)) return found;
      if (first == nullptr) first = found;
    }
    for (uint32_t c : tree::children(todo[i])) todo.push_back(c);
  }
  return first;
}

}  // namespace

// The clock starts before the wait for the window, so both waits draw on one time-out. The tree is
// searched once before the time is checked, so even a time-out of 0 gets one look.
Target find(const std::string& title, const std::string& id_word, DWORD timeout_ms) {
  int id = screen_command::number(id_word, "the control id");
  auto start = std::chrono::steady_clock::now();
  Target t;
  t.top = screen_command::window_titled(title, timeout_ms);
  for (;;) {
    t.control = find_by_id(t.top, id);
    if (t.control) break;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() >= timeout_ms || !IsWindow(t.top))
      throw Failure("\"" + title + "\" has no control " + std::to_string(id));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // GetWindowRect answers in screen coordinates, so the screen position of the client area's
  // corner is subtracted. A control at screen 130,220 in a window whose client area starts at
  // 100,150 gets left 30 and top 70.
  RECT wr;
  GetWindowRect(t.control, &wr);
  POINT origin{0, 0};
  ClientToScreen(t.top, &origin);
  t.rect = RECT{wr.left - origin.x, wr.top - origin.y, wr.right - origin.x, wr.bottom - origin.y};
  return t;
}

std::map<std::string, std::string> state(HWND control, DWORD timeout_ms) {
  auto text = user32::controls::read_state(control, timeout_ms);
  if (!text) throw Failure("the control does not tell its state (it is no standard control, or it is gone)");
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    // Only the first '=' splits, so "text=a=b" gives the key text and the value a=b. A line
    // without '=' is dropped, and a repeated key keeps its last value.
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return out;
}

RECT rect_of(const std::string& value) {
  long l = 0, t = 0, r = 0, b = 0;
  if (std::sscanf(value.c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b) != 4) throw Failure("a rectangle the control gave is unreadable");
  return RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
}

std::vector<std::string> words(const Args& args, size_t count, DWORD& timeout_ms, const std::string& usage) {
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (screen_command::timeout_option(args, i, timeout_ms)) continue;
    if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') && words.size() < 2)
      throw UsageError("unknown option " + a);
    words.push_back(a);
  }
  if (words.size() != count) throw UsageError(usage);
  return words;
}

// On success `i` is left on the Y word, so the caller's own loop increment moves to the next
// argument.
bool at_option(const Args& args, size_t& i, POINT* at, bool* given) {
  if (args[i] != "--at") return false;
  if (i + 2 >= args.size()) throw UsageError("--at needs X Y");
  at->x = screen_command::number(args[++i], "X");
  at->y = screen_command::number(args[++i], "Y");
  *given = true;
  return true;
}

}  // namespace simpc::control_command
