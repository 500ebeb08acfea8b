// The service's side of the driver request ring, standing in for the
// service until its tick exists: maps the ring, drains it every millisecond
// and answers each request. Run with the service's identity.
//
//   service_drain_child [success|failure|silent]
//
// Prints "ready" once the ring is mapped, then one line per request taken,
// "request CODE CARD VALUE1 VALUE2", before answering it. Ends when its
// standard input closes or at SIGTERM.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "driver_device.h"

namespace {

std::atomic<bool> g_stop{false};

void on_signal(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
  enum class Answer { Success, Failure, Silent } answer = Answer::Success;
  if (argc > 1) {
    if (std::strcmp(argv[1], "failure") == 0) {
      answer = Answer::Failure;
    } else if (std::strcmp(argv[1], "silent") == 0) {
      answer = Answer::Silent;
    } else if (std::strcmp(argv[1], "success") != 0) {
      std::fprintf(stderr, "usage: %s [success|failure|silent]\n", argv[0]);
      return 2;
    }
  }
  std::signal(SIGTERM, on_signal);
  std::thread([] {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    g_stop = true;
  }).detach();

  quenalto::DriverDevice device;
  if (uint32_t e = device.open()) {
    std::printf("error open %u\n", e);
    return 1;
  }
  if (!device.map_ring()) {
    std::printf("error map_ring %u\n", device.last_error());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (!g_stop) {
    device.ring().drain([&](const quen::DriverRequest& r) {
      std::printf("request %u %u %u %u\n", r.code, r.card, r.value1, r.value2);
      std::fflush(stdout);
      if (answer != Answer::Silent) device.answer(r, answer == Answer::Success);
    });
    Sleep(1);
  }
  device.close();
  return 0;
}
