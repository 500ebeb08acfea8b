// The open MIDI devices of a process: one port object per open MIDI-out or
// MIDI-in device, on the card's MIDI port reserved at the service from open
// to close. The driver lock is held over every member; the tick polls the
// ports, the notification handler passes the time-code settings on.
#pragma once

#include <windows.h>
#include <mmddk.h>

#include <memory>

#include "driver.h"
#include "midi_in_port.h"
#include "midi_out_port.h"

namespace quenlink {

class MidiPort {
 public:
  virtual ~MidiPort() = default;

  // MODM_OPEN / MIDM_OPEN: `user` receives the port.
  static DWORD open(Driver& driver, bool output, UINT device, DWORD_PTR* user, const MIDIOPENDESC* desc,
                    DWORD flags);
  // A message for an open port (close included, which frees it).
  virtual DWORD message(UINT msg, DWORD_PTR param1) = 0;
  virtual void poll() = 0;
  // A time-code setting of the port's card (input ports follow them).
  virtual void time_code_setting(int, int) {}
  // Closes the port whatever is queued (at DRV_FREE).
  virtual void close_now() = 0;

  bool output() const { return output_; }
  // While close waits for the card with the lock let go.
  bool busy() const { return busy_; }
  int card() const { return card_; }

 protected:
  MidiPort(Driver& driver, bool output, const MidiDevice& device, int index, const MIDIOPENDESC& desc, DWORD flags);
  void notify(UINT message, DWORD_PTR param1, DWORD_PTR param2);
  // Out of the driver's list, the card's port released, the object freed.
  void remove();

  Driver& driver_;
  bool output_;
  int card_;
  int port_;
  int index_;
  bool busy_ = false;

 private:
  DWORD_PTR callback_;
  DWORD callback_flags_;
  HDRVR handle_;
  DWORD_PTR instance_;
};

}  // namespace quenlink
