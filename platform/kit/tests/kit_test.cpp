// The driver class kit, through a kit driver in a kernel host: the serial
// queue's order, concurrency and cleanup, what start gives the device
// (register window, bus interface, DMA buffer, registry, trace), and the
// stop and remove hooks with the kit's pass-down and deletion.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "device.h"
#include "kernel_control.h"
#include "kernel_machine.h"
#include "kit_device.h"
#include "test_device.h"

namespace {

using kerneltest::Machine;

struct Result {
  BOOL ok;
  DWORD error;
};

// Sends one synchronous control request. The error is read only on failure, since GetLastError
// means nothing after a success.
Result call(HANDLE h, DWORD code, const void* in, DWORD in_length, void* out, DWORD out_length) {
  DWORD bytes = 0;
  BOOL ok = DeviceIoControl(h, code, const_cast<void*>(in), in_length, out, out_length, &bytes, nullptr);
  return {ok, ok ? 0 : GetLastError()};
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<Machine>("[fakecards]\ncount = 1\n");
    machine_->install_driver(kitdev::kService, testdev::kHardwareId);
    // The value has to be in the registry before the host starts, because the driver reads it
    // once, in DriverEntry.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\KitTest\\Parameters", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD level = 7;
    RegSetValueExA(key, "Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    RegCloseKey(key);
    std::string why;
    ASSERT_TRUE(machine_->start_host("kit_test_host", &why)) << why;
    device_ = open();
    ASSERT_NE(device_, INVALID_HANDLE_VALUE) << machine_->kernel_log();
  }

  void TearDown() override {
    // A test that closes the device itself sets device_ back to INVALID_HANDLE_VALUE, so the
    // handle is not closed twice.
    if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    if (machine_->host_pid() > 0) {
      EXPECT_EQ(machine_->stop_host(), 0);
    }
  }

  static HANDLE open() { return k32::open_device("KitDev0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ); }

  kitdev::State state() {
    // Zeroed first, so a failed call records a test failure and returns all zeros rather than
    // stray stack data.
    kitdev::State s{};
    EXPECT_TRUE(call(device_, kitdev::IOCTL_STATE, nullptr, 0, &s, sizeof s).ok);
    return s;
  }

  // Waits (bounded) for the driver's state to satisfy `ready`.
  bool state_becomes(const std::function<bool(const kitdev::State&)>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each round sends IOCTL_STATE, which the driver answers outside its serial queue, so polling
    // works while a hold request occupies StartIo.
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(state())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::unique_ptr<Machine> machine_;
  HANDLE device_ = INVALID_HANDLE_VALUE;
};

// One hold request keeps the queue busy while three order requests pile up behind it. After the
// release the log must read 1, 2, 3, and max_running must still be 1.
TEST_F(KitTest, SerialQueueRunsOneRequestAtATimeInArrivalOrder) {
  // The call blocks until the release, so it needs a thread of its own.
  std::thread hold([h = device_] { EXPECT_TRUE(call(h, kitdev::IOCTL_HOLD, nullptr, 0, nullptr, 0).ok); });
  ASSERT_TRUE(state_becomes([](const kitdev::State& s) { return s.running == 1; }));
  std::vector<std::thread> orders;
  for (uint32_t v = 1; v <= 3; ++v) {
    orders.emplace_back([h = device_, v] { EXPECT_TRUE(call(h, kitdev::IOCTL_ORDER, &v, 4, nullptr, 0).ok); });
    // Waiting for queued to reach v before starting the next thread fixes the arrival order;
    // without it the three threads could reach the driver in any order.
    ASSERT_TRUE(state_becomes([v](const kitdev::State& s) { return s.queued == v; }));
  }
  EXPECT_EQ(state().order_count, 0u) << "queued requests wait for the running one";
  EXPECT_TRUE(call(device_, kitdev::IOCTL_RELEASE, nullptr, 0, nullptr, 0).ok);
  hold.join();
  for (auto& t : orders) t.join();
  kitdev::State s = state();
  // This is the peak since the device was created, so even a short overlap between two requests
  // would show as 2.
  EXPECT_EQ(s.max_running, 1u);
  ASSERT_EQ(s.order_count, 3u);
  EXPECT_EQ(s.order[0], 1u);
  EXPECT_EQ(s.order[1], 2u);
  EXPECT_EQ(s.order[2], 3u);
}

// Two handles each have one request waiting behind a hold. Closing one handle must end its request
// alone, taking queued from 2 to 1, and the other must still run.
TEST_F(KitTest, CleanupCancelsOnlyThatFilesQueuedRequests) {
  HANDLE other = open();
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::thread hold([h = device_] { call(h, kitdev::IOCTL_HOLD, nullptr, 0, nullptr, 0); });
  ASSERT_TRUE(state_becomes([](const kitdev::State& s) { return s.running == 1; }));
  Result theirs{}, mine{};
  uint32_t five = 5, six = 6;
  std::thread queued_other([&] { theirs = call(other, kitdev::IOCTL_ORDER, &five, 4, nullptr, 0); });
  ASSERT_TRUE(state_becomes([](const kitdev::State& s) { return s.queued == 1; }));
  std::thread queued_mine([&, h = device_] { mine = call(h, kitdev::IOCTL_ORDER, &six, 4, nullptr, 0); });
  ASSERT_TRUE(state_becomes([](const kitdev::State& s) { return s.queued == 2; }));

  // Closing the handle sends a cleanup to the driver, whose queue takes out the requests with that
  // file object and completes them as cancelled. The blocked call in queued_other then returns.
  CloseHandle(other);
  queued_other.join();
  EXPECT_FALSE(theirs.ok);
  // This is the Win32 error for STATUS_CANCELLED.
  EXPECT_EQ(theirs.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(state().queued, 1u);

  EXPECT_TRUE(call(device_, kitdev::IOCTL_RELEASE, nullptr, 0, nullptr, 0).ok);
  hold.join();
  queued_mine.join();
  EXPECT_TRUE(mine.ok);
  kitdev::State s = state();
  ASSERT_EQ(s.order_count, 1u);
  // Only the 6 was logged, so the cancelled 5 never reached StartIo.
  EXPECT_EQ(s.order[0], 6u);
}

TEST_F(KitTest, StartGaveTheDeviceItsResources) {
  kitdev::State s = state();
  EXPECT_EQ(s.window_valid, 1u);
  EXPECT_EQ(s.config_vendor, testdev::kVendor);
  // A non-zero top byte means a bus address of at least 0x01000000, or 16 MB. A buffer that was
  // never set up would be expected to give 0 here.
  EXPECT_NE(s.buffer_bus >> 24, 0u);
  EXPECT_EQ(s.level, 7u);
  EXPECT_GE(s.power, 1u);
  uint32_t offset = testdev::kRegId, value = 0;
  ASSERT_TRUE(call(device_, kitdev::IOCTL_REGISTER, &offset, 4, &value, 4).ok);
  EXPECT_EQ(value, testdev::kCardId);
  offset = testdev::kWindowSize;  // past the window: reads all ones, touches nothing
  ASSERT_TRUE(call(device_, kitdev::IOCTL_REGISTER, &offset, 4, &value, 4).ok);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  std::string log = machine_->kernel_log();
  EXPECT_NE(log.find("[KitTest] entry, level 7"), std::string::npos) << log;
  EXPECT_NE(log.find("[KitTest] AddDevice."), std::string::npos) << log;
}

// Takes the device through stop, start, remove and add within one host, then unloads the driver
// and searches the log for leftovers.
TEST_F(KitTest, StopAndRemoveRunTheirHooksAndTheKitDeletesTheDevice) {
  auto control = [](const std::string& command) {
    auto answer = ntos::kernel_control(command);
    // A command that gets no answer becomes -1, so it cannot pass for the success status 0.
    return answer ? answer->status : -1;
  };
  uint32_t offset = testdev::kRegId, value = 0;
  ASSERT_EQ(control("stop 0"), 0);
  EXPECT_EQ(state().window_valid, 0u);
  Result stopped = call(device_, kitdev::IOCTL_REGISTER, &offset, 4, &value, 4);
  EXPECT_FALSE(stopped.ok);
  // The stop hook invalidated the register window, so start_io answers STATUS_DEVICE_NOT_READY,
  // which arrives as this error.
  EXPECT_EQ(stopped.error, static_cast<DWORD>(ERROR_NOT_READY));
  ASSERT_EQ(control("start 0"), 0);
  EXPECT_TRUE(call(device_, kitdev::IOCTL_REGISTER, &offset, 4, &value, 4).ok);

  // The handle is closed before the removal, so no open file of this test still refers to the
  // device.
  CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
  ASSERT_EQ(control("remove 0"), 0);
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE) << "the device and its link are gone";
  ASSERT_EQ(control("add 0"), 0);
  device_ = open();
  ASSERT_NE(device_, INVALID_HANDLE_VALUE);
  // A new device object was made by the add, and its own start has mapped the window again.
  EXPECT_EQ(state().window_valid, 1u);

  CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
  EXPECT_EQ(machine_->stop_host(), 0);
  std::string log = machine_->kernel_log();
  EXPECT_NE(log.find("[KitTest] KitTest::Unload"), std::string::npos) << log;
  EXPECT_EQ(log.find("left device objects behind"), std::string::npos) << log;
  EXPECT_EQ(log.find("still attached"), std::string::npos) << log;
}

}  // namespace
