/*
 * Keeps a stream's wave headers in a list linked through lpNext, with two points moving along it:
 * current_, where data is handed out next, and head_, the oldest header not yet given back.
 * next_data() and advance() move the first, through loop passes too; return_due() moves the
 * second, up to end_marker_, as far as the caller's credit reaches. The finished passes of a loop
 * are counted in its first header's reserved field, which return_due() reads later.
 */
#include "wave_queue.h"

#include <algorithm>

namespace quenlink {

WaveQueue::WaveQueue(bool playback, uint32_t block_align, std::function<void(WAVEHDR*)> give_back)
    : playback_(playback), block_align_(block_align ? block_align : 1), give_back_(std::move(give_back)) {}

void WaveQueue::append(WAVEHDR* h) {
  h->lpNext = nullptr;
  if (!head_) {
    head_ = tail_ = h;
    current_ = h;
    started_ = false;
    offset_ = 0;
    end_marker_ = nullptr;
    loop_active_ = false;
    loop_start_ = nullptr;
    break_loop_ = false;
    handed_ = returned_ = 0;
    return;
  }
  tail_->lpNext = h;
  tail_ = h;
  // All data was handed out but some headers still wait to go back, so handing out resumes here
  // and the byte counts run on.
  if (!current_) {
    current_ = h;
    started_ = false;
    offset_ = 0;
  }
}

size_t WaveQueue::next_data(size_t max_bytes, char** data) {
  max_bytes -= max_bytes % block_align_;
  while (current_ && max_bytes > 0) {
    WAVEHDR* h = current_;
    if (!started_) {
      started_ = true;
      offset_ = 0;
      if (playback_ && (h->dwFlags & WHDR_BEGINLOOP) && !loop_active_) {
        loop_start_ = h;
        // A loop count of 0 plays once, as 1 does.
        loops_remaining_ = (h->dwLoops ? h->dwLoops : 1) - 1;
        h->reserved = 0;
        loop_active_ = true;
        pass_bytes_ = 0;
      }
    }
    // The pass under way still runs to its ENDLOOP header; only the repeats after it are dropped.
    if (loop_active_ && break_loop_) {
      loops_remaining_ = 0;
      break_loop_ = false;
    }
    const uint32_t left = usable(h) - offset_;
    size_t n = std::min<size_t>(max_bytes, left);
    if (n > 0) {
      *data = h->lpData + offset_;
      offset_ += static_cast<uint32_t>(n);
      handed_ += n;
      pass_bytes_ += n;
      if (!playback_) h->dwBytesRecorded += static_cast<DWORD>(n);
    }
    // Stepping on in the same call makes has_data() false as soon as the last block is out. A
    // header shorter than one block gives n == 0 and is passed over here.
    if (offset_ >= usable(h)) advance();
    if (n > 0) return n;
  }
  return 0;
}

void WaveQueue::advance() {
  WAVEHDR* h = current_;
  WAVEHDR* next = h->lpNext;
  if (loop_active_ && (h->dwFlags & WHDR_ENDLOOP)) {
    loop_start_->reserved += 1;
    // A pass that held no data ends the loop, however many passes were asked for.
    if (loops_remaining_ > 0 && pass_bytes_ > 0) {
      --loops_remaining_;
      // loop_active_ stays set, so next_data() does not load the loop count again: dwLoops 3
      // leaves 2 repeats, and reserved ends at 3.
      next = loop_start_;
    } else {
      end_marker_ = h;
      loop_active_ = false;
    }
    pass_bytes_ = 0;
  } else if (!loop_active_) {
    end_marker_ = h;
  }
  current_ = next;
  started_ = false;
  offset_ = 0;
}

void WaveQueue::unlink_head(WAVEHDR* h, uint32_t bytes_taken) {
  head_ = h->lpNext;
  if (!head_) tail_ = nullptr;
  if (end_marker_ == h) end_marker_ = nullptr;
  if (current_ == h) {
    current_ = head_;
    started_ = false;
    offset_ = 0;
  }
  if (loop_start_ == h) {
    loop_start_ = nullptr;
    loop_active_ = false;
  }
  h->lpNext = nullptr;
  h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
  returned_ += bytes_taken;
  // Called last, when the list and flags no longer hold the header as queued.
  give_back_(h);
}

void WaveQueue::return_due(uint64_t& credit) {
  while (head_ && end_marker_) {
    WAVEHDR* h = head_;
    if (loop_active_ && h == loop_start_) return;  // its passes are still being handed out
    if (playback_ && (h->dwFlags & WHDR_BEGINLOOP) && h->reserved > 0) {
      WAVEHDR* end = h;
      uint64_t length = 0;
      while (end) {
        length += usable(end);
        if (end->dwFlags & WHDR_ENDLOOP) break;
        end = end->lpNext;
      }
      if (!end) return;
      const uint64_t passes = h->reserved;
      // A loop goes back whole or not at all: headers of 400 and 600 bytes played 3 times need a
      // credit of 3000, then take 1200 and 1800 of it. Checking first also keeps the unsigned
      // credit from wrapping.
      if (length * passes > credit) return;
      while (head_ != end) {
        WAVEHDR* x = head_;
        uint64_t taken = uint64_t(usable(x)) * passes;
        credit -= taken;
        unlink_head(x, static_cast<uint32_t>(taken));
      }
      uint64_t rest = uint64_t(usable(end)) * passes;
      credit -= rest;
      unlink_head(end, static_cast<uint32_t>(rest));
      continue;
    }
    if (usable(h) > credit) return;
    if (!playback_) h->dwBytesRecorded = usable(h);
    credit -= usable(h);
    unlink_head(h, usable(h));
  }
}

void WaveQueue::flush_current() {
  // Headers before the current one are full; they go back, and the current
  // one with what it holds when it holds anything.
  if (!current_) return;
  WAVEHDR* stop = current_;
  const bool with_current = stop->dwBytesRecorded > 0;
  while (head_ && head_ != stop) unlink_head(head_, head_->dwBytesRecorded);
  if (with_current && head_ == stop) unlink_head(stop, stop->dwBytesRecorded);
}

// Counts no bytes as returned; handed_ and returned_ are cleared by the next append().
void WaveQueue::return_all() {
  while (head_) unlink_head(head_, 0);
  current_ = nullptr;
  end_marker_ = nullptr;
  loop_active_ = false;
  loop_start_ = nullptr;
}

}  // namespace quenlink
