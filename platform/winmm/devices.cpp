// The table of open devices. A handle is a 32-bit value (slot and
// generation), so a closed handle never names a later device. The table's
// lock is never held while a driver runs: drivers call back (into the
// application, which may call the multimedia system again) from any thread.
#include "devices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <winuser.h>

namespace winmm {
namespace {

struct OpenDevice {
  Kind kind;
  Device device;
  UINT id;
  DWORD_PTR instance = 0;      // the driver's word for this open
  std::atomic<bool> closing{false};
};

struct Table {
  std::mutex mutex;
  std::vector<std::shared_ptr<OpenDevice>> slots;
  std::vector<uint16_t> generations;
};

Table& table() {
  static auto* t = new Table;  // never destroyed: drivers call back during exit
  return *t;
}

constexpr uint32_t kSlotBits = 16;

uint32_t handle_value(HANDLE h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

std::shared_ptr<OpenDevice> find(Kind kind, HANDLE h) {
  uint32_t v = handle_value(h);
  uint32_t slot = (v & ((1u << kSlotBits) - 1)) - 1;
  uint32_t generation = v >> kSlotBits;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (v == 0 || slot >= t.slots.size() || t.generations[slot] != generation) return nullptr;
  auto& d = t.slots[slot];
  if (!d || d->kind != kind || d->closing.load()) return nullptr;
  return d;
}

// A new slot for `d`; its handle value.
uint32_t add(std::shared_ptr<OpenDevice> d) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  size_t slot = 0;
  while (slot < t.slots.size() && t.slots[slot]) ++slot;
  if (slot == t.slots.size()) {
    if (slot >= (1u << kSlotBits) - 1) return 0;
    t.slots.emplace_back();
    t.generations.push_back(1);
  }
  t.slots[slot] = std::move(d);
  return (uint32_t(t.generations[slot]) << kSlotBits) | uint32_t(slot + 1);
}

void remove(HANDLE h) {
  uint32_t v = handle_value(h);
  uint32_t slot = (v & ((1u << kSlotBits) - 1)) - 1;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (slot >= t.slots.size()) return;
  t.slots[slot].reset();
  if (++t.generations[slot] == 0) t.generations[slot] = 1;
}

HANDLE as_handle(uint32_t v) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v)); }

bool is_wave(Kind kind) { return kind == Kind::WaveOut || kind == Kind::WaveIn; }

}  // namespace

UINT num_devs(Kind kind) { return device_count(kind); }

MMRESULT dev_caps(Kind kind, UINT_PTR id, void* caps, UINT size, UINT full) {
  if (!caps) return MMSYSERR_INVALPARAM;
  std::optional<Device> d;
  DWORD_PTR instance = 0;
  if (id > 0xFFFF && id != static_cast<UINT_PTR>(WAVE_MAPPER) && id != static_cast<UINT>(WAVE_MAPPER)) {
    auto open = find(kind, reinterpret_cast<HANDLE>(id));
    if (!open) return MMSYSERR_INVALHANDLE;
    d = open->device;
    instance = open->instance;
  } else {
    if (id == static_cast<UINT_PTR>(WAVE_MAPPER) || id == static_cast<UINT>(WAVE_MAPPER))
      return device_count(kind) == 0 ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    d = device(kind, static_cast<UINT>(id));
    if (!d) return MMSYSERR_BADDEVICEID;
  }
  if (size == 0) return MMSYSERR_NOERROR;
  std::vector<unsigned char> whole(full, 0);
  MMRESULT r = d->proc(d->local, messages(kind).get_dev_caps, instance, reinterpret_cast<DWORD_PTR>(whole.data()), full);
  if (r == MMSYSERR_NOERROR) std::memcpy(caps, whole.data(), std::min(size, full));
  return r;
}

MMRESULT open(Kind kind, HANDLE* out, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
              DWORD flags) {
  const bool query = is_wave(kind) && (flags & WAVE_FORMAT_QUERY);
  if (out && !query) *out = nullptr;
  if (!out && !query) return MMSYSERR_INVALPARAM;
  if (is_wave(kind) && !format) return MMSYSERR_INVALPARAM;
  switch (flags & CALLBACK_TYPEMASK) {
    case CALLBACK_NULL:
    case CALLBACK_THREAD:
    case CALLBACK_FUNCTION:
    case CALLBACK_EVENT:
      break;
    case CALLBACK_WINDOW:
      if (callback && !IsWindow(reinterpret_cast<HWND>(callback))) return MMSYSERR_INVALPARAM;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  if (id == static_cast<UINT>(WAVE_MAPPER)) {
    // No mapper of its own: the first device that takes the open.
    UINT count = device_count(kind);
    if (count == 0) return MMSYSERR_NODRIVER;
    MMRESULT first = MMSYSERR_NOERROR;
    for (UINT i = 0; i < count; ++i) {
      MMRESULT r = open(kind, out, i, format, callback, instance, flags);
      if (r == MMSYSERR_NOERROR) return r;
      if (i == 0) first = r;
    }
    return first;
  }
  auto d = device(kind, id);
  if (!d) return MMSYSERR_BADDEVICEID;

  auto od = std::make_shared<OpenDevice>();
  od->kind = kind;
  od->device = *d;
  od->id = id;
  uint32_t handle = 0;
  if (!query) {
    handle = add(od);
    if (handle == 0) return MMSYSERR_NOMEM;
    od->closing = true;  // not usable until the driver has opened it
  }
  // The driver's open message takes the kind's own descriptor.
  WAVEOPENDESC wave{};
  MIDIOPENDESC midi{};
  DWORD_PTR desc;
  if (is_wave(kind)) {
    wave.hWave = reinterpret_cast<HWAVE>(as_handle(handle));
    wave.lpFormat = format;
    wave.dwCallback = callback;
    wave.dwInstance = instance;
    wave.uMappedDeviceID = id;
    desc = reinterpret_cast<DWORD_PTR>(&wave);
  } else {
    midi.hMidi = reinterpret_cast<HMIDI>(as_handle(handle));
    midi.dwCallback = callback;
    midi.dwInstance = instance;
    desc = reinterpret_cast<DWORD_PTR>(&midi);
  }
  DWORD_PTR word = 0;
  MMRESULT r = d->proc(d->local, messages(kind).open, reinterpret_cast<DWORD_PTR>(&word), desc, flags);
  od->instance = word;
  if (query) return r;
  if (r != MMSYSERR_NOERROR) {
    remove(as_handle(handle));
    return r;
  }
  od->closing = false;
  *out = as_handle(handle);
  return MMSYSERR_NOERROR;
}

MMRESULT close(Kind kind, HANDLE h) {
  auto d = find(kind, h);
  if (!d) return MMSYSERR_INVALHANDLE;
  bool expected = false;
  if (!d->closing.compare_exchange_strong(expected, true)) return MMSYSERR_INVALHANDLE;
  MMRESULT r = d->device.proc(d->device.local, messages(kind).close, d->instance, 0, 0);
  if (r != MMSYSERR_NOERROR) {
    d->closing = false;  // still open (headers queued, for instance)
    return r;
  }
  remove(h);
  return MMSYSERR_NOERROR;
}

MMRESULT prepare(Kind kind, HANDLE h, void* header, UINT size, UINT header_size, bool unprepare) {
  auto d = find(kind, h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || size < header_size) return MMSYSERR_INVALPARAM;
  const KindMessages& m = messages(kind);
  MMRESULT r = d->device.proc(d->device.local, unprepare ? m.unprepare : m.prepare, d->instance,
                              reinterpret_cast<DWORD_PTR>(header), size);
  if (r != MMSYSERR_NOTSUPPORTED) return r;
  // The default: the flags of the header, which sit at different places in the two kinds.
  DWORD* flags = is_wave(kind) ? &static_cast<WAVEHDR*>(header)->dwFlags : &static_cast<MIDIHDR*>(header)->dwFlags;
  const DWORD prepared = is_wave(kind) ? WHDR_PREPARED : MHDR_PREPARED;
  const DWORD queued = is_wave(kind) ? WHDR_INQUEUE : MHDR_INQUEUE;
  if (!unprepare) {
    *flags |= prepared;
    return MMSYSERR_NOERROR;
  }
  if (*flags & queued) return is_wave(kind) ? WAVERR_STILLPLAYING : MIDIERR_STILLPLAYING;
  *flags &= ~prepared;
  return MMSYSERR_NOERROR;
}

MMRESULT send(Kind kind, HANDLE h, UINT msg, DWORD_PTR p1, DWORD_PTR p2) {
  auto d = find(kind, h);
  if (!d) return MMSYSERR_INVALHANDLE;
  return d->device.proc(d->device.local, msg, d->instance, p1, p2);
}

MMRESULT send_sized(Kind kind, HANDLE h, UINT msg, const void* p1, UINT size, UINT min_size) {
  auto d = find(kind, h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!p1 || size < min_size) return MMSYSERR_INVALPARAM;
  return d->device.proc(d->device.local, msg, d->instance, reinterpret_cast<DWORD_PTR>(p1), size);
}

MMRESULT get_id(Kind kind, HANDLE h, UINT* id) {
  auto d = find(kind, h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!id) return MMSYSERR_INVALPARAM;
  *id = d->id;
  return MMSYSERR_NOERROR;
}

}  // namespace winmm
