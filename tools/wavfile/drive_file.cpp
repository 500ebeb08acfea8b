/*
 * Moves a whole file between the drive and a buffer in memory in one call; the handle lives only
 * for that call, and a failed open or write becomes a message with the Windows error number.
 */
#include "drive_file.h"

#include <windows.h>

#include "unique_handle.h"

namespace wavfile {
namespace {

// Takes the thread's last error, so it must come straight after the call that failed.
std::string win_error(const char* what, const std::string& path) {
  return path + ": cannot be " + what + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool read_drive_file(const std::string& path, std::vector<char>& bytes, std::string& error) {
  k32::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) {
    error = win_error("opened", path);
    return false;
  }
  DWORD got = 0;
  char chunk[65536];
  bytes.clear();
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  return true;
}

bool write_drive_file(const std::string& path, const void* bytes, size_t size, std::string& error) {
  k32::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) {
    error = win_error("written", path);
    return false;
  }
  DWORD wrote = 0;
  // The count is compared with the uncut size, so a buffer too long for a DWORD is reported as a
  // failure.
  const bool ok = WriteFile(file.get(), bytes, static_cast<DWORD>(size), &wrote, nullptr) && wrote == size;
  if (!ok) error = win_error("written", path);
  return ok;
}

}  // namespace wavfile
