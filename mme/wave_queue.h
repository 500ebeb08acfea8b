// The headers an application gave one wave stream, in order: which one's data
// goes to the card next, loops, and which come back when.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <functional>

namespace quenlink {

class WaveQueue {
 public:
  // `give_back` is called for every header that goes back to the application.
  WaveQueue(bool playback, uint32_t block_align, std::function<void(WAVEHDR*)> give_back);

  bool empty() const { return head_ == nullptr; }
  // True while some header still has data to hand out.
  bool has_data() const { return current_ != nullptr; }

  // Appends a header (flags already set by the caller); an empty queue
  // starts afresh with it.
  void append(WAVEHDR* h);

  // Hands out at most `max_bytes` (whole blocks only) of the current
  // header's data: its address and length; 0 when there is none.
  size_t next_data(size_t max_bytes, char** data);

  // Returns, oldest first, every header whose bytes `credit` covers and
  // whose data has been handed out completely (a loop with all its passes);
  // what was returned is taken from `credit`.
  void return_due(uint64_t& credit);

  // Recording: the current header goes back at once with what it holds.
  void flush_current();
  // Every header goes back, handed out or not.
  void return_all();

  void break_loop() { break_loop_ = true; }

  uint64_t handed_out() const { return handed_; }      // application bytes, since the queue started afresh
  uint64_t returned_bytes() const { return returned_; }

 private:
  uint32_t usable(const WAVEHDR* h) const { return h->dwBufferLength / block_align_ * block_align_; }
  void unlink_head(WAVEHDR* h, uint32_t bytes_taken);
  void advance();  // the current header is used up: on to the next (or back to the loop start)

  bool playback_;
  uint32_t block_align_;
  std::function<void(WAVEHDR*)> give_back_;
  WAVEHDR* head_ = nullptr;
  WAVEHDR* tail_ = nullptr;
  WAVEHDR* current_ = nullptr;
  bool started_ = false;  // the current header's data has begun
  uint32_t offset_ = 0;   // into the current header
  WAVEHDR* end_marker_ = nullptr;
  WAVEHDR* loop_start_ = nullptr;
  uint32_t loops_remaining_ = 0;
  bool loop_active_ = false;
  bool break_loop_ = false;
  uint64_t pass_bytes_ = 0;  // handed out in the loop's current pass
  uint64_t handed_ = 0;
  uint64_t returned_ = 0;
};

}  // namespace quenlink
