#include "drive_file.h"

#include <windows.h>

namespace wavfile {
namespace {

std::string win_error(const char* what, const std::string& path) {
  return path + ": cannot be " + what + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool read_drive_file(const std::string& path, std::vector<char>& bytes, std::string& error) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = win_error("opened", path);
    return false;
  }
  DWORD got = 0;
  char chunk[65536];
  bytes.clear();
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  CloseHandle(h);
  return true;
}

bool write_drive_file(const std::string& path, const void* bytes, size_t size, std::string& error) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = win_error("written", path);
    return false;
  }
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes, static_cast<DWORD>(size), &wrote, nullptr) && wrote == size;
  CloseHandle(h);
  if (!ok) error = win_error("written", path);
  return ok;
}

}  // namespace wavfile
