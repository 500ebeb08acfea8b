// Several client processes hammering the service while others flood the
// driver's request ring and every card hands over a MIB each millisecond:
// every answer is right, no process waits for ever, every DSP message is
// whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <deque>
#include <memory>
#include <iostream>

#include "quen/control_id.h"
#include "quenalto_pc.h"
#include "service_child.h"
#include "service_client.h"

namespace quenalto_test {
namespace {

using namespace quen;

// The exit code of each child, once all have ended; -1 for one that did
// not end in time (and was killed).
std::vector<int> wait_all(const std::vector<pid_t>& children, int seconds) {
  // -2 marks a child that has not been reaped yet. It cannot be confused with an exit code (0 to
  // 255), with 128 plus a signal number, or with the -1 given to a killed child.
  std::vector<int> codes(children.size(), -2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  size_t left = children.size();
  while (left > 0 && std::chrono::steady_clock::now() < deadline) {
    for (size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      // The test for -2 comes first, so a child already reaped is not waited for again. WNOHANG
      // returns 0 while a child still runs, so one slow child does not hold up the polling of the
      // others.
      if (codes[i] != -2 || ::waitpid(children[i], &status, WNOHANG) != children[i]) continue;
      // A child ended by a signal gets a nonzero code as well: signal 9 gives 128 + 9 = 137.
      codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      --left;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (size_t i = 0; i < children.size(); ++i)
    if (codes[i] == -2) {
      ::kill(children[i], SIGKILL);
      wait_for(children[i]);
      codes[i] = -1;
    }
  return codes;
}

// At the machine clock rates 1, 2 and 10: a faster clock leaves the service
// less real time each millisecond, down to less than a tick of four cards takes.
class Stress : public ::testing::TestWithParam<double> {};

TEST_P(Stress, ClientsAndRingFloodsAtOnce) {
  PcOptions options;
  options.clock_rate = GetParam();
  QuenaltoPc pc(options);
  ASSERT_EQ(pc.error(), "");
  std::vector<pid_t> children;
  for (uint32_t i = 0; i < 4; ++i)
    children.push_back(spawn("quenalto_client_child", {"hammer", std::to_string(i % 2 == 0 ? 0 : 3), "150",
                                                       std::to_string(i + 1)},
                             pc.inside(false), pc.root() / ("hammer" + std::to_string(i) + ".out")));
  // The floods run as the service's account, started by the service manager.
  std::vector<std::unique_ptr<test_support::ServiceChild>> floods;
  for (uint32_t i = 0; i < 2; ++i) {
    const fs::path out = pc.root() / ("flood" + std::to_string(i) + ".out");
    floods.push_back(std::make_unique<test_support::ServiceChild>(
        pc.root(), "quenalto_client_child", std::vector<std::string>{"flood", "0", "300", i == 0 ? "0x08" : "0x10"},
        "LocalSystem", out, out));
    ASSERT_EQ(floods.back()->error(), "");
  }
  std::vector<int> codes = wait_all(children, 300);
  for (auto& flood : floods) codes.push_back(flood->wait(std::chrono::seconds(300)));
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string name = i < 4 ? "hammer" + std::to_string(i) : "flood" + std::to_string(i - 4);
    std::ifstream file(pc.root() / (name + ".out"));
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(codes[i], 0) << "child " << i << " said: " << said;
  }
  if (::testing::Test::HasFailure())
    for (const char* log : {"quenalto.log", "kernel.log"}) {
      std::ifstream file(pc.root() / "log" / log);
      std::deque<std::string> tail;
      for (std::string line; std::getline(file, line);) {
        tail.push_back(line);
        if (tail.size() > 60) tail.pop_front();
      }
      std::cerr << "---- the end of " << log << "\n";
      for (const std::string& line : tail) std::cerr << line << "\n";
    }

  ASSERT_TRUE(pc.service_running());
  ServiceClient client;
  ASSERT_TRUE(client.connect());
  const uint32_t id = client.open(nullptr);
  EXPECT_EQ(client.set(id, 0, 0x010401, 21), 1u);
  EXPECT_EQ(client.get(id, 0, 0x010401), 21u);
  for (unsigned slot = 1; slot <= 4; ++slot) {
    size_t messages = 0;
    for (const DspEntry& e : pc.dsp(slot)) {
      if (e.words.empty()) continue;
      ++messages;
      auto parsed = sim::dsp::parse_message(e.words);
      EXPECT_TRUE(parsed.message) << "slot " << slot << ": " << parsed.refusal;
    }
    EXPECT_GT(messages, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(ClockRates, Stress, ::testing::Values(1.0, 2.0, 10.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "Rate" + std::to_string(static_cast<int>(info.param));
                         });

}  // namespace
}  // namespace quenalto_test
