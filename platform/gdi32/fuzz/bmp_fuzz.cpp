// BMP files and packed DIBs from outside: the decoder either refuses them or
// gives a picture of the size it reports.
#include <cstdint>
#include <cstdlib>

#include "bitmap_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdi::Image image;
  std::string error;
  if (gdi::decode_bmp(data, size, image, &error)) {
    if (image.width < 1 || image.height < 1 || image.width > gdi::kMaxImageSide || image.height > gdi::kMaxImageSide)
      std::abort();
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();
    for (uint32_t p : image.pixels)
      if (p > 0xFFFFFF) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal says why
  }
  return 0;
}
