// The drivers linked into a kernel host. Each driver registers its entry
// point under its service name; the host calls it when the registry lists
// that service as a kernel driver (Type 1 under
// HKLM\SYSTEM\CurrentControlSet\Services\<name>).
//
//   NTOS_REGISTER_DRIVER("QuenPhys", QuenPhysDriverEntry)
//
// Driver libraries are linked whole into the host (add_kernel_driver and
// add_kernel_host in CMake), so the registration is never dropped.
#pragma once

#include <wdm.h>

#include <string>
#include <vector>

namespace ntos {

struct DriverRegistration {
  std::string service_name;
  PDRIVER_INITIALIZE entry;
};

// Called by NTOS_REGISTER_DRIVER at static initialisation.
bool register_driver(const char* service_name, PDRIVER_INITIALIZE entry);
const std::vector<DriverRegistration>& registered_drivers();

}  // namespace ntos

#define NTOS_DRIVER_CONCAT2(a, b) a##b
#define NTOS_DRIVER_CONCAT(a, b) NTOS_DRIVER_CONCAT2(a, b)
#define NTOS_REGISTER_DRIVER(service_name, entry)                                     \
  [[maybe_unused]] static const bool NTOS_DRIVER_CONCAT(ntos_driver_registered_, __LINE__) = \
      ::ntos::register_driver(service_name, entry)
