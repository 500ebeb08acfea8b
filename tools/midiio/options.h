// The MIDI tools' command lines, read word by word with their values checked.
#pragma once

#include <string>

namespace midiio {

// The longest time a tool takes: its milliseconds fit a DWORD.
constexpr double kMostSeconds = 1e6;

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

 private:
  int argc_;
  char** argv_;
  int at_ = 0;
  std::string word_;
};

}  // namespace midiio
