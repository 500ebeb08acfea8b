// The INI syntax machine descriptions and the platform's settings are written
// in: [section] headers, key = value lines, whole-line ';' or '#' comments and
// blank lines. Header only, plain C++.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace ini_text {

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Walks `text` line by line (numbered from 1): `on_section(line, name)` for a
// header, its name trimmed and as written; `on_value(line, key, value)` for a
// key = value line, the key trimmed and in lower case, the value trimmed. A
// line that is neither goes to `fail(line, what)`, which is to throw.
template <class OnSection, class OnValue, class Fail>
void read(std::string_view text, OnSection on_section, OnValue on_value, Fail fail) {
  constexpr auto npos = std::string_view::npos;
  int lineno = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = trim(text.substr(pos, nl == npos ? npos : nl - pos));
    pos = nl == npos ? text.size() + 1 : nl + 1;
    ++lineno;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3)
        fail(lineno, "bad section header: " + std::string(line));
      else
        on_section(lineno, std::string(trim(line.substr(1, line.size() - 2))));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == npos || eq == 0)
      fail(lineno, "expected key = value: " + std::string(line));
    else
      on_value(lineno, lower(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))));
  }
}

}  // namespace ini_text
