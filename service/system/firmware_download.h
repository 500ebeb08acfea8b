// The DSP firmware images ("*.301") and their download to a card.
//
// An image is a sequence of 32-bit little-endian words. A word with bit 31
// ends the image. A word with bit 30 is the last of a download block and
// carries its data in bits 0-23; any other word is one data word of the
// current block, sent whole. The driver takes a block at a time and reports
// whether the DSP accepted it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message_generator.h"
#include "quen/firmware_images.h"

namespace quenalto {

class CardSystemDriver;

using quen::IMAGE_QUEN_HOST;
using quen::IMAGE_QUEN_MIRA;
using quen::IMAGE_QUEN_PLUS;
using quen::IMAGE_VIREO;
using quen::IMAGE_VIREO_NOVA;

// Download results besides the driver's statuses.
inline constexpr uint32_t FIRMWARE_NOT_FOUND = 1;
inline constexpr uint32_t FIRMWARE_NOT_OPENED = 2;
inline constexpr uint32_t FIRMWARE_DAMAGED = 3;  // no end mark, a block too long, or a file too large

// Cuts an image into its blocks.
class FirmwareImage {
 public:
  static constexpr size_t kMaxBlockWords = 38000;  // the block buffer
  static constexpr size_t kMaxFileBytes = 16u << 20;

  // The blocks of an image file's bytes; FIRMWARE_DAMAGED in `error` (and no
  // blocks) when the image has no end mark or a block longer than the buffer.
  static FirmwareImage parse(std::span<const uint8_t> bytes);

  uint32_t error = 0;
  std::string detail;  // what was wrong
  std::vector<std::vector<uint32_t>> blocks;
};

// The image's path: the system folder, else its "Drivers" folder; nothing
// when neither holds it.
std::optional<std::string> find_firmware(const char* name);

using Report = std::function<void(const std::string&)>;

class FirmwareLoader {
 public:
  // Tries of one block before the download gives up.
  static constexpr int kBlockTries = 5;
  static constexpr uint32_t kStartPauseMs = 2000;

  FirmwareLoader(CardSystemDriver& driver, HandshakeClock clock, Report report);

  // Downloads `name` to `card` and starts it: 0, 1 to 3, or the driver's
  // status of a block refused kBlockTries times.
  uint32_t download(uint32_t card, const char* name);

 private:
  CardSystemDriver& driver_;
  HandshakeClock clock_;
  Report report_;
};

}  // namespace quenalto
