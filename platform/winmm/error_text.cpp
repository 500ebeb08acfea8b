#include "error_text.h"

#include <algorithm>
#include <cstring>

namespace winmm {
namespace {

const char* const kSystem[] = {
    "The command completed successfully.",
    "An unspecified error occurred.",
    "The device identifier is out of range.",
    "The driver is not enabled.",
    "The device is already in use by another application.",
    "The device handle is not valid.",
    "No driver is installed for this device.",
    "There is not enough memory for this operation.",
    "The driver does not support this function.",
    "The error number does not name an error.",
    "A flag given is not valid.",
    "A parameter given is not valid.",
    "The handle is in use by another thread.",
    "The alias given is not known.",
    "The registry database is damaged.",
    "The registry key was not found.",
    "The registry could not be read.",
    "The registry could not be written.",
    "The registry entry could not be deleted.",
    "The registry value was not found.",
    "The driver gives no callback for this operation.",
    "More data is waiting.",
};
const char* const kWave[] = {
    "The wave format is not supported by the device.",
    "The device is still playing; reset it first, or wait until playing ends.",
    "The wave header has not been prepared.",
    "The device cannot be opened without the synchronous flag.",
};
const char* const kMidi[] = {
    "The MIDI header has not been prepared.",
    "The device is still playing; reset it first, or wait until playing ends.",
    "No MIDI map was found.",
    "The MIDI port is still sending data; try again later.",
    "The MIDI device named by the map is not installed.",
    "The MIDI setup is not valid.",
    "The operation is not possible in this open mode.",
    "The callback asks that processing stop.",
};

const char* find(UINT family, MMRESULT code) {
  if (code <= MMSYSERR_LASTERROR) return kSystem[code];
  if (family == WAVERR_BASE && code >= WAVERR_BASE && code <= WAVERR_LASTERROR) return kWave[code - WAVERR_BASE];
  if (family == MIDIERR_BASE && code >= MIDIERR_BASE && code <= MIDIERR_LASTERROR) return kMidi[code - MIDIERR_BASE];
  return nullptr;
}

}  // namespace

namespace {

// The text of `code` into `size` characters of `text`, cut and terminated;
// the narrow and wide calls differ only in the character type.
template <class Char>
MMRESULT copy_error_text(UINT family, MMRESULT code, Char* text, UINT size) {
  if (size == 0) return MMSYSERR_NOERROR;
  if (!text) return MMSYSERR_INVALPARAM;
  text[0] = 0;
  const char* t = find(family, code);
  if (!t) return MMSYSERR_BADERRNUM;
  size_t n = std::min<size_t>(std::strlen(t), size - 1);
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<Char>(static_cast<unsigned char>(t[i]));
  text[n] = 0;
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT error_text_a(UINT family, MMRESULT code, LPSTR text, UINT size) {
  return copy_error_text(family, code, text, size);
}

MMRESULT error_text_w(UINT family, MMRESULT code, LPWSTR text, UINT size) {
  return copy_error_text(family, code, text, size);
}

}  // namespace winmm
