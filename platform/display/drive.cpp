/*
 * Turns words such as Ctrl+A or Right*5 into strokes, and sends strokes, clicks and drags to a
 * window through the user32::screen calls. Parsing is kept apart from driving: parse_strokes and
 * text_strokes hand back a whole list or nothing, so a bad word is refused before press has sent a
 * key. The mouse calls turn their points into screen coordinates in on_screen, wrap the input in
 * hold, and end in settle, which waits for the window to deal with it. No state is kept between
 * calls. A failure comes back as false or nullopt, with its reason in `error` where there is one
 * to give.
 */
#include "drive.h"

#include <winuser.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "screen_access.h"

namespace display {
namespace {

struct Named {
  const char* name;
  BYTE vk;
};

// Names must be in lower case here, because key_named lowers the word before it compares. Several
// names may share one code.
constexpr Named kNames[] = {
    {"enter", VK_RETURN},     {"return", VK_RETURN},   {"tab", VK_TAB},           {"space", VK_SPACE},
    {"escape", VK_ESCAPE},    {"esc", VK_ESCAPE},      {"backspace", VK_BACK},    {"back", VK_BACK},
    {"delete", VK_DELETE},    {"del", VK_DELETE},      {"insert", VK_INSERT},     {"ins", VK_INSERT},
    {"home", VK_HOME},        {"end", VK_END},         {"pageup", VK_PRIOR},      {"pgup", VK_PRIOR},
    {"prior", VK_PRIOR},      {"pagedown", VK_NEXT},   {"pgdn", VK_NEXT},         {"next", VK_NEXT},
    {"left", VK_LEFT},        {"right", VK_RIGHT},     {"up", VK_UP},             {"down", VK_DOWN},
    {"shift", VK_SHIFT},      {"ctrl", VK_CONTROL},    {"control", VK_CONTROL},   {"alt", VK_MENU},
    {"menu", VK_MENU},        {"capslock", VK_CAPITAL}, {"numlock", VK_NUMLOCK},  {"scrolllock", VK_SCROLL},
    {"win", VK_LWIN},         {"lwin", VK_LWIN},       {"apps", VK_APPS},         {"pause", VK_PAUSE},
    {"add", VK_ADD},          {"subtract", VK_SUBTRACT}, {"multiply", VK_MULTIPLY}, {"divide", VK_DIVIDE},
    {"decimal", VK_DECIMAL},
};

// Compared with the character as typed, and before the named keys are tried. The characters are
// the unshifted ones of the US layout.
constexpr Named kPunctuation[] = {
    {";", VK_OEM_1}, {"=", VK_OEM_PLUS}, {",", VK_OEM_COMMA}, {"-", VK_OEM_MINUS}, {".", VK_OEM_PERIOD},
    {"/", VK_OEM_2}, {"`", VK_OEM_3},    {"[", VK_OEM_4},     {"\\", VK_OEM_5},    {"]", VK_OEM_6},
    {"'", VK_OEM_7},
};

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, so a char goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// T is deduced from `result`, so one helper serves the functions that return bool and those that
// return an optional. Callers pass a typed empty value for the latter.
template <class T>
T fail(std::string* error, const std::string& why, T result) {
  if (error) *error = why;
  return result;
}

std::optional<BYTE> key_named(std::string_view word) {
  if (word.size() == 1) {
    char c = word[0];
    // Windows uses the ASCII codes of capitals and digits as their key codes: "a" and "A" both
    // give 0x41, "7" gives 0x37.
    if (std::isalpha(static_cast<unsigned char>(c))) return static_cast<BYTE>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isdigit(static_cast<unsigned char>(c))) return static_cast<BYTE>(c);
    for (const Named& n : kPunctuation)
      if (word == n.name) return n.vk;
  }
  std::string name = lower(word);
  for (const Named& n : kNames)
    if (name == n.name) return n.vk;
  if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int n = std::atoi(name.c_str() + 1);
    // atoi stops at the first character that is no digit, so the number is written out again and
    // compared: "f5x" reads as 5 and "f01" as 1, and neither matches its "f5" or "f1".
    if (n >= 1 && n <= 12 && name == "f" + std::to_string(n)) return static_cast<BYTE>(VK_F1 + n - 1);
  }
  if (name.size() == 4 && name.rfind("num", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3])))
    return static_cast<BYTE>(VK_NUMPAD0 + (name[3] - '0'));
  return std::nullopt;
}

// The Win key has a name but is not in this set, so it can be pressed alone and not held around
// another key.
bool is_modifier(BYTE vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

}  // namespace

// Takes the count off the end, then splits what is left at the plus signs. "Ctrl+A*3" gives downs
// 3, then the pieces "Ctrl" and "A": modifiers {VK_CONTROL} and vk 0x41.
std::optional<Stroke> parse_stroke(std::string_view word, std::string* error) {
  using R = std::optional<Stroke>;
  Stroke s;
  std::string_view rest = word;
  size_t star = rest.rfind('*');
  // A star is a count mark only with something on both sides of it. "Q*" stays whole and is
  // refused later as no key.
  if (star != std::string_view::npos && star > 0 && star + 1 < rest.size()) {
    std::string count(rest.substr(star + 1));
    // Four digits at most keep std::stoi from throwing on overflow, and the digit check must come
    // before the call for the same reason.
    bool digits = !count.empty() && count.size() <= 4;
    for (char c : count) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (!digits || std::stoi(count) < 1) return fail(error, "'" + std::string(word) + "': the count after * is 1 to 9999", R{});
    s.downs = std::stoi(count);
    rest = rest.substr(0, star);
  }
  // "+" alone (or at the end) is the key itself, not a separator.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == '+' && i > start) {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  parts.push_back(rest.substr(start));
  // "Shift+" ends in an empty piece after "Shift", and an empty word is one empty piece; both stop
  // here.
  if (parts.back().empty()) return fail(error, "'" + std::string(word) + "' names no key", R{});
  for (size_t i = 0; i < parts.size(); ++i) {
    auto vk = key_named(parts[i]);
    if (!vk) return fail(error, "'" + std::string(parts[i]) + "' is not a key", R{});
    // Every piece but the last has to be a modifier. The last may be any key, so "Shift" alone is
    // a stroke with no modifiers.
    if (i + 1 < parts.size()) {
      if (!is_modifier(*vk)) return fail(error, "'" + std::string(parts[i]) + "' cannot be held with another key", R{});
      s.modifiers.push_back(*vk);
    } else {
      s.vk = *vk;
    }
  }
  return s;
}

// One word may hold several strokes with spaces between them, and runs of spaces are skipped: "Tab
// Enter" gives two strokes. The first bad one discards those already read.
std::optional<std::vector<Stroke>> parse_strokes(const std::vector<std::string>& words, std::string* error) {
  std::vector<Stroke> out;
  for (const std::string& word : words) {
    size_t i = 0;
    while (i < word.size()) {
      size_t j = word.find(' ', i);
      if (j == std::string::npos) j = word.size();
      if (j > i) {
        auto s = parse_stroke(std::string_view(word).substr(i, j - i), error);
        if (!s) return std::nullopt;
        out.push_back(*s);
      }
      i = j + 1;
    }
  }
  if (out.empty()) return fail(error, "no keys given", std::optional<std::vector<Stroke>>{});
  return out;
}

// Unlike parse_strokes, this accepts empty input and gives an empty list.
std::optional<std::vector<Stroke>> text_strokes(std::string_view text, std::string* error) {
  std::vector<Stroke> out;
  for (char c : text) {
    SHORT scan = VkKeyScanA(c);
    // The high byte of the scan holds the shift state: 1 Shift, 2 Ctrl, 4 Alt. Characters that
    // need Ctrl or Alt are refused. The test for -1 has to come first, as that value has all the
    // bits set.
    if (scan == -1 || (scan & 0x0600)) return fail(error, std::string("no key types '") + c + "'", std::optional<std::vector<Stroke>>{});
    Stroke s;
    s.vk = static_cast<BYTE>(scan & 0xFF);
    if (scan & 0x100) s.modifiers.push_back(VK_SHIFT);
    out.push_back(s);
  }
  return out;
}

std::optional<HWND> find_window(std::string_view title, DWORD timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (auto w = user32::screen::find(title)) return w->hwnd;
    // Checked after the look, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

// Waits until the window has dealt with the input. Input that closed the
// window (a click on its close button, Enter on a dialog) has been dealt with too.
bool settle(HWND top, DWORD timeout_ms, std::string* error) {
  // The window is asked for only after the wait has failed: if it no longer exists, its input
  // closed it, and that counts as success.
  if (user32::screen::wait_idle(top, timeout_ms) || !user32::screen::info(top)) return true;
  return fail(error, "the window did not finish with its input in time", false);
}

void hold(HWND top, const ClickOptions& o, bool down) {
  if (o.shift) user32::screen::key(top, VK_SHIFT, down);
  if (o.control) user32::screen::key(top, VK_CONTROL, down);
}

// Where `at` of the window lies on the screen, once the window is shown: a
// program gives its window its title before it shows it, so a window found by
// its title may not be on the screen yet.
std::optional<POINT> on_screen(HWND top, POINT at, const ClickOptions& o, DWORD timeout_ms, std::string* error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto info = user32::screen::info(top);
  // The window is read anew on each round, so the position used below is the one it has once
  // shown, not the one it had while hidden.
  for (; info && (!info->visible || info->minimized); info = user32::screen::info(top)) {
    if (std::chrono::steady_clock::now() >= deadline) return fail(error, "the window is not shown", std::optional<POINT>{});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!info) return fail(error, "the window is gone", std::optional<POINT>{});
  // With a window at (50, 60) whose client area starts 3 right and 22 down, the point (40, 50)
  // becomes (93, 132) by the client area and (90, 110) by the window.
  POINT origin = o.window_coordinates ? POINT{info->window.left, info->window.top} : POINT{info->client.left, info->client.top};
  return POINT{origin.x + at.x, origin.y + at.y};
}

}  // namespace

bool click(HWND top, POINT at, const ClickOptions& options, DWORD timeout_ms, std::string* error) {
  if (options.button < 1 || options.button > 3) return fail(error, "no such mouse button", false);
  auto p = on_screen(top, at, options, timeout_ms, error);
  if (!p) return false;
  // Held before the move, so that the move carries the modifiers as well as the presses.
  hold(top, options, true);
  // The presses of a double click carry times a millisecond apart, so the
  // pair is one whatever the machine's speed.
  DWORD t = user32::screen::now();
  bool ok = user32::screen::mouse_move(top, *p, t);
  for (int i = 0; ok && i < (options.twice ? 2 : 1); ++i) {
    // A double click's four events are stamped t, t+1, t+2 and t+3. The first refused one ends the
    // loop.
    ok = user32::screen::mouse_button(top, *p, options.button, true, t + 2 * i) &&
         user32::screen::mouse_button(top, *p, options.button, false, t + 2 * i + 1);
  }
  // Sent whether or not the mouse input was taken, so a failed click also lets go of Shift and
  // Ctrl.
  hold(top, options, false);
  if (!ok) return fail(error, "the window takes no input", false);
  return settle(top, timeout_ms, error);
}

bool drag(HWND top, const std::vector<POINT>& path, int steps, const ClickOptions& options, DWORD timeout_ms,
          std::string* error) {
  if (steps < 1 || steps > 10000) return fail(error, "a drag takes 1 to 10000 steps", false);
  if (path.size() < 2) return fail(error, "a drag goes through two points or more", false);
  std::vector<POINT> points;
  // All points become screen coordinates before the button goes down. A drag by the caption moves
  // the window, and points worked out on the way would move with it.
  for (const POINT& at : path) {
    auto p = on_screen(top, at, options, timeout_ms, error);
    if (!p) return false;
    points.push_back(*p);
  }
  hold(top, options, true);
  bool ok = user32::screen::mouse_move(top, points[0]) && user32::screen::mouse_button(top, points[0], options.button, true);
  for (size_t leg = 1; leg < points.size(); ++leg) {
    const POINT a = points[leg - 1], b = points[leg];
    for (int i = 1; ok && i <= steps; ++i) {
      // Multiplying before dividing keeps the fraction: from (10, 10) to (50, 30) in 2 steps, i =
      // 1 gives (30, 20). The last step gives b exactly, so rounding never carries into the next
      // leg.
      POINT p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
      ok = user32::screen::mouse_move(top, p);
      // Each step is taken before the next comes, as a hand moves the mouse.
      ok = ok && user32::screen::wait_idle(top, timeout_ms);
    }
  }
  ok = ok && user32::screen::mouse_button(top, points.back(), options.button, false);
  hold(top, options, false);
  if (!ok) return fail(error, "the window takes no input", false);
  return settle(top, timeout_ms, error);
}

bool press(HWND top, const std::vector<Stroke>& strokes, DWORD timeout_ms, std::string* error) {
  auto info = user32::screen::info(top);
  if (!info) return fail(error, "the window is gone", false);
  // A window already in the foreground is not activated again.
  if (!info->foreground && !user32::screen::activate(top)) return fail(error, "the window cannot be activated", false);
  for (const Stroke& s : strokes) {
    bool ok = true;
    for (BYTE m : s.modifiers) ok = ok && user32::screen::key(top, m, true);
    // The last argument marks a repeat: Right*4 sends one fresh key-down and three repeats, then
    // the single key-up below.
    for (int i = 0; ok && i < s.downs; ++i) ok = user32::screen::key(top, s.vk, true, i > 0);
    ok = ok && user32::screen::key(top, s.vk, false);
    // Let go in reverse order, as nested keys are: Ctrl+Shift+A releases A, then Shift, then Ctrl.
    for (auto it = s.modifiers.rbegin(); ok && it != s.modifiers.rend(); ++it) ok = user32::screen::key(top, *it, false);
    if (!ok) return fail(error, "the window takes no input", false);
  }
  return settle(top, timeout_ms, error);
}

}  // namespace display
