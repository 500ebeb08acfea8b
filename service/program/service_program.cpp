/*
 * Runs the service on one thread: builds the driver connection, card system, request channel and
 * tick thread in that order, loops until told to stop, then takes them down. A failure before the
 * running report undoes what was made and returns an exit code, except that a missing tick thread
 * or a refused request event is only logged. The loop waits on the stop and request events with a
 * timeout, which also paces the sweep for ended clients.
 */
#include "service_program.h"

#include <cstdio>

#include "card_system.h"
#include "control_store.h"
#include "device_system_driver.h"
#include "driver_device.h"
#include "machine.h"
#include "machine_clients.h"
#include "pm_super.h"
#include "request_channel.h"
#include "tick_source.h"
#include "tick_thread.h"

namespace quenalto {

void status_text(const std::string& text) { machine::log("quenalto", text); }

ServiceProgram::Exit ServiceProgram::run() {
  status_text("Initializing");
  DriverDevice device;
  if (const uint32_t error = device.open()) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Quenalto Persistence Manager Failed to connect to Kernel Driver\nError code (%x) returned from "
                  "CreateFile\n",
                  error);
    status_text(text);
    return {error, 0};
  }

  // Each object is built from ones above it, and locals are destroyed in reverse order, so what a
  // later one uses outlives it.
  DeviceSystemDriver driver(device);
  MachineClients clients;
  ControlStore store(status_text);
  PMSuper manager(driver, clients, status_text);
  MultimediaTickSource ticks(status_text);
  CardSystem system(driver, manager, store, ticks, HandshakeClock::system(), status_text);
  system.on_progress([this] { status_.report(SERVICE_START_PENDING, NO_ERROR, ServiceStatus::kStartWaitMs); });

  const uint32_t created = system.create();
  // SYSTEM_BUFFERS_NOT_READY does not stop the start; any other nonzero code goes back as the
  // service's specific code.
  if (created != 0 && created != SYSTEM_BUFFERS_NOT_READY) {
    system.destroy();
    device.close();
    return {ERROR_SERVICE_SPECIFIC_ERROR, created};
  }

  RequestChannel channel(status_text);
  if (const uint32_t error = channel.create()) {
    system.destroy();
    device.close();
    return {error, 0};
  }
  channel.reset();
  // Win32 handles have 32 significant bits, so the narrowing loses nothing.
  const auto event_value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(channel.request_event()));
  if (!device.set_state_b(event_value)) status_text("the driver did not take the request event");

  // The tick thread has a handle of its own, so its calls never wait on the service's.
  DriverDevice tick_device;
  TickThread tick_thread;
  if (tick_device.open() != 0 || !tick_thread.start(tick_device))
    status_text("the tick thread cannot be started; the driver gets no ticks");

  status_.report(SERVICE_RUNNING, NO_ERROR, 0);
  status_text("running");

  // The stop event comes first because the wait reports the lowest signalled index: with both set,
  // stop wins.
  HANDLE both[2] = {stop_event_, channel.request_event()};
  // The tick count wraps after about 49.7 days, but the unsigned difference stays right: from
  // 0xFFFFFFF0 to 0x000000F0 is 0x100, or 256 ms, so a sweep is due.
  DWORD last_sweep = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Window messages do not end this wait; with both events quiet they are looked at again after
    // kSweepMs.
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, kSweepMs);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1) {
      // Requests that follow each other closely are served in a row, a
      // bounded number, then the stop event and the messages are looked at.
      RequestChannel::Served served = RequestChannel::Served::Nothing;
      for (int n = 0; n < kRequestsInARow; ++n) {
        served = channel.serve(manager);
        if (served == RequestChannel::Served::Nothing || served == RequestChannel::Served::Stop ||
            !channel.watch_for_next())
          break;
      }
      if (served == RequestChannel::Served::Stop) {
        status_text("stopped by a request of the service's own account");
        break;
      }
    } else if (woke != WAIT_TIMEOUT) {
      status_text("the main loop's wait failed (" + std::to_string(GetLastError()) + "); stopping");
      break;
    }
    // However busy the clients keep it, the clients that ended are looked for.
    if (GetTickCount() - last_sweep >= kSweepMs) {
      last_sweep = GetTickCount();
      const auto lock = manager.lock_for_request();
      manager.sweep_clients();
    }
  }

  status_.report(SERVICE_STOP_PENDING, NO_ERROR, ServiceStatus::kStopWaitMs);
  status_text("Resetting hardware...");
  system.destroy();
  channel.close();
  // The thread was started on tick_device, so it stops before that handle is closed.
  tick_thread.stop();
  tick_device.close();
  device.set_state_b(0);
  device.close();
  return {NO_ERROR, 0};
}

}  // namespace quenalto
