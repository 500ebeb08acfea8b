// Waiting for what another thread or process makes true: polls a condition
// every few milliseconds until it holds or a bound of real time passes. The
// bound only keeps a broken test from hanging; it is generous, since what a
// test waits for is the machine's doing, not a time.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

inline constexpr std::chrono::milliseconds kEventuallyBound = std::chrono::seconds(60);

template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds bound = kEventuallyBound) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test_support
