// The drivers of the multimedia system: the libraries named in the registry's
// Drivers32 list, loaded once per process, and the device ids they offer.
#pragma once

#include <windows.h>
#include <mmddk.h>

#include <optional>

namespace winmm {

enum class Kind { WaveOut, WaveIn, MidiOut, MidiIn };

// The messages that mean the same for every kind of device.
struct KindMessages {
  UINT get_num_devs;
  UINT get_dev_caps;
  UINT open;
  UINT close;
  UINT prepare;
  UINT unprepare;
};
const KindMessages& messages(Kind kind);

// One device as its driver knows it: its message function and its own index.
struct Device {
  DRIVERMESSAGEPROC proc = nullptr;
  UINT local = 0;
};

// The number of devices of a kind over every driver (taken once, at load).
UINT device_count(Kind kind);
// Device `id` of a kind: ids run over the drivers in the order of the list,
// each driver's devices in its own order.
std::optional<Device> device(Kind kind, UINT id);

}  // namespace winmm
