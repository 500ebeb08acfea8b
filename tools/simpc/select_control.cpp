// simpc select-control: the user's choice of an item in a list box, a combo
// box or a tab control, by its text (whole, without regard to case) or by
// "#N" for the item at index N, made with the mouse: a click on the list's
// row (the keys Home and Down when it is scrolled out of sight), the combo
// box's field and then its row in the dropped list, or the tab.
#include <cstdlib>

#include "commands.h"
#include "control_command.h"
#include "machine.h"

namespace simpc {
namespace {

int index_of(std::map<std::string, std::string>& s, const std::string& item) {
  int count = std::atoi(s["items"].c_str());
  if (item.size() > 1 && item[0] == '#') {
    int n = screen_command::number(item.substr(1), "the item index");
    if (n < 0 || n >= count) throw Failure("there is no item " + item + " (the control has " + std::to_string(count) + ")");
    return n;
  }
  for (int i = 0; i < count; ++i)
    if (machine::iequals(s["item" + std::to_string(i)], item)) return i;
  throw Failure("no item \"" + item + "\" in the control");
}

void click(HWND top, POINT p, DWORD timeout, const std::string& title) {
  std::string why;
  if (!display::click(top, p, display::ClickOptions{}, timeout, &why)) throw Failure("\"" + title + "\": " + why);
}

}  // namespace

int cmd_select_control(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  const auto words = control_command::words(args, 3, timeout, "select-control takes a window title, a control id and an item");
  auto t = control_command::find(words[0], words[1], timeout);
  auto s = control_command::state(t.control, timeout);
  std::string cls = machine::lower(s["class"]);
  int index = index_of(s, words[2]);
  if (cls == "systabcontrol32") {
    RECT r = control_command::rect_of(s["item" + std::to_string(index) + "_rect"]);
    click(t.top, POINT{t.rect.left + (r.left + r.right) / 2, t.rect.top + (r.top + r.bottom) / 2}, timeout, words[0]);
    return 0;
  }
  if (cls == "listbox") {
    int top = std::atoi(s["top"].c_str()), h = std::atoi(s["item_height"].c_str());
    int rows = h > 0 ? (t.rect.bottom - t.rect.top - 4) / h : 0;
    if (index >= top && index < top + rows) {
      click(t.top, POINT{t.rect.left + 6, t.rect.top + 2 + (index - top) * h + h / 2}, timeout, words[0]);
      return 0;
    }
    // Out of sight: the first row, then the keys.
    click(t.top, POINT{t.rect.left + 6, t.rect.top + 2 + h / 2}, timeout, words[0]);
    std::vector<std::string> keys{"Home"};
    if (index > 0) keys.push_back("Down*" + std::to_string(index));
    std::string why;
    auto strokes = display::parse_strokes(keys, &why);
    if (!strokes || !display::press(t.top, *strokes, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
    return 0;
  }
  if (cls == "combobox") {
    if (s["dropped"] != "1") click(t.top, control_command::centre(RECT{t.rect.left, t.rect.top, t.rect.right, t.rect.top + 12}), timeout, words[0]);
    auto now = control_command::state(t.control, timeout);
    HWND list = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(now["list"].c_str(), nullptr, 0)));
    if (list == nullptr || now["dropped"] != "1") throw Failure("the combo box's list did not drop down");
    auto ls = control_command::state(list, timeout);
    int top = std::atoi(ls["top"].c_str()), h = std::atoi(ls["item_height"].c_str());
    RECT lr = control_command::rect_of(ls["rect"]);
    int rows = h > 0 ? (lr.bottom - lr.top - 2) / h : 0;
    if (index < top || index >= top + rows) throw Failure("item " + words[2] + " lies outside the dropped list's rows");
    click(list, POINT{4, (index - top) * h + h / 2}, timeout, words[0]);
    return 0;
  }
  throw Failure("control " + words[1] + " is a " + s["class"] + ", not a list, combo box or tab control");
}

}  // namespace simpc
