/*
 * Splits a Windows command line into arguments and builds one from them. The program name is read
 * by simpler rules than the later arguments, so joining quotes it differently too. quote_argument
 * mirrors the backslash rules of split_command_line, and the two must change together. No state is
 * kept between calls.
 */
#include "command_line.h"

namespace k32 {
namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && blank(line[i])) ++i;
  // A blank line gives no arguments at all, not an empty program name.
  if (i >= n) return args;

  std::string program;
  bool quoted = false;
  for (; i < n && (quoted || !blank(line[i])); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else
      program += line[i];
  }
  args.push_back(program);

  for (;;) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    quoted = false;
    while (i < n && (quoted || !blank(line[i]))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          // With an even count the quote is left unread, and the next pass toggles grouping on it.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    // Reached for "" too, so empty quoted arguments are kept.
    args.push_back(arg);
  }
  return args;
}

std::string quote_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // One backslash before a quote becomes three, which the splitter reads as one backslash and a
    // literal quote.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  out.append(slashes * 2, '\\');
  return out + "\"";
}

std::string join_command_line(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    // The program name takes no backslash escapes: quote it plainly.
    bool plain = i == 0 && !args[0].empty() && args[0].find_first_of(" \t\"") == std::string::npos;
    out += i == 0 ? (plain ? args[0] : "\"" + args[0] + "\"") : quote_argument(args[i]);
  }
  return out;
}

std::string_view command_line_arguments(std::string_view line) {
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    // Without a closing quote the whole line is the program name and the result is empty.
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !blank(line[i])) ++i;
  }
  while (i < line.size() && blank(line[i])) ++i;
  // A view into the caller's text, valid only as long as that is.
  return line.substr(i);
}

}  // namespace k32
