// Fuzz target of the preset file reader: any bytes are merged into a store
// (the process's own registry in memory), which is then written out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  presets::ImportPresets(text, [](const std::string&) {}, [](const std::string&, const std::string&) {}, true);
  presets::ExportPresets(nullptr);
  return 0;
}
