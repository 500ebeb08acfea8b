// What the kernel host's tests share: the fake card's identity and
// registers, and the control codes of the test driver.
#pragma once

#include <cstdint>

namespace testdev {

// The fake card (machine.ini [fakecards] count = N puts N of them in slots 0..N-1).
inline constexpr uint16_t kVendor = 0x1AF4;
inline constexpr uint16_t kDevice = 0x7E57;
inline constexpr uint16_t kSubsystemVendor = 0x1AF4;
inline constexpr uint16_t kSubsystem = 0x0001;
inline constexpr const char* kHardwareId = "PCI\\VEN_1AF4&DEV_7E57&SUBSYS_00011AF4&REV_02";
inline constexpr uint32_t kWindowSize = 0x20;
// Registers (32-bit, byte offsets in the window)
inline constexpr uint32_t kRegId = 0x00;       // reads kCardId
inline constexpr uint32_t kRegScratch = 0x04;  // reads back what was written
inline constexpr uint32_t kRegTicks = 0x08;    // counts the card thread's runs
inline constexpr uint32_t kRegOffset = 0x0C;   // a byte offset into the attached host memory
inline constexpr uint32_t kRegMemory = 0x10;   // the host memory word at kRegOffset (read and write, by DMA)
inline constexpr uint32_t kRegBusLow = 0x14;   // low word of the attached memory's bus address, 0 if none
inline constexpr uint32_t kCardId = 0xFACE0001;

// The test driver: service "TestDrv", devices "\Device\TestDevN", links "TestDevN".
inline constexpr const char* kService = "TestDrv";
constexpr uint32_t code(uint32_t function, uint32_t method) { return (0x22u << 16) | (function << 2) | method; }
inline constexpr uint32_t kBuffered = 0, kNeither = 3;
// out = in (out must hold in)
inline constexpr uint32_t IOCTL_ECHO = code(0x900, kBuffered);
// in: NTSTATUS; completes with it
inline constexpr uint32_t IOCTL_STATUS = code(0x901, kBuffered);
// fills all of out with 0xA5 and completes with STATUS_BUFFER_OVERFLOW
inline constexpr uint32_t IOCTL_PARTIAL = code(0x902, kBuffered);
// neither: in = 32-bit words, out = their sum (4 bytes)
inline constexpr uint32_t IOCTL_SUM = code(0x903, kNeither);
// neither: probes one byte past the output buffer and reports the exception's code
inline constexpr uint32_t IOCTL_PROBE_PAST = code(0x904, kNeither);
// raises STATUS_INVALID_BUFFER_SIZE without catching it
inline constexpr uint32_t IOCTL_RAISE = code(0x905, kBuffered);
// out: MapInfo; maps the device's common buffer into the caller
inline constexpr uint32_t IOCTL_MAP = code(0x906, kBuffered);
// in: the address IOCTL_MAP returned
inline constexpr uint32_t IOCTL_UNMAP = code(0x907, kBuffered);
// in (optional): {closes wanted, time-out ms}; out: Counts
inline constexpr uint32_t IOCTL_COUNTS = code(0x908, kBuffered);
// in: kPendMagic; stays pending until IOCTL_RELEASE, cancel or cleanup
inline constexpr uint32_t IOCTL_PEND = code(0x909, kBuffered);
// completes every pending IOCTL_PEND; out (optional): how many
inline constexpr uint32_t IOCTL_RELEASE = code(0x90A, kBuffered);
// in: a handle of the caller's event; the driver sets it
inline constexpr uint32_t IOCTL_SIGNAL = code(0x90B, kBuffered);
// in: {offset} reads (out 4 bytes), {offset, value} writes a card register
inline constexpr uint32_t IOCTL_REGISTER = code(0x90C, kBuffered);
// out: Status
inline constexpr uint32_t IOCTL_INFO = code(0x90D, kBuffered);
// out: 1 when the caller holds the system account's privileges, else 0
inline constexpr uint32_t IOCTL_PRIVILEGE = code(0x90E, kBuffered);
inline constexpr uint32_t kPendMagic = 0x444E4550;  // "PEND"

inline constexpr uint32_t kAllCodes[] = {IOCTL_ECHO, IOCTL_STATUS,   IOCTL_PARTIAL, IOCTL_SUM,     IOCTL_PROBE_PAST,
                                         IOCTL_RAISE, IOCTL_MAP,     IOCTL_UNMAP,   IOCTL_COUNTS,  IOCTL_PEND,
                                         IOCTL_RELEASE, IOCTL_SIGNAL, IOCTL_REGISTER, IOCTL_INFO,
                                         IOCTL_PRIVILEGE};

struct MapInfo {
  uint32_t address;  // in the caller
  uint32_t bus_address;
  uint32_t length;
};
struct Counts {
  uint32_t creates, cleanups, closes, cancels, pending;
};
struct Status {
  uint32_t window_mapped;     // 1 while started
  uint32_t config_vendor;     // vendor id read through the bus interface at start
  uint32_t interfaces;        // enabled interfaces of the test class (IoGetDeviceInterfaces)
  uint32_t power_requests;    // power requests that passed through
  uint32_t greeting_length;   // bytes of Parameters\Greeting read at driver entry
  char greeting[32];
};
inline constexpr uint32_t kCommonBufferSize = 0x10000;

}  // namespace testdev
