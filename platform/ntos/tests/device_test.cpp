// Device access from user processes into a kernel host with the test driver:
// buffered and neither I/O, statuses and errors, concurrency on one handle,
// cleanup and close when handles or processes go, shared common buffers,
// events passed by handle, resources, registry, interfaces and Plug and Play.
#include <gtest/gtest.h>
#include <signal.h>
#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <device_channel.h>
#include "device.h"
#include "kernel_control.h"
#include "kernel_machine.h"
#include "service_child.h"
#include "test_device.h"

namespace {

using kerneltest::Child;
using kerneltest::Machine;

// Outcome of one DeviceIoControl call. On success error is 0, whatever the thread's last error
// holds, so tests can compare all three fields directly.
struct Result {
  BOOL ok;
  DWORD error;
  DWORD bytes;
};

// The byte count starts at 0xDEAD and the last error at 0, so a call that leaves either untouched
// shows up: an expected count of 0 then fails to match, and a failure without an error code reads
// as error 0. GetLastError has to be read straight after the call, before anything else can change
// it.
Result call(HANDLE h, DWORD code, const void* in, DWORD in_length, void* out, DWORD out_length) {
  DWORD bytes = 0xDEAD;
  SetLastError(0);
  BOOL ok = DeviceIoControl(h, code, const_cast<void*>(in), in_length, out, out_length, &bytes, nullptr);
  return {ok, ok ? 0 : GetLastError(), bytes};
}

HANDLE open_device(const char* name = "TestDev0") {
  return k32::open_device(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
}

// Every test gets its own machine, kernel host and open device, so counters and mappings left by
// one test do not reach the next. Tests that close or replace device_ must leave it either open or
// INVALID_HANDLE_VALUE, because TearDown closes what it finds there.
class DeviceTest : public ::testing::Test {
 protected:
  // The driver and its Greeting parameter are registered before the host starts, since the driver
  // reads them as it starts. If an assertion here fails, gtest skips the test body but still runs
  // TearDown, which is why device_ begins as INVALID_HANDLE_VALUE.
  void SetUp() override {
    machine_ = std::make_unique<Machine>("[fakecards]\ncount = 1\n");
    machine_->install_driver(testdev::kService, testdev::kHardwareId);
    machine_->set_parameter(testdev::kService, "Greeting", "hello kernel");
    std::string why;
    ASSERT_TRUE(machine_->start_host("ntos_test_host", &why)) << why;
    device_ = open_device();
    ASSERT_NE(device_, INVALID_HANDLE_VALUE) << GetLastError() << "\n" << machine_->kernel_log();
  }

  void TearDown() override {
    // The handle goes before the host is stopped, so the host's exit code of 0 also covers an
    // ordinary close of the device.
    if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    EXPECT_EQ(machine_->stop_host(), 0) << machine_->kernel_log();
  }

  // Runs on device_. This member hides the free function of the same name, so tests that use
  // another handle have to write ::call.
  Result call(DWORD code, const void* in, DWORD in_length, void* out, DWORD out_length) {
    return ::call(device_, code, in, in_length, out, out_length);
  }

  // The driver's counters; with `closes` > 0, once that many closes happened (or after 20 s).
  testdev::Counts counts(uint32_t closes = 0) {
    // The wait is requested through the input length: with closes at 0 no input is sent and the
    // driver answers at once. If the wait runs out, the counters come back as they are and the
    // caller's comparison fails.
    uint32_t wait[2] = {closes, 20000};
    testdev::Counts c{};
    Result r = call(testdev::IOCTL_COUNTS, wait, closes ? sizeof wait : 0, &c, sizeof c);
    EXPECT_TRUE(r.ok) << r.error;
    return c;
  }

  // Waits (bounded) until the driver holds `n` pending requests.
  bool pending_becomes(uint32_t n) {
    // A request sent from another thread reaches the driver at an unknown moment, so the counter
    // is polled about once a millisecond. The steady clock keeps the limit unaffected by changes
    // of the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (counts().pending == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The lengths select the direction of the register code: 4 bytes in and 4 out read a register,
  // while 8 bytes in (offset, then value) write one. A failed read is recorded and returns 0, and
  // the test goes on.
  uint32_t read_register(uint32_t offset) {
    uint32_t value = 0;
    Result r = call(testdev::IOCTL_REGISTER, &offset, sizeof offset, &value, sizeof value);
    EXPECT_TRUE(r.ok) << r.error;
    return value;
  }

  void write_register(uint32_t offset, uint32_t value) {
    uint32_t in[2] = {offset, value};
    EXPECT_TRUE(call(testdev::IOCTL_REGISTER, in, sizeof in, nullptr, 0).ok);
  }

  std::unique_ptr<Machine> machine_;
  HANDLE device_ = INVALID_HANDLE_VALUE;
};

TEST_F(DeviceTest, BufferedCodeCarriesDataBothWays) {
  // The output is prefilled with 0xEE so that bytes the call did not write can be recognised. The
  // input pattern wraps at 256, for example in[40] = 280 - 256 = 24.
  std::vector<uint8_t> in(100), out(128, 0xEE);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  Result r = call(testdev::IOCTL_ECHO, in.data(), 100, out.data(), 128);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, 100u);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[100], 0xEE) << "only the returned bytes are copied back";

  // Through the connection's shared-memory channel and, too large for it, through the socket.
  for (const size_t size : {size_t{4}, size_t{device_wire::kChannelDataBytes}, size_t{device_wire::kChannelDataBytes} + 1,
                            size_t{200000}}) {
    // Eight spare bytes follow the expected data, and the first of them must keep its 0xEE. Adding
    // the size to the pattern gives neighbouring sizes different data: size 4 sends 4, 17, 30, 43,
    // so an answer left over from another size would not match.
    std::vector<uint8_t> big_in(size), big_out(size + 8, 0xEE);
    for (size_t i = 0; i < size; ++i) big_in[i] = static_cast<uint8_t>(i * 13 + size);
    Result e = call(testdev::IOCTL_ECHO, big_in.data(), static_cast<DWORD>(size), big_out.data(),
                    static_cast<DWORD>(big_out.size()));
    ASSERT_TRUE(e.ok) << size << ": " << e.error;
    EXPECT_EQ(e.bytes, size);
    EXPECT_TRUE(std::equal(big_in.begin(), big_in.end(), big_out.begin())) << size;
    EXPECT_EQ(big_out[size], 0xEE) << size;
  }

  // An unknown name fails when it is opened, a made-up handle only when it is used, and each has
  // its own error.
  EXPECT_EQ(open_device("NoSuchDevice"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Result bad = ::call(reinterpret_cast<HANDLE>(0x7FF0), testdev::IOCTL_ECHO, nullptr, 0, nullptr, 0);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The driver completes the request with the status it is sent. The top two bits of a status are
// its severity: 0 (success) and 1 (informational) make the call succeed, 2 (warning) and 3 (error)
// make it fail. So 0x40000000 succeeds, while 0x80000005 fails with ERROR_MORE_DATA. A status
// without a Win32 counterpart, such as 0xC0FFEE00, becomes ERROR_MR_MID_NOT_FOUND.
TEST_F(DeviceTest, CompletionStatusDecidesResultAndLastError) {
  struct Case {
    uint32_t status;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {0x00000000, TRUE, 0},
      {0x00000007, TRUE, 0},  // small private codes are success statuses
      {0x00000011, TRUE, 0},
      {0x40000000, TRUE, 0},  // informational
      {0x80000005, FALSE, ERROR_MORE_DATA},
      {0xC000000D, FALSE, ERROR_INVALID_PARAMETER},
      {0xC0000023, FALSE, ERROR_INSUFFICIENT_BUFFER},
      {0xC0000120, FALSE, ERROR_OPERATION_ABORTED},
      {0xC0000022, FALSE, ERROR_ACCESS_DENIED},
      {0xC0000001, FALSE, ERROR_GEN_FAILURE},
      {0xC0FFEE00, FALSE, ERROR_MR_MID_NOT_FOUND},
  };
  for (const Case& c : cases) {
    Result r = call(testdev::IOCTL_STATUS, &c.status, 4, nullptr, 0);
    EXPECT_EQ(r.ok, c.ok) << std::hex << c.status;
    EXPECT_EQ(r.error, c.error) << std::hex << c.status;
  }
}

TEST_F(DeviceTest, BuffersTooShortOrMissingGetTheirErrors) {
  // CTL_CODE packs device type, access, function and transfer method, with the method in the low
  // two bits. Here direct is 0x222401 (method 1) and unknown is 0x222AF0 (method 0). The first is
  // refused for its method, the second for its function number.
  const DWORD direct = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
  const DWORD unknown = CTL_CODE(FILE_DEVICE_UNKNOWN, 0xABC, METHOD_BUFFERED, FILE_ANY_ACCESS);
  uint8_t in[64] = {}, out[64] = {};
  struct Case {
    const char* what;
    DWORD code;
    // Both lengths must stay within the 64 bytes of in and out below.
    DWORD in_length, out_length;
    BOOL ok;
    DWORD error;
    // Expected byte count. A plain error reports 0, but a warning reports the data it delivered,
    // although the call as a whole returns FALSE.
    DWORD bytes;
  } cases[] = {
      {"echo into a short buffer", testdev::IOCTL_ECHO, 8, 7, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {"neither-I/O sum without output", testdev::IOCTL_SUM, 8, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {"neither-I/O sum into 3 bytes", testdev::IOCTL_SUM, 8, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {"neither-I/O sum of a partial word", testdev::IOCTL_SUM, 6, 4, FALSE, ERROR_INVALID_PARAMETER, 0},
      {"a warning still returns its data", testdev::IOCTL_PARTIAL, 0, 24, FALSE, ERROR_MORE_DATA, 24},
      {"probing past the caller's buffer", testdev::IOCTL_PROBE_PAST, 0, 16, FALSE, ERROR_NOACCESS, 0},
      {"an exception the driver does not catch", testdev::IOCTL_RAISE, 4, 4, FALSE, ERROR_INVALID_USER_BUFFER, 0},
      {"a code the driver does not know", unknown, 4, 4, FALSE, ERROR_INVALID_FUNCTION, 0},
      {"direct transfers", direct, 4, 4, FALSE, ERROR_NOT_SUPPORTED, 0},
      {"a map reply into a short buffer", testdev::IOCTL_MAP, 0, 11, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
  };
  for (const Case& c : cases) {
    std::memset(out, 0, sizeof out);
    Result r = call(c.code, in, c.in_length, out, c.out_length);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.bytes, c.bytes) << c.what;
  }
  // The table compares only the count, so the warning is sent once more to see that its data
  // really arrives, up to the last of the 24 bytes.
  std::memset(out, 0, sizeof out);
  call(testdev::IOCTL_PARTIAL, nullptr, 0, out, 24);
  EXPECT_EQ(out[23], 0xA5) << "a warning's bytes arrive";

  // A null input pointer with a length of 8 must end in an error for the caller, not in a fault.
  Result missing = call(testdev::IOCTL_ECHO, nullptr, 8, out, 8);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_NOACCESS));

  // 400 does not fit in one byte, so the sum shows that whole words are added: 1 + 2 + 3 + 400 =
  // 406, where adding single bytes would give 151.
  uint32_t words[4] = {1, 2, 3, 400};
  uint32_t sum = 0;
  Result r = call(testdev::IOCTL_SUM, words, sizeof words, &sum, sizeof sum);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, 4u);
  EXPECT_EQ(sum, 406u);
}

TEST_F(DeviceTest, CallsOnOneHandleRunSideBySide) {
  // Stays -1 until the waiter's call returns, which differs from both TRUE and FALSE.
  std::atomic<int> pended{-1};
  std::thread waiter([&] {
    uint32_t magic = testdev::kPendMagic;
    pended = call(testdev::IOCTL_PEND, &magic, 4, nullptr, 0).ok;
  });
  // Without this wait the echo could run before the other request is pending, and the test would
  // prove nothing.
  ASSERT_TRUE(pending_becomes(1));
  // Another thread's call on the same handle is not held up by the pending one.
  uint32_t in = 42, out = 0;
  EXPECT_TRUE(call(testdev::IOCTL_ECHO, &in, 4, &out, 4).ok);
  EXPECT_EQ(out, 42u);
  // The release completes the pending request and reports how many it let go. It has to come
  // before the join, since the waiter returns only once its request is completed.
  uint32_t released = 0;
  EXPECT_TRUE(call(testdev::IOCTL_RELEASE, nullptr, 0, &released, 4).ok);
  waiter.join();
  EXPECT_EQ(released, 1u);
  EXPECT_EQ(pended.load(), TRUE);
}

TEST_F(DeviceTest, ClosingTheHandleCancelsItsPendingRequest) {
  testdev::Counts before = counts();
  Result pended{};
  // The handle is captured by value and passed to ::call, because the main thread overwrites
  // device_ while this thread is still inside its request.
  std::thread waiter([&, h = device_] {
    uint32_t magic = testdev::kPendMagic;
    pended = ::call(h, testdev::IOCTL_PEND, &magic, 4, nullptr, 0);
  });
  ASSERT_TRUE(pending_becomes(1));
  CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
  // Nothing releases the request here, so the join returns only because closing the handle aborted
  // it.
  waiter.join();
  EXPECT_FALSE(pended.ok);
  EXPECT_EQ(pended.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  // The counters can only be read through an open handle, so the device is opened again. That open
  // accounts for the one extra create below.
  device_ = open_device();
  ASSERT_NE(device_, INVALID_HANDLE_VALUE);
  // The driver's close may come after CloseHandle has returned, so the counters are requested once
  // the number of closes has risen by one.
  testdev::Counts after = counts(before.closes + 1);
  EXPECT_EQ(after.cleanups, before.cleanups + 1);
  EXPECT_EQ(after.closes, before.closes + 1);
  EXPECT_EQ(after.cancels, before.cancels + 1);
  EXPECT_EQ(after.creates, before.creates + 1);
}

TEST_F(DeviceTest, KilledProcessGetsCleanupAndClose) {
  // The child prints "ready" only after the driver has counted its pending request, so the
  // counters read next already include it.
  Child child("ntos_device_child", {"hold"});
  ASSERT_EQ(child.read_line(), "ready");
  testdev::Counts before = counts();
  ASSERT_EQ(before.pending, 1u);
  child.kill(SIGKILL);
  // A child ended by a signal reports 128 plus the signal's number, here 128 + 9 = 137. SIGKILL
  // leaves it no chance to close anything itself, so the cleanup, close and cancel below come from
  // its disappearance.
  EXPECT_EQ(child.wait(), 128 + SIGKILL);
  testdev::Counts after = counts(before.closes + 1);
  EXPECT_EQ(after.closes, before.closes + 1);
  EXPECT_EQ(after.cleanups, before.cleanups + 1);
  EXPECT_EQ(after.cancels, before.cancels + 1);
  EXPECT_EQ(after.pending, 0u);
}

TEST_F(DeviceTest, TwoProcessesAndTheCardShareTheCommonBuffer) {
  testdev::MapInfo info{};
  Result r = call(testdev::IOCTL_MAP, nullptr, 0, &info, sizeof info);
  ASSERT_TRUE(r.ok) << r.error << machine_->kernel_log();
  ASSERT_NE(info.address, 0u);
  EXPECT_EQ(info.length, testdev::kCommonBufferSize);
  EXPECT_NE(info.bus_address >> 24, 0u) << "the bus address's top byte is not 0";
  // The driver reports the address as 32 bits, so it is widened before it becomes a pointer. It is
  // volatile because the child and the card change this memory behind the compiler's back.
  auto* mine = reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(info.address));

  Child other("ntos_device_child", {"map"});
  std::string mapped = other.read_line();
  // Searching backwards from position 0 matches only at the start of the line, so an error line
  // from the child fails here and is shown.
  ASSERT_EQ(mapped.rfind("mapped ", 0), 0u) << mapped;
  // The child takes byte offsets and decimal values: offset 16 is word 16 / 4 = 4, and 305419896
  // is 0x12345678. In the other direction, word 8 is read at offset 32.
  other.write_line("write 16 305419896");
  ASSERT_EQ(other.read_line(), "ok");
  EXPECT_EQ(mine[4], 0x12345678u);
  mine[8] = 77;
  other.write_line("read 32");
  EXPECT_EQ(other.read_line(), "77");

  // The card reaches the same memory through its bus address.
  EXPECT_EQ(read_register(testdev::kRegBusLow), info.bus_address);
  // The card reaches the buffer through a pair of registers: one holds the byte offset, the other
  // reads or writes the word there. The offset stays put after an access, so the write below hits
  // the same word as the read.
  write_register(testdev::kRegOffset, 16);
  EXPECT_EQ(read_register(testdev::kRegMemory), 0x12345678u);
  write_register(testdev::kRegMemory, 0xCAFE);
  EXPECT_EQ(mine[4], 0xCAFEu);

  other.write_line("exit");
  EXPECT_EQ(other.wait(), 0);
  EXPECT_TRUE(call(testdev::IOCTL_UNMAP, &info.address, 4, nullptr, 0).ok);
}

TEST_F(DeviceTest, DriverSetsAnEventPassedByHandle) {
  // A manual-reset event that starts unsignalled, so the wait with a timeout of 0 succeeds only if
  // the driver had set it by the time the call returned.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event));
  Result r = call(testdev::IOCTL_SIGNAL, &value, 4, nullptr, 0);
  ASSERT_TRUE(r.ok) << r.error << machine_->kernel_log();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  // No handle, a made-up one, and a valid handle of the wrong kind, which shows that the object's
  // type is checked too.
  uint32_t not_events[] = {0, 0x7FF0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(semaphore))};
  for (uint32_t h : not_events) {
    Result bad = call(testdev::IOCTL_SIGNAL, &h, 4, nullptr, 0);
    EXPECT_FALSE(bad.ok) << h;
    EXPECT_EQ(bad.error, static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
  }
  CloseHandle(semaphore);
  CloseHandle(event);
}

// What a process may do follows from the account its token holds, which the
// service manager gave it or, for every other process, the logged-on user's;
// a variable of its environment that names an account counts for nothing.
// The logged-on user administers the machine (its keys and privileges), as on
// a home machine, but is not the system account the driver's service-only
// codes want.
TEST_F(DeviceTest, WhatAProcessMayDoFollowsFromItsTokenNotItsEnvironment) {
  std::string why;
  ASSERT_TRUE(machine_->start_service_manager(&why)) << why;
  struct Case {
    const char* who;
    const char* account;  // the service's account; nullptr: a process the user started
    const char* claim;    // the account its environment names
    // The exact line the child prints. "0 5 1300" means not the system account,
    // ERROR_ACCESS_DENIED for the registry write and ERROR_NOT_ALL_ASSIGNED for the privilege.
    const char* expected; // driver sees the system account, HKLM write error, privilege enable error
  };
  const Case cases[] = {
      // (The relay the service manager runs as the service starts the process.)
      {"a process of a service run as LocalSystem", "LocalSystem", nullptr, "1 0 0"},
      {"a process of a service run as Guest", ".\\Guest", nullptr, "0 5 1300"},
      {"a user's process claiming the system account", nullptr, "SYSTEM", "0 0 0"},
      {"a user's process claiming the system account in another spelling", nullptr, "NT AUTHORITY\\SYSTEM", "0 0 0"},
      {"a user's process", nullptr, nullptr, "0 0 0"},
  };
  for (const Case& c : cases) {
    std::string said;
    if (c.account) {
      test_support::ServiceChild child(machine_->root(), "ntos_device_child", {"identity"}, c.account);
      ASSERT_EQ(child.error(), "") << c.who;
      said = child.read_line().value_or("(nothing)");
      EXPECT_EQ(child.wait(), 0) << c.who;
    } else {
      // The variable is set only around the child's start, so the child inherits the claim but
      // later cases do not.
      if (c.claim) ::setenv("SIMPC_ACCOUNT", c.claim, 1);
      Child child("ntos_device_child", {"identity"});
      ::unsetenv("SIMPC_ACCOUNT");
      said = child.read_line();
      EXPECT_EQ(child.wait(), 0) << c.who;
    }
    EXPECT_EQ(said, c.expected) << c.who;
  }
  // Starts at 7, neither of the two possible answers, so a reply that was not written would be
  // noticed.
  uint32_t held = 7;
  ASSERT_TRUE(call(testdev::IOCTL_PRIVILEGE, nullptr, 0, &held, 4).ok);
  EXPECT_EQ(held, 0u) << "the test's own process";
}

TEST_F(DeviceTest, EveryCodeAndLengthGetsAStatus) {
  std::vector<DWORD> codes(std::begin(testdev::kAllCodes), std::end(testdev::kAllCodes));
  codes.push_back(CTL_CODE(FILE_DEVICE_UNKNOWN, 0x9FF, METHOD_NEITHER, FILE_ANY_ACCESS));
  // Lengths run from 0 to one byte more than this structure, for input and output independently.
  // Were it 100 bytes, each code would get 102 * 102 = 10404 calls.
  const DWORD largest = sizeof(testdev::Status);
  std::vector<uint8_t> in(largest + 1), out(largest + 1);
  for (DWORD code : codes) {
    for (DWORD in_length = 0; in_length <= largest + 1; ++in_length) {
      for (DWORD out_length = 0; out_length <= largest + 1; ++out_length) {
        std::fill(in.begin(), in.end(), 0);
        Result r = call(code, in.data(), in_length, out.data(), out_length);
        // A failure has to carry an error code; since call clears the last error first, one that
        // set none is caught here.
        ASSERT_TRUE(r.ok || r.error != 0) << std::hex << code << " " << in_length << "/" << out_length;
        ASSERT_LE(r.ok ? r.bytes : 0, out_length);
        // Each successful map adds a mapping. The first 4 bytes of its reply are the address,
        // which is handed back at once so that mappings do not pile up over the sweep.
        if (r.ok && code == testdev::IOCTL_MAP) call(testdev::IOCTL_UNMAP, out.data(), 4, nullptr, 0);
      }
    }
  }
  uint32_t x = 5, y = 0;
  EXPECT_TRUE(call(testdev::IOCTL_ECHO, &x, 4, &y, 4).ok) << "the kernel host still answers";
  EXPECT_EQ(y, 5u);
}

TEST_F(DeviceTest, StartGaveResourcesRegistryAndInterfaces) {
  testdev::Status st{};
  ASSERT_TRUE(call(testdev::IOCTL_INFO, nullptr, 0, &st, sizeof st).ok);
  EXPECT_EQ(st.window_mapped, 1u);
  EXPECT_EQ(st.config_vendor, testdev::kVendor);
  EXPECT_EQ(st.interfaces, 1u);
  EXPECT_GE(st.power_requests, 1u) << "the working-state power request passed through the driver";
  // The greeting is counted by its length field, so the string is built from that and not from a
  // terminator.
  EXPECT_EQ(std::string(st.greeting, st.greeting_length), "hello kernel");

  EXPECT_EQ(read_register(testdev::kRegId), testdev::kCardId);
  write_register(testdev::kRegScratch, 0x5A5A1234);
  EXPECT_EQ(read_register(testdev::kRegScratch), 0x5A5A1234u);
  // The card counts ticks by itself, so any change from this first reading will do; the loop
  // allows it up to 20 s.
  uint32_t ticks = read_register(testdev::kRegTicks);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_register(testdev::kRegTicks) == ticks && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(read_register(testdev::kRegTicks), ticks) << "the card thread runs the card";

  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TestDrv\\Parameters", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  DWORD loaded = 0, size = sizeof loaded, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Loaded", nullptr, &type, reinterpret_cast<BYTE*>(&loaded), &size), ERROR_SUCCESS);
  EXPECT_EQ(loaded, 1u);
  char echo[64] = {};
  // RegQueryValueExA overwrites the size with the length it returned, so the buffer's capacity
  // must be set again before the next query.
  size = sizeof echo;
  EXPECT_EQ(RegQueryValueExA(key, "Echo", nullptr, &type, reinterpret_cast<BYTE*>(echo), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(echo, "hello kernel");
  RegCloseKey(key);
}

TEST_F(DeviceTest, PlugAndPlayStopStartRemoveAndAdd) {
  // Gives the host's status for a command, 0 meaning success, or -1 when there was no answer.
  auto control = [](const std::string& command) {
    auto answer = ntos::kernel_control(command);
    return answer ? answer->status : -1;
  };
  uint32_t offset = testdev::kRegId, value = 0;
  // Stopping keeps the open handle valid: requests on it fail with ERROR_NOT_READY, and the same
  // handle works again after the start.
  ASSERT_EQ(control("stop 0"), 0);
  Result stopped = call(testdev::IOCTL_REGISTER, &offset, 4, &value, 4);
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.error, static_cast<DWORD>(ERROR_NOT_READY));
  ASSERT_EQ(control("start 0"), 0);
  EXPECT_EQ(read_register(testdev::kRegId), testdev::kCardId);

  // Removal goes further than a stop: the name can no longer be opened, and the old handle reports
  // that its device does not exist.
  ASSERT_EQ(control("remove 0"), 0);
  EXPECT_EQ(open_device(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Result removed = call(testdev::IOCTL_ECHO, &value, 4, &value, 4);
  EXPECT_FALSE(removed.ok);
  EXPECT_EQ(removed.error, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));

  ASSERT_EQ(control("add 0"), 0);
  // The added device takes the name TestDev0 again but needs a new handle, as device_ still
  // belongs to the removed one.
  HANDLE again = open_device();
  ASSERT_NE(again, INVALID_HANDLE_VALUE) << machine_->kernel_log();
  EXPECT_EQ(::call(again, testdev::IOCTL_REGISTER, &offset, 4, &value, 4).ok, TRUE);
  EXPECT_EQ(value, testdev::kCardId);
  CloseHandle(again);
  // A card that is not there and a command that does not exist are both refused.
  EXPECT_NE(control("stop 9"), 0);
  EXPECT_NE(control("launch 0"), 0);
}

}  // namespace
