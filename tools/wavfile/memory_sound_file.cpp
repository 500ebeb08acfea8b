/*
 * Lets libsndfile work on a byte buffer as if it were a file: it calls back with the object's own
 * pointer, and the callbacks share one buffer and one position. Reading loads the whole file
 * before the open; writing collects in the buffer until save() puts it on the drive.
 */
#include "memory_sound_file.h"

#include <algorithm>
#include <cstring>

#include "drive_file.h"

namespace wavfile {

MemorySoundFile::~MemorySoundFile() {
  if (file_) sf_close(file_);
}

sf_count_t MemorySoundFile::get_length(void* self) { return static_cast<MemorySoundFile*>(self)->bytes_.size(); }

// The result is held at 0 or above but may lie past the end: with 44 bytes, -8 from the end gives
// 36.
sf_count_t MemorySoundFile::seek(sf_count_t offset, int whence, void* self) {
  auto* m = static_cast<MemorySoundFile*>(self);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at_ : static_cast<sf_count_t>(m->bytes_.size());
  m->at_ = std::max<sf_count_t>(0, base + offset);
  return m->at_;
}

sf_count_t MemorySoundFile::read(void* to, sf_count_t count, void* self) {
  auto* m = static_cast<MemorySoundFile*>(self);
  sf_count_t size = static_cast<sf_count_t>(m->bytes_.size());
  // At or past the end this is 0, which libsndfile takes as the end of the file.
  sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->at_));
  if (n > 0) std::memcpy(to, m->bytes_.data() + m->at_, n);
  m->at_ += n;
  return n;
}

sf_count_t MemorySoundFile::write(const void* from, sf_count_t count, void* self) {
  auto* m = static_cast<MemorySoundFile*>(self);
  // Grows only by what is lacking, so a header rewritten at the start leaves the samples after it
  // alone.
  if (m->at_ + count > static_cast<sf_count_t>(m->bytes_.size())) m->bytes_.resize(m->at_ + count);
  std::memcpy(m->bytes_.data() + m->at_, from, count);
  m->at_ += count;
  return count;
}

sf_count_t MemorySoundFile::tell(void* self) { return static_cast<MemorySoundFile*>(self)->at_; }

SNDFILE* MemorySoundFile::open_virtual(int mode, SF_INFO& info) {
  SF_VIRTUAL_IO io{};
  io.get_filelen = get_length;
  io.seek = seek;
  io.read = read;
  io.write = write;
  io.tell = tell;
  at_ = 0;
  return sf_open_virtual(&io, mode, &info, this);
}

bool MemorySoundFile::open_read(const std::string& path, SF_INFO& info, std::string& error) {
  std::vector<char> file;
  if (!read_drive_file(path, file, error)) return false;
  bytes_.insert(bytes_.end(), file.begin(), file.end());
  file_ = open_virtual(SFM_READ, info);
  // With no handle to ask, a null one yields the error of the failed open.
  if (!file_) error = path + ": " + sf_strerror(nullptr);
  return file_ != nullptr;
}

bool MemorySoundFile::open_write(SF_INFO& info, std::string& error) {
  bytes_.clear();
  file_ = open_virtual(SFM_WRITE, info);
  if (!file_) error = sf_strerror(nullptr);
  return file_ != nullptr;
}

bool MemorySoundFile::save(const std::string& path, std::string& error) {
  // Closing comes first, because libsndfile may still complete the header through the callbacks.
  if (file_) sf_close(file_);
  file_ = nullptr;
  return write_drive_file(path, bytes_.data(), bytes_.size(), error);
}

}  // namespace wavfile
