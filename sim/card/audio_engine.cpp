/*
 * Splits the requested time into stretches of at most Mixer::kMaxFrames frames and takes each
 * through the same steps: rings to playback channels, converters to input channels, mixer, output
 * converters, record channels to rings. The order matters, since a loopback input needs the
 * playback channels of the same stretch and the record rings need the mixer's result. Samples are
 * plain 24-bit values in the mixer's blocks but sit in the upper 24 bits of the 32-bit words in
 * rings and converter frames.
 */
#include "audio_engine.h"

#include <algorithm>

namespace sim {
namespace {
constexpr unsigned kChunkFrames = Mixer::kMaxFrames;
constexpr uint32_t kFrameBytes = 8;
constexpr uint32_t kCounterWrap = 0x20000;  // units of 32 frames
}  // namespace

AudioEngine::AudioEngine(const CardConfig& config, const HostMemory& memory) : memory_(memory) {
  for (unsigned p = 0; p < kPairs; ++p) {
    adc_[p] = std::make_unique<InputConverter>(config.inputs[p]);
    dac_[p] = std::make_unique<OutputConverter>(config.outputs[p]);
  }
  frames_.resize(2 * kChunkFrames);
  loop_.resize(2 * kChunkFrames);
}

void AudioEngine::set_ring(bool output, unsigned pair, uint64_t bus_address, uint32_t size) {
  if (pair >= kPairs) return;
  Pair& p = (output ? outputs_ : inputs_)[pair];
  p.ring_bus = bus_address;
  // Rounded down to whole frames so that no frame straddles the ring's end: 1004 bytes become
  // 1000, or 125 frames. A size below 8 leaves an empty ring, through which run_chunk moves
  // nothing.
  p.ring_size = size - size % kFrameBytes;
}

void AudioEngine::start(unsigned input_mask, unsigned output_mask, unsigned pairs) {
  for (unsigned n = 0; n < kPairs && n < pairs; ++n) {
    // A second start of a running pair neither resets its position nor rewinds its input.
    if (input_mask >> n & 1 && !inputs_[n].running) {
      inputs_[n].running = true;
      inputs_[n].position = 0;
      // Position and source go back together, so the first recorded frame is also the first frame
      // of the tone or file.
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
    // The ring's address and size are carried over, so the pair can be started again without
    // another set_ring.
    if (input_mask >> n & 1) inputs_[n] = {false, 0, inputs_[n].ring_bus, inputs_[n].ring_size};
    if (output_mask >> n & 1) outputs_[n] = {false, 0, outputs_[n].ring_bus, outputs_[n].ring_size};
  }
}

void AudioEngine::run(uint64_t frames, double rate_hz) {
  while (frames > 0) {
    // frames_ and loop_ are sized for kChunkFrames frames, so a longer request must not reach
    // run_chunk in one piece.
    unsigned n = static_cast<unsigned>(std::min<uint64_t>(frames, kChunkFrames));
    run_chunk(n, rate_hz);
    frames -= n;
  }
}

void AudioEngine::run_chunk(unsigned frames, double rate_hz) {
  static_assert(kChannels == Mixer::kChannels);
  const unsigned samples = 2 * frames;
  // Playback channels from the rings of the running output pairs.
  for (unsigned p = 0; p < kPairs; ++p) {
    Pair& pair = outputs_[p];
    int32_t* left = playback_block_[2 * p].data();
    int32_t* right = playback_block_[2 * p + 1].data();
    // Cleared first, so that a stopped pair or one without a usable ring gives the mixer silence
    // and not the previous stretch.
    std::fill_n(left, frames, 0);
    std::fill_n(right, frames, 0);
    if (!pair.running) continue;
    const uint8_t* ring = memory_.translate(pair.ring_bus, pair.ring_size);
    const uint64_t ring_frames = pair.ring_size / kFrameBytes;
    if (ring && ring_frames) {
      for (unsigned i = 0; i < frames; ++i) {
        // In a ring of 4096 bytes (512 frames), position 510 with i = 3 gives frame 513 mod 512 =
        // 1, at byte 8.
        const uint8_t* f = ring + (pair.position + i) % ring_frames * kFrameBytes;
        // The signed shift keeps the sign: 0xFFFFFF00 becomes -1.
        left[i] = static_cast<int32_t>(HostMemory::load32(f)) >> 8;
        right[i] = static_cast<int32_t>(HostMemory::load32(f + 4)) >> 8;
      }
      bus_words_ += samples;
    }
    // Advances even if the ring could not be reached, so the position counter keeps time
    // regardless.
    pair.position += frames;
  }
  // The converters, whether or not their pairs record.
  for (unsigned p = 0; p < kPairs; ++p) {
    std::span<const int32_t> loop;
    const auto& src = adc_[p]->source();
    // The loopback is taken ahead of the mixer, so mixer settings do not affect it. If the output
    // pair is stopped, `loop` stays empty and the converter delivers silence.
    if (src.kind == InputSource::Kind::Loopback && src.output_pair < kPairs && outputs_[src.output_pair].running) {
      for (unsigned i = 0; i < frames; ++i) {
        loop_[2 * i] = playback_block_[2 * src.output_pair][i] << 8;
        loop_[2 * i + 1] = playback_block_[2 * src.output_pair + 1][i] << 8;
      }
      loop = {loop_.data(), samples};
    }
    adc_[p]->read({frames_.data(), samples}, rate_hz, loop);
    for (unsigned i = 0; i < frames; ++i) {
      inputs_block_[2 * p][i] = frames_[2 * i] >> 8;
      inputs_block_[2 * p + 1][i] = frames_[2 * i + 1] >> 8;
    }
  }
  mixer_.mix(frames, inputs_block_, playback_block_, outputs_block_, records_block_);
  // What each output plays; its file leaves out silent stretches while its pair is stopped.
  for (unsigned p = 0; p < kPairs; ++p) {
    // Starts true for a running pair, so its silence is written too and its file keeps time. For a
    // stopped pair, one nonzero sample is enough to write the whole stretch.
    bool sound = outputs_[p].running;
    for (unsigned i = 0; i < frames; ++i) {
      frames_[2 * i] = outputs_block_[2 * p][i] << 8;
      frames_[2 * i + 1] = outputs_block_[2 * p + 1][i] << 8;
      sound = sound || frames_[2 * i] != 0 || frames_[2 * i + 1] != 0;
    }
    if (sound) dac_[p]->write({frames_.data(), samples}, rate_hz);
  }
  // Record channels into the rings of the running input pairs.
  for (unsigned p = 0; p < kPairs; ++p) {
    Pair& pair = inputs_[p];
    if (!pair.running) continue;
    uint8_t* ring = memory_.translate(pair.ring_bus, pair.ring_size);
    const uint64_t ring_frames = pair.ring_size / kFrameBytes;
    if (ring && ring_frames) {
      for (unsigned i = 0; i < frames; ++i) {
        uint8_t* f = ring + (pair.position + i) % ring_frames * kFrameBytes;
        HostMemory::store32(f, static_cast<uint32_t>(records_block_[2 * p][i]) << 8);
        HostMemory::store32(f + 4, static_cast<uint32_t>(records_block_[2 * p + 1][i]) << 8);
      }
      bus_words_ += samples;
    }
    pair.position += frames;
  }
}

void AudioEngine::write_counters(uint8_t* mib) const {
  for (unsigned p = 0; p < kPairs; ++p) {
    auto word = [](const Pair& pair) {
      // Position 48000 gives 1500 (0x5DC), stored as 0x5DC00. The count returns to 0 after 0x20000
      // * 32 = 4194304 frames.
      return pair.running ? static_cast<uint32_t>(pair.position / 32 % kCounterWrap) << 8 : 0u;
    };
    HostMemory::store32(mib + kCounterOffset + 4 * p, word(inputs_[p]));
    // The six input words take 24 bytes, so output pair 0 lies at kCounterOffset + 24.
    HostMemory::store32(mib + kCounterOffset + 24 + 4 * p, word(outputs_[p]));
  }
}

void AudioEngine::flush_outputs() {
  for (auto& dac : dac_) dac->flush();
}

AudioEngine::Levels AudioEngine::take_levels() {
  const Mixer::Meters m = mixer_.take_meters();
  Levels out{m.input, m.output, m.bus, bus_words_};
  // Reset here so that the next take counts just the words moved after this one.
  bus_words_ = 0;
  return out;
}

}  // namespace sim
