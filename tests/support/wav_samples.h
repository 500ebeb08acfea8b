// A WAV file's samples for tests that compare what a machine played or
// recorded against a sound (the test links libsndfile).
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace test_support {

// The file's samples as 32-bit words (libsndfile's scale: left-justified),
// frame after frame; empty when it cannot be read. `info` says its rate and
// channels.
inline std::vector<int> read_wav(const std::filesystem::path& path, SF_INFO& info) {
  info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<int> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_int(f, samples.data(), info.frames);
  sf_close(f);
  return samples;
}

}  // namespace test_support
