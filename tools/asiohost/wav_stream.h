// The host's audio: a WAV file to play, spread over the output channels,
// and the recording of the input channels into a WAV file.
#pragma once

#include <iasio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace asiohost {

class Playback {
 public:
  // Reads the whole file; false with `error` set when it cannot be read.
  bool load(const std::string& path, std::string& error);
  // Fills `frames` samples of output channel number `index` (of the chosen
  // outputs) from frame `at` of the file, in the driver's sample type;
  // silence past the file's end.
  void fill(void* buffer, ASIOSampleType type, int index, int64_t at, int32_t frames) const;
  int64_t frames() const { return frames_; }

 private:
  std::vector<int32_t> samples_;  // interleaved, left-justified 32-bit
  int channels_ = 0;
  int64_t frames_ = 0;
};

class Recording {
 public:
  void start(int channels, ASIOSampleType type, int64_t reserve_frames);
  // Appends one buffer of every input channel (`buffers[i]` for input i).
  void append(void* const* buffers, int32_t frames);
  bool save(const std::string& path, int rate, std::string& error) const;

 private:
  int channels_ = 0;
  ASIOSampleType type_ = ASIOSTInt16LSB;
  std::vector<int32_t> samples_;  // interleaved, as the driver gave them
};

}  // namespace asiohost
