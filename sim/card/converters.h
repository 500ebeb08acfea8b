// The card's converters as the machine description connects them: what an
// input pair records (silence, a tone, a sound file, or an output of the same
// card) and where an output pair plays to (nowhere or a WAV file).
//
// Samples are 24-bit, left-justified in 32-bit words as in the rings; frames
// are interleaved left, right.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "card_config.h"

struct sf_private_tag;

namespace sim {

inline constexpr int32_t kSampleMask = static_cast<int32_t>(0xFFFFFF00u);

// The tone source's sample n (0 from the pair's start), as a 24-bit value:
// round(A * sin(2 pi f n / rate)) with A = tone_amplitude(level) = 0x7FFFFF * 10^(level / 20).
double tone_amplitude(double level_dbfs);
int32_t tone_sample(double amplitude, double frequency_hz, uint64_t n, double rate_hz);

class InputConverter {
 public:
  explicit InputConverter(const InputSource& source);
  ~InputConverter();
  InputConverter(const InputConverter&) = delete;
  InputConverter& operator=(const InputConverter&) = delete;

  const InputSource& source() const { return source_; }
  // The pair starts recording: tones and files begin again.
  void restart();
  // Fills `frames` frames. `loopback` holds the frames its output pair played
  // in the same stretch (empty when that pair does not play).
  void read(std::span<int32_t> frames, double rate_hz, std::span<const int32_t> loopback);

 private:
  InputSource source_;
  double amplitude_ = 0;
  uint64_t n_ = 0;
  sf_private_tag* file_ = nullptr;
  int file_channels_ = 0;
  bool file_failed_ = false;
  std::vector<int> scratch_;
};

class OutputConverter {
 public:
  explicit OutputConverter(const OutputSink& sink);
  ~OutputConverter();
  OutputConverter(const OutputConverter&) = delete;
  OutputConverter& operator=(const OutputConverter&) = delete;

  // Plays `frames` (interleaved stereo) at `rate_hz`.
  void write(std::span<const int32_t> frames, double rate_hz);
  // Brings the file's header up to date, so other readers see every frame.
  void flush();

 private:
  OutputSink sink_;
  sf_private_tag* file_ = nullptr;
  bool file_failed_ = false;
  uint64_t unflushed_frames_ = 0;
};

}  // namespace sim
