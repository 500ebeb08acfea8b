/*
 * Moves audio between WAV files and the driver's one-channel buffers through interleaved 32-bit
 * samples held in memory. Playback loads a whole file once and then copies out any stretch of it,
 * so fill touches no file. Recording needs start before append, since start sets the channel count
 * and sample type that append and save use; the file is written only in save.
 */
#include "wav_stream.h"

#include <sndfile.h>

#include <cstring>

namespace asiohost {

bool Playback::load(const std::string& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels <= 0 || info.frames < 0) {
    sf_close(f);
    error = path + ": no audio";
    return false;
  }
  channels_ = info.channels;
  samples_.resize(static_cast<size_t>(info.frames) * channels_);
  // Keeps the count really read, so a file shorter than its header says ends in silence.
  frames_ = sf_readf_int(f, samples_.data(), info.frames);
  sf_close(f);
  return true;
}

void Playback::fill(void* buffer, ASIOSampleType type, int index, int64_t at, int32_t frames) const {
  // Outputs beyond the file's channels start over: a stereo file on three outputs gives 0, 1, 0,
  // and a mono file goes to them all.
  const int channel = channels_ ? index % channels_ : 0;
  for (int32_t i = 0; i < frames; ++i) {
    const int64_t frame = at + i;
    const int32_t s = frame < frames_ ? samples_[static_cast<size_t>(frame) * channels_ + channel] : 0;
    if (type == ASIOSTInt16LSB)
      static_cast<int16_t*>(buffer)[i] = static_cast<int16_t>(s >> 16);
    else
      static_cast<int32_t*>(buffer)[i] = s;
  }
}

void Recording::start(int channels, ASIOSampleType type, int64_t reserve_frames) {
  channels_ = channels;
  type_ = type;
  samples_.clear();
  // Reserving up front spares append a reallocation until this many frames are in.
  samples_.reserve(static_cast<size_t>(reserve_frames) * channels);
}

void Recording::append(void* const* buffers, int32_t frames) {
  const size_t base = samples_.size();
  samples_.resize(base + static_cast<size_t>(frames) * channels_);
  for (int c = 0; c < channels_; ++c)
    for (int32_t i = 0; i < frames; ++i)
      samples_[base + static_cast<size_t>(i) * channels_ + c] =
          type_ == ASIOSTInt16LSB ? static_cast<int32_t>(static_cast<const int16_t*>(buffers[c])[i]) << 16
                                  : static_cast<const int32_t*>(buffers[c])[i];
}

bool Recording::save(const std::string& path, int rate, std::string& error) const {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels_;
  info.format = SF_FORMAT_WAV | (type_ == ASIOSTInt16LSB ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_32);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  const sf_count_t frames = channels_ ? static_cast<sf_count_t>(samples_.size() / channels_) : 0;
  const bool ok = sf_writef_int(f, samples_.data(), frames) == frames;
  sf_close(f);
  if (!ok) error = path + ": cannot be written";
  return ok;
}

}  // namespace asiohost
