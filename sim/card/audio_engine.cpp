/*
 * Streams audio between rings in host memory and one input and one output converter per channel
 * pair. run cuts the requested time into chunks; in each, running outputs go from ring to
 * converter, then running inputs go from converter to ring. A pair's position counts frames since
 * its start and grows past the ring's end; it is reduced only to address the ring and to publish
 * counters. Without a usable ring from set_ring a pair still runs, but moves no samples through
 * memory. Peaks and bus words build up until take_levels.
 */
#include "audio_engine.h"

#include <algorithm>

namespace sim {
namespace {
// Also bounds the stack buffer in run_chunk, which must never be asked for more frames than this.
constexpr unsigned kChunkFrames = 256;
constexpr uint32_t kFrameBytes = 8;
constexpr uint32_t kCounterWrap = 0x20000;  // units of 32 frames
}  // namespace

AudioEngine::AudioEngine(const CardConfig& config, const HostMemory& memory) : memory_(memory) {
  for (unsigned p = 0; p < kPairs; ++p) {
    adc_[p] = std::make_unique<InputConverter>(config.inputs[p]);
    dac_[p] = std::make_unique<OutputConverter>(config.outputs[p]);
    played_[p].reserve(2 * kChunkFrames);
  }
}

void AudioEngine::set_ring(bool output, unsigned pair, uint64_t bus_address, uint32_t size) {
  if (pair >= kPairs) return;
  Pair& p = (output ? outputs_ : inputs_)[pair];
  p.ring_bus = bus_address;
  // Only whole stereo frames are kept, so a frame never straddles the ring's end: 1003 bytes
  // become 1000.
  p.ring_size = size - size % kFrameBytes;
}

void AudioEngine::start(unsigned input_mask, unsigned output_mask, unsigned pairs) {
  for (unsigned n = 0; n < kPairs && n < pairs; ++n) {
    // A pair already running is left alone, so a repeated start does not reset its position.
    if (input_mask >> n & 1 && !inputs_[n].running) {
      inputs_[n].running = true;
      inputs_[n].position = 0;
      adc_[n]->restart();
    }
    if (output_mask >> n & 1 && !outputs_[n].running) {
      outputs_[n].running = true;
      outputs_[n].position = 0;
    }
  }
}

void AudioEngine::stop(unsigned input_mask, unsigned output_mask) {
  for (unsigned n = 0; n < kPairs; ++n) {
    // The ring address and size survive a stop, so the pair can start again without another
    // set_ring.
    if (input_mask >> n & 1) inputs_[n] = {false, 0, inputs_[n].ring_bus, inputs_[n].ring_size};
    if (output_mask >> n & 1) outputs_[n] = {false, 0, outputs_[n].ring_bus, outputs_[n].ring_size};
  }
}

void AudioEngine::run(uint64_t frames, double rate_hz) {
  while (frames > 0) {
    unsigned n = static_cast<unsigned>(std::min<uint64_t>(frames, kChunkFrames));
    run_chunk(n, rate_hz);
    frames -= n;
  }
}

void AudioEngine::measure(const int32_t* frames, unsigned count, uint32_t* levels) {
  for (unsigned i = 0; i < count; ++i)
    for (unsigned c = 0; c < 2; ++c) {
      int32_t s = frames[2 * i + c] >> 8;
      uint32_t m = s < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(s)) : static_cast<uint32_t>(s);
      // The negative extreme -0x800000 has magnitude 0x800000, one above the largest positive
      // sample, hence the clamp.
      levels[c] = std::max(levels[c], std::min<uint32_t>(m, 0x7FFFFF));
    }
}

void AudioEngine::run_chunk(unsigned frames, double rate_hz) {
  int32_t buffer[2 * kChunkFrames];
  // Outputs first, so that a loopback input hears what its output played now.
  for (unsigned p = 0; p < kPairs; ++p) {
    Pair& pair = outputs_[p];
    // Cleared even for a stopped output, so a loopback input gets an empty span instead of an
    // earlier chunk's samples.
    played_[p].clear();
    if (!pair.running) continue;
    uint8_t* ring = memory_.translate(pair.ring_bus, pair.ring_size);
    const uint64_t ring_frames = pair.ring_size / kFrameBytes;
    for (unsigned i = 0; i < frames; ++i) {
      int32_t l = 0, r = 0;
      if (ring && ring_frames) {
        // In a 0x10000-byte ring of 8192 frames, position 8190 with i = 3 wraps to frame 1.
        const uint8_t* f = ring + (pair.position + i) % ring_frames * kFrameBytes;
        l = static_cast<int32_t>(HostMemory::load32(f)) & kSampleMask;
        r = static_cast<int32_t>(HostMemory::load32(f + 4)) & kSampleMask;
      }
      buffer[2 * i] = l;
      buffer[2 * i + 1] = r;
    }
    played_[p].assign(buffer, buffer + 2 * frames);
    measure(buffer, frames, &levels_.output[2 * p]);
    dac_[p]->write({buffer, 2 * frames}, rate_hz);
    if (ring) levels_.bus_words += 2 * frames;
    pair.position += frames;
  }
  for (unsigned p = 0; p < kPairs; ++p) {
    Pair& pair = inputs_[p];
    if (!pair.running) continue;
    std::span<const int32_t> loop;
    const auto& src = adc_[p]->source();
    if (src.kind == InputSource::Kind::Loopback && src.output_pair < kPairs) loop = played_[src.output_pair];
    adc_[p]->read({buffer, 2 * frames}, rate_hz, loop);
    measure(buffer, frames, &levels_.input[2 * p]);
    uint8_t* ring = memory_.translate(pair.ring_bus, pair.ring_size);
    const uint64_t ring_frames = pair.ring_size / kFrameBytes;
    if (ring && ring_frames) {
      for (unsigned i = 0; i < frames; ++i) {
        uint8_t* f = ring + (pair.position + i) % ring_frames * kFrameBytes;
        HostMemory::store32(f, static_cast<uint32_t>(buffer[2 * i]));
        HostMemory::store32(f + 4, static_cast<uint32_t>(buffer[2 * i + 1]));
      }
      levels_.bus_words += 2 * frames;
    }
    pair.position += frames;
  }
}

void AudioEngine::write_counters(uint8_t* mib) const {
  for (unsigned p = 0; p < kPairs; ++p) {
    auto word = [](const Pair& pair) {
      // The shift puts the count where mailbox words carry their 24 bits: position 8192 gives 256,
      // stored as 0x10000.
      return pair.running ? static_cast<uint32_t>(pair.position / 32 % kCounterWrap) << 8 : 0u;
    };
    HostMemory::store32(mib + kCounterOffset + 4 * p, word(inputs_[p]));
    HostMemory::store32(mib + kCounterOffset + 24 + 4 * p, word(outputs_[p]));
  }
}

void AudioEngine::flush_outputs() {
  for (auto& dac : dac_) dac->flush();
}

AudioEngine::Levels AudioEngine::take_levels() {
  Levels out = levels_;
  levels_ = {};
  return out;
}

}  // namespace sim
