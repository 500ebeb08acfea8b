// INI files: WritePrivateProfileStringA/W and GetPrivateProfileStringA over a
// file of drive C:. Section and key names match ignoring case; a written key
// replaces its line in place or is appended to its section, a new section is
// appended to the file. The file is text of the A calls (also when written
// through the W call), with CRLF line ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "handles.h"
#include "machine.h"
#include "paths.h"
#include "wide.h"

namespace k32 {
namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// "[name]" gives name; nullopt for any other line.
std::optional<std::string> section_of(const std::string& line) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim(std::string_view(t).substr(1, close - 1));
}

std::optional<std::string> key_of(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return trim(std::string_view(line).substr(0, eq));
}

// Lines [begin, end) of the section's body, or nullopt when it is missing.
std::optional<std::pair<size_t, size_t>> find_section(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto s = section_of(lines[i]);
    if (!s || !machine::iequals(*s, name)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !section_of(lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

// Line breaks in a name or value would end its line: they become blanks.
std::string one_line(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

BOOL write_profile_string(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!app || !file) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto r = resolve(file, &error);
  if (!r) return fail(error, FALSE);
  if (!r->parent_exists) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  int fd = ::open(r->host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error_from_errno(errno, ERROR_PATH_NOT_FOUND), FALSE);
  ::flock(fd, LOCK_EX);  // one writer at a time, across processes
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  auto lines = split_lines(text);

  std::string section = one_line(app);
  auto body = find_section(lines, section);
  if (!key) {
    if (body) lines.erase(lines.begin() + static_cast<long>(body->first) - 1, lines.begin() + static_cast<long>(body->second));
  } else {
    std::string k = one_line(key);
    std::optional<size_t> at;
    if (body)
      for (size_t i = body->first; i < body->second; ++i)
        if (auto found = key_of(lines[i]); found && machine::iequals(*found, k)) {
          at = i;
          break;
        }
    if (!value) {
      if (at) lines.erase(lines.begin() + static_cast<long>(*at));
    } else {
      std::string line = k + "=" + one_line(value);
      if (at) {
        lines[*at] = *key_of(lines[*at]) + "=" + one_line(value);  // the key keeps its spelling
      } else if (body) {
        size_t end = body->second;
        while (end > body->first && trim(lines[end - 1]).empty()) --end;  // before the blank lines that part sections
        lines.insert(lines.begin() + static_cast<long>(end), line);
      } else {
        lines.push_back("[" + section + "]");
        lines.push_back(line);
      }
    }
  }
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  bool ok = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
  DWORD write_error = ok ? 0 : error_from_errno(errno);
  ::close(fd);
  if (!ok) return fail(write_error, FALSE);
  return TRUE;
}

}  // namespace
}  // namespace k32

using k32::fail;

extern "C" {

BOOL WINAPI WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  return k32::write_profile_string(app, key, value, file);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!app || !file) return fail(ERROR_INVALID_PARAMETER, FALSE);
  std::string a = k32::narrow(app), k = k32::narrow(key), v = k32::narrow(value), f = k32::narrow(file);
  return k32::write_profile_string(a.c_str(), key ? k.c_str() : nullptr, value ? v.c_str() : nullptr, f.c_str());
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR file) {
  if (!out || !size) return 0;
  std::string value = fallback ? fallback : "";
  DWORD error = 0;
  auto r = file && app && key ? k32::resolve(file, &error) : std::nullopt;
  if (r && r->exists) {
    std::ifstream in(r->host, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto lines = k32::split_lines(text);
    if (auto body = k32::find_section(lines, app))
      for (size_t i = body->first; i < body->second; ++i)
        if (auto found = k32::key_of(lines[i]); found && machine::iequals(*found, key)) {
          value = k32::trim(std::string_view(lines[i]).substr(lines[i].find('=') + 1));
          break;
        }
  }
  // Windows cuts a value too long for the buffer, and returns size - 1.
  size_t n = value.size() < size ? value.size() : size - 1;
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

}  // extern "C"
