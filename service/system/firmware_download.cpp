/*
 * Finds a firmware image on disk, cuts it into blocks and feeds them to a card.
 * FirmwareLoader::download() runs the whole path: find_firmware() gives the path, read_file() the
 * bytes, FirmwareImage::parse() the blocks, and the driver then takes these in order. The file is
 * read and parsed completely before the first block is sent, so a damaged image never reaches the
 * DSP in part.
 */
#include "firmware_download.h"

#include <windows.h>

#include "card_system_driver.h"
#include "unique_handle.h"

namespace quenalto {

FirmwareImage FirmwareImage::parse(std::span<const uint8_t> bytes) {
  FirmwareImage image;
  std::vector<uint32_t> block;
  // Drops the blocks already cut, so an image with an error never carries a usable-looking part.
  auto damaged = [&](std::string detail) {
    image.blocks.clear();
    image.error = FIRMWARE_DAMAGED;
    image.detail = std::move(detail);
    return image;
  };
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    // Built byte by byte, lowest first, so alignment does not matter: 78 56 34 12 becomes
    // 0x12345678.
    const uint32_t word = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                          uint32_t{bytes[at + 3]} << 24;
    if (word & 0x80000000u) return image;
    // Tested before the word is added: a block may hold exactly 38000 words, and one more makes
    // the image damaged.
    if (block.size() >= kMaxBlockWords)
      return damaged("a block longer than " + std::to_string(kMaxBlockWords) + " words at byte " + std::to_string(at));
    if (word & 0x40000000u) {
      // Drops the mark and the rest of the top byte: 0x40001234 is stored as 0x001234.
      block.push_back(word & 0xFFFFFF);
      image.blocks.push_back(std::move(block));
      block.clear();
    } else {
      block.push_back(word);
    }
  }
  return damaged("no end mark");
}

std::optional<std::string> find_firmware(const char* name) {
  char system[MAX_PATH];
  const UINT n = GetSystemDirectoryA(system, sizeof system);
  // The call returns 0 on failure and the needed size when the buffer is too small; in both cases
  // the buffer holds no usable path.
  if (n == 0 || n >= sizeof system) return std::nullopt;
  for (const std::string folder : {std::string(system), std::string(system) + "\\Drivers"}) {
    std::string path = folder + "\\" + name;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::nullopt;
}

namespace {

// The whole file; nothing when it cannot be opened or read, an empty file
// marked too large when it is.
std::optional<std::vector<uint8_t>> read_file(const std::string& path, bool& too_large) {
  const k32::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  too_large = high != 0 || size > FirmwareImage::kMaxFileBytes;
  if (size != INVALID_FILE_SIZE && !too_large) {
    bytes.emplace(size);
    DWORD read = 0;
    // A short read counts as a failure. An empty file skips the read and is later refused by
    // parse() for having no end mark.
    if (size != 0 && (!ReadFile(file.get(), bytes->data(), size, &read, nullptr) || read != size)) bytes.reset();
  } else if (too_large) {
    bytes.emplace();
  }
  return bytes;
}

}  // namespace

FirmwareLoader::FirmwareLoader(CardSystemDriver& driver, HandshakeClock clock, Report report)
    : driver_(driver), clock_(std::move(clock)), report_(std::move(report)) {}

uint32_t FirmwareLoader::download(uint32_t card, const char* name) {
  report_("Initializing hardware...");
  // Must come before the blocks, since download_block() carries no card number.
  driver_.select_download_card(card);
  const std::optional<std::string> path = find_firmware(name);
  if (!path) {
    report_(std::string("firmware image ") + name + " not found");
    return FIRMWARE_NOT_FOUND;
  }
  bool too_large = false;
  const std::optional<std::vector<uint8_t>> bytes = read_file(*path, too_large);
  if (!bytes) {
    report_("firmware image " + *path + " cannot be read");
    return FIRMWARE_NOT_OPENED;
  }
  if (too_large) {
    report_("firmware image " + *path + " is too large to be an image");
    return FIRMWARE_DAMAGED;
  }
  const FirmwareImage image = FirmwareImage::parse(*bytes);
  if (image.error != 0) {
    report_("firmware image " + *path + " is damaged: " + image.detail);
    return image.error;
  }
  for (size_t b = 0; b < image.blocks.size(); ++b) {
    uint32_t status = 0;
    // The same block is offered up to five times; the status of the last try is what the caller
    // gets.
    for (int tries = 0; tries < kBlockTries; ++tries) {
      status = driver_.download_block(image.blocks[b]);
      if (status == 0) break;
    }
    if (status != 0) {
      report_("card " + std::to_string(card) + ": block " + std::to_string(b) + " of " + name + " refused " +
              std::to_string(kBlockTries) + " times (status " + std::to_string(status) + ")");
      return status;
    }
  }
  report_("Starting hardware...");
  driver_.start_firmware(card);
  // Gives the started firmware a fixed 2 s, so a card that is probed first spends at least 4 s in
  // its two downloads.
  const uint32_t started = clock_.now_ms();
  while (clock_.now_ms() - started < kStartPauseMs) clock_.pause();
  return 0;
}

}  // namespace quenalto
