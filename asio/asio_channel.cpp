#include "asio_channel.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quenasio {

namespace {
// Position counters: bits 8-24 count units of 32 frames and wrap at 0x20000.
constexpr uint32_t kCounterUnits = 0x20000;
constexpr int kFramesPerUnit = 32;
constexpr DWORD kIdleWaitMs = 4000;
}  // namespace

AsioChannel::AsioChannel(const PairPlace& place, std::string card_name, int card, uint32_t pair_mask)
    : place_(place), card_name_(std::move(card_name)), card_(card), pair_mask_(pair_mask) {
  zero_ring();
}

AsioChannel::~AsioChannel() { free_buffers(); }

ASIOError AsioChannel::create_buffers(int half, ASIOSampleType type, int32_t frames, void* out[2]) {
  int bytes;
  if (type == ASIOSTInt16LSB)
    bytes = 2;
  else if (type == ASIOSTInt32LSB)
    bytes = 4;
  else
    return ASE_InvalidMode;
  if (frames <= 0) return ASE_InvalidParameter;
  if (has_buffers() && (bytes != bytes_per_sample_ || frames != frames_)) return ASE_InvalidMode;
  type_ = type;
  bytes_per_sample_ = bytes;
  frames_ = frames;
  uint8_t*& block = half == 0 ? left_ : right_;
  if (!block) {
    // Both directions start from silence: an output half the host has not
    // written yet plays as zeros.
    block = static_cast<uint8_t*>(std::calloc(2 * static_cast<size_t>(frames), bytes));
    if (!block) {
      free_buffers();
      return ASE_NoMemory;
    }
  }
  out[0] = half_of(block, 0);
  out[1] = half_of(block, 1);
  return ASE_OK;
}

void AsioChannel::free_buffers() {
  std::free(left_);
  std::free(right_);
  left_ = right_ = nullptr;
}

void AsioChannel::zero_ring() {
  if (place_.ring) std::memset(place_.ring, 0, place_.ring_bytes);
}

void AsioChannel::reset(uint32_t start_frame) {
  position_ = 0;
  last_counter_ = 0;
  offset_ = ring_frames() ? (start_frame % ring_frames()) * 8 : 0;
  zero_ring();
}

int64_t AsioChannel::position() {
  if (!place_.counter) return position_;
  const uint32_t c = (*place_.counter >> 8) & (kCounterUnits - 1);
  int64_t d = static_cast<int64_t>(c) - last_counter_;
  if (d < 0) d += kCounterUnits;
  position_ += d * kFramesPerUnit;
  last_counter_ = c;
  return position_;
}

void AsioChannel::advance() {
  if (place_.ring_bytes == 0) return;
  offset_ += static_cast<uint32_t>(frames_) * 8;
  offset_ %= place_.ring_bytes;
}

ASIOError AsioChannel::wait_idle() {
  ASIOError result = ASE_OK;
  if (place_.counter) {
    const DWORD give_up = GetTickCount() + kIdleWaitMs;
    while (*place_.counter >= 256) {
      if (static_cast<int32_t>(GetTickCount() - give_up) >= 0) {
        result = ASE_HWMalfunction;
        break;
      }
      Sleep(1);
    }
  }
  zero_ring();
  return result;
}

void AsioInputChannel::copy_half(int index) {
  uint8_t* halves[2] = {half_of(left_, index), half_of(right_, index)};
  for_each_stretch([&](const uint32_t* words, uint32_t at, uint32_t n) {
    for (int side = 0; side < 2; ++side) {
      if (!halves[side]) continue;
      if (bytes_per_sample_ == 2) {
        auto* out = reinterpret_cast<int16_t*>(halves[side]) + at;
        for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(words[2 * i + side] >> 16);
      } else {
        auto* out = reinterpret_cast<uint32_t*>(halves[side]) + at;
        for (uint32_t i = 0; i < n; ++i) out[i] = words[2 * i + side];
      }
    }
  });
}

void AsioOutputChannel::copy_half(int index) {
  const uint8_t* halves[2] = {half_of(left_, index), half_of(right_, index)};
  for_each_stretch([&](uint32_t* words, uint32_t at, uint32_t n) {
    std::memset(words, 0, static_cast<size_t>(n) * 8);
    for (int side = 0; side < 2; ++side) {
      if (!halves[side]) continue;
      if (bytes_per_sample_ == 2) {
        const auto* in = reinterpret_cast<const uint16_t*>(halves[side]) + at;
        for (uint32_t i = 0; i < n; ++i) words[2 * i + side] = static_cast<uint32_t>(in[i]) << 16;
      } else {
        const auto* in = reinterpret_cast<const uint32_t*>(halves[side]) + at;
        for (uint32_t i = 0; i < n; ++i) words[2 * i + side] = in[i];
      }
    }
  });
}

}  // namespace quenasio
