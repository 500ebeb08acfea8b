// The persistence service from start to stop: it opens the kernel driver,
// creates the card system, makes the client protocol's objects, hands the
// driver its request event, reports itself running, and serves client
// requests on its main thread until it is told to stop; then takes it all
// down again and resets the cards.
#pragma once

#include <windows.h>

#include <cstdint>

#include "service_status.h"

namespace quenalto {

// Where the service's status texts go: its log (they are never shown).
void status_text(const std::string& text);

class ServiceProgram {
 public:
  // How often the main loop looks for clients that ended without closing.
  static constexpr DWORD kSweepMs = 250;
  // Requests served one after the other before the loop looks at its stop
  // event and messages again.
  static constexpr int kRequestsInARow = 64;

  ServiceProgram(ServiceStatus& status, HANDLE stop_event) : status_(status), stop_event_(stop_event) {}

  // Runs the service; returns once it has stopped, with the status to report
  // (the Win32 exit code, and the service's own code when it is
  // ERROR_SERVICE_SPECIFIC_ERROR).
  struct Exit {
    DWORD win32 = 0;
    DWORD specific = 0;
  };
  Exit run();

 private:
  ServiceStatus& status_;
  HANDLE stop_event_;
};

}  // namespace quenalto
