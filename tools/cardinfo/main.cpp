// cardinfo: the cards the kernel driver found, as an ordinary program of the
// machine sees them through "\\.\QuenPhysDevice0": the devices, and per card
// its PCI record, the firmware family its subsystem id calls for, and where
// its buffer block lies.
//
//   cardinfo        prints the report; exit code 0, 1 when the driver cannot be reached
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver_device.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace {

// The image the service loads for a subsystem id.
const char* firmware_family(uint32_t subsystem_id) {
  switch (subsystem_id) {
    case 0x7F31:
    case 0x7F33: return "quenmira.301";
    case 0x7F34:
    case 0x7F35: return "quenvire.301";
    case 0x7F32: return "quenvnov.301 or quenplus.301, as the probe decides";
    default: return "quenhost.301";
  }
}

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
  quenalto::DriverDevice driver;
  if (uint32_t error = driver.open()) {
    std::printf("the card driver cannot be reached (\\\\.\\QuenPhysDevice0: error %u)\n", error);
    return 1;
  }
  const uint32_t count = driver.card_count();
  std::printf("QuenPhys drives %u card%s; devices: %s\n", count, count == 1 ? "" : "s", devices().c_str());
  for (uint32_t card = 0; card < count; ++card) {
    auto pci = driver.pci_info(card);
    if (!pci) {
      std::printf("card %u: no PCI record\n", card);
      continue;
    }
    std::printf("card %u: PCI subsystem %04X:%04X revision %02X, BAR0 0x%08X, firmware %s\n", card,
                quen::CARD_SUBSYSTEM_VENDOR, pci->subsystem_id, pci->revision, pci->bar0,
                firmware_family(pci->subsystem_id));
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
