// The kit's test driver (service "KitTest", device link "KitDev0") and its control codes.
#pragma once

#include <cstdint>

namespace kitdev {

inline constexpr const char* kService = "KitTest";
constexpr uint32_t code(uint32_t function) { return (0x22u << 16) | (function << 2); }
// Queued: waits in StartIo until IOCTL_RELEASE.
inline constexpr uint32_t IOCTL_HOLD = code(0xA00);
// Queued: in = one word, appended to the order log.
inline constexpr uint32_t IOCTL_ORDER = code(0xA01);
// Not queued: ends the running IOCTL_HOLD.
inline constexpr uint32_t IOCTL_RELEASE = code(0xA02);
// Not queued: out = State.
inline constexpr uint32_t IOCTL_STATE = code(0xA03);
// Queued: in = a register offset, out = its value through the register window.
inline constexpr uint32_t IOCTL_REGISTER = code(0xA04);

struct State {
  uint32_t running;      // requests inside StartIo now
  uint32_t max_running;  // the most there ever were at once
  uint32_t queued;
  uint32_t window_valid;
  uint32_t config_vendor;  // read through the bus interface at start
  uint32_t buffer_bus;     // the common buffer's logical address
  uint32_t level;          // Parameters\Level, read at driver entry
  uint32_t power;          // power requests passed down
  uint32_t order_count;
  uint32_t order[8];
};

}  // namespace kitdev
