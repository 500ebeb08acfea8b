// waveOut* and waveIn*: the application's wave calls, checked and passed to
// the driver of the device.
#include <windows.h>
#include <mmddk.h>

#include "devices.h"
#include "error_text.h"

using winmm::Kind;

namespace {

// Both overloads turn a typed wave handle into the plain HANDLE that the shared winmm:: calls
// take. The value is unchanged and nothing is checked here, so a null or stale handle is passed on
// as it came.
HANDLE h(HWAVEOUT w) { return reinterpret_cast<HANDLE>(w); }
HANDLE h(HWAVEIN w) { return reinterpret_cast<HANDLE>(w); }

// The wave fields beyond those every kind has; only output devices have dwSupport.
template <class Wide, class Narrow>
void copy_wave_caps(const Wide& wide, Narrow& narrow) {
  // Narrow_caps is handed an instance of this template as a function. The device name and the
  // other common fields are not touched here.
  narrow.dwFormats = wide.dwFormats;
  narrow.wChannels = wide.wChannels;
  narrow.wReserved1 = wide.wReserved1;
  // WAVEINCAPS has no dwSupport, so a plain assignment would not compile for input devices. The
  // requires test depends on the template parameter, so for those types it is false and the
  // statement is dropped.
  if constexpr (requires { narrow.dwSupport; }) narrow.dwSupport = wide.dwSupport;
}

}  // namespace

extern "C" {

// ---- Wave output ----

UINT WINAPI waveOutGetNumDevs(void) { return winmm::num_devs(Kind::WaveOut); }

// The id keeps its full pointer width. The caller's size and the structure's full size both go
// along, and neither caps nor size is looked at here.
MMRESULT WINAPI waveOutGetDevCapsW(UINT_PTR id, LPWAVEOUTCAPSW caps, UINT size) {
  return winmm::dev_caps(Kind::WaveOut, id, caps, size, sizeof(WAVEOUTCAPSW));
}

// The wide structure must be named as a template argument, because the caller supplies only the
// narrow one.
MMRESULT WINAPI waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size) {
  return winmm::narrow_caps<WAVEOUTCAPSW>(Kind::WaveOut, id, caps, size,
                                          copy_wave_caps<WAVEOUTCAPSW, WAVEOUTCAPSA>);
}

// The output and input forms both pass WAVERR_BASE, since the two directions share one range of
// wave error codes.
MMRESULT WINAPI waveOutGetErrorTextA(MMRESULT e, LPSTR text, UINT size) {
  return winmm::error_text_a(WAVERR_BASE, e, text, size);
}
MMRESULT WINAPI waveOutGetErrorTextW(MMRESULT e, LPWSTR text, UINT size) {
  return winmm::error_text_w(WAVERR_BASE, e, text, size);
}

// The cast lets the shared open store the new handle straight into the caller's HWAVEOUT, which
// relies on both handle types having the same size. A null out stays null through the cast.
MMRESULT WINAPI waveOutOpen(LPHWAVEOUT out, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                            DWORD flags) {
  return winmm::open(Kind::WaveOut, reinterpret_cast<HANDLE*>(out), id, format, callback, instance, flags);
}

MMRESULT WINAPI waveOutClose(HWAVEOUT w) { return winmm::close(Kind::WaveOut, h(w)); }

// The last argument picks the direction: false prepares the header, true in waveOutUnprepareHeader
// undoes it. Swapping them would still compile.
MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  return winmm::prepare(Kind::WaveOut, h(w), header, size, sizeof(WAVEHDR), false);
}
MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  return winmm::prepare(Kind::WaveOut, h(w), header, size, sizeof(WAVEHDR), true);
}

// A structure goes out through send_sized with two sizes, the one the caller claims and the one
// this build expects. A buffer has to be prepared before it is written.
MMRESULT WINAPI waveOutWrite(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  return winmm::send_sized(Kind::WaveOut, h(w), WODM_WRITE, header, size, sizeof(WAVEHDR));
}

// These four commands carry no data, so both message parameters are 0.
MMRESULT WINAPI waveOutPause(HWAVEOUT w) { return winmm::send(Kind::WaveOut, h(w), WODM_PAUSE, 0, 0); }
MMRESULT WINAPI waveOutRestart(HWAVEOUT w) { return winmm::send(Kind::WaveOut, h(w), WODM_RESTART, 0, 0); }
MMRESULT WINAPI waveOutReset(HWAVEOUT w) { return winmm::send(Kind::WaveOut, h(w), WODM_RESET, 0, 0); }
MMRESULT WINAPI waveOutBreakLoop(HWAVEOUT w) { return winmm::send(Kind::WaveOut, h(w), WODM_BREAKLOOP, 0, 0); }

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT w, LPMMTIME time, UINT size) {
  return winmm::send_sized(Kind::WaveOut, h(w), WODM_GETPOS, time, size, sizeof(MMTIME));
}

// The API has no size argument here, so sizeof(DWORD) stands for both the given and the expected
// size and the two always agree.
MMRESULT WINAPI waveOutGetPitch(HWAVEOUT w, LPDWORD v) {
  return winmm::send_sized(Kind::WaveOut, h(w), WODM_GETPITCH, v, sizeof(DWORD), sizeof(DWORD));
}
// A setter puts the value itself in the first message parameter, where the matching getter passes
// a pointer.
MMRESULT WINAPI waveOutSetPitch(HWAVEOUT w, DWORD v) { return winmm::send(Kind::WaveOut, h(w), WODM_SETPITCH, v, 0); }
MMRESULT WINAPI waveOutGetPlaybackRate(HWAVEOUT w, LPDWORD v) {
  return winmm::send_sized(Kind::WaveOut, h(w), WODM_GETPLAYBACKRATE, v, sizeof(DWORD), sizeof(DWORD));
}
// The rate is a 16.16 fixed-point factor and passes unchanged: 0x00018000, which is 1.5, is sent
// as that same number.
MMRESULT WINAPI waveOutSetPlaybackRate(HWAVEOUT w, DWORD v) {
  return winmm::send(Kind::WaveOut, h(w), WODM_SETPLAYBACKRATE, v, 0);
}
MMRESULT WINAPI waveOutGetVolume(HWAVEOUT w, LPDWORD v) {
  return winmm::send_sized(Kind::WaveOut, h(w), WODM_GETVOLUME, v, sizeof(DWORD), sizeof(DWORD));
}
MMRESULT WINAPI waveOutSetVolume(HWAVEOUT w, DWORD v) {
  return winmm::send(Kind::WaveOut, h(w), WODM_SETVOLUME, v, 0);
}

MMRESULT WINAPI waveOutGetID(HWAVEOUT w, LPUINT id) { return winmm::get_id(Kind::WaveOut, h(w), id); }

// The message number is not filtered, and both parameters keep pointer width so that a driver's
// own messages can carry addresses. No structure size is sent along.
MMRESULT WINAPI waveOutMessage(HWAVEOUT w, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  return winmm::send(Kind::WaveOut, h(w), msg, dw1, dw2);
}

// ---- Wave input ----

UINT WINAPI waveInGetNumDevs(void) { return winmm::num_devs(Kind::WaveIn); }

MMRESULT WINAPI waveInGetDevCapsW(UINT_PTR id, LPWAVEINCAPSW caps, UINT size) {
  return winmm::dev_caps(Kind::WaveIn, id, caps, size, sizeof(WAVEINCAPSW));
}

// This uses the same field copier as the output form; for this pair of types it leaves out
// dwSupport.
MMRESULT WINAPI waveInGetDevCapsA(UINT_PTR id, LPWAVEINCAPSA caps, UINT size) {
  return winmm::narrow_caps<WAVEINCAPSW>(Kind::WaveIn, id, caps, size, copy_wave_caps<WAVEINCAPSW, WAVEINCAPSA>);
}

MMRESULT WINAPI waveInGetErrorTextA(MMRESULT e, LPSTR text, UINT size) {
  return winmm::error_text_a(WAVERR_BASE, e, text, size);
}
MMRESULT WINAPI waveInGetErrorTextW(MMRESULT e, LPWSTR text, UINT size) {
  return winmm::error_text_w(WAVERR_BASE, e, text, size);
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN out, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                           DWORD flags) {
  return winmm::open(Kind::WaveIn, reinterpret_cast<HANDLE*>(out), id, format, callback, instance, flags);
}

MMRESULT WINAPI waveInClose(HWAVEIN w) { return winmm::close(Kind::WaveIn, h(w)); }

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN w, LPWAVEHDR header, UINT size) {
  return winmm::prepare(Kind::WaveIn, h(w), header, size, sizeof(WAVEHDR), false);
}
MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN w, LPWAVEHDR header, UINT size) {
  return winmm::prepare(Kind::WaveIn, h(w), header, size, sizeof(WAVEHDR), true);
}

// This is the input counterpart of waveOutWrite: the header hands over an empty buffer to be
// filled, with the same pair of sizes.
MMRESULT WINAPI waveInAddBuffer(HWAVEIN w, LPWAVEHDR header, UINT size) {
  return winmm::send_sized(Kind::WaveIn, h(w), WIDM_ADDBUFFER, header, size, sizeof(WAVEHDR));
}

// Kind::WaveIn and the WIDM_ messages belong together; a call copied from the output half needs
// both changed.
MMRESULT WINAPI waveInStart(HWAVEIN w) { return winmm::send(Kind::WaveIn, h(w), WIDM_START, 0, 0); }
MMRESULT WINAPI waveInStop(HWAVEIN w) { return winmm::send(Kind::WaveIn, h(w), WIDM_STOP, 0, 0); }
MMRESULT WINAPI waveInReset(HWAVEIN w) { return winmm::send(Kind::WaveIn, h(w), WIDM_RESET, 0, 0); }

MMRESULT WINAPI waveInGetPosition(HWAVEIN w, LPMMTIME time, UINT size) {
  return winmm::send_sized(Kind::WaveIn, h(w), WIDM_GETPOS, time, size, sizeof(MMTIME));
}

MMRESULT WINAPI waveInGetID(HWAVEIN w, LPUINT id) { return winmm::get_id(Kind::WaveIn, h(w), id); }

MMRESULT WINAPI waveInMessage(HWAVEIN w, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  return winmm::send(Kind::WaveIn, h(w), msg, dw1, dw2);
}

}  // extern "C"
