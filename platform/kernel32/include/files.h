// Files of drive C: what the file calls share, and what boot code calls.
#pragma once

#include <windows.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace k32 {

// Windows attribute bits of a host file. READONLY is the absence of the
// owner's write permission (for files; folders keep it with the others);
// HIDDEN, SYSTEM, ARCHIVE and TEMPORARY live in the user xattr
// "user.simpc.attributes". A file that never had attributes set reads as
// ARCHIVE, as files copied onto a Windows disk do.
DWORD file_attributes(const std::filesystem::path& host, const struct stat& st);
// Sets the settable bits; false with the Windows error in *error.
bool set_file_attributes(const std::filesystem::path& host, DWORD attributes, DWORD* error);
bool is_read_only(const std::filesystem::path& host, const struct stat& st);

// DOS wildcard matching as FindFirstFileA does it, ignoring case: '*' and
// '?', where '?' also matches nothing before a dot or at the end, "*.*"
// matches every name and "*." the names without a dot.
bool matches_dos_pattern(std::string_view pattern, std::string_view name);

// Renames and deletions that MoveFileExA(MOVEFILE_DELAY_UNTIL_REBOOT) left
// for the next boot, in ROOT/pending-renames: one "from\tto" line each, full
// Windows paths, an empty "to" for a deletion, "!to" when the target may be
// replaced. Boot code carries them out in order and clears the list; returns
// how many succeeded (failures go to the machine's "boot" log).
size_t run_pending_renames();

// The host file descriptor behind a file handle of CreateFileA; -1 for any
// other handle. The handle keeps owning it.
int file_descriptor(HANDLE handle);

}  // namespace k32
