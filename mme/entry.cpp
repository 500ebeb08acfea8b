// The library's exports: DllMain, DriverProc and the four message functions.
#include <windows.h>
#include <mmddk.h>

#include "driver.h"
#include "midi_ports.h"
#include "wave_stream.h"

using quenlink::Driver;
using quenlink::MidiPort;
using quenlink::WaveStream;

namespace {

// The calling thread runs time-critical while it holds the driver lock, so
// the worker's tick is not held up by a low-priority caller.
class TimeCritical {
 public:
  TimeCritical() : priority_(GetThreadPriority(GetCurrentThread())) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  }
  ~TimeCritical() {
    if (priority_ != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(GetCurrentThread(), priority_);
  }

 private:
  int priority_;
};

DWORD stream_message(Driver& d, bool playback, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  auto* s = reinterpret_cast<WaveStream*>(user);
  if (!d.is_open(s, playback)) return MMSYSERR_INVALPARAM;
  if (s->busy()) return MMSYSERR_HANDLEBUSY;
  if (playback) {
    switch (msg) {
      case WODM_CLOSE: return s->close();
      case WODM_WRITE: return s->add(reinterpret_cast<WAVEHDR*>(p1));
      case WODM_PAUSE: return s->pause();
      case WODM_RESTART: return s->restart();
      case WODM_RESET: return s->reset();
      case WODM_GETPOS: return s->get_position(reinterpret_cast<MMTIME*>(p1), static_cast<UINT>(p2));
      case WODM_BREAKLOOP: return s->break_loop();
    }
  } else {
    switch (msg) {
      case WIDM_CLOSE: return s->close();
      case WIDM_ADDBUFFER: return s->add(reinterpret_cast<WAVEHDR*>(p1));
      case WIDM_START: return s->restart();
      case WIDM_STOP: return s->stop();
      case WIDM_RESET: return s->reset();
      case WIDM_GETPOS: return s->get_position(reinterpret_cast<MMTIME*>(p1), static_cast<UINT>(p2));
    }
  }
  return MMSYSERR_NOTSUPPORTED;
}

bool is_stream_message(bool playback, UINT msg) {
  if (playback)
    return msg == WODM_CLOSE || msg == WODM_WRITE || msg == WODM_PAUSE || msg == WODM_RESTART || msg == WODM_RESET ||
           msg == WODM_GETPOS || msg == WODM_BREAKLOOP;
  return msg == WIDM_CLOSE || (msg >= WIDM_ADDBUFFER && msg <= WIDM_GETPOS);
}

DWORD wave_message(bool playback, UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  Driver& d = Driver::get();
  const UINT count_msg = playback ? WODM_GETNUMDEVS : WIDM_GETNUMDEVS;
  const UINT caps_msg = playback ? WODM_GETDEVCAPS : WIDM_GETDEVCAPS;
  const UINT open_msg = playback ? WODM_OPEN : WIDM_OPEN;
  if (msg == 1 || msg == 2) return MMSYSERR_NOERROR;
  if (msg != count_msg && msg != caps_msg && msg != open_msg && !is_stream_message(playback, msg))
    return MMSYSERR_NOTSUPPORTED;  // preparation included: the system prepares headers itself
  if (!d.lock().exists()) return MMSYSERR_NOMEM;
  TimeCritical raised;
  d.lock().acquire();
  DWORD r;
  if (msg == count_msg) {
    d.ensure_initialised();
    r = static_cast<DWORD>(d.wave_count());
  } else if (msg == caps_msg) {
    r = d.wave_caps(playback, device, reinterpret_cast<void*>(p1), static_cast<DWORD>(p2));
  } else if (msg == open_msg) {
    r = WaveStream::open(d, playback, device, reinterpret_cast<DWORD_PTR*>(user),
                         reinterpret_cast<const WAVEOPENDESC*>(p1), static_cast<DWORD>(p2));
  } else {
    r = stream_message(d, playback, msg, user, p1, p2);
  }
  d.lock().release();
  return r;
}

bool is_port_message(bool output, UINT msg) {
  if (output) return msg == MODM_CLOSE || msg == MODM_DATA || msg == MODM_LONGDATA || msg == MODM_RESET;
  return msg == MIDM_CLOSE || (msg >= MIDM_ADDBUFFER && msg <= MIDM_RESET);
}

// Every MIDI message takes the driver lock for as long as it runs, so a port
// is never polled or looked up while it is opened, changed or freed.
DWORD midi_message(bool output, UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  Driver& d = Driver::get();
  const UINT count_msg = output ? MODM_GETNUMDEVS : MIDM_GETNUMDEVS;
  const UINT caps_msg = output ? MODM_GETDEVCAPS : MIDM_GETDEVCAPS;
  const UINT open_msg = output ? MODM_OPEN : MIDM_OPEN;
  if (msg >= DRVM_INIT && msg <= DRVM_ENABLE && !(msg == DRVM_DISABLE && !output)) return MMSYSERR_NOERROR;
  if (msg != count_msg && msg != caps_msg && msg != open_msg && !is_port_message(output, msg))
    return MMSYSERR_NOTSUPPORTED;
  if (!d.lock().exists()) return MMSYSERR_NOMEM;
  d.lock().acquire();
  DWORD r;
  if (msg == count_msg) {
    d.ensure_initialised();
    r = static_cast<DWORD>(d.midi_count());
  } else if (msg == caps_msg) {
    r = d.midi_caps(output, device, reinterpret_cast<void*>(p1), static_cast<DWORD>(p2));
  } else if (msg == open_msg) {
    r = MidiPort::open(d, output, device, reinterpret_cast<DWORD_PTR*>(user),
                       reinterpret_cast<const MIDIOPENDESC*>(p1), static_cast<DWORD>(p2));
  } else {
    auto* port = reinterpret_cast<MidiPort*>(user);
    if (!d.is_open(port, output))
      r = MMSYSERR_INVALPARAM;
    else if (port->busy())
      r = MMSYSERR_HANDLEBUSY;
    else
      r = port->message(msg, p1);
  }
  d.lock().release();
  return r;
}

}  // namespace

extern "C" {

DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Driver::get().attach(module);
  if (reason == DLL_PROCESS_DETACH) Driver::get().detach();
  return TRUE;
}

DECLSPEC_EXPORT LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT msg, LPARAM p1, LPARAM p2) {
  switch (msg) {
    case DRV_LOAD:
      if (!GetProcessHeap()) return 0;
      DisableThreadLibraryCalls(Driver::get().module());
      Driver::get().load();
      return 1;
    case DRV_FREE:
      Driver::get().free();
      return 1;
    case DRV_ENABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_DISABLE:
    case DRV_CONFIGURE:
    case DRV_INSTALL:
    case DRV_PNPINSTALL:
      return 1;
    case DRV_QUERYCONFIGURE:
    case DRV_REMOVE:
      return 0;
    default:
      return DefDriverProc(id, driver, msg, p1, p2);
  }
}

DECLSPEC_EXPORT DWORD APIENTRY wodMessage(UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  return wave_message(true, device, msg, user, p1, p2);
}

DECLSPEC_EXPORT DWORD APIENTRY widMessage(UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  return wave_message(false, device, msg, user, p1, p2);
}

DECLSPEC_EXPORT DWORD APIENTRY modMessage(UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  return midi_message(true, device, msg, user, p1, p2);
}

DECLSPEC_EXPORT DWORD APIENTRY midMessage(UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  return midi_message(false, device, msg, user, p1, p2);
}

}  // extern "C"
