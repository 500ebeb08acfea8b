/*
 * Produces the samples of a card's inputs from silence, a tone, a loopback or a sound file, and
 * writes what its outputs play to WAV files. Frames are interleaved stereo with the 24-bit sample
 * in the upper bits of each word. Files are opened at the first read or write that needs them, and
 * a failed open is logged once and not tried again. An input's frame count n_ ties tone phase and
 * file position to the time since the last restart.
 */
#include "converters.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <system_error>

#include "card_log.h"

namespace sim {

// 0 dBFS gives the largest 24-bit value, 8388607, and -20 dBFS a tenth of it, about 838861.
double tone_amplitude(double level_dbfs) { return 8388607.0 * std::pow(10.0, level_dbfs / 20.0); }

// Computed from the frame number and not from a running phase, so the tone does not depend on how
// reads are split. At 1000 Hz and 48000 frames a second, n = 12 is a quarter cycle and gives the
// peak. The clamp matters for levels above 0 dBFS.
int32_t tone_sample(double amplitude, double frequency_hz, uint64_t n, double rate_hz) {
  if (rate_hz <= 0) return 0;
  double s = std::lround(amplitude * std::sin(2.0 * std::numbers::pi * frequency_hz * static_cast<double>(n) / rate_hz));
  return static_cast<int32_t>(std::clamp(s, -8388608.0, 8388607.0));
}

namespace {
int32_t left_justify(int32_t sample24) { return static_cast<int32_t>(static_cast<uint32_t>(sample24) << 8); }
}  // namespace

InputConverter::InputConverter(const InputSource& source)
    : source_(source), amplitude_(tone_amplitude(source.level_dbfs)) {}

InputConverter::~InputConverter() {
  if (file_) sf_close(file_);
}

// If the file is not open yet, n_ = 0 is enough, as the later open then starts at its beginning.
void InputConverter::restart() {
  n_ = 0;
  if (file_) sf_seek(file_, 0, SEEK_SET);
}

void InputConverter::read(std::span<int32_t> frames, double rate_hz, std::span<const int32_t> loopback) {
  const size_t count = frames.size() / 2;
  switch (source_.kind) {
    case InputSource::Kind::Silence:
      std::fill(frames.begin(), frames.end(), 0);
      break;
    case InputSource::Kind::Tone:
      for (size_t i = 0; i < count; ++i) {
        int32_t s = left_justify(tone_sample(amplitude_, source_.frequency_hz, n_ + i, rate_hz));
        frames[2 * i] = s;
        frames[2 * i + 1] = s;
      }
      break;
    case InputSource::Kind::Loopback:
      // An empty or short loopback, as when the output pair is stopped, gives silence.
      if (loopback.size() >= frames.size())
        std::copy_n(loopback.begin(), frames.size(), frames.begin());
      else
        std::fill(frames.begin(), frames.end(), 0);
      break;
    case InputSource::Kind::File: {
      std::fill(frames.begin(), frames.end(), 0);
      if (!file_ && !file_failed_) {
        SF_INFO info{};
        file_ = sf_open(source_.file.c_str(), SFM_READ, &info);
        if (!file_ || info.channels < 1) {
          if (file_) sf_close(file_);
          file_ = nullptr;
          file_failed_ = true;
          card_log("input file " + source_.file.string() + " cannot be read: " + sf_strerror(nullptr));
          break;
        }
        file_channels_ = info.channels;
        // The pair started before the file was opened: skip what it already recorded.
        if (n_) sf_seek(file_, static_cast<sf_count_t>(n_), SEEK_SET);
      }
      if (!file_) break;
      scratch_.resize(count * static_cast<size_t>(file_channels_));
      // At the end of the file fewer frames arrive than asked for; the rest stays at the zeros
      // filled in above.
      sf_count_t got = sf_readf_int(file_, scratch_.data(), static_cast<sf_count_t>(count));
      for (sf_count_t i = 0; i < got; ++i) {
        const int* f = &scratch_[static_cast<size_t>(i) * file_channels_];
        frames[2 * i] = f[0] & kSampleMask;
        // A mono file feeds both sides; channels past the second are ignored.
        frames[2 * i + 1] = (file_channels_ > 1 ? f[1] : f[0]) & kSampleMask;
      }
      break;
    }
  }
  // Counts for every kind of source, and also after a failed open.
  n_ += count;
}

OutputConverter::OutputConverter(const OutputSink& sink) : sink_(sink) {}

OutputConverter::~OutputConverter() {
  if (file_) sf_close(file_);
}

void OutputConverter::write(std::span<const int32_t> frames, double rate_hz) {
  if (sink_.kind != OutputSink::Kind::File || frames.empty()) return;
  if (!file_ && !file_failed_) {
    std::error_code ec;
    // An error here is not reported by itself; if the directory is missing, the open below fails
    // and logs it.
    if (sink_.file.has_parent_path()) std::filesystem::create_directories(sink_.file.parent_path(), ec);
    SF_INFO info{};
    // The header keeps the rate of the first write, rounded to whole hertz and at least 1.
    info.samplerate = std::max(1, static_cast<int>(std::lround(rate_hz)));
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    file_ = sf_open(sink_.file.c_str(), SFM_WRITE, &info);
    if (!file_) {
      file_failed_ = true;
      card_log("output file " + sink_.file.string() + " cannot be written: " + sf_strerror(nullptr));
      return;
    }
  }
  if (!file_) return;
  const sf_count_t count = static_cast<sf_count_t>(frames.size() / 2);
  sf_writef_int(file_, frames.data(), count);
  unflushed_frames_ += static_cast<uint64_t>(count);
  if (unflushed_frames_ >= static_cast<uint64_t>(rate_hz)) flush();  // about once a second
}

void OutputConverter::flush() {
  if (!file_) return;
  // Updating the header makes the frames written so far readable by other programs while the file
  // is still open.
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  sf_write_sync(file_);
  unflushed_frames_ = 0;
}

}  // namespace sim
