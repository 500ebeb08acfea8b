// The MIDI tools' command lines, read word by word with their values checked.
#pragma once

#include <functional>
#include <string>

namespace midiio {

// The longest time a tool takes: its milliseconds fit a DWORD.
constexpr double kMostSeconds = 1e6;

// What every MIDI tool's command line may hold: --list, --device N|NAME,
// --seconds S, --quiet and one file name.
struct ToolWords {
  bool list = false;
  std::string device = "0";
  double seconds = -1;  // -1: not given
  bool quiet = false;
  std::string path;
};

class Options {
 public:
  Options(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // Moves to the next word; false after the last.
  bool next() { return ++at_ < argc_; }
  const std::string& word() { return word_ = argv_[at_]; }
  // The word after an option; false when there is none.
  bool text(std::string& out);
  // A whole decimal number from 0 up; false when it is not one.
  bool count(long long& out);
  // A decimal number of seconds from 0 to kMostSeconds; false otherwise
  // (garbage after the number, NaN and infinities included).
  bool seconds(double& out);
  // Takes the current word (as word() gave it), with its value, into `words`
  // when it is one of theirs; false when it is not, or its value is bad.
  bool tool_word(ToolWords& words);

 private:
  int argc_;
  char** argv_;
  int at_ = 0;
  std::string word_;
};

// Reads a MIDI tool's whole command line into `words`, `own` taking the
// tool's own options (true when o.word() is one and its value is good). With
// --list it lists the devices and reads no further. False for a bad line or
// one without a file: the tool then shows its usage.
bool read_tool_line(int argc, char** argv, ToolWords& words, const std::function<bool(Options&)>& own);

}  // namespace midiio
