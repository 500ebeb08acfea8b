// Until the kernel host exists, no device can be opened.
#include "device.h"

#include "handles.h"

namespace k32 {

__attribute__((weak)) HANDLE open_device(const char*, DWORD, DWORD) {
  return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
}

}  // namespace k32
