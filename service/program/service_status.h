// The service's status as it reports it to the service manager: stop is
// accepted except while start is pending, and the check point counts up
// through every pending state (0 once running or stopped).
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <mutex>

namespace quenalto {

class ServiceStatus {
 public:
  static constexpr DWORD kStartWaitMs = 60000;
  static constexpr DWORD kStopWaitMs = 30000;

  void attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }
  // Reports a state; `specific` is the service's own code when exit_code is
  // ERROR_SERVICE_SPECIFIC_ERROR.
  void report(DWORD state, DWORD exit_code, DWORD wait_hint, DWORD specific = 0);
  // Reports the current state again.
  void repeat();
  DWORD state();

 private:
  void send_locked();

  std::mutex mutex_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
  SERVICE_STATUS status_{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
  DWORD check_point_ = 1;
};

}  // namespace quenalto
