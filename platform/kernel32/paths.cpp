// Windows paths onto drive_c, the current directory, and the directory calls.
#include "paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "environment.h"
#include "handles.h"
#include "machine.h"

namespace k32 {
namespace fs = std::filesystem;

namespace {

// Limits the raw input of full_path; the finished path of resolve faces the tighter MAX_PATH test
// as well.
constexpr size_t kMaxInputLength = 32767;
constexpr size_t kMaxComponentLength = 255;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Compared as unsigned, bytes of 128 and up pass instead of counting as negative. The control test
// runs first, so NUL never reaches strchr, which would match its own terminator.
bool valid_name_char(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u < 32) return false;
  return std::strchr("<>:\"|?*", c) == nullptr;
}

// Runs of separators count as one and leading or trailing ones add nothing: "\a\\b/" gives {"a",
// "b"}.
std::vector<std::string> split_components(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_separator(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !is_separator(s[i])) ++i;
    if (i > b) out.emplace_back(s.substr(b, i - b));
  }
  return out;
}

// "." and ".." applied by text; ".." at the top stays at the top.
void apply_parts(std::vector<std::string>& stack, const std::vector<std::string>& parts) {
  // Parts are taken in order on top of what the stack holds: {A, B} with "..", "..", "..", "C"
  // ends as {C}.
  for (const auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(p);
  }
}

// Compares whole components, so drive_c2 beside drive_c comes out as "../drive_c2" and is outside,
// where a plain prefix test would let it in. The base itself counts as inside. Only the first
// component is checked, so both paths must be normalised beforehand.
bool within(const fs::path& p, const fs::path& base) {
  fs::path rel = p.lexically_relative(base);
  return !rel.empty() && *rel.begin() != "..";
}

// The entry of `dir` whose name matches `name` ignoring case: the exact
// spelling when it exists, else the first match in name order.
std::optional<std::string> find_entry(const fs::path& dir, const std::string& name) {
  struct stat st;
  // lstat does not follow links, so a link whose target is missing still counts as an entry.
  if (::lstat((dir / name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // readdir gives names in no fixed order; keeping the smallest makes the choice repeatable. The
    // view points into the directory entry, so a kept name is copied before the next read.
    if (machine::iequals(n, name) && (!best || n < *best)) best = std::string(n);
  }
  ::closedir(d);
  return best;
}

struct CurrentDirectory {
  std::mutex mutex;
  bool initialised = false;
  fs::path root;
  std::string dir;
};

// Allocated once and not destroyed, so a call made while statics are torn down at exit still finds
// a live mutex.
CurrentDirectory& cwd_state() {
  static CurrentDirectory* s = new CurrentDirectory;
  return *s;
}

// Starts at the Linux working directory when it lies in drive_c, else at C:\.
// A new machine root (tests make one each) starts afresh.
std::string& current_locked(CurrentDirectory& s) {
  // The caller must hold s.mutex and use the returned reference only while holding it.
  // windows_path takes no lock, so calling it from here cannot deadlock.
  fs::path root = machine::root();
  if (!s.initialised || s.root != root) {
    s.initialised = true;
    s.root = root;
    s.dir = "C:\\";
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (!ec && !root.empty()) {
      if (auto w = windows_path(here)) s.dir = *w;
    }
  }
  return s.dir;
}

}  // namespace

// The root needs its own backslash because "C:" alone would mean the current directory of the
// drive. Elsewhere a closing backslash appears only if the input had one.
std::string FullPath::text() const {
  if (device) return prefix;
  std::string out = prefix;
  if (components.empty()) return out + "\\";
  for (const auto& c : components) out += "\\" + c;
  if (trailing_separator) out += "\\";
  return out;
}

// Returns a copy, since the string may change as soon as the lock is released.
std::string current_directory() {
  auto& s = cwd_state();
  std::lock_guard lock(s.mutex);
  return current_locked(s);
}

void set_current_directory(const std::string& windows) {
  auto& s = cwd_state();
  std::lock_guard lock(s.mutex);
  // Runs the first-use setup before the assignment; otherwise the next read would do it and
  // overwrite the new directory.
  current_locked(s);
  s.dir = windows;
}

// Sorts the input into device, UNC, drive and driveless forms without touching the disk. The last
// two may call it again on the current directory, which is kept as a full path with a drive, so
// the recursion stops after one level.
std::optional<FullPath> full_path(std::string_view in, DWORD* error) {
  auto failed = [&](DWORD e) -> std::optional<FullPath> {
    if (error) *error = e;
    return std::nullopt;
  };
  if (in.empty()) return failed(ERROR_INVALID_NAME);
  if (in.size() > kMaxInputLength) return failed(ERROR_FILENAME_EXCED_RANGE);

  FullPath out;
  std::string_view rest;
  if (in.size() >= 2 && is_separator(in[0]) && is_separator(in[1])) {
    // Tested before the UNC form, which would otherwise take "." or "?" for a server name.
    if (in.size() >= 4 && (in[2] == '.' || in[2] == '?') && is_separator(in[3])) {
      out.device = true;
      out.prefix = std::string(in);
      return out;
    }
    auto parts = split_components(in.substr(2));
    if (parts.empty()) return failed(ERROR_INVALID_NAME);
    // Server and share go into the prefix, out of reach of "..": "\\srv\share\..\x" becomes
    // "\\srv\share\x".
    out.prefix = "\\\\" + parts[0];
    size_t skip = 1;
    if (parts.size() > 1) {
      out.prefix += "\\" + parts[1];
      skip = 2;
    }
    apply_parts(out.components, std::vector<std::string>(parts.begin() + skip, parts.end()));
  } else if (in.size() >= 2 && std::isalpha(static_cast<unsigned char>(in[0])) && in[1] == ':') {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(in[0])));
    out.prefix = std::string(1, drive) + ":";
    rest = in.substr(2);
    bool absolute = !rest.empty() && is_separator(rest[0]);
    // A path relative to a drive starts from that drive's current directory;
    // only C: has one, every other drive starts at its root.
    if (!absolute && drive == 'C') {
      auto base = full_path(current_directory());
      if (base) out.components = base->components;
    }
    apply_parts(out.components, split_components(rest));
  } else {
    auto base = full_path(current_directory());
    if (!base) return failed(ERROR_PATH_NOT_FOUND);
    out.prefix = base->prefix;
    // A single leading separator keeps the current drive or share but drops its folders.
    if (!is_separator(in[0])) out.components = base->components;
    apply_parts(out.components, split_components(in));
  }
  // Decided after the parts are applied: for the root it stays false, because text() already ends
  // that with a backslash.
  out.trailing_separator = is_separator(in.back()) && !out.components.empty();
  if (!out.trailing_separator && !out.components.empty()) {
    // Windows drops trailing dots and blanks from the last name.
    std::string& last = out.components.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    // A name made only of dots and blanks vanishes: "C:\A\..." becomes C:\A.
    if (last.empty()) out.components.pop_back();
  }
  return out;
}

std::optional<Resolved> resolve(std::string_view in, DWORD* error) {
  auto failed = [&](DWORD e) -> std::optional<Resolved> {
    if (error) *error = e;
    return std::nullopt;
  };
  DWORD e = 0;
  auto fp = full_path(in, &e);
  if (!fp) return failed(e == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND : e);
  // full_path upper-cases the drive letter, so "c:" passes here too.
  if (fp->device || fp->prefix != "C:") return failed(ERROR_PATH_NOT_FOUND);
  for (const auto& c : fp->components) {
    if (c.size() > kMaxComponentLength) return failed(ERROR_FILENAME_EXCED_RANGE);
    // Wildcards and a second colon, as in "C:\a:b", are refused here, before any disk access.
    if (!std::all_of(c.begin(), c.end(), valid_name_char)) return failed(ERROR_INVALID_NAME);
  }
  Resolved r;
  r.windows = fp->text();
  // MAX_PATH is 260 and counts the closing NUL, so the longest text accepted has 259 characters.
  if (r.windows.size() >= MAX_PATH) return failed(ERROR_FILENAME_EXCED_RANGE);

  fs::path root = machine::root();
  if (root.empty()) return failed(ERROR_PATH_NOT_FOUND);
  fs::path drive = root / "drive_c";
  std::error_code ec;
  // drive_c may itself lie behind a link. Link targets are compared in resolved form, so the
  // folder they must stay in has to be resolved too.
  fs::path fence = fs::canonical(drive, ec);
  if (ec) return failed(ERROR_PATH_NOT_FOUND);

  r.host = drive;
  r.exists = true;
  r.parent_exists = true;
  bool walking = true;  // every component so far is an existing folder
  const size_t n = fp->components.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = fp->components[i];
    if (!walking) {
      r.host /= name;
      continue;
    }
    auto found = find_entry(r.host, name);
    // Takes the spelling on disk when there is one, so "c:\windows" reaches a folder named
    // WINDOWS.
    r.host /= found ? *found : name;
    if (!found) {
      walking = false;
      r.exists = false;
      // True only if the last name is the one missing. With C:\A present, C:\A\new.txt gives true,
      // so the file could be created; C:\A\New\x.txt gives false.
      r.parent_exists = i + 1 == n;
      continue;
    }
    struct stat st;
    if (::lstat(r.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // Since ".." is already gone from the text, a link is what could lead out of drive_c.
      // weakly_canonical follows the whole chain and accepts a missing tail, so a dangling link
      // that points inside is allowed. r.host keeps the link's own path.
      fs::path target = fs::weakly_canonical(r.host, ec);
      if (ec || !within(target, fence)) return failed(ERROR_ACCESS_DENIED);
    }
    // stat follows links, so a link to a folder can be walked through. A plain file in the middle,
    // as in C:\a.txt\b, clears both flags.
    bool is_dir = ::stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (i + 1 < n && !is_dir) {
      walking = false;
      r.parent_exists = false;
      r.exists = false;
    }
  }
  return r;
}

std::optional<fs::path> host_path(std::string_view windows, DWORD* error) {
  auto r = resolve(windows, error);
  if (!r) return std::nullopt;
  return r->host;
}

// Compares by text first, which keeps the names of links inside drive_c as they are; resolving
// both sides is the fallback.
std::optional<std::string> windows_path(const fs::path& host) {
  fs::path root = machine::root();
  if (root.empty()) return std::nullopt;
  std::error_code ec;
  fs::path drive = fs::absolute(root / "drive_c", ec).lexically_normal();
  fs::path p = fs::absolute(host, ec).lexically_normal();
  if (!within(p, drive)) {
    // Try again with links resolved on both sides (a root under /tmp may be a link).
    fs::path cd = fs::weakly_canonical(drive, ec);
    fs::path cp = fs::weakly_canonical(p, ec);
    if (ec || !within(cp, cd)) return std::nullopt;
    drive = cd;
    p = cp;
  }
  std::string out = "C:";
  for (const auto& part : p.lexically_relative(drive)) {
    std::string s = part.string();
    // The drive folder itself gives "." and a closing slash gives an empty part; neither is a
    // name.
    if (s.empty() || s == ".") continue;
    out += "\\" + s;
  }
  if (out == "C:") out = "C:\\";
  return out;
}

// `missing` affects ENOENT alone; a file used as a folder (ENOTDIR) gives ERROR_PATH_NOT_FOUND
// whatever the caller passed.
DWORD error_from_errno(int err, DWORD missing) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return missing;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD copy_out(std::string_view value, LPSTR buffer, DWORD size) {
  // "C:\WINDOWS" has 10 characters: a size of 10 returns 11 and writes nothing, a size of 11
  // copies it and returns 10. A result below `size` therefore means success.
  if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.data(), value.size());
  buffer[value.size()] = '\0';
  return static_cast<DWORD>(value.size());
}

}  // namespace k32

extern "C" {

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return k32::copy_out(k32::current_directory(), buffer, size);
}

// The new directory is recorded only after chdir succeeds, so a failure at any step leaves both
// the Windows and the host directory as they were.
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto r = k32::resolve(path, &error);
  if (!r) return k32::fail(error, FALSE);
  if (!r->exists) return k32::fail(r->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND, FALSE);
  struct stat st;
  // Can fail even though the entry exists, for example on a link with no target.
  if (::stat(r->host.c_str(), &st) != 0) return k32::fail(k32::error_from_errno(errno), FALSE);
  if (!S_ISDIR(st.st_mode)) return k32::fail(ERROR_DIRECTORY, FALSE);
  // The host working directory follows, so relative host calls agree.
  if (::chdir(r->host.c_str()) != 0) return k32::fail(k32::error_from_errno(errno), FALSE);
  std::string windows = r->windows;
  // "C:\A\" is stored as "C:\A", while "C:\" is three characters long and keeps its backslash.
  if (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
  k32::set_current_directory(windows);
  return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (!name) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  DWORD error = 0;
  auto fp = k32::full_path(name, &error);
  if (!fp) return k32::fail(error, 0);
  std::string text = fp->text();
  DWORD n = k32::copy_out(text, buffer, size);
  // A short buffer makes copy_out return text.size() + 1, and *file_part is then left alone. For
  // "C:\A\b.txt", 10 characters with a last name of 5, it points to buffer + 5.
  if (n == text.size() && file_part) {
    bool has_name = !fp->device && !fp->trailing_separator && !fp->components.empty();
    *file_part = has_name ? buffer + (text.size() - fp->components.back().size()) : nullptr;
  }
  return n;
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return k32::copy_out(k32::kSystemDirectory, buffer, size);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return k32::copy_out(k32::kWindowsDirectory, buffer, size);
}

// TMP wins over TEMP, and an empty value counts as unset. The folder is not checked for existence.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  std::string dir = k32::kWindowsDirectory + std::string("\\Temp");
  for (const char* name : {"TMP", "TEMP"}) {
    auto v = k32::environment_variable(name);
    if (v && !v->empty()) {
      dir = *v;
      break;
    }
  }
  auto fp = k32::full_path(dir);
  // A value full_path refuses is returned as it stands. A closing backslash is added only when
  // missing, so callers can append a file name directly.
  std::string text = fp ? fp->text() : dir;
  if (text.back() != '\\') text += '\\';
  return k32::copy_out(text, buffer, size);
}

}  // extern "C"
