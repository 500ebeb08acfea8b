// One stereo pair of a card as two ASIO channels: the host's double buffer of
// each half of the pair, and the copies between those buffers and the pair's
// ring in the card's buffer block.
#pragma once

#include <iasio.h>

#include <cstdint>
#include <string>

namespace quenasio {

// Where a pair lies in this process: its ring and its position counter.
struct PairPlace {
  uint8_t* ring = nullptr;
  uint32_t ring_bytes = 0;
  const volatile uint32_t* counter = nullptr;
};

class AsioChannel {
 public:
  // `pair_mask`: the pair's bit (1 << pair, for inputs shifted up by 8).
  AsioChannel(const PairPlace& place, std::string card_name, int card, uint32_t pair_mask);
  virtual ~AsioChannel();
  AsioChannel(const AsioChannel&) = delete;
  AsioChannel& operator=(const AsioChannel&) = delete;

  // Buffers for half `half` (0 left, 1 right) of the pair: both halves of the
  // double buffer in `out`. ASE_InvalidMode for a sample type other than
  // 16-bit and 32-bit little-endian, ASE_NoMemory when they cannot be had.
  ASIOError create_buffers(int half, ASIOSampleType type, int32_t frames, void* out[2]);
  void free_buffers();
  bool has_buffers() const { return left_ || right_; }
  bool half_active(int half) const { return half == 0 ? left_ != nullptr : right_ != nullptr; }

  // At start: position 0, the next copy at ring frame `start_frame`, the ring zeroed.
  void reset(uint32_t start_frame);
  // The pair's position in frames, brought up to date from its counter.
  int64_t position();
  // Copies half `index` of the double buffer between the host and the ring at
  // the current ring offset; the offset stays.
  virtual void copy_half(int index) = 0;
  // Moves the ring offset on by one buffer.
  void advance();
  // At stop: waits (up to 4000 ms of machine time) until the pair has
  // stopped, then zeroes the ring. ASE_HWMalfunction when it does not stop.
  ASIOError wait_idle();
  void zero_ring();

  const std::string& card_name() const { return card_name_; }
  int card() const { return card_; }
  uint32_t pair_mask() const { return pair_mask_; }
  uint32_t ring_frames() const { return place_.ring_bytes / 8; }

 protected:
  // Calls `f(ring_frame_words, buffer_frame_index, count)` over the buffer's
  // frames in the ring, wrapping at the ring's end.
  template <class F>
  void for_each_stretch(F f) {
    const uint32_t frames = ring_frames();
    uint32_t at = offset_ / 8;
    uint32_t done = 0;
    while (done < static_cast<uint32_t>(frames_) && frames > 0) {
      uint32_t n = std::min<uint32_t>(frames_ - done, frames - at);
      f(reinterpret_cast<uint32_t*>(place_.ring) + 2 * at, done, n);
      done += n;
      at = 0;
    }
  }
  uint8_t* half_of(uint8_t* block, int index) const {
    return block ? block + static_cast<size_t>(index) * frames_ * bytes_per_sample_ : nullptr;
  }

  PairPlace place_;
  std::string card_name_;
  int card_;
  uint32_t pair_mask_;
  ASIOSampleType type_ = ASIOSTInt16LSB;
  int bytes_per_sample_ = 2;
  int32_t frames_ = 0;
  uint8_t* left_ = nullptr;   // both halves of the left channel, half 1 after half 0
  uint8_t* right_ = nullptr;
  uint32_t offset_ = 0;       // bytes into the ring
  uint32_t last_counter_ = 0;
  int64_t position_ = 0;
};

// Ring to host: 16-bit samples take the upper 16 bits of the ring's word,
// 32-bit samples the word unchanged.
class AsioInputChannel final : public AsioChannel {
 public:
  using AsioChannel::AsioChannel;
  void copy_half(int index) override;
};

// Host to ring: the frames are zeroed, then each channel with a buffer is
// written, 16-bit samples into the upper 16 bits, 32-bit samples unchanged.
class AsioOutputChannel final : public AsioChannel {
 public:
  using AsioChannel::AsioChannel;
  void copy_half(int index) override;
};

}  // namespace quenasio
