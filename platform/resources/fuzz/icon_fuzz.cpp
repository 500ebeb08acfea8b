// Icon and cursor files from outside: the decoder either refuses them or
// gives images within its limits whose colours and masks fit their sizes.
#include <cstdint>
#include <cstdlib>

#include "icon_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto file = resources::decode_icon({data, size}, &error);
  if (!file) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (file->images.empty() || file->images.size() > resources::kMaxIconImages) std::abort();
  for (const resources::IconImage& image : file->images) {
    if (image.width < 1 || image.height < 1 || image.width > resources::kMaxIconSide ||
        image.height > resources::kMaxIconSide)
      std::abort();
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.color.size() != pixels || image.mask.size() != pixels) std::abort();
  }
  (void)file->best(32, 32);
  return 0;
}
