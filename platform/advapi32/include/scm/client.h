// What the machine's own tools (simpc) ask of the service manager beyond the
// Windows calls.
#pragma once

#include <windows.h>
#include <winsvc.h>

namespace scm {

// Waits until the service of `service` (a handle from OpenServiceA) is in
// `state`, up to `timeout_ms`; fills `status` either way. FALSE with
// ERROR_SERVICE_REQUEST_TIMEOUT when the time ran out.
BOOL wait_for_state(SC_HANDLE service, DWORD state, DWORD timeout_ms, SERVICE_STATUS* status);

}  // namespace scm
