// The kernel host program's contract with the machine: which drivers it
// loads, readiness through its socket, one host per machine, and a clean
// stop on SIGTERM.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <ntstatus.h>
#include <device_wire.h>
#include "device.h"
#include "kernel_machine.h"
#include "test_device.h"

namespace {

using kerneltest::Machine;

// Two drivers are registered, but the host program contains code for only one. The other must cost
// no more than a line in the log: the host still starts and serves both cards.
TEST(KernelHost, LoadsTheRegisteredDriversItHasAndStopsCleanly) {
  Machine m("[fakecards]\ncount = 2\n");
  m.install_driver(testdev::kService, testdev::kHardwareId);
  m.install_driver("NotLinkedIn", "", 1);
  std::string why;
  ASSERT_TRUE(m.start_host("ntos_test_host", &why)) << why;

  // One device per card, the second named after the lowest free unit.
  for (const char* name : {"TestDev0", "TestDev1"}) {
    HANDLE h = k32::open_device(name, GENERIC_READ, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }

  // A second kernel host for the same machine refuses to start.
  {
    // Started while the first host is still running, so it has to give up by itself with exit code
    // 1.
    kerneltest::Child second("ntos_test_host", {});
    EXPECT_EQ(second.wait(), 1);
  }

  EXPECT_EQ(m.stop_host(), 0);
  EXPECT_FALSE(std::filesystem::exists(m.root() / "run" / "kernel.sock"));
  // The log is read after the stop because the unload and stop lines are written only on the way
  // out.
  std::string log = m.kernel_log();
  EXPECT_NE(log.find("NotLinkedIn is a kernel driver, but no driver of that name is linked"), std::string::npos) << log;
  EXPECT_NE(log.find("driver TestDrv loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("TestDrv: unloaded"), std::string::npos) << log;
  EXPECT_NE(log.find("kernel host stopped"), std::string::npos) << log;
}

// The host itself must start in both cases; only the device is absent. Start value 4 is a disabled
// service. Value 3 allows a start, but an empty hardware id binds the driver to no card.
TEST(KernelHost, DisabledOrUnboundDriversStartNoDevice) {
  struct Case {
    const char* what;
    DWORD start;
    bool bind;
  } cases[] = {{"disabled", 4, true}, {"bound to no card", 3, false}};
  for (const Case& c : cases) {
    Machine m("[fakecards]\ncount = 1\n");
    m.install_driver(testdev::kService, c.bind ? testdev::kHardwareId : "", c.start);
    std::string why;
    ASSERT_TRUE(m.start_host("ntos_test_host", &why)) << why;
    EXPECT_EQ(k32::open_device("TestDev0", GENERIC_READ, 0), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.what;
    EXPECT_EQ(m.stop_host(), 0) << c.what;
  }
}

// A raw connection to the machine's kernel host.
int connect_raw(const std::filesystem::path& root) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (root / "run" / "kernel.sock").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    // On failure the socket is already closed; otherwise the caller owns the descriptor and has to
    // close it.
    return -1;
  }
  // A receive gives up after 20 s, so a host that stays silent cannot block the test for good.
  timeval limit{20, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return s;
}

// Sends on a raw connection; the host may have hung up already, which ends
// the sending, not the test process.
void send_raw(int s, const void* data, size_t length) { ::send(s, data, length, MSG_NOSIGNAL); }

// Two kinds of bad input are told apart. A message whose framing cannot be trusted ends the
// connection, while one that is well formed but asks for something invalid gets the matching
// answer type with an error status.
TEST(KernelHost, MalformedRequestsGetAnErrorOrAHangUpAndNothingElse) {
  namespace wire = device_wire;
  Machine m("[fakecards]\ncount = 1\n");
  m.install_driver(testdev::kService, testdev::kHardwareId);
  std::string why;
  ASSERT_TRUE(m.start_host("ntos_test_host", &why)) << why;

  auto header = [](wire::Type type, uint32_t size) { return wire::Header{static_cast<uint32_t>(type), size}; };
  // Sends a message of `type`: its header, which claims `extra` bytes beyond
  // `body`, then `body` and `tail`.
  auto message = [header](wire::Type type, auto body, uint32_t extra = 0, std::string tail = "") {
    // Everything is captured by value, because the returned function runs long after message and
    // its arguments are gone. The size in the header counts body and extra but not tail, so a case
    // can announce bytes that it does not send.
    return std::function<void(int)>([=](int s) {
      auto h = header(type, static_cast<uint32_t>(sizeof body + extra));
      send_raw(s, &h, sizeof h);
      send_raw(s, &body, sizeof body);
      if (!tail.empty()) send_raw(s, tail.data(), tail.size());
    });
  };
  struct Case {
    const char* what;
    std::function<void(int)> send;
    wire::Type answer;  // the error answer expected, or Open for "the host hangs up"
    int32_t status;
  };
  // Open is a request that clients send, so no case expects it as an answer and it can serve as
  // the marker.
  const wire::Type kHangUp = wire::Type::Open;
  std::vector<Case> cases = {
      {"garbage", [](int s) { send_raw(s, "\x13\x37garbage-garbage-garbage", 25); }, kHangUp, 0},
      {"an unknown type", [&](int s) { auto h = header(static_cast<wire::Type>(0x999), 0); send_raw(s, &h, sizeof h); },
       kHangUp, 0},
      {"an open longer than it says", message(wire::Type::Open, wire::Open{0, 0, 4000}, 4000), kHangUp, 0},
      {"an open of nothing", message(wire::Type::Open, wire::Open{0, 0, 0}), wire::Type::OpenDone,
       STATUS_OBJECT_NAME_INVALID},
      {"an attach with a made-up file", message(wire::Type::Attach, wire::Attach{12345, 678}), wire::Type::AttachDone,
       STATUS_INVALID_HANDLE},
      {"an I/O control without a file",
       message(wire::Type::Ioctl, wire::Ioctl{testdev::IOCTL_ECHO, 4, 4, 0}, 4, "abcd"), wire::Type::IoctlDone, STATUS_INVALID_HANDLE},
      {"an I/O control whose lengths disagree with its size",
       message(wire::Type::Ioctl, wire::Ioctl{testdev::IOCTL_ECHO, 0x7FFFFFFF, 4, 0}), kHangUp, 0},
      {"a control command too long", message(wire::Type::Control, wire::Control{0x100000}, 0x100000), kHangUp, 0},
      {"an answer nobody asked for", message(wire::Type::MapViewDone, wire::MapViewDone{0x1000, 0, 0}), kHangUp, 0},
  };
  // Each case has its own connection, so a hang-up in one does not disturb the next, and no file
  // is open on it when the message arrives.
  for (const Case& c : cases) {
    int s = connect_raw(m.root());
    ASSERT_GE(s, 0) << c.what;
    c.send(s);
    wire::Header h{};
    int fd = -1;
    bool got = wire::recv_header(s, &h, &fd);
    if (c.answer == kHangUp) {
      EXPECT_FALSE(got) << c.what << ": the host answered instead of hanging up";
    } else {
      ASSERT_TRUE(got) << c.what;
      EXPECT_EQ(h.type, static_cast<uint32_t>(c.answer)) << c.what;
      // The error answers begin with their 32-bit status, so reading that much is enough for every
      // type expected here.
      int32_t status = 0;
      ASSERT_TRUE(wire::recv_exact(s, &status, sizeof status)) << c.what;
      EXPECT_EQ(status, c.status) << c.what;
    }
    ::close(s);
  }
  // Signal 0 is not delivered; it only checks that the process exists. The echo after it shows
  // that the host also still serves ordinary callers.
  ASSERT_EQ(::kill(m.host_pid(), 0), 0) << "the kernel host is still running";
  HANDLE h = k32::open_device("TestDev0", GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  uint32_t in = 9, out = 0;
  DWORD bytes = 0;
  EXPECT_TRUE(DeviceIoControl(h, testdev::IOCTL_ECHO, &in, 4, &out, 4, &bytes, nullptr));
  EXPECT_EQ(out, 9u);
  CloseHandle(h);
  EXPECT_EQ(m.stop_host(), 0);
}

// No host is started, so the open has to fail with the same error as an unknown device name.
TEST(KernelHost, WithoutAHostDevicesDoNotExist) {
  Machine m("");
  EXPECT_EQ(k32::open_device("TestDev0", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
