// The DSP's mixer: what the host's routing, monitor-mix, level, pan and
// input-section messages say, applied to one stretch of frames in the DSP's
// own arithmetic.
//
// Samples are 24-bit two's complement values (the converters' and rings'
// samples shifted right by 8). Gains are held as integers with 2^23 meaning
// unity; a product is rounded once (half up) and every sum saturates at full
// scale, so a unity gain passes a sample unchanged, bit for bit.
//
// Channels, 0-based: 0-9 are inputs 1-10 (the record side) and playback
// channels / outputs 0x41-0x4A (the play side); 10 and 11 belong to the sixth
// ring pair, which the routing does not reach (it records its own input and
// plays its own playback pair).
//
// Signal flow, per frame:
//   input i      = converter i x input-section trim, through its equaliser
//                  and compressor (inserts.h)
//   bus 1 (0x81) = sum of input i x level(i) x pan(i), plus the reverb's
//                  return (reverb.h; its input the sends: input i x level(i)
//                  x send(i) and playback channel i x send(0x41 + i)),
//                  x level(0x81)
//   bus 2 (0x82) = the monitor mix: inputs, playback channels and bus 1, each
//                  through its left and right gain bytes, x level(0x82)
//   output j     = routed source x level(0x41 + j)
//   record i     = routed source
// Routing sources: 0-9 input i, 12-21 playback channel i, 24/25 the mix (bus
// 1 left/right plus, at an output, that output's own playback channel; at a
// record channel, playback channel 1 or 2), 28/29 bus 2 left/right; 26, 27
// and the codes between are silence.
#pragma once

#include <array>
#include <cstdint>

#include "dsp_messages.h"
#include "fixed_point.h"
#include "inserts.h"
#include "reverb.h"

namespace sim {

class Mixer {
 public:
  static constexpr unsigned kRouted = 10;    // channels the routing reaches, per side
  static constexpr unsigned kChannels = 12;  // channels per side: six ring pairs
  static constexpr unsigned kMaxFrames = 256;
  static constexpr int64_t kUnity = fixed::kUnity;

  // Planar channels of one stretch: channel c's frames at [c][0 .. frames).
  using Block = std::array<std::array<int32_t, kMaxFrames>, kChannels>;

  // As at firmware start: each output plays its own playback channel, each
  // record channel takes its own input, every gain unity, monitor mix off.
  Mixer() { reset(); }
  void reset();

  // Takes what a message sets; messages of other blocks change nothing.
  void apply(const dsp::Message& message);

  // Mixes `frames` (at most kMaxFrames) frames: `inputs` and `playback` in,
  // `outputs` and `records` out; the meters take note.
  void mix(unsigned frames, const Block& inputs, const Block& playback, Block& outputs, Block& records);

  // The largest magnitudes since the last take (24-bit, at most 0x7FFFFF).
  struct Meters {
    std::array<uint32_t, kChannels> input{};   // at each input's meter point
    std::array<uint32_t, kChannels> output{};  // what each output plays
    std::array<uint32_t, 2> bus{};             // buses 1 and 2, both sides
  };
  Meters take_meters();

 private:
  using Side = std::array<int32_t, kMaxFrames>;
  // A source of the routing at one destination, for this stretch.
  const Side* source(uint32_t code, bool output, unsigned channel, unsigned frames);
  void mix_bus1(unsigned frames);
  void mix_bus2(unsigned frames, const Block& playback);

  // Settings.
  std::array<uint8_t, kRouted> output_source_{};
  std::array<uint8_t, kRouted> record_source_{};
  std::array<int64_t, kRouted> trim_{};
  std::array<ChannelInserts, kRouted> inserts_{};
  std::array<int64_t, kRouted> input_level_{};
  std::array<bool, kRouted> post_fader_meter_{};
  std::array<std::array<int64_t, 2>, kRouted> pan_{};
  std::array<int64_t, kRouted> output_level_{};
  std::array<int64_t, 2> bus_level_{};
  // Monitor-mix gains, left and right: inputs 0-9, playback channels 10-19, bus 1 at 20.
  std::array<std::array<int64_t, 2>, 21> monitor_{};
  // Reverb sends: inputs 0-9, playback channels 10-19.
  std::array<int64_t, 2 * kRouted> send_{};
  Reverb reverb_;

  // Working frames of the current stretch.
  const Block* playback_ = nullptr;
  std::array<const Side*, kChannels> in_{};  // the inputs after their trim and inserts
  Block trimmed_{};
  std::array<Side, 2> bus1_{}, bus2_{};
  Side scratch_{};
  Side silence_{};
  Meters meters_;
};

}  // namespace sim
