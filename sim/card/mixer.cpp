/*
 * Converts the host's messages into stored gains and routings, and mixes blocks of samples with
 * them. For each block mix() first settles where every input is read from, raw or trimmed, then
 * forms bus 1, then bus 2, which can contain bus 1, and only then picks the sources of outputs and
 * records. Each step reads pointers and buffers left by the one before, so the order is fixed.
 * Sums are kept in 64 bits and rounded when complete, and peaks gather in the meters until they
 * are taken.
 */
#include "mixer.h"

#include <algorithm>
#include <type_traits>

#include "fixed_point.h"

namespace sim {
namespace {

using fixed::kMax;
using fixed::saturate;
using fixed::times;

// Source codes of the routing.
constexpr uint32_t kFirstPlayback = 12;
constexpr uint32_t kMixLeft = 24, kMixRight = 25;
constexpr uint32_t kBus2Left = 28, kBus2Right = 29;

// A monitor-mix gain byte: 239 is unity.
constexpr int64_t kMonitorUnityByte = 239;

// A product of a sample (or a sum of them) with a gain, rounded once and saturated.
int32_t round_down23(int64_t product) { return saturate(fixed::round23(product)); }

// Negating in 64 bits keeps the most negative int32_t from overflowing; the result is capped at
// kMax.
uint32_t magnitude(int32_t s) { return s < 0 ? std::min<uint32_t>(static_cast<uint32_t>(-int64_t{s}), kMax) : s; }

// Both extremes start at 0, so a silent or empty block has a peak of 0.
uint32_t peak(const int32_t* s, unsigned frames) {
  int32_t hi = 0, lo = 0;
  for (unsigned f = 0; f < frames; ++f) {
    hi = std::max(hi, s[f]);
    lo = std::min(lo, s[f]);
  }
  return std::max(magnitude(hi), magnitude(lo));
}

// out = in x gain, with the two gains that need no arithmetic taken apart.
void scale(const int32_t* in, int64_t gain, int32_t* out, unsigned frames) {
  // Copying keeps unity bit-exact.
  if (gain == Mixer::kUnity) {
    std::copy_n(in, frames, out);
  } else if (gain == 0) {
    std::fill_n(out, frames, 0);
  } else {
    for (unsigned f = 0; f < frames; ++f) out[f] = round_down23(int64_t{in[f]} * gain);
  }
}

// A level word (2^22 is unity) as a gain.
int64_t level_gain(uint32_t word) { return int64_t{word & 0x7FFFFF} << 1; }
// A 1.23 coefficient word as a gain; the largest word stands for unity.
int64_t coefficient_gain(uint32_t word) {
  // The largest word is one step short of 1.0. Taking it as exact unity lets a fully panned input
  // through without loss.
  if ((word & 0xFFFFFF) == 0x7FFFFF) return Mixer::kUnity;
  return fixed::signed_word(word);
}
// Adding half the divisor rounds to nearest. Byte 239 gives exactly kUnity, 0 gives 0, and 255
// gives about 1.067 times unity.
int64_t monitor_gain(uint32_t byte) { return (int64_t{byte & 0xFF} * Mixer::kUnity + kMonitorUnityByte / 2) / kMonitorUnityByte; }

}  // namespace

// Starts with each output on its own playback channel and each record channel on its own input.
// Inputs go alternately hard left and hard right into bus 1, while bus 2 is silent because its
// monitor gains are all 0.
void Mixer::reset() {
  for (unsigned c = 0; c < kRouted; ++c) {
    output_source_[c] = static_cast<uint8_t>(kFirstPlayback + c);
    record_source_[c] = static_cast<uint8_t>(c);
    trim_[c] = input_level_[c] = output_level_[c] = kUnity;
    inserts_[c].reset();
    post_fader_meter_[c] = false;
    pan_[c] = c % 2 == 0 ? std::array<int64_t, 2>{kUnity, 0} : std::array<int64_t, 2>{0, kUnity};
  }
  bus_level_ = {kUnity, kUnity};
  send_.fill(0);
  reverb_.reset();
  for (auto& m : monitor_) m = {0, 0};
  meters_ = {};
}

void Mixer::apply(const dsp::Message& message) {
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, dsp::Routing>) {
          for (unsigned k = 0; k < kRouted / 2; ++k) {
            // One word routes a pair, the even channel in the high byte: 0x0D18 gives it code 13,
            // the second playback channel, and gives the odd one 24, the left mix.
            output_source_[2 * k] = static_cast<uint8_t>(m.words[1 + k] >> 8);
            output_source_[2 * k + 1] = static_cast<uint8_t>(m.words[1 + k] & 0xFF);
            record_source_[2 * k] = static_cast<uint8_t>(m.words[7 + k] >> 8);
            record_source_[2 * k + 1] = static_cast<uint8_t>(m.words[7 + k] & 0xFF);
          }
        } else if constexpr (std::is_same_v<T, dsp::MonitorMix>) {
          // The high byte is the left gain, the low byte the right one. Slots hold the inputs
          // first, then the playback channels, and bus 1 last.
          auto take = [&](unsigned slot, uint32_t word) { monitor_[slot] = {monitor_gain(word >> 8), monitor_gain(word)}; };
          for (unsigned i = 0; i < kRouted; ++i) {
            take(i, m.words[1 + i]);
            take(kRouted + i, m.words[13 + i]);
          }
          take(2 * kRouted, m.words[25]);
        } else if constexpr (std::is_same_v<T, dsp::ChannelLevel>) {
          const int64_t gain = level_gain(m.level_word);
          if (dsp::is_input(m.channel)) {
            input_level_[m.channel - 1] = gain;
            post_fader_meter_[m.channel - 1] = m.post_fader;
          } else if (dsp::is_playback(m.channel)) {
            // This level belongs to the output of the same number and scales whatever source is
            // routed there, not the playback channel's share in the buses.
            output_level_[m.channel - 0x41] = gain;
          } else if (dsp::is_bus(m.channel)) {
            bus_level_[m.channel - 0x81] = gain;
          }
        } else if constexpr (std::is_same_v<T, dsp::Pan>) {
          if (dsp::is_input(m.channel)) pan_[m.channel - 1] = {coefficient_gain(m.left_word), coefficient_gain(m.right_word)};
        } else if constexpr (std::is_same_v<T, dsp::Equaliser> || std::is_same_v<T, dsp::Compressor>) {
          if (dsp::is_input(m.channel)) inserts_[m.channel - 1].set(m);
        } else if constexpr (std::is_same_v<T, dsp::Reverb> || std::is_same_v<T, dsp::ReverbTaps>) {
          reverb_.set(m);
        } else if constexpr (std::is_same_v<T, dsp::ReverbSend>) {
          if (dsp::is_input(m.channel)) send_[m.channel - 1] = coefficient_gain(m.send_word);
          if (dsp::is_playback(m.channel)) send_[kRouted + m.channel - 0x41] = coefficient_gain(m.send_word);
        } else if constexpr (std::is_same_v<T, dsp::InputSection>) {
          // The trim word: 2^21 is unity; bit 18 is a flag the host sets.
          if (dsp::is_input(m.channel)) trim_[m.channel - 1] = int64_t{m.trim_word & ~0x40000u & 0x7FFFFF} << 2;
        }
      },
      message);
}

void Mixer::mix_bus1(unsigned frames) {
  std::array<int64_t, kMaxFrames> acc[2]{};
  bool any[2] = {false, false};
  for (unsigned side = 0; side < 2; ++side) {
    for (unsigned i = 0; i < kRouted; ++i) {
      // Fader and pan become one gain, so each sample is multiplied once and the sum stays
      // unrounded.
      const int64_t gain = times(input_level_[i], pan_[i][side]);
      if (gain == 0) continue;
      any[side] = true;
      const int32_t* in = in_[i]->data();
      for (unsigned f = 0; f < frames; ++f) acc[side][f] += int64_t{in[f]} * gain;
    }
  }
  if (reverb_.active()) {
    // The sends: inputs after their faders, playback channels as they come.
    std::array<int64_t, kMaxFrames> sum{};
    auto add = [&](const int32_t* in, int64_t gain) {
      if (gain != 0)
        for (unsigned f = 0; f < frames; ++f) sum[f] += int64_t{in[f]} * gain;
    };
    for (unsigned i = 0; i < kRouted; ++i) {
      add(in_[i]->data(), times(send_[i], input_level_[i]));
      add((*playback_)[i].data(), send_[kRouted + i]);
    }
    for (unsigned f = 0; f < frames; ++f) scratch_[f] = round_down23(sum[f]);
    // The reverb gets the accumulators before rounding, so its part shares the rounding and the
    // bus level with the dry signal.
    reverb_.run(scratch_.data(), frames, acc[0].data(), acc[1].data());
    // Without this a side with no dry input would be filled with zeros, reverb included.
    any[0] = any[1] = true;
  }
  for (unsigned side = 0; side < 2; ++side) {
    int32_t* out = bus1_[side].data();
    if (!any[side]) {
      std::fill_n(out, frames, 0);
      continue;
    }
    for (unsigned f = 0; f < frames; ++f) out[f] = round_down23(acc[side][f]);
    // The sum has already been saturated here, so lowering the bus level does not undo clipping.
    scale(out, bus_level_[0], out, frames);
  }
}

void Mixer::mix_bus2(unsigned frames, const Block& playback) {
  for (unsigned side = 0; side < 2; ++side) {
    std::array<int64_t, kMaxFrames> acc{};
    bool any = false;
    auto add = [&](const int32_t* in, int64_t gain) {
      if (gain == 0) return;
      any = true;
      for (unsigned f = 0; f < frames; ++f) acc[f] += int64_t{in[f]} * gain;
    };
    for (unsigned i = 0; i < kRouted; ++i) {
      // in_ holds the inputs ahead of their faders, so input levels do not affect this mix.
      add(in_[i]->data(), monitor_[i][side]);
      add(playback[i].data(), monitor_[kRouted + i][side]);
    }
    // Bus 1 comes in with its level applied, which is why mix_bus1() has to run first.
    add(bus1_[side].data(), monitor_[2 * kRouted][side]);
    int32_t* out = bus2_[side].data();
    if (!any) {
      std::fill_n(out, frames, 0);
      continue;
    }
    for (unsigned f = 0; f < frames; ++f) out[f] = round_down23(acc[f]);
    scale(out, bus_level_[1], out, frames);
  }
}

// For the mix codes the result lies in scratch_, which the next such call overwrites, so a caller
// must use it up before asking again. Codes that match nothing, such as 26, yield silence_.
const Mixer::Side* Mixer::source(uint32_t code, bool output, unsigned channel, unsigned frames) {
  if (code < kRouted) return in_[code];
  if (code >= kFirstPlayback && code < kFirstPlayback + kRouted) return &(*playback_)[code - kFirstPlayback];
  if (code == kMixLeft || code == kMixRight) {
    const unsigned side = code - kMixLeft;
    // An output adds its own playback channel to the bus, a record channel the first or second
    // one. With code 24, output 5 gets bus 1 left plus playback 5, and record 5 gets bus 1 left
    // plus playback 0.
    const int32_t* own = (*playback_)[output ? channel : side].data();
    const int32_t* bus = bus1_[side].data();
    for (unsigned f = 0; f < frames; ++f) scratch_[f] = saturate(int64_t{bus[f]} + own[f]);
    return &scratch_;
  }
  if (code == kBus2Left || code == kBus2Right) return &bus2_[code - kBus2Left];
  return &silence_;
}

void Mixer::mix(unsigned frames, const Block& inputs, const Block& playback, Block& outputs, Block& records) {
  // The internal buffers hold kMaxFrames; frames beyond that are left untouched in the outputs and
  // records.
  frames = std::min(frames, kMaxFrames);
  playback_ = &playback;
  for (unsigned i = 0; i < kChannels; ++i) {
    in_[i] = &inputs[i];
    // An input with unity trim and no active insert is read straight from the caller's block, with
    // no copy made.
    if (i >= kRouted || (trim_[i] == kUnity && !inserts_[i].active())) continue;
    scale(inputs[i].data(), trim_[i], trimmed_[i].data(), frames);
    inserts_[i].process(trimmed_[i].data(), frames);
    in_[i] = &trimmed_[i];
  }
  mix_bus1(frames);
  mix_bus2(frames, playback);

  for (unsigned c = 0; c < kRouted; ++c) {
    scale(source(output_source_[c], true, c, frames)->data(), output_level_[c], outputs[c].data(), frames);
    // Asked for only after the output has been scaled, since both may use scratch_. Output levels
    // do not reach the recording.
    const Side* rec = source(record_source_[c], false, c, frames);
    std::copy_n(rec->data(), frames, records[c].data());
  }
  // Channels past the routed ones have no routing or level: playback goes straight out and the
  // input straight to the record side.
  for (unsigned c = kRouted; c < kChannels; ++c) {
    std::copy_n(playback[c].data(), frames, outputs[c].data());
    std::copy_n(in_[c]->data(), frames, records[c].data());
  }

  for (unsigned c = 0; c < kChannels; ++c) {
    uint32_t in_peak = peak(in_[c]->data(), frames);
    // The fader gain is the same for the whole block and never negative, so scaling the peak
    // replaces scaling every sample.
    if (c < kRouted && post_fader_meter_[c]) in_peak = magnitude(saturate(times(in_peak, input_level_[c])));
    meters_.input[c] = std::max(meters_.input[c], in_peak);
    meters_.output[c] = std::max(meters_.output[c], peak(outputs[c].data(), frames));
  }
  for (unsigned side = 0; side < 2; ++side) {
    meters_.bus[0] = std::max(meters_.bus[0], peak(bus1_[side].data(), frames));
    meters_.bus[1] = std::max(meters_.bus[1], peak(bus2_[side].data(), frames));
  }
}

// Reading clears the peaks, so each result covers the blocks mixed since the previous call or
// reset().
Mixer::Meters Mixer::take_meters() {
  Meters m = meters_;
  meters_ = {};
  return m;
}

}  // namespace sim
