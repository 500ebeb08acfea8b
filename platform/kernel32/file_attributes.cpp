// Windows attribute bits of host files: the owner's write permission and a
// user xattr.
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files.h"
#include "paths.h"

namespace k32 {
namespace {

// Translates between Windows attribute bits and what a host file can hold. For files READONLY
// lives in the permission bits, for folders in the xattr, and the other kept bits are a decimal
// number in that xattr. Reading combines both sources, and writing splits the bits the same way.
constexpr const char* kAttributeName = "user.simpc.attributes";
constexpr DWORD kKeptBits =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

// The bits kept in the xattr, or nullopt when the file has none.
std::optional<DWORD> kept_bits(const std::filesystem::path& host) {
  // Room for 15 characters and a terminator, while a DWORD needs at most 10 digits. A longer value
  // makes getxattr fail and counts as none.
  char text[16];
  ssize_t n = ::getxattr(host.c_str(), kAttributeName, text, sizeof text - 1);
  if (n <= 0) return std::nullopt;
  text[n] = '\0';
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0') return std::nullopt;  // not ours: ignore it
  return static_cast<DWORD>(v);
}

}  // namespace

DWORD file_attributes(const std::filesystem::path& host, const struct stat& st) {
  auto kept = kept_bits(host);
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = FILE_ATTRIBUTE_DIRECTORY | (kept ? *kept & (kKeptBits | FILE_ATTRIBUTE_READONLY) : 0);
  } else {
    // A file without the xattr reads as ARCHIVE, but a stored "0" gives no bits and ends up as
    // NORMAL.
    a = kept ? *kept & kKeptBits : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  }
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

bool is_read_only(const std::filesystem::path& host, const struct stat& st) {
  return (file_attributes(host, st) & FILE_ATTRIBUTE_READONLY) != 0;
}

bool set_file_attributes(const std::filesystem::path& host, DWORD attributes, DWORD* error) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    *error = error_from_errno(errno);
    return false;
  }
  DWORD keep = attributes & kKeptBits;
  if (S_ISDIR(st.st_mode)) {
    keep |= attributes & FILE_ATTRIBUTE_READONLY;
  } else {
    mode_t mode = st.st_mode & 07777;
    // Setting READONLY takes write permission from everyone, clearing it gives it back to the
    // owner alone: 0666 becomes 0444, then 0644.
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(host.c_str(), wanted) != 0) {
      *error = error_from_errno(errno);
      return false;
    }
  }
  std::string text = std::to_string(keep);
  // Flags of 0 create the xattr or replace an earlier one.
  if (::setxattr(host.c_str(), kAttributeName, text.data(), text.size(), 0) != 0) {
    // Without xattrs only READONLY and ARCHIVE can be kept.
    bool harmless = (errno == ENOTSUP) && (keep & ~DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY)) == 0;
    // HIDDEN with ARCHIVE leaves HIDDEN after the mask, so the call reports ERROR_NOT_SUPPORTED
    // instead of losing the bit silently.
    if (!harmless) {
      *error = errno == ENOTSUP ? ERROR_NOT_SUPPORTED : error_from_errno(errno);
      return false;
    }
  }
  return true;
}

}  // namespace k32
