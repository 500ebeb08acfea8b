// Writes the machine's preset store as a preset file to standard output: a
// later run of a program reading the store an earlier one wrote.
#include <cstdio>

#include "preset_file.h"

int main() {
  std::string text = presets::ExportPresets(nullptr);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
