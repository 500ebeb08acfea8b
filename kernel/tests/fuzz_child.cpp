// Random device requests to the card driver from a process of the machine:
// control codes of the driver's table and others, random input and output
// lengths and contents, and now and then a handle closed and opened again.
//
//   kernel_fuzz_child SEED COUNT
//
// Every request must come back with a status. Prints "done COUNT SUCCEEDED
// FAILED" and exits 0; exits 1 as soon as the kernel host is gone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "quen/driver_ioctl.h"

namespace {

// Six of eight requests draw their code from this table. A code left out of it is still reachable
// through the two random cases in main, but so seldom that it is hardly tested.
const uint32_t kCodes[] = {
    quen::IOCTL_CHECK_CARD,        quen::IOCTL_CHECK_CARD_B,        quen::IOCTL_MAP_BUFFERS_B,
    quen::IOCTL_MAP_BUFFERS,       quen::IOCTL_CMD_61,              quen::IOCTL_CMD_63,
    quen::IOCTL_CMD_77,            quen::IOCTL_ANNOUNCE_BUFFERS,    quen::IOCTL_STATUS_BIT3,
    quen::IOCTL_STATUS_BIT4,       quen::IOCTL_NOP_A,               quen::IOCTL_NOP_B,
    quen::IOCTL_CMD_805B,          quen::IOCTL_SELECT_DOWNLOAD_CARD, quen::IOCTL_DOWNLOAD_BLOCK,
    quen::IOCTL_GET_CARD_COUNT,    quen::IOCTL_NOP_C,               quen::IOCTL_GET_PCI_INFO,
    quen::IOCTL_STATUS_BIT5,       quen::IOCTL_CMD_8001,            quen::IOCTL_TAKE_STATE_A,
    quen::IOCTL_GET_STATE_B,       quen::IOCTL_SET_STATE_B,         quen::IOCTL_SET_CARD_INFO,
    quen::IOCTL_GET_CARD_INFO,     quen::IOCTL_MAP_BUFFERS_KERNEL,  quen::IOCTL_RING_REQUEST_1,
    quen::IOCTL_RING_REQUEST_2,    quen::IOCTL_RING_REQUEST_4,      quen::IOCTL_RING_REQUEST_3,
    quen::IOCTL_RING_REQUEST_7,    quen::IOCTL_MAP_RING,            quen::IOCTL_UNMAP_RING,
    quen::IOCTL_SIGNAL_EVENT,      quen::IOCTL_GSIF_TICK,           quen::IOCTL_GET_20,
    quen::IOCTL_GET_20_B,
};

// Three of four lengths come from here. The list sits on and beside word multiples, such as 3, 4,
// 5 and 123, 124, 125, so that a length check off by one byte is met often.
const uint32_t kLengths[] = {0, 1, 2, 3, 4, 5, 8, 12, 20, 23, 24, 123, 124, 125, 4096};

// Opened without overlapped I/O, so DeviceIoControl returns only when the request has completed;
// one that never completes stops the loop and the "done" line is not printed.
HANDLE open_device() {
  return CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED COUNT\n", argv[0]);
    return 2;
  }
  // The seed fixes the drawn sequence within one build, so a failing run can be repeated. Base 0
  // also accepts seeds written in hex.
  std::mt19937 random(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)));
  const unsigned long count = std::strtoul(argv[2], nullptr, 0);
  // Gives 0 to n - 1; n must not be 0.
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };

  HANDLE device = open_device();
  if (device == INVALID_HANDLE_VALUE) {
    std::printf("error open %u\n", GetLastError());
    return 1;
  }
  unsigned long succeeded = 0, failed = 0;
  // 40000 words are 160000 bytes, exactly the longest length below(160001) can give. Raise both
  // together, or the driver is told of more room than there is.
  std::vector<uint32_t> in(40000), out(40000);
  for (unsigned long n = 0; n < count; ++n) {
    // About one request in 200 runs on a fresh handle, so the driver's cleanup and open paths are
    // mixed in with the requests.
    if (below(200) == 0) {
      CloseHandle(device);
      device = open_device();
      if (device == INVALID_HANDLE_VALUE) {
        std::printf("error reopen %u after %lu requests\n", GetLastError(), n);
        return 1;
      }
    }
    uint32_t code;
    switch (below(8)) {
      // The function number sits above the two method bits: function 0x801 with method 0 gives
      // 0x220000 | 0x2004 = 0x222004.
      case 0: code = 0x220000u | below(0x1000) << 2 | below(4); break;  // the device type, any function
      case 1: code = static_cast<uint32_t>(random()); break;
      default: code = kCodes[below(sizeof kCodes / sizeof kCodes[0])]; break;
    }
    uint32_t in_length = below(4) ? kLengths[below(sizeof kLengths / sizeof kLengths[0])] : below(160001);
    uint32_t out_length = below(4) ? kLengths[below(sizeof kLengths / sizeof kLengths[0])] : below(160001);
    // Rounds up to whole words, so 5 bytes fill two. Two words in three are 0 to 5, which makes
    // many of them card numbers that exist or lie just past the last.
    for (uint32_t i = 0; i < (in_length + 3) / 4; ++i) in[i] = below(3) ? below(6) : static_cast<uint32_t>(random());
    DWORD bytes = 0;
    BOOL ok = DeviceIoControl(device, code, in_length ? in.data() : nullptr, in_length,
                              out_length ? out.data() : nullptr, out_length, &bytes, nullptr);
    // Only this error means the host is gone; other failures are ordinary refusals and are counted
    // as failed.
    if (!ok && GetLastError() == ERROR_DEVICE_NOT_CONNECTED) {
      std::printf("error host-gone at request %lu (code 0x%X, in %u, out %u)\n", n, code, in_length, out_length);
      return 1;
    }
    if (ok && bytes > out_length) {
      std::printf("error request %lu (code 0x%X) returned %u bytes into %u\n", n, code, bytes, out_length);
      return 1;
    }
    ++(ok ? succeeded : failed);
  }
  CloseHandle(device);
  std::printf("done %lu %lu %lu\n", count, succeeded, failed);
  return 0;
}
