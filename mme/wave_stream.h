// One open wave device: a stereo pair of a card, played from or recorded into
// the application's headers through the pair's ring. Every member runs with
// the driver lock held.
#pragma once

#include <windows.h>
#include <mmddk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "convert.h"
#include "driver.h"
#include "wave_queue.h"

namespace quenlink {

// The format check of open: 0 or WAVERR_BADFORMAT.
DWORD check_format(const WAVEFORMATEX* format, uint32_t card_type);

class WaveStream {
 public:
  enum State { STOPPED = 0, PAUSED = 1, RUNNING = 3 };

  // Open (WODM_OPEN / WIDM_OPEN): `user` receives the stream.
  static DWORD open(Driver& driver, bool playback, UINT device, DWORD_PTR* user, const WAVEOPENDESC* desc,
                    DWORD flags);
  DWORD close();
  DWORD add(WAVEHDR* header);  // write or add buffer
  DWORD pause();
  DWORD restart();  // restart or start
  DWORD reset();
  DWORD stop();     // recording
  DWORD break_loop();
  DWORD get_position(MMTIME* time, UINT size);

  // The per-tick service; `forced` from Start, else from the tick.
  void tick(bool forced);

  bool playback() const { return playback_; }
  // While a message waits for the card with the lock let go.
  bool busy() const { return busy_; }

 private:
  WaveStream(Driver& driver, bool playback, const WaveDevice& device, const WAVEOPENDESC& desc, DWORD flags);
  void notify(UINT message, DWORD_PTR param1);
  void follow_counter();
  uint64_t position() const { return units_ * 256; }  // the card's position in ring bytes
  void reset_positions();
  void prefill();
  size_t transfer(uint64_t ring_bytes);
  void zero_ring(uint64_t from, uint64_t bytes);
  void keep_silence_ahead();
  uint64_t playback_credit() const;
  // Waits with the lock let go (other streams keep their ticks) until the
  // counter word reads 256 or more (`running`) or below 256; false on time-out.
  bool wait_counter(bool running, DWORD timeout_ms);
  void stop_pair_and_wait();
  uint32_t counter_word() const { return *counter_; }

  Driver& driver_;
  bool playback_;
  int card_;
  int pair_;
  unsigned input_mask_;
  unsigned output_mask_;
  volatile uint32_t* counter_;
  uint8_t* ring_;
  uint32_t ring_size_;
  DWORD_PTR callback_;
  DWORD callback_flags_;
  HDRVR handle_;
  DWORD_PTR instance_;
  uint32_t rate_;
  int bytes_per_sample_;
  int channels_;
  uint32_t block_align_;
  Ratio ratio_;
  std::unique_ptr<WaveQueue> queue_;

  State state_ = STOPPED;
  bool pair_running_ = false;
  bool prefilled_ = false;
  bool busy_ = false;
  uint64_t transferred_ = 0;   // ring bytes of application data written (played) or read (recorded)
  uint64_t zeroed_until_ = 0;  // playback: the ring is silent from the data's end up to here
  uint64_t units_ = 0;         // the card's position in 32-frame units
  uint32_t last_counter_ = 0;
  uint64_t skip_ = 0;          // ring bytes the application side must catch up
  uint64_t app_bytes_ = 0;     // application bytes handed to (taken from) the card since the reset
  // Pause: the position is held, the unplayed ring data kept aside, and the
  // units the card ran while paused left out of the position.
  std::vector<uint8_t> held_;
  uint64_t paused_units_ = 0;
  uint64_t pause_end_ = 0;  // where the data the card plays after a pause ends
  uint64_t gap_units_ = 0;
  uint64_t resumed_units_ = 0;  // the position the latest restart went on from
};

}  // namespace quenlink
