// Driver discovery, loading and unloading.
//
// On first use the multimedia system reads HKLM "SOFTWARE\Microsoft\Windows
// NT\CurrentVersion\Drivers32": the values "wave", "wave1" ... "wave9" and
// "midi", "midi1" ... "midi9" name driver libraries. Each library is loaded
// once, however often it is named, and gets DRV_LOAD (a refusal unloads
// it), DRV_ENABLE and DRV_OPEN; each of its message functions gets
// DRVM_INIT and is asked for its device count once. The device ids of the
// process are fixed from then on.
//
// At process exit every driver gets DRVM_EXIT, DRV_CLOSE, DRV_DISABLE and
// DRV_FREE, in the reverse order of loading; then any multimedia timer whose
// callback still lies in the library is killed (waiting for a callback that
// runs) and only then is the library freed, so none of its code runs after.
#include "drivers.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "machine.h"
#include "timer_owners.h"

namespace winmm {
namespace {

constexpr const char* kDriversKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr int kNumbered = 9;  // "wave1" ... "wave9"

struct Driver {
  std::string name;  // as the list gives it, lower case
  HMODULE module = nullptr;
  HDRVR handle = nullptr;
  DRIVERPROC driver_proc = nullptr;
  DWORD_PTR driver_id = 0;  // what DRV_OPEN answered
  std::array<DRIVERMESSAGEPROC, 4> procs{};
  std::array<UINT, 4> counts{};
};

struct Entry {
  size_t driver;
  UINT local;
};

struct System {
  std::vector<Driver> drivers;
  std::array<std::vector<Entry>, 4> ids;
};

constexpr const char* kProcNames[4] = {"wodMessage", "widMessage", "modMessage", "midMessage"};
constexpr KindMessages kMessages[4] = {
    {WODM_GETNUMDEVS, WODM_GETDEVCAPS, WODM_OPEN, WODM_CLOSE, WODM_PREPARE, WODM_UNPREPARE},
    {WIDM_GETNUMDEVS, WIDM_GETDEVCAPS, WIDM_OPEN, WIDM_CLOSE, WIDM_PREPARE, WIDM_UNPREPARE},
    {MODM_GETNUMDEVS, MODM_GETDEVCAPS, MODM_OPEN, MODM_CLOSE, MODM_PREPARE, MODM_UNPREPARE},
    {MIDM_GETNUMDEVS, MIDM_GETDEVCAPS, MIDM_OPEN, MIDM_CLOSE, MIDM_PREPARE, MIDM_UNPREPARE},
};
// Which kinds a list value stands for: "wave" drivers are asked for wave
// devices, "midi" drivers for MIDI devices; a library named under both is
// asked for both.
constexpr bool kWaveKinds[4] = {true, true, false, false};

void log(const std::string& text) {
  if (!machine::root().empty()) machine::log("winmm", text);
}

// The library names of the list, in the order wave, wave1.., midi, midi1..;
// each with the kinds it is asked for.
std::vector<std::pair<std::string, std::array<bool, 4>>> read_list() {
  std::vector<std::pair<std::string, std::array<bool, 4>>> out;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (const char* base : {"wave", "midi"}) {
    bool wave = base[0] == 'w';
    for (int n = 0; n <= kNumbered; ++n) {
      std::string value = n == 0 ? std::string(base) : std::string(base) + std::to_string(n);
      char data[MAX_PATH + 1] = {};
      DWORD type = 0, size = MAX_PATH;
      if (RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        continue;
      if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
      data[std::min<DWORD>(size, MAX_PATH)] = 0;
      std::string name = machine::lower(data);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
      if (name.empty()) continue;
      std::array<bool, 4> kinds{};
      for (int k = 0; k < 4; ++k) kinds[k] = kWaveKinds[k] == wave;
      bool merged = false;
      for (auto& [known, known_kinds] : out)
        if (known == name) {
          for (int k = 0; k < 4; ++k) known_kinds[k] = known_kinds[k] || kinds[k];
          merged = true;
        }
      if (!merged) out.emplace_back(name, kinds);
    }
  }
  RegCloseKey(key);
  return out;
}

void unload_all();

System& load() {
  static System* system = [] {
    auto* s = new System;  // never destroyed: drivers are freed by unload_all at exit
    UINT next_handle = 1;
    for (auto& [name, kinds] : read_list()) {
      Driver d;
      d.name = name;
      d.module = LoadLibraryA(name.c_str());
      if (!d.module) {
        log("driver " + name + " cannot be loaded (error " + std::to_string(GetLastError()) + ")");
        continue;
      }
      d.handle = reinterpret_cast<HDRVR>(static_cast<uintptr_t>(next_handle++));
      d.driver_proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(d.module, "DriverProc"));
      if (d.driver_proc) {
        if (d.driver_proc(0, d.handle, DRV_LOAD, 0, 0) == 0) {
          log("driver " + name + " refused DRV_LOAD");
          FreeLibrary(d.module);
          continue;
        }
        d.driver_proc(0, d.handle, DRV_ENABLE, 0, 0);
        d.driver_id = static_cast<DWORD_PTR>(d.driver_proc(0, d.handle, DRV_OPEN, 0, 0));
      }
      for (int k = 0; k < 4; ++k) {
        if (!kinds[k]) continue;
        d.procs[k] = reinterpret_cast<DRIVERMESSAGEPROC>(GetProcAddress(d.module, kProcNames[k]));
      }
      for (int k = 0; k < 4; ++k) {
        if (!d.procs[k]) continue;
        d.procs[k](0, DRVM_INIT, 0, 0, 0);
      }
      for (int k = 0; k < 4; ++k) {
        if (!d.procs[k]) continue;
        DWORD n = d.procs[k](0, kMessages[k].get_num_devs, 0, 0, 0);
        d.counts[k] = n > 256 ? 0 : n;  // a count no driver can mean is no device
      }
      size_t index = s->drivers.size();
      for (int k = 0; k < 4; ++k)
        for (UINT i = 0; i < d.counts[k]; ++i) s->ids[k].push_back({index, i});
      s->drivers.push_back(std::move(d));
    }
    if (!s->drivers.empty()) std::atexit(unload_all);
    return s;
  }();
  return *system;
}

void unload_all() {
  System& s = load();
  static std::once_flag once;
  std::call_once(once, [&] {
    for (auto& ids : s.ids) ids.clear();
    for (auto d = s.drivers.rbegin(); d != s.drivers.rend(); ++d) {
      for (int k = 0; k < 4; ++k)
        if (d->procs[k]) d->procs[k](0, DRVM_EXIT, 0, 0, 0);
      if (d->driver_proc) {
        d->driver_proc(d->driver_id, d->handle, DRV_CLOSE, 0, 0);
        d->driver_proc(d->driver_id, d->handle, DRV_DISABLE, 0, 0);
        d->driver_proc(d->driver_id, d->handle, DRV_FREE, 0, 0);
      }
      // The driver's own address range: any timer left with a callback in it goes first.
      Dl_info info{};
      void* anchor = d->driver_proc ? reinterpret_cast<void*>(d->driver_proc) : nullptr;
      for (auto* p : d->procs)
        if (!anchor && p) anchor = reinterpret_cast<void*>(p);
      if (anchor && dladdr(anchor, &info) && info.dli_fbase) {
        int killed = kill_timers_of(info.dli_fbase);
        if (killed) log("driver " + d->name + " left " + std::to_string(killed) + " timer(s) running; killed");
      }
      FreeLibrary(d->module);
    }
    s.drivers.clear();
  });
}

}  // namespace

const KindMessages& messages(Kind kind) { return kMessages[static_cast<int>(kind)]; }

UINT device_count(Kind kind) { return static_cast<UINT>(load().ids[static_cast<int>(kind)].size()); }

std::optional<Device> device(Kind kind, UINT id) {
  System& s = load();
  const auto& ids = s.ids[static_cast<int>(kind)];
  if (id >= ids.size()) return std::nullopt;
  const Entry& e = ids[id];
  return Device{s.drivers[e.driver].procs[static_cast<int>(kind)], e.local};
}

}  // namespace winmm
