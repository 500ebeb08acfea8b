/*
 * Opens, runs and closes the MIDI devices of the driver. MidiPort::open() checks the request,
 * reserves the card's port, builds an output or input port, lists it with the driver and reports
 * it open. From then on messages arrive through message() and ticks through poll(), and both kinds
 * of port hand the real work to their core_ and send its results out through notify(). An input
 * port can wake the time-code thread of the output port with the same index through a named event.
 * A port ends in close_now(), whose last step deletes the object, so a caller must not touch it
 * afterwards.
 */
#include "midi_ports.h"

#include <algorithm>
#include <new>

#include "unique_handle.h"

namespace quenlink {
namespace {

constexpr DWORD kThreadEndMs = 5000;
// The most a close waits for the card to take what is still on its way: a
// full byte ring at the wire rate, and some.
constexpr DWORD kDrainMs = 5000;

// Built afresh from the mailbox addresses on each call; open() makes a temporary one just to ask
// ok().
MidiRings card_rings(int card) { return MidiRings(kx_get_mib_address(0, card), kx_get_mob_address(0, card)); }

// The output port's time-code thread: it waits for the trigger, which the
// input port of the same device sets (from this or another process), and
// marks the port so its next poll puts a position request in.
class MtcThread {
 public:
  bool start(int device, MidiOutPort* port) {
    port_ = port;
    // Manual reset, so main() has to clear it itself. If an input port still holds the event of
    // this name from an earlier opening, this call joins that same event.
    trigger_.reset(CreateEventA(nullptr, TRUE, FALSE, time_code_trigger_name(device).c_str()));
    // Unnamed: no other process can end the thread.
    kill_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // The thread starts only when both events exist, since main() reads their handles at once.
    // After any failure stop() frees whatever was made, and the caller gets false.
    if (trigger_ && kill_) thread_.reset(CreateThread(nullptr, 0, main, this, 0, nullptr));
    if (!thread_) stop();
    return static_cast<bool>(thread_);
  }
  // May run twice, from close_now() and again from the destructor: the second time thread_ is
  // empty and there is nothing to wait for.
  void stop() {
    if (thread_) {
      SetEvent(kill_.get());
      // The wait comes before the events are closed, because main() waits on their raw handles.
      WaitForSingleObject(thread_.get(), kThreadEndMs);
      thread_.reset();
    }
    trigger_.reset();
    kill_.reset();
  }

 private:
  static DWORD WINAPI main(LPVOID self) {
    auto* t = static_cast<MtcThread*>(self);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    const HANDLE waits[2] = {t->trigger_.get(), t->kill_.get()};
    for (;;) {
      const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      // Index 0 is the trigger. The kill event or a failed wait gives another result and ends the
      // thread. If both events are set the lower index wins, so the request is still made and the
      // next round ends the thread.
      if (r != WAIT_OBJECT_0) return 0;
      // Cleared before the request, so a trigger set during the request wakes the loop again
      // instead of being lost.
      ResetEvent(t->trigger_.get());
      t->port_->request_position();
    }
  }

  MidiOutPort* port_ = nullptr;
  k32::UniqueHandle trigger_;
  k32::UniqueHandle kill_;
  k32::UniqueHandle thread_;
};

class OutPort final : public MidiPort {
 public:
  OutPort(Driver& driver, const MidiDevice& device, int index, const MIDIOPENDESC& desc, DWORD flags)
      : MidiPort(driver, true, device, index, desc, flags),
        core_(card_rings(device.card), [this](UINT m, DWORD_PTR p1, DWORD_PTR p2) { notify(m, p1, p2); }) {}
  ~OutPort() override { thread_.stop(); }

  // Apart from the constructor so that a failure can be returned; open() then deletes the port.
  bool start() { return thread_.start(index_, &core_); }

  DWORD message(UINT msg, DWORD_PTR p1) override {
    switch (msg) {
      case MODM_CLOSE:
        if (core_.busy()) return MIDIERR_STILLPLAYING;
        drain();
        // The object is gone after this call, so only a constant may be returned.
        close_now();
        return MMSYSERR_NOERROR;
      case MODM_DATA:
        core_.data(static_cast<DWORD>(p1));
        return MMSYSERR_NOERROR;
      case MODM_LONGDATA:
        return core_.long_data(reinterpret_cast<MIDIHDR*>(p1));
      case MODM_RESET:
        core_.reset();
        return MMSYSERR_NOERROR;
      default:
        return MMSYSERR_NOTSUPPORTED;
    }
  }
  void poll() override { core_.poll(); }
  void close_now() override {
    notify(MOM_CLOSE, 0, 0);
    // The thread holds a pointer to core_, so it has to end before remove() destroys it.
    thread_.stop();
    kx_release_midi_output(driver_.client(), card_, port_);
    remove();
  }

 private:
  // What the application sent reaches the card before the port goes; the
  // ticks go on meanwhile, with the lock let go.
  void drain() {
    // The port stays in the driver's list while the lock is free; this flag tells others that a
    // close is under way.
    busy_ = true;
    const DWORD start = timeGetTime();
    // The unsigned difference survives the wrap of timeGetTime(): from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ms. When the time is up, the close goes ahead with whatever is left.
    while (!core_.drained() && timeGetTime() - start < kDrainMs) {
      driver_.lock().release();
      Sleep(1);
      driver_.lock().acquire();
    }
    busy_ = false;
  }

  // Declared before thread_, so it is destroyed after it.
  MidiOutPort core_;
  MtcThread thread_;
};

class InPort final : public MidiPort {
 public:
  InPort(Driver& driver, const MidiDevice& device, int index, const MIDIOPENDESC& desc, DWORD flags)
      : MidiPort(driver, false, device, index, desc, flags),
        core_(
            card_rings(device.card), [this](UINT m, DWORD_PTR p1, DWORD_PTR p2) { notify(m, p1, p2); },
            [this] { return trigger(); }, timeGetTime()) {
    // The settings in their order, from the card's controls or their defaults.
    const int controls[4][2] = {{quen::MTC_SAMPLE_RATE, kTimeCodeSampleRateDefault},
                                {quen::MTC_FRAME_RATE, kTimeCodeFrameRateDefault},
                                {quen::MTC_DROP_FRAME, 0},
                                {quen::MTC_ENABLE, 0}};
    for (const auto& [id, fallback] : controls) {
      int value = 0;
      // A nonzero result is a failure; a card whose MTC_ENABLE cannot be read therefore starts
      // with time code off.
      if (!kx_get_control(driver.client(), card_, id, &value)) value = fallback;
      core_.time_code().set(id, value);
    }
  }

  DWORD message(UINT msg, DWORD_PTR p1) override {
    switch (msg) {
      case MIDM_CLOSE:
        // The application has to get its buffers back first, by MIDM_RESET.
        if (core_.has_buffers()) return MIDIERR_STILLPLAYING;
        close_now();
        return MMSYSERR_NOERROR;
      case MIDM_ADDBUFFER:
        return core_.add_buffer(reinterpret_cast<MIDIHDR*>(p1));
      case MIDM_START:
        core_.start(timeGetTime());
        return MMSYSERR_NOERROR;
      case MIDM_STOP:
        core_.stop();
        return MMSYSERR_NOERROR;
      case MIDM_RESET:
        core_.reset(timeGetTime());
        return MMSYSERR_NOERROR;
      default:
        return MMSYSERR_NOTSUPPORTED;
    }
  }
  void poll() override { core_.poll(timeGetTime()); }
  void time_code_setting(int control, int value) override { core_.time_code().set(control, value); }
  void close_now() override {
    // Returns buffers still queued, so their notifications come before MIM_CLOSE.
    core_.reset(timeGetTime());
    notify(MIM_CLOSE, 0, 0);
    kx_release_midi_input(driver_.client(), card_, port_);
    remove();
  }

 private:
  // Sets the output port's trigger event, opening it by name first.
  bool trigger() {
    // Opened on first need and then kept. While no output port has made the event, this fails and
    // returns false, and the next call tries again.
    if (!trigger_) trigger_.reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, time_code_trigger_name(index_).c_str()));
    return trigger_ && SetEvent(trigger_.get());
  }

  MidiInPort core_;
  k32::UniqueHandle trigger_;
};

}  // namespace

MidiPort::MidiPort(Driver& driver, bool output, const MidiDevice& device, int index, const MIDIOPENDESC& desc,
                   DWORD flags)
    : driver_(driver),
      output_(output),
      card_(device.card),
      port_(device.port),
      index_(index),
      callback_(desc.dwCallback),
      callback_flags_(HIWORD(flags) | DCB_NOSWITCH),
      handle_(reinterpret_cast<HDRVR>(desc.hMidi)),
      instance_(desc.dwInstance) {}

// The one way out to the application: it adds the callback data given at open to each message.
void MidiPort::notify(UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  driver_.lock().notify({callback_, callback_flags_, handle_, message, instance_, param1, param2});
}

// The card's port must be released before this call, as both close_now() do; here the port is only
// unlinked and deleted.
void MidiPort::remove() {
  auto& ports = driver_.midi_ports();
  ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
  delete this;
}

DWORD MidiPort::open(Driver& driver, bool output, UINT index, DWORD_PTR* user, const MIDIOPENDESC* desc,
                     DWORD flags) {
  // All checks come before the reservation, so only the failures after it have to undo anything.
  if (!desc || !user) return MMSYSERR_INVALPARAM;
  if (!driver.ensure_initialised()) return MMSYSERR_ALLOCATED;
  const MidiDevice* device = driver.midi_device(index);
  if (!device) return MMSYSERR_BADDEVICEID;
  if (!driver.has_timer()) return MMSYSERR_ALLOCATED;
  // Without the card's mailboxes in this process there is nothing to open.
  if (!card_rings(device->card).ok()) return MMSYSERR_ALLOCATED;
  const int client = driver.client();
  const int allocated = output ? kx_allocate_midi_output(client, device->card, device->port)
                               : kx_allocate_midi_input(client, device->card, nullptr, device->port);
  if (allocated != 0) return MMSYSERR_ALLOCATED;
  auto release = [&] {
    if (output)
      kx_release_midi_output(client, device->card, device->port);
    else
      kx_release_midi_input(client, device->card, device->port);
  };

  MidiPort* port = nullptr;
  if (output) {
    auto* out = new (std::nothrow) OutPort(driver, *device, static_cast<int>(index), *desc, flags);
    // A thread that did not start is reported like a failed allocation: the port is deleted, the
    // reservation released and MMSYSERR_NOMEM returned.
    if (out && !out->start()) {
      delete out;
      out = nullptr;
    }
    port = out;
  } else {
    port = new (std::nothrow) InPort(driver, *device, static_cast<int>(index), *desc, flags);
  }
  if (!port) {
    release();
    return MMSYSERR_NOMEM;
  }
  driver.midi_ports().push_back(port);
  *user = reinterpret_cast<DWORD_PTR>(port);
  // Last, when the port is listed and the caller's handle value is in place.
  port->notify(output ? MOM_OPEN : MIM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

}  // namespace quenlink
