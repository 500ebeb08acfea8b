// Random requests from processes of the machine, as the service and as a
// user at once: the kernel host keeps running and every request completes.
#include <gtest/gtest.h>

#include "device_console.h"
#include "quen/driver_ioctl.h"

namespace quenphys_test {
namespace {

TEST(Fuzz, RandomRequestsAllCompleteAndTheKernelHostKeepsRunning) {
  BootedMachine pc({.clock_rate = 200});
  ASSERT_EQ(pc.error(), "");
  const std::string count = "1500";
  Child service(pc.as_service(), "kernel_fuzz_child", {"1", count}, pc.root() / "fuzz-service.stderr");
  Child user("kernel_fuzz_child", {"2", count}, pc.environment(), pc.root() / "fuzz-user.stderr");
  for (Child* fuzzer : {&service, &user}) {
    auto summary = fuzzer->read_line(std::chrono::minutes(4));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->rfind("done " + count + " ", 0), 0u) << *summary;
    EXPECT_EQ(fuzzer->wait(), 0);
  }
  EXPECT_TRUE(pc.host_alive());
  Console check(pc, false);
  ASSERT_TRUE(check.opened());
  EXPECT_EQ(check.ioctl(quen::IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  EXPECT_EQ(pc.stop_host(), 0) << "an orderly stop after it all";
}

}  // namespace
}  // namespace quenphys_test
