/*
 * Keeps one status record and sends it whole under a mutex, since the control handler and the
 * service thread both report.
 */
#include "service_status.h"

namespace quenalto {

void ServiceStatus::report(DWORD state, DWORD exit_code, DWORD wait_hint, DWORD specific) {
  std::lock_guard lock(mutex_);
  status_.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status_.dwCurrentState = state;
  status_.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP;
  status_.dwWin32ExitCode = exit_code;
  status_.dwServiceSpecificExitCode = specific;
  status_.dwWaitHint = wait_hint;
  // The counter is not reset between phases: after pending reports 1, 2 and 3, running shows 0 and
  // the next stop pending shows 4.
  status_.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : check_point_++;
  send_locked();
}

void ServiceStatus::repeat() {
  std::lock_guard lock(mutex_);
  send_locked();
}

DWORD ServiceStatus::state() {
  std::lock_guard lock(mutex_);
  return status_.dwCurrentState;
}

void ServiceStatus::send_locked() {
  if (handle_ != nullptr) SetServiceStatus(handle_, &status_);
}

}  // namespace quenalto
