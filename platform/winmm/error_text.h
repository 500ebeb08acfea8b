// The texts of the multimedia error codes.
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace winmm {

// `family` is WAVERR_BASE or MIDIERR_BASE: the codes of that family and the
// MMSYSERR codes have texts; any other code answers MMSYSERR_BADERRNUM.
MMRESULT error_text_a(UINT family, MMRESULT code, LPSTR text, UINT size);
MMRESULT error_text_w(UINT family, MMRESULT code, LPWSTR text, UINT size);

}  // namespace winmm
