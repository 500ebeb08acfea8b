// DSP firmware image files (*.301): the service either refuses an image as
// damaged or cuts it into blocks that fit the driver's block buffer.
#include <cstdint>
#include <cstdlib>

#include "firmware_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quenalto::FirmwareImage;
  const FirmwareImage image = FirmwareImage::parse({data, size});
  if (image.error != 0) {
    if (image.error != quenalto::FIRMWARE_DAMAGED || !image.blocks.empty() || image.detail.empty()) std::abort();
    return 0;
  }
  for (const auto& block : image.blocks)
    if (block.empty() || block.size() > FirmwareImage::kMaxBlockWords) std::abort();
  return 0;
}
