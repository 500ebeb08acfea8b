// Loading, the census and the device tables, the driver lock, the worker
// thread with its hidden window and 1 ms timer, capabilities and names.
//
// Initialise runs at DRV_LOAD (and again from a count, capabilities or open
// message while it has not succeeded), never inside the library's attach:
// it starts the worker and waits, bounded, until the worker's window, events
// and timer exist, then registers with the service once, with that window,
// so notifications reach it and no pair is ever allocated under an id that
// is then closed. The lock exists from the library's attach on.
#include "driver.h"

#include <winuser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "midi_ports.h"
#include "quen/lasting.h"
#include "time_code.h"
#include "wave_stream.h"

namespace quenlink {
namespace {

constexpr DWORD kWorkerStack = 128000;
constexpr DWORD kWorkerReadyMs = 5000;
constexpr DWORD kWorkerEndMs = 5000;
constexpr const char* kWindowClass = "Quenalto Audio Driver";
constexpr const char* kWindowTitle = "Quenlink window";

// String table ids.
constexpr UINT IDS_WAVE_IN_NAME = 21;
constexpr UINT IDS_WAVE_OUT_NAME = 22;
constexpr UINT IDS_MIDI_NAME = 31;
constexpr UINT IDS_WAVE_IN_CARD_NAME = 33;
constexpr UINT IDS_WAVE_OUT_CARD_NAME = 34;
constexpr UINT IDS_MODEL = 50;  // + card type

constexpr WORD kManufacturer = 11;
constexpr MMVERSION kDriverVersion = 0x070D;
constexpr WORD kMidiProduct = 90;
// Cuts the model before it is put into the per-card name formats; copy_name still limits the
// finished name to 31 characters.
constexpr size_t kModelInName = 27;

// The recording id is one below the playback id: types 2 and 4 give 4 for playback and 3 for
// recording. An unknown type returns 0 for both directions before the subtraction, which would
// otherwise wrap to 0xFFFF.
WORD wave_product(uint32_t type, bool playback) {
  WORD id = 0;
  switch (type) {
    case 1: id = 2; break;
    case 2:
    case 4: id = 4; break;
    case 3: id = 6; break;
    case 5: id = 10; break;
    case 6: id = 8; break;
    case 7: id = 12; break;
    default: return 0;
  }
  return playback ? id : static_cast<WORD>(id - 1);
}

// Creating a named kernel object opens an existing one of the same name. The counter value makes
// it unlikely that two processes with the driver loaded end up sharing a lock or an event.
std::string counter_name(const char* prefix) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return prefix + std::to_string(static_cast<long long>(now.QuadPart));
}

}  // namespace

// ---- The lock ----

bool DriverLock::create() {
  if (semaphore_) return true;
  semaphore_.reset(CreateSemaphoreA(nullptr, 1, 1, counter_name("QuenlinkSemaphore").c_str()));
  return static_cast<bool>(semaphore_);
}

void DriverLock::close() { semaphore_.reset(); }

// The semaphore has a count of 1 and knows no owning thread, so a thread that acquires twice waits
// for itself forever. owner_ is written only after the wait, while the lock is held.
void DriverLock::acquire() {
  WaitForSingleObject(semaphore_.get(), INFINITE);
  owner_ = GetCurrentThreadId();
}

// The queued notifications are taken and owner_ is cleared while the lock is still held, because
// the next thread may write both as soon as the semaphore is released. The callbacks run
// afterwards, so one that calls back into the driver can take the lock.
void DriverLock::release() {
  std::vector<Notification> due;
  due.swap(pending_);
  owner_ = 0;
  ReleaseSemaphore(semaphore_.get(), 1, nullptr);
  for (const Notification& n : due)
    DriverCallback(n.callback, n.flags, n.device, n.message, n.instance, n.param1, n.param2);
}

// Inside the lock the callback is only queued, and release delivers it in order; outside it runs
// at once on the calling thread.
void DriverLock::notify(const Notification& n) {
  if (held_by_me()) {
    pending_.push_back(n);
    return;
  }
  DriverCallback(n.callback, n.flags, n.device, n.message, n.instance, n.param1, n.param2);
}

// ---- Load and unload ----

// Never destroyed: the worker may still look at it during exit.
Driver& Driver::get() { return quen::lasting<Driver>(); }

void Driver::attach(HINSTANCE module) {
  module_ = module;
  card_count_ = 0;
  wave_.clear();
  midi_.clear();
  lock_.create();
}

// free takes the lock to close streams and ports, so the lock has to go last.
void Driver::detach() {
  free();
  lock_.close();
}

void Driver::load() {
  loaded_ = true;
  if (!initialised_) {
    lock_.acquire();
    initialise();
    lock_.release();
  }
}

// Streams and ports are closed while the client is still open. The lock is let go before
// stop_worker, because a worker blocked in service_all would never reach its kill event. The tick
// report comes after the worker's stop and before the counters are cleared.
void Driver::free() {
  if (lock_.exists()) {
    lock_.acquire();
    close_all_streams();
    close_all_midi_ports();
    lock_.release();
  }
  stop_worker();
  report_ticks();
  ticks_ = underruns_ = overruns_ = 0;
  tick_cost_us_.clear();
  if (client_ != 0) kx_close(client_);
  client_ = 0;
  initialised_ = false;
}

// The loop ends only when the list is empty, so it relies on a successful close() taking the
// stream out of streams_.
void Driver::close_all_streams() {
  while (!streams_.empty()) {
    WaveStream* s = streams_.back();
    s->reset();
    if (s->close() != MMSYSERR_NOERROR) {  // cannot happen after a reset; never loop on it
      streams_.pop_back();
    }
  }
}

void Driver::close_all_midi_ports() {
  while (!midi_ports_.empty()) {
    MidiPort* p = midi_ports_.back();
    // A port whose close waits for the card with the lock let go finishes
    // that close itself.
    if (p->busy()) {
      midi_ports_.pop_back();
      continue;
    }
    const size_t before = midi_ports_.size();
    p->close_now();
    if (midi_ports_.size() == before) midi_ports_.pop_back();  // never loop on a port that stays
  }
}

// The pointer is looked up in the list before it is dereferenced, so a handle from the application
// that is stale or made up gives false without being touched. The stream overload keeps the same
// order.
bool Driver::is_open(MidiPort* p, bool output) const {
  return std::find(midi_ports_.begin(), midi_ports_.end(), p) != midi_ports_.end() && p->output() == output;
}

// The notification carries only the card and the identifier, so the value is read from the service
// here. Output ports, ports of other cards and failed reads are skipped.
void Driver::time_code_changed(int card, int control) {
  lock_.acquire();
  for (MidiPort* p : midi_ports_) {
    int value = 0;
    if (p->card() == card && !p->output() && kx_get_control(client_, card, control, &value))
      p->time_code_setting(control, value);
  }
  lock_.release();
}

// Without the service the driver still lists one wave and one MIDI device. card_count_ stays 0,
// which makes the capabilities use type 0 for their model name.
void Driver::placeholder_tables() {
  card_count_ = 0;
  cards_[0] = CardInfo{};
  wave_.assign(1, WaveDevice{0, 0, false});
  midi_.assign(1, MidiDevice{0, 0});
}

// Rebuilds the tables from nothing, so a retry cannot add devices twice. load holds the lock
// around it. A worker that an earlier attempt started is used again.
bool Driver::initialise() {
  card_count_ = 0;
  wave_.clear();
  midi_.clear();
  if (!worker_thread_) start_worker();
  client_ = kx_open(window_, kNotifyMessage);
  if (client_ == 0) {
    placeholder_tables();
    return false;
  }
  // The clamp keeps the count within the range used to index cards_ and turns a negative count
  // into no cards.
  card_count_ = std::clamp(kx_get_num_quen_cards(client_), 0, KX_MAX_CARDS);
  for (int card = 0; card < card_count_; ++card) {
    CardInfo& c = cards_[card];
    c = CardInfo{};
    kx_get_quen_card_info(client_, card, &c.type);
    c.memory_ok = kx_get_shared_memory(0, card, &c.memory);
    // Each wave entry is a stereo pair, and device indexes run on across cards: if card 0 has 5
    // pairs, index 5 is pair 0 of card 1. Recording and playback share this one table.
    const int pairs = std::clamp(kx_get_number_output_devices(client_, card), 0, 6);
    for (int p = 0; p < pairs && static_cast<int>(wave_.size()) < kMaxWaveDevices; ++p)
      wave_.push_back({card, p, c.memory_ok});
    const int ports = std::clamp(kx_get_number_midi_output_devices(client_, card), 0, kMaxMidiDevices);
    for (int p = 0; p < ports && static_cast<int>(midi_.size()) < kMaxMidiDevices; ++p) midi_.push_back({card, p});
  }
  initialised_ = true;
  return true;
}

bool Driver::is_open(WaveStream* s, bool playback) const {
  return std::find(streams_.begin(), streams_.end(), s) != streams_.end() && s->playback() == playback;
}

// Wakes the worker for a service pass ahead of the next timer tick. The event exists only while
// the worker is set up, hence the test.
void Driver::kick() const {
  if (timed_event_) SetEvent(timed_event_.get());
}

void Driver::service_all() {
  LARGE_INTEGER start{}, end{}, frequency{};
  QueryPerformanceCounter(&start);
  lock_.acquire();
  // A stream may close itself in its tick's callbacks only after the lock is
  // let go, so the list holds still here.
  for (WaveStream* s : streams_) s->tick(false);
  for (MidiPort* p : midi_ports_) p->poll();
  // Read under the lock, since streams_ may change once it is released. Passes without an open
  // stream are left out of the cost figures, even if MIDI ports were polled.
  const bool any = !streams_.empty();
  lock_.release();
  if (!any) return;
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  // A histogram with one bucket per microsecond, allocated at the first counted tick. The last
  // bucket collects everything longer: 12500 us is counted at index 10000.
  if (tick_cost_us_.empty()) tick_cost_us_.assign(10001, 0);
  const uint64_t us = frequency.QuadPart > 0 ? uint64_t(end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart : 0;
  ++tick_cost_us_[std::min<uint64_t>(us, tick_cost_us_.size() - 1)];
  // With the 1 ms timer alone this reports about every ten seconds; passes caused by kick count
  // too.
  if (++ticks_ % 10000 == 0) report_ticks();
}

// Figures cover all ticks since the last free, because the histogram is not cleared between
// reports. Each percentile adds up buckets until the sum passes its share: with 100 ticks, p50 is
// the bucket that holds the 51st shortest.
void Driver::report_ticks() {
  if (ticks_ == 0) return;
  auto percentile = [&](double q) {
    uint64_t want = static_cast<uint64_t>(q * ticks_), seen = 0;
    for (size_t us = 0; us < tick_cost_us_.size(); ++us)
      if ((seen += tick_cost_us_[us]) > want) return us;
    return tick_cost_us_.size() - 1;
  };
  size_t longest = 0;
  for (size_t us = 0; us < tick_cost_us_.size(); ++us)
    if (tick_cost_us_[us]) longest = us;
  char line[256];
  std::snprintf(line, sizeof line,
                "quenlink: %llu ticks with streams open, cost p50 %zu us, p99 %zu us, longest %zu us; "
                "%llu underruns, %llu overruns",
                static_cast<unsigned long long>(ticks_), percentile(0.5), percentile(0.99), longest,
                static_cast<unsigned long long>(underruns_), static_cast<unsigned long long>(overruns_));
  OutputDebugStringA(line);
}

// ---- The worker ----

bool Driver::start_worker() {
  ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!ready_) return false;
  worker_thread_.reset(CreateThread(nullptr, kWorkerStack, worker_main, this, 0, nullptr));
  if (!worker_thread_) {
    ready_.reset();
    return false;
  }
  WaitForSingleObject(ready_.get(), kWorkerReadyMs);
  return window_ != nullptr;
}

// The kill event is missing when the worker's setup failed, and that thread ends by itself. After
// a timeout worker_thread_ stays set, which also keeps initialise from starting a second worker
// beside the first.
void Driver::stop_worker() {
  if (!worker_thread_) return;
  if (kill_event_) SetEvent(kill_event_.get());
  // A worker that does not end in time keeps its handles.
  if (WaitForSingleObject(worker_thread_.get(), kWorkerEndMs) == WAIT_OBJECT_0) {
    worker_thread_.reset();
    ready_.reset();
  }
}

DWORD WINAPI Driver::worker_main(LPVOID self) {
  static_cast<Driver*>(self)->worker();
  return 0;
}

void Driver::worker() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  WNDCLASSA wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = module_;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  // Windows delivers a window's messages to the thread that created it, so the window has to be
  // made here, where the loop below pumps them.
  HWND window = CreateWindowA(kWindowClass, kWindowTitle, 0, 0, 0, 0, 0, nullptr, nullptr, module_, nullptr);
  if (window) {
    timed_event_.reset(CreateEventA(nullptr, TRUE, FALSE, counter_name("QuenlinkTimedEvent").c_str()));
    kill_event_.reset(CreateEventA(nullptr, TRUE, FALSE, counter_name("QuenlinkKillEvent").c_str()));
  }
  // Undoes whatever part of the setup worked, and only then signals ready_, so the waiting thread
  // sees the final state with window_ still null.
  if (!window || !timed_event_ || !kill_event_) {
    if (window) DestroyWindow(window);
    timed_event_.reset();
    kill_event_.reset();
    UnregisterClassA(kWindowClass, module_);
    SetEvent(ready_.get());
    return;
  }
  window_ = window;
  // The 1 ms tick: the timer sets the timed event itself, so no code of this
  // library runs on the timer's thread.
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    // The inner max keeps the upper bound from falling below 1, as std::clamp needs ordered
    // bounds. A reported minimum of 0 becomes 1.
    timer_resolution_ = std::clamp<UINT>(caps.wPeriodMin, 1, std::max<UINT>(1, caps.wPeriodMax));
    timeBeginPeriod(timer_resolution_);
    // With TIME_CALLBACK_EVENT_SET the callback argument is taken as an event handle, which is why
    // the handle is cast to a function pointer.
    timer_ = timeSetEvent(1, timer_resolution_, reinterpret_cast<LPTIMECALLBACK>(timed_event_.get()), 0,
                          TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  }
  SetEvent(ready_.get());

  const HANDLE waits[2] = {timed_event_.get(), kill_event_.get()};
  for (;;) {
    MSG msg;
    // The queue is emptied before each wait, because MsgWaitForMultipleObjects does not wake for
    // messages that were already in the queue when it was last examined.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Waiting messages give WAIT_OBJECT_0 + 2, which matches neither branch and simply leads back
    // to the pump.
    DWORD r = MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) {
      // Reset comes before the work: a tick or kick that arrives during service_all sets the event
      // again and brings another pass. Resetting afterwards would lose it.
      ResetEvent(timed_event_.get());
      service_all();
    } else if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) {
      break;
    }
  }
  // The timer is stopped before its event is closed, since it sets that handle directly.
  // timeEndPeriod must get the same value as timeBeginPeriod. The window is destroyed on its own
  // thread, and before its class, which cannot be unregistered while a window uses it.
  if (timer_) timeKillEvent(timer_);
  if (timer_resolution_) timeEndPeriod(timer_resolution_);
  timer_ = 0;
  timer_resolution_ = 0;
  window_ = nullptr;
  DestroyWindow(window);
  UnregisterClassA(kWindowClass, module_);
  timed_event_.reset();
  kill_event_.reset();
}

LRESULT CALLBACK Driver::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case kNotifyMessage:
      // wParam the card, lParam the identifier: the MIDI ports' time-code
      // settings; other identifiers are not the driver's business.
      if (lparam >= LPARAM{quen::MTC_ENABLE} && lparam <= LPARAM{quen::MTC_FRAME_RATE})
        Driver::get().time_code_changed(static_cast<int>(wparam), static_cast<int>(lparam));
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

// ---- Capabilities and names ----

namespace {

// Text beyond 63 characters is cut, and an id without a string gives an empty result.
std::u16string load_string(HINSTANCE module, UINT id) {
  WCHAR buffer[64] = {};
  LoadStringW(module, id, buffer, 64);
  return buffer;
}

// The target needs room for MAXPNAMELEN characters. copy() writes no terminator, so one place is
// kept for the null.
void copy_name(const std::u16string& name, WCHAR* to) {
  size_t n = std::min<size_t>(name.size(), MAXPNAMELEN - 1);
  name.copy(to, n);
  to[n] = 0;
}

// The fields every capabilities structure of the driver shares.
template <typename Caps>
Caps caps_named(WORD product, const WCHAR* name) {
  // Zeroed first, so fields that neither this function nor its caller sets go out as 0.
  Caps caps{};
  caps.wMid = kManufacturer;
  caps.wPid = product;
  caps.vDriverVersion = kDriverVersion;
  copy_name(name, caps.szPname);
  return caps;
}

// Hands `caps` out in as much of the caller's `size` bytes as it fills.
template <typename Caps>
DWORD hand_out(const Caps& caps, void* out, DWORD size) {
  // A caller with a shorter structure gets only its leading part; with a longer one, the bytes
  // past the structure are left as they were.
  std::memcpy(out, &caps, std::min<size_t>(size, sizeof caps));
  return MMSYSERR_NOERROR;
}

}  // namespace

// With fewer than two cards the name counts channels from the device index: index 2 is 5,6. With
// more, it gives the card number from 1 and the channels within that card, so pair 2 of the second
// card gives 2 and 5,6.
DWORD Driver::wave_caps(bool playback, UINT index, void* out, DWORD size) {
  if (!out) return MMSYSERR_INVALPARAM;
  ensure_initialised();
  const WaveDevice* d = wave_device(index);
  if (!d) return MMSYSERR_BADDEVICEID;
  const uint32_t type = card_count_ > 0 ? cards_[d->card].type.type : 0;
  std::u16string model = load_string(module_, IDS_MODEL + type);
  WCHAR name[MAXPNAMELEN + 32] = {};
  if (card_count_ < 2) {
    std::u16string f = load_string(module_, playback ? IDS_WAVE_OUT_NAME : IDS_WAVE_IN_NAME);
    wsprintfW(name, f.c_str(), 2 * index + 1, 2 * index + 2, model.c_str());
  } else {
    std::u16string f = load_string(module_, playback ? IDS_WAVE_OUT_CARD_NAME : IDS_WAVE_IN_CARD_NAME);
    model = model.substr(0, kModelInName);
    wsprintfW(name, f.c_str(), d->card + 1, 2 * d->pair + 1, 2 * d->pair + 2, model.c_str());
  }
  if (playback) {
    auto caps = caps_named<WAVEOUTCAPSW>(wave_product(type, true), name);
    caps.dwFormats = WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16;
    caps.wChannels = 2;
    caps.dwSupport = WAVECAPS_SAMPLEACCURATE;
    return hand_out(caps, out, size);
  }
  auto caps = caps_named<WAVEINCAPSW>(wave_product(type, false), name);
  caps.dwFormats = WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16;
  caps.wChannels = 2;
  return hand_out(caps, out, size);
}

DWORD Driver::midi_caps(bool output, UINT index, void* out, DWORD size) {
  if (!out) return MMSYSERR_INVALPARAM;
  ensure_initialised();
  const MidiDevice* d = midi_device(index);
  if (!d) return MMSYSERR_BADDEVICEID;
  const uint32_t type = card_count_ > 0 ? cards_[d->card].type.type : 0;
  std::u16string model = load_string(module_, IDS_MODEL + type);
  WCHAR name[MAXPNAMELEN + 32] = {};
  // Decided by the number of ports over all cards, unlike the wave names, which go by the number
  // of cards. A single port carries just the model name.
  if (midi_.size() < 2) {
    copy_name(model, name);
  } else {
    std::u16string f = load_string(module_, IDS_MIDI_NAME);
    // The temporary from substr lives until the call returns, so its c_str() stays valid for the
    // formatting.
    wsprintfW(name, f.c_str(), d->card + 1, model.substr(0, kModelInName).c_str());
  }
  if (!output) return hand_out(caps_named<MIDIINCAPSW>(kMidiProduct, name), out, size);
  auto caps = caps_named<MIDIOUTCAPSW>(kMidiProduct, name);
  // wVoices and wNotes keep the 0 from caps_named, as a hardware port has no voices of its own.
  // The mask covers all 16 channels.
  caps.wTechnology = MOD_MIDIPORT;
  caps.wChannelMask = 0xFFFF;
  return hand_out(caps, out, size);
}

}  // namespace quenlink
