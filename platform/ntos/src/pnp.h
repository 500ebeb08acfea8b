// The Plug and Play manager: one physical device object per card, the
// drivers the registry names, and the device life cycle (add, start, stop,
// remove) that it drives with Plug and Play requests.
//
// Which driver serves a card: the Service value of its device instance key
// HKLM\SYSTEM\CurrentControlSet\Enum\<instance path> (written by the device
// installer), else the Service of the first of its hardware or compatible ids
// found under HKLM\SYSTEM\CurrentControlSet\Control\CriticalDeviceDatabase
// (ids with '\' written as '#'), which is then recorded in the instance key.
#pragma once

#include <string>

#include "internal.h"
#include "pci_bus.h"

namespace ntos::pnp {

struct Node;

// Enumerates the bus, loads the kernel drivers the registry lists (Type 1;
// Start 0 and 1 first, then those the cards need, then Start 2) and starts
// every card that has a driver.
void boot();
// Power-down notice, removal of every device, and unload of every driver.
void shutdown();
// Test and maintenance commands: "devices", "stop N", "start N",
// "remove N", "add N" (N = PCI slot). The answer text; *status its outcome.
std::string control(const std::string& command, NTSTATUS* status);

pci::Slot* slot_of_pdo(PDEVICE_OBJECT pdo);
// "\??\PCI#VEN_...#3&0&0&08" style prefix of the device's interface links.
std::string instance_path_of_pdo(PDEVICE_OBJECT pdo);

}  // namespace ntos::pnp

namespace ntos::interfaces {
// Disables every interface of a device (at its removal).
void disable_all(PDEVICE_OBJECT pdo);
}  // namespace ntos::interfaces
