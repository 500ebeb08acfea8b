/*
 * Walks the command line with one index: next() moves it to an option, and text() moves it once
 * more to take that option's value. The number readers build on text() and whole_number(), and
 * write their result only after every check has passed.
 */
#include "options.h"

#include "midi_devices.h"

#include <charconv>
#include <system_error>

namespace midiio {

namespace {

template <typename T>
bool whole_number(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  T v{};
  const auto r = std::from_chars(s.data(), end, v);
  // The number must use up the whole string: "2.5" read as a long long stops at the point and is
  // refused.
  if (s.empty() || r.ec != std::errc() || r.ptr != end) return false;
  out = v;
  return true;
}

}  // namespace

bool Options::text(std::string& out) {
  if (at_ + 1 >= argc_) return false;
  out = argv_[++at_];
  return true;
}

bool Options::count(long long& out) {
  std::string s;
  long long v = 0;
  if (!text(s) || !whole_number(s, v) || v < 0) return false;
  out = v;
  return true;
}

bool Options::seconds(double& out) {
  std::string s;
  double v = 0;
  // from_chars refuses a leading '+' and reads "nan" and "inf": the range
  // check below sends NaN and infinities away.
  if (!text(s) || !whole_number(s, v) || !(v >= 0 && v <= kMostSeconds)) return false;
  out = v;
  return true;
}

bool Options::tool_word(ToolWords& words) {
  if (word_ == "--list") words.list = true;
  else if (word_ == "--device") return text(words.device);
  else if (word_ == "--seconds") return seconds(words.seconds);
  else if (word_ == "--quiet") words.quiet = true;
  else if (!word_.empty() && word_[0] != '-' && words.path.empty()) words.path = word_;
  else return false;
  return true;
}

bool read_tool_line(int argc, char** argv, ToolWords& words, const std::function<bool(Options&)>& own) {
  for (Options o(argc, argv); o.next();) {
    o.word();
    // The tool's own options come first. When `own` refuses a value, word_ still holds the
    // option's name, so tool_word() refuses it too and the line is bad.
    if (!own(o) && !o.tool_word(words)) return false;
    if (words.list) {
      list_devices();
      return true;
    }
  }
  return !words.path.empty();
}

}  // namespace midiio
