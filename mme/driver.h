// The driver-wide state of quenlink in one process: the connection to the
// service, the cards and device tables, the driver lock, the worker thread
// with its hidden window and 1 ms timer, and the open streams.
#pragma once

#include <windows.h>
#include <mmddk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "quenthk.h"
#include "unique_handle.h"

namespace quenlink {

class WaveStream;
class MidiPort;

inline constexpr int kMaxWaveDevices = 24;
inline constexpr int kMaxMidiDevices = 4;
inline constexpr UINT kNotifyMessage = WM_USER + 100;  // 1124: the service's change notifications

struct WaveDevice {
  int card = 0;
  int pair = 0;
  bool buffers_ok = false;
};

struct MidiDevice {
  int card = 0;
  int port = 0;
};

struct CardInfo {
  kx_card_type type{};
  SharedMemoryInfo memory{};
  bool memory_ok = false;
};

// One notification for the application, delivered once the driver lock is let go.
struct Notification {
  DWORD_PTR callback;
  DWORD flags;
  HDRVR device;
  UINT message;
  DWORD_PTR instance;
  DWORD_PTR param1;
  DWORD_PTR param2 = 0;
};

// The driver lock: a semaphore of count one, as every wave message and every
// tick take it. Notifications raised while it is held wait until it is let
// go, so an application's callback may call the driver again.
class DriverLock {
 public:
  bool create();
  void close();
  bool exists() const { return static_cast<bool>(semaphore_); }
  void acquire();
  void release();
  bool held_by_me() const { return owner_ == GetCurrentThreadId(); }
  void notify(const Notification& n);

 private:
  k32::UniqueHandle semaphore_;
  DWORD owner_ = 0;
  std::vector<Notification> pending_;
};

class Driver {
 public:
  static Driver& get();

  // Load and unload of the library; the driver messages.
  void attach(HINSTANCE module);
  void detach();
  void load();   // DRV_LOAD
  void free();   // DRV_FREE: streams closed, worker and timer ended, registration closed

  // Connects, takes the census and builds the tables (see driver.cpp). The
  // lock is held by the caller.
  bool initialise();
  bool ensure_initialised() { return initialised_ || initialise(); }

  DriverLock& lock() { return lock_; }
  HINSTANCE module() const { return module_; }
  int client() const { return client_; }
  bool has_timer() const { return timer_ != 0; }
  void kick() const;  // the tick runs at once

  int wave_count() const { return static_cast<int>(wave_.size()); }
  int midi_count() const { return static_cast<int>(midi_.size()); }
  const WaveDevice* wave_device(UINT index) const { return index < wave_.size() ? &wave_[index] : nullptr; }
  const MidiDevice* midi_device(UINT index) const { return index < midi_.size() ? &midi_[index] : nullptr; }
  const CardInfo& card(int index) const { return cards_[index]; }
  int card_count() const { return card_count_; }

  std::vector<WaveStream*>& streams() { return streams_; }
  bool is_open(WaveStream* s, bool playback) const;
  std::vector<MidiPort*>& midi_ports() { return midi_ports_; }
  bool is_open(MidiPort* p, bool output) const;
  // A time-code setting changed on `card`: every open input port on it reads it.
  void time_code_changed(int card, int control);

  void service_all();  // one tick: every open stream, under the lock

  // What the ticks cost and what went wrong in them, written to the debug
  // output every 10,000 ticks with streams open, and at DRV_FREE.
  void note_underrun() { ++underruns_; }
  void note_overrun() { ++overruns_; }

  // Capabilities and names.
  DWORD wave_caps(bool playback, UINT device, void* caps, DWORD size);
  DWORD midi_caps(bool output, UINT device, void* caps, DWORD size);

 private:
  static DWORD WINAPI worker_main(LPVOID self);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void worker();
  bool start_worker();
  void stop_worker();
  void close_all_streams();
  void close_all_midi_ports();
  void placeholder_tables();

  HINSTANCE module_ = nullptr;
  DriverLock lock_;
  int client_ = 0;
  bool initialised_ = false;
  bool loaded_ = false;
  int card_count_ = 0;
  CardInfo cards_[KX_MAX_CARDS]{};
  std::vector<WaveDevice> wave_;
  std::vector<MidiDevice> midi_;
  std::vector<WaveStream*> streams_;
  std::vector<MidiPort*> midi_ports_;

  k32::UniqueHandle worker_thread_;
  k32::UniqueHandle ready_;  // set by the worker once its window, events and timer exist (or it gave up)
  HWND window_ = nullptr;
  k32::UniqueHandle timed_event_;
  k32::UniqueHandle kill_event_;
  UINT timer_ = 0;
  UINT timer_resolution_ = 0;

  void report_ticks();
  std::vector<uint32_t> tick_cost_us_;  // one count per microsecond of cost, the last for anything longer
  uint64_t ticks_ = 0;
  uint64_t underruns_ = 0;
  uint64_t overruns_ = 0;
};

}  // namespace quenlink
