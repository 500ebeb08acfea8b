// Sound files of the machine's drive read and written with libsndfile: the
// file's bytes move through the Windows file calls (so Windows paths work),
// and libsndfile reads and writes them in memory.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace wavfile {

class MemorySoundFile {
 public:
  MemorySoundFile() = default;
  ~MemorySoundFile();
  MemorySoundFile(const MemorySoundFile&) = delete;
  MemorySoundFile& operator=(const MemorySoundFile&) = delete;

  // Reads the whole file at `path`; false with `error` set when it cannot be
  // read or is no sound file libsndfile knows.
  bool open_read(const std::string& path, SF_INFO& info, std::string& error);
  // Starts a file in memory, written out by save().
  bool open_write(SF_INFO& info, std::string& error);
  bool save(const std::string& path, std::string& error);

  SNDFILE* handle() const { return file_; }

 private:
  static sf_count_t get_length(void* self);
  static sf_count_t seek(sf_count_t offset, int whence, void* self);
  static sf_count_t read(void* to, sf_count_t count, void* self);
  static sf_count_t write(const void* from, sf_count_t count, void* self);
  static sf_count_t tell(void* self);
  // libsndfile on bytes_ from their start, in `mode`.
  SNDFILE* open_virtual(int mode, SF_INFO& info);

  std::vector<char> bytes_;
  sf_count_t at_ = 0;
  SNDFILE* file_ = nullptr;
};

}  // namespace wavfile
