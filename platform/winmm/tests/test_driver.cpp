// A small MME driver for the multimedia system's tests. It writes every
// driver message it gets, one line each, to the file that TESTDRV_LOG names
// (with its own module name first), and offers devices by its file name:
// "testdrv.dll" 2 wave-out, 1 wave-in, 1 MIDI-out and 1 MIDI-in devices,
// any other name 1 wave-out and 1 wave-in device.
//
// Its devices answer the way a real driver does: OPEN sends the open
// notification and fills the instance word, WRITE and ADDBUFFER hand the
// header back at once from a thread of the driver's own (joined before the
// call returns), CLOSE refuses while headers are queued, PREPARE is left to
// the system, GETPOS reports the bytes written. A wave-out open with
// dwInstance 0x71 also starts a 1 ms multimedia timer of the driver's that
// only CLOSE stops, so a process can end with one running.
#include <windows.h>
#include <mmddk.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

HINSTANCE g_module;
std::string g_name = "?";
std::mutex g_mutex;

void note(const std::string& event) {
  const char* path = std::getenv("TESTDRV_LOG");
  if (!path) return;
  std::lock_guard lock(g_mutex);
  std::ofstream(path, std::ios::app) << g_name << " " << event << "\n";
}

bool first_driver() { return g_name == "testdrv.dll"; }

UINT count(int kind) {
  static const UINT first[4] = {2, 1, 1, 1};
  static const UINT other[4] = {1, 1, 0, 0};
  return first_driver() ? first[kind] : other[kind];
}

struct Stream {
  int kind;  // 0 wave out, 1 wave in, 2 MIDI out, 3 MIDI in
  UINT device;
  DWORD_PTR callback;
  DWORD flags;
  HDRVR handle;
  DWORD_PTR instance;
  WAVEFORMATEX format{};
  DWORD bytes = 0;
  int queued = 0;
  UINT timer = 0;
};

void notify(const Stream& s, UINT msg, DWORD_PTR p1) {
  DriverCallback(s.callback, HIWORD(s.flags), s.handle, msg, s.instance, p1, 0);
}

void CALLBACK timer_tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

const UINT kOpenMsg[4] = {WOM_OPEN, WIM_OPEN, MOM_OPEN, MIM_OPEN};
const UINT kCloseMsg[4] = {WOM_CLOSE, WIM_CLOSE, MOM_CLOSE, MIM_CLOSE};

DWORD open(int kind, UINT device, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  if (device >= count(kind)) return MMSYSERR_BADDEVICEID;
  auto* s = new Stream{kind, device, 0, static_cast<DWORD>(p2), nullptr, 0};
  if (kind < 2) {
    auto* desc = reinterpret_cast<WAVEOPENDESC*>(p1);
    if (!desc->lpFormat || desc->lpFormat->wFormatTag != WAVE_FORMAT_PCM || desc->lpFormat->wBitsPerSample != 16) {
      delete s;
      return WAVERR_BADFORMAT;
    }
    if (p2 & WAVE_FORMAT_QUERY) {
      delete s;
      note("query " + std::to_string(device));
      return MMSYSERR_NOERROR;
    }
    s->callback = desc->dwCallback;
    s->handle = reinterpret_cast<HDRVR>(desc->hWave);
    s->instance = desc->dwInstance;
    s->format = *desc->lpFormat;
  } else {
    auto* desc = reinterpret_cast<MIDIOPENDESC*>(p1);
    s->callback = desc->dwCallback;
    s->handle = reinterpret_cast<HDRVR>(desc->hMidi);
    s->instance = desc->dwInstance;
  }
  if (kind == 0 && s->instance == 0x71) s->timer = timeSetEvent(1, 1, timer_tick, 0, TIME_PERIODIC);
  *reinterpret_cast<DWORD_PTR*>(user) = reinterpret_cast<DWORD_PTR>(s);
  note("open " + std::to_string(kind) + " " + std::to_string(device));
  notify(*s, kOpenMsg[kind], 0);
  return MMSYSERR_NOERROR;
}

// Hands a header back from a thread of the driver's own.
void give_back(Stream& s, DWORD* flags, DWORD done_flag, DWORD queued_flag, UINT msg, void* header) {
  std::thread([&] {
    *flags = (*flags & ~queued_flag) | done_flag;
    --s.queued;
    notify(s, msg, reinterpret_cast<DWORD_PTR>(header));
  }).join();
}

DWORD stream_message(int kind, UINT msg, Stream& s, DWORD_PTR p1, DWORD_PTR p2) {
  switch (kind * 1000 + msg) {
    case 0 * 1000 + WODM_WRITE:
    case 1 * 1000 + WIDM_ADDBUFFER: {
      auto* h = reinterpret_cast<WAVEHDR*>(p1);
      if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
      if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
      h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
      ++s.queued;
      s.bytes += h->dwBufferLength;
      if (kind == 1) h->dwBytesRecorded = h->dwBufferLength;
      // A header of the user's 0xBAD stays queued, so CLOSE has something to refuse.
      if (h->dwUser == 0xBAD) return MMSYSERR_NOERROR;
      give_back(s, &h->dwFlags, WHDR_DONE, WHDR_INQUEUE, kind == 0 ? WOM_DONE : WIM_DATA, h);
      return MMSYSERR_NOERROR;
    }
    case 0 * 1000 + WODM_RESET:
    case 1 * 1000 + WIDM_RESET:
      s.queued = 0;
      return MMSYSERR_NOERROR;
    case 0 * 1000 + WODM_PAUSE:
    case 0 * 1000 + WODM_RESTART:
    case 0 * 1000 + WODM_BREAKLOOP:
    case 1 * 1000 + WIDM_START:
    case 1 * 1000 + WIDM_STOP:
    case 3 * 1000 + MIDM_START:
    case 3 * 1000 + MIDM_STOP:
    case 3 * 1000 + MIDM_RESET:
    case 2 * 1000 + MODM_RESET:
      note("message " + std::to_string(kind) + " " + std::to_string(msg));
      return MMSYSERR_NOERROR;
    case 0 * 1000 + WODM_GETPOS:
    case 1 * 1000 + WIDM_GETPOS: {
      auto* t = reinterpret_cast<MMTIME*>(p1);
      if (t->wType != TIME_BYTES) t->wType = TIME_BYTES;
      t->u.cb = s.bytes;
      return MMSYSERR_NOERROR;
    }
    case 2 * 1000 + MODM_DATA:
      note("data " + std::to_string(p1));
      return MMSYSERR_NOERROR;
    case 2 * 1000 + MODM_LONGDATA:
    case 3 * 1000 + MIDM_ADDBUFFER: {
      auto* h = reinterpret_cast<MIDIHDR*>(p1);
      if (!(h->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
      h->dwFlags |= MHDR_INQUEUE;
      ++s.queued;
      if (kind == 3) return MMSYSERR_NOERROR;  // input keeps its buffers until data comes
      give_back(s, &h->dwFlags, MHDR_DONE, MHDR_INQUEUE, MOM_DONE, h);
      return MMSYSERR_NOERROR;
    }
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

DWORD message(int kind, UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  static const UINT kNumDevs[4] = {WODM_GETNUMDEVS, WIDM_GETNUMDEVS, MODM_GETNUMDEVS, MIDM_GETNUMDEVS};
  static const UINT kCaps[4] = {WODM_GETDEVCAPS, WIDM_GETDEVCAPS, MODM_GETDEVCAPS, MIDM_GETDEVCAPS};
  static const UINT kOpen[4] = {WODM_OPEN, WIDM_OPEN, MODM_OPEN, MIDM_OPEN};
  static const UINT kClose[4] = {WODM_CLOSE, WIDM_CLOSE, MODM_CLOSE, MIDM_CLOSE};
  if (msg == DRVM_INIT || msg == DRVM_EXIT) {
    note(std::string(msg == DRVM_INIT ? "DRVM_INIT " : "DRVM_EXIT ") + std::to_string(kind));
    return MMSYSERR_NOERROR;
  }
  if (msg == kNumDevs[kind]) {
    note("count " + std::to_string(kind));
    return count(kind);
  }
  if (msg == kCaps[kind]) {
    if (device >= count(kind)) return MMSYSERR_BADDEVICEID;
    // Every kind begins with wMid, wPid, vDriverVersion and the name.
    struct Head {
      WORD mid, pid;
      MMVERSION version;
      WCHAR name[MAXPNAMELEN];
    } head{};
    head.mid = 0x7E;
    head.pid = static_cast<WORD>(kind * 16 + device);
    head.version = 0x0102;
    std::u16string name = u"Test \u00e9" + std::u16string(1, u'A' + kind) + std::u16string(1, u'0' + device);
    if (!first_driver()) name += u" 2";
    name.copy(head.name, MAXPNAMELEN - 1);
    std::vector<unsigned char> caps(p2, 0);
    std::memcpy(caps.data(), &head, std::min<size_t>(sizeof head, p2));
    if (kind < 2 && p2 >= 80) {
      auto* w = reinterpret_cast<WAVEOUTCAPSW*>(caps.data());
      w->dwFormats = WAVE_FORMAT_4S16;
      w->wChannels = 2;
      if (kind == 0 && p2 >= sizeof(WAVEOUTCAPSW)) w->dwSupport = WAVECAPS_SAMPLEACCURATE;
    }
    std::memcpy(reinterpret_cast<void*>(p1), caps.data(), p2);
    return MMSYSERR_NOERROR;
  }
  if (msg == kOpen[kind]) return open(kind, device, user, p1, p2);
  auto* s = reinterpret_cast<Stream*>(user);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (msg == kClose[kind]) {
    if (s->queued > 0) return kind < 2 ? WAVERR_STILLPLAYING : MIDIERR_STILLPLAYING;
    if (s->timer) timeKillEvent(s->timer);
    note("close " + std::to_string(kind) + " " + std::to_string(s->device));
    notify(*s, kCloseMsg[kind], 0);
    delete s;
    return MMSYSERR_NOERROR;
  }
  return stream_message(kind, msg, *s, p1, p2);
}

}  // namespace

extern "C" {

DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    char path[MAX_PATH] = "";
    GetModuleFileNameA(instance, path, sizeof path);
    std::string p = path;
    g_name = p.substr(p.find_last_of('\\') + 1);
    for (auto& c : g_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    note("attach");
  } else if (reason == DLL_PROCESS_DETACH) {
    note("detach");
  }
  return TRUE;
}

DECLSPEC_EXPORT LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT msg, LPARAM p1, LPARAM p2) {
  static const char* const kNames[] = {"", "DRV_LOAD", "DRV_ENABLE", "DRV_OPEN", "DRV_CLOSE", "DRV_DISABLE", "DRV_FREE"};
  if (msg >= DRV_LOAD && msg <= DRV_FREE) note(std::string(kNames[msg]) + " " + std::to_string(id));
  if (msg == DRV_OPEN) return 0x5150;  // the id the later messages carry
  return DefDriverProc(id, driver, msg, p1, p2);
}

DECLSPEC_EXPORT DWORD APIENTRY wodMessage(UINT d, UINT m, DWORD_PTR u, DWORD_PTR p1, DWORD_PTR p2) {
  return message(0, d, m, u, p1, p2);
}
DECLSPEC_EXPORT DWORD APIENTRY widMessage(UINT d, UINT m, DWORD_PTR u, DWORD_PTR p1, DWORD_PTR p2) {
  return message(1, d, m, u, p1, p2);
}
DECLSPEC_EXPORT DWORD APIENTRY modMessage(UINT d, UINT m, DWORD_PTR u, DWORD_PTR p1, DWORD_PTR p2) {
  return message(2, d, m, u, p1, p2);
}
DECLSPEC_EXPORT DWORD APIENTRY midMessage(UINT d, UINT m, DWORD_PTR u, DWORD_PTR p1, DWORD_PTR p2) {
  return message(3, d, m, u, p1, p2);
}

}  // extern "C"
