// cardinfo: the cards the kernel driver found, as an ordinary program of the
// machine sees them through "\\.\QuenPhysDevice0": the devices, and per card
// its PCI record, the firmware family its subsystem id calls for, and where
// its buffer block lies.
//
//   cardinfo        prints the report; exit code 0, 1 when the driver cannot be reached
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "quen/driver_ioctl.h"
#include "quen/firmware_images.h"
#include "quen/mailbox.h"

namespace {

// The image the service loads for a subsystem id.
std::string firmware_family(uint32_t subsystem_id) {
  if (const char* image = quen::firmware_image_for(subsystem_id)) return image;
  return std::string(quen::IMAGE_VIREO_NOVA) + " or " + quen::IMAGE_QUEN_PLUS + ", as the probe decides";
}

// The driver's device: its control codes, each answer taken only when it has
// the size of its record.
class Driver {
 public:
  ~Driver() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // 0, or the system's error.
  uint32_t open() {
    handle_ = CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    return handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  uint32_t card_count() {
    uint32_t count = 0;
    return call(quen::IOCTL_GET_CARD_COUNT, nullptr, 0, &count, sizeof count) == sizeof count ? count : 0;
  }
  bool pci_info(uint32_t card, quen::CardPciInfo* info) {
    return call(quen::IOCTL_GET_PCI_INFO, &card, sizeof card, info, sizeof *info) == sizeof *info;
  }
  // Maps the card's buffer block (IOCTL_MAP_BUFFERS_B, then IOCTL_MAP_BUFFERS):
  // 0 with `map` filled, else the driver's result word or the system's error.
  uint32_t map_buffers(uint32_t card, quen::CardBufferMap* map) {
    uint32_t result = 0;
    for (uint32_t code : {quen::IOCTL_MAP_BUFFERS_B, quen::IOCTL_MAP_BUFFERS}) {
      quen::CardBufferMap in{};
      in.words[0] = card;
      const DWORD in_length = code == quen::IOCTL_MAP_BUFFERS_B ? sizeof in : sizeof(uint32_t);
      const DWORD bytes = call(code, &in, in_length, map, sizeof *map);
      if (bytes == kFailed) {
        result = GetLastError();
      } else {
        result = bytes >= sizeof(uint32_t) ? map->words[quen::MAP_RESULT] : ERROR_INVALID_DATA;
        if (result == 0 && bytes != sizeof *map) result = ERROR_INVALID_DATA;
      }
      if (result == 0) break;
    }
    return result;
  }

 private:
  static constexpr DWORD kFailed = ~DWORD{0};
  // The bytes answered, or kFailed; the answer is zeroed before the call.
  DWORD call(uint32_t code, void* in, DWORD in_length, void* out, DWORD out_length) {
    std::memset(out, 0, out_length);
    DWORD bytes = 0;
    if (!DeviceIoControl(handle_, code, in, in_length, out, out_length, &bytes, nullptr)) return kFailed;
    return bytes;
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The devices of the driver: one per card it drives.
std::string devices() {
  std::string names;
  for (int unit = 0; unit < 4; ++unit) {
    std::string name = "QuenPhysDevice" + std::to_string(unit);
    HANDLE h = CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    names += (names.empty() ? "" : " ") + name;
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\nPrints the cards the kernel driver found.\n", argv[0]);
    return std::string(argv[1]) == "--help" ? 0 : 2;
  }
  Driver driver;
  if (uint32_t error = driver.open()) {
    std::printf("the card driver cannot be reached (\\\\.\\QuenPhysDevice0: error %u)\n", error);
    return 1;
  }
  const uint32_t count = driver.card_count();
  std::printf("QuenPhys drives %u card%s; devices: %s\n", count, count == 1 ? "" : "s", devices().c_str());
  for (uint32_t card = 0; card < count; ++card) {
    quen::CardPciInfo pci{};
    if (!driver.pci_info(card, &pci)) {
      std::printf("card %u: no PCI record\n", card);
      continue;
    }
    std::printf("card %u: PCI subsystem %04X:%04X revision %02X, BAR0 0x%08X, firmware %s\n", card,
                quen::CARD_SUBSYSTEM_VENDOR, pci.subsystem_id, pci.revision, pci.bar0,
                firmware_family(pci.subsystem_id).c_str());
    quen::CardBufferMap map{};
    if (uint32_t result = driver.map_buffers(card, &map)) {
      std::printf("        buffer block: not ready (%u)\n", result);
      continue;
    }
    const uint32_t* w = map.words;
    const uint32_t bus = w[quen::MAP_INPUT_RING_PHYSICAL] - w[quen::MAP_MIB_SIZE] - w[quen::MAP_MOB_SIZE];
    std::printf("        buffer block: 0x%X bytes at 0x%08X here, bus address 0x%08X (MIB, MOB, 6 + 6 rings of 0x%X)\n",
                quen::CARD_BUFFER_BYTES, w[quen::MAP_MIB_ADDRESS], bus, w[quen::MAP_INPUT_RING_SIZE]);
  }
  return 0;
}
