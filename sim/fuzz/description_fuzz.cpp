// Random machine descriptions: the reader either returns a description within
// its limits or throws DescriptionError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "machine_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto d = sim::parse_machine_description(text, "fuzz.ini", "/base");
    if (d.cards.size() > sim::kMaxCards) std::abort();
    for (size_t i = 1; i < d.cards.size(); ++i)
      if (d.cards[i - 1].slot >= d.cards[i].slot) std::abort();
  } catch (const sim::DescriptionError&) {
  }
  return 0;
}
