// The kernel host program's contract with the machine: which drivers it
// loads, readiness through its socket, one host per machine, and a clean
// stop on SIGTERM.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "device.h"
#include "kernel_machine.h"
#include "test_device.h"

namespace {

using kerneltest::Machine;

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
    kerneltest::Child second("ntos_test_host", {});
    EXPECT_EQ(second.wait(), 1);
  }

  EXPECT_EQ(m.stop_host(), 0);
  EXPECT_FALSE(std::filesystem::exists(m.root() / "run" / "kernel.sock"));
  std::string log = m.kernel_log();
  EXPECT_NE(log.find("NotLinkedIn is a kernel driver, but no driver of that name is linked"), std::string::npos) << log;
  EXPECT_NE(log.find("driver TestDrv loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("TestDrv: unloaded"), std::string::npos) << log;
  EXPECT_NE(log.find("kernel host stopped"), std::string::npos) << log;
}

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

TEST(KernelHost, WithoutAHostDevicesDoNotExist) {
  Machine m("");
  EXPECT_EQ(k32::open_device("TestDev0", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
