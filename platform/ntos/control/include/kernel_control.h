// Plug and Play commands to the machine's kernel host, as a device manager
// gives them: "devices", "stop N", "start N", "remove N", "add N" (N is the
// card's PCI slot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ntos {

struct ControlAnswer {
  int32_t status;  // NTSTATUS of the operation
  std::string text;
};

// Sends `command` to the kernel host of the process's machine; nullopt when
// no kernel host answers.
std::optional<ControlAnswer> kernel_control(const std::string& command);

}  // namespace ntos
