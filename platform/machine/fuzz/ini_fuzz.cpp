// INI files (machine.ini): the reader either refuses them with an error or
// gives sections whose keys read back; numbers that are not numbers are
// refused the same way.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const machine::Ini ini = machine::Ini::parse(text, "fuzz.ini");
    for (const std::string& section : ini.sections()) {
      if (!ini.has_section(section)) std::abort();
      for (const char* key : {"clock_rate", "clock", "display", "b", "decimal", "hex"}) {
        (void)ini.get_or(section, key, "");
        try {
          (void)ini.get_int(section, key, 0);
          (void)ini.get_double(section, key, 0);
        } catch (const machine::Ini::Error&) {
        }
      }
    }
  } catch (const machine::Ini::Error&) {
  }
  return 0;
}
