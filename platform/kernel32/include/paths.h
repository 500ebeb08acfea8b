// Windows paths of the machine's drive C: and the host paths behind them.
//
// A Windows path names a file under ROOT/drive_c. Separators are '\' or '/';
// relative paths start from the process's current directory; "." and ".."
// are resolved by text alone and never climb above C:\. Each component is
// matched case-insensitively against what exists, so names keep the case
// they were created with. Other drives, UNC paths, device paths and anything
// whose host path would leave drive_c (a symlink included) are refused.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k32 {

// The host path for a Windows path, or nullopt with *error (when given) set to
// the Windows error: ERROR_PATH_NOT_FOUND for other drives, UNC and device
// paths, ERROR_ACCESS_DENIED for a way out of drive_c, ERROR_INVALID_NAME for
// characters Windows refuses in names, ERROR_FILENAME_EXCED_RANGE for a full
// path of MAX_PATH characters or more. The file itself need not exist.
std::optional<std::filesystem::path> host_path(std::string_view windows_path, DWORD* error = nullptr);

// The Windows path ("C:\...") of a host path inside drive_c; nullopt outside it.
std::optional<std::string> windows_path(const std::filesystem::path& host);

// A path resolved by text, as GetFullPathNameA does: prefix ("C:", "D:",
// "\\server\share") and the components below it. `device` holds "\\.\NAME"
// and "\\?\..." paths verbatim, with no components.
struct FullPath {
  std::string prefix;
  std::vector<std::string> components;
  bool trailing_separator = false;
  bool device = false;
  std::string text() const;  // "C:\WINDOWS\system32", "C:\" for the root
};
// Nullopt with *error set for an empty name or one too long to be a path.
std::optional<FullPath> full_path(std::string_view windows_path, DWORD* error = nullptr);

// A path resolved against drive_c, with what the walk found on the way.
struct Resolved {
  std::string windows;         // the full Windows path, in the caller's spelling
  std::filesystem::path host;  // with the names found on disk, where they exist
  bool exists = false;         // the final component exists
  bool parent_exists = false;  // every component above it is an existing folder
};
std::optional<Resolved> resolve(std::string_view windows_path, DWORD* error = nullptr);

// The Windows error for a failed host call; `missing` is the error to give
// for ENOENT (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND).
DWORD error_from_errno(int err, DWORD missing = ERROR_FILE_NOT_FOUND);

// The process's current directory as a Windows path ("C:\" at first, or the
// folder of drive_c the process was started in).
std::string current_directory();
// Records a new current directory (a full Windows path, checked by the caller).
void set_current_directory(const std::string& windows);

// "C:\WINDOWS" and "C:\WINDOWS\system32".
inline constexpr const char* kWindowsDirectory = "C:\\WINDOWS";
inline constexpr const char* kSystemDirectory = "C:\\WINDOWS\\system32";

// Windows' rule for a string result: copies `value` and its NUL and returns
// its length when `size` holds both; otherwise leaves the buffer alone and
// returns the size needed, NUL included.
DWORD copy_out(std::string_view value, LPSTR buffer, DWORD size);

}  // namespace k32
