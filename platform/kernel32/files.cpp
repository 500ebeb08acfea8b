// Files and folders of drive C: CreateFileA and the calls on file handles,
// attributes, copy, move, delete, folders and temporary names.
#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device.h"
#include "handles.h"
#include "machine.h"
#include "paths.h"

namespace k32 {
namespace fs = std::filesystem;

namespace {

// The attribute bits CreateFileA accepts from its flags argument. Bits outside this mask, such as
// FILE_ATTRIBUTE_NORMAL, are dropped there, and FILE_ATTRIBUTE_ARCHIVE is added to whatever
// remains.
constexpr DWORD kAttributeFlags =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// The object behind a file or folder handle. It owns the descriptor, which is closed when the last
// reference goes, so a transfer that holds a reference keeps the descriptor open until it is done.
struct File : Object {
  int fd = -1;
  bool directory = false;
  bool readable = false;
  bool writable = false;
  bool delete_on_close = false;
  fs::path host;

  const char* type_name() const override { return "File"; }
  ~File() override {
    if (fd >= 0) ::close(fd);
    if (delete_on_close) ::remove(host.c_str());
  }
};

bool is_device_name(std::string_view n) {
  return n.size() >= 4 && (n[0] == '\\' || n[0] == '/') && (n[1] == '\\' || n[1] == '/') && n[2] == '.' &&
         (n[3] == '\\' || n[3] == '/');
}

// Windows tells a missing last component from a missing folder on the way to it, and programs act
// on the difference.
DWORD missing_error(const Resolved& r) { return r.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

// Resolves `name` to an existing file or folder, or sets the Windows error.
std::optional<Resolved> existing(LPCSTR name, struct stat* st) {
  if (!name) return fail(ERROR_INVALID_PARAMETER, std::nullopt);
  DWORD error = 0;
  auto r = resolve(name, &error);
  if (!r) return fail(error, std::nullopt);
  if (!r->exists) return fail(missing_error(*r), std::nullopt);
  // The entry can vanish after resolve has seen it, so a failing stat is reported like any other
  // failure and callers get a filled `st` whenever they get a result.
  if (::stat(r->host.c_str(), st) != 0) return fail(error_from_errno(errno, missing_error(*r)), std::nullopt);
  return r;
}

// Compares identity, not spelling, so two names that differ in case or lead through a link to one
// file count as the same file.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A program, library or driver that some process runs or has loaded: its
// image is mapped into that process (the kernel host maps the drivers it
// loads), which /proc/PID/maps shows by device and inode. Only files with
// the extensions of images are looked for, so deleting data files costs nothing.
bool image_in_use(const fs::path& host, const struct stat& st) {
  static const char* const kImageExtensions[] = {".exe", ".dll", ".sys", ".drv", ".vxd", ".cpl", ".ocx"};
  std::string extension = host.extension().string();
  if (std::none_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                   [&](const char* e) { return machine::iequals(extension, e); }))
    return false;
  char wanted_dev[32];
  // Builds the device in the form the maps files use, two or more hex digits on each side: major
  // 8, minor 1 becomes "08:01". The inode is decimal there, hence to_string.
  std::snprintf(wanted_dev, sizeof wanted_dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
  std::string wanted_inode = std::to_string(st.st_ino);
  std::error_code ec;
  // With the error code given, an unreadable /proc yields an empty range instead of an exception,
  // and the answer is then false.
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    // Only the folders named by a number are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that has ended meanwhile, or whose maps may not be read, gives no lines here and
    // so counts as not using the file.
    std::ifstream maps(entry.path() / "maps");
    std::string line;
    while (std::getline(maps, line)) {
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      // Only the first five fields are read. The path that may follow can hold spaces or a
      // "(deleted)" mark, and the comparison does not depend on it.
      if (!(fields >> range >> perms >> offset >> dev >> inode)) continue;
      if (inode == wanted_inode && dev == wanted_dev) return true;
    }
  }
  return false;
}

// Repeats short reads until `size` bytes are in or the file ends: with 6 bytes left and 10 asked
// for, it reads 6, then 0, and returns 6. With an offset it uses pread, which leaves the file
// pointer alone, and *offset itself is not changed. On an error it returns -1 with errno set, even
// if some bytes had been read.
ssize_t read_fully(int fd, void* buffer, size_t size, off_t* offset) {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = offset ? ::pread(fd, p + done, size - done, *offset + done) : ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

// The counterpart of read_fully: it returns `size` or -1, never a smaller count. After -1 some of
// the bytes may already be in the file. A size of 0 makes no system call, so a null buffer is fine
// then.
ssize_t write_fully(int fd, const void* buffer, size_t size, off_t* offset) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = offset ? ::pwrite(fd, p + done, size - done, *offset + done) : ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

// What ReadFile and WriteFile check before a transfer: a handle of a file
// (not of a folder), a buffer when there are bytes to move, and the access
// the handle was opened for. Null with the last error set when one fails;
// from a valid handle on, `done` (where given) starts at 0.
std::shared_ptr<File> file_for_transfer(HANDLE h, const void* buffer, DWORD size, LPDWORD done, bool write) {
  auto f = lookup_as<File>(h);
  if (!f) return fail(ERROR_INVALID_HANDLE, std::shared_ptr<File>());
  if (done) *done = 0;
  if (f->directory) return fail(ERROR_INVALID_FUNCTION, std::shared_ptr<File>());
  // A null buffer with a size of 0 passes, since nothing will be read from or written to it.
  if (!buffer && size) return fail(ERROR_INVALID_PARAMETER, std::shared_ptr<File>());
  if (!(write ? f->writable : f->readable)) return fail(ERROR_ACCESS_DENIED, std::shared_ptr<File>());
  return f;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// OffsetHigh 1 and Offset 0x10 give 0x100000010.
off_t overlapped_offset(const OVERLAPPED& o) { return static_cast<off_t>((uint64_t(o.OffsetHigh) << 32) | o.Offset); }

// A transfer at an OVERLAPPED's offset is done at once: a handle opened
// without FILE_FLAG_OVERLAPPED moves its file pointer past it too, and the
// structure and its event tell the result.
void complete_overlapped(const File& f, OVERLAPPED& o, off_t offset, ssize_t n) {
  ::lseek(f.fd, offset + n, SEEK_SET);
  o.Internal = 0;
  o.InternalHigh = static_cast<ULONG_PTR>(n);
  // The event comes last, so a thread it wakes finds the result fields already filled in.
  if (o.hEvent) SetEvent(o.hEvent);
}

// Copies `from` into a new file beside `to` and renames it into place, so a
// failed copy never leaves a half-written target. Keeps the data, the
// permission bits, the attributes and the times.
bool copy_file(const fs::path& from, const fs::path& to, bool replace, DWORD* error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = error_from_errno(errno);
    return false;
  }
  struct stat st;
  ::fstat(in, &st);
  // The temporary file lies in the target's folder so that the final rename stays within one file
  // system. mkostemp writes the chosen name over the X's, which is why it gets the string's own
  // buffer.
  std::string temp = (to.parent_path() / ".~copy.XXXXXX").string();
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    *error = error_from_errno(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  off_t left = st.st_size;
  // With a null offset sendfile advances the position of `in`, so each round goes on where the
  // last one stopped. If the source shrinks during the copy, sendfile returns 0 before `left`
  // does; that is an error, not a reason to loop on.
  while (ok && left > 0) {
    ssize_t n = ::sendfile(out, in, nullptr, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      *error = n < 0 ? error_from_errno(errno) : ERROR_GEN_FAILURE;
      break;
    }
    left -= n;
  }
  if (ok) {
    char attrs[64];
    // A source without the attribute gives a negative count and nothing is set on the copy. This
    // must come before fchmod: setting a user attribute needs write permission on the file, which
    // the source's mode may not grant.
    ssize_t n = ::fgetxattr(in, "user.simpc.attributes", attrs, sizeof attrs);
    if (n > 0) ::fsetxattr(out, "user.simpc.attributes", attrs, static_cast<size_t>(n), 0);
    // The times are set after the data, since writing would move the modification time again.
    // mkostemp creates the file with mode 0600, so the source's permission bits have to be put on
    // it explicitly.
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 07777);
  }
  ::close(in);
  // close can report a write error that did not show earlier, so its result counts. It stands
  // first in the condition so that the descriptor is closed on the failure path too, where the
  // earlier error is kept.
  if (::close(out) != 0 && ok) {
    ok = false;
    *error = error_from_errno(errno);
  }
  if (ok) {
    // Without `replace`, RENAME_NOREPLACE makes the kernel refuse a target that appeared after the
    // caller's own check; a plain rename would overwrite it.
    int rc = replace ? ::rename(temp.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
      ok = false;
      *error = errno == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(errno);
    }
  }
  // After a successful rename the temporary name no longer exists; on every other way here it must
  // be removed.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Needs a machine root. Both users check for an empty root first, as the path would otherwise be
// relative to the current folder.
fs::path pending_renames_file() { return machine::root() / "pending-renames"; }

// Appends one line to the list that run_pending_renames works through later. The source only has
// to resolve; whether it exists is found out when the line is carried out.
bool record_pending_rename(LPCSTR from, LPCSTR to, DWORD flags) {
  DWORD error = 0;
  auto source = resolve(from, &error);
  if (!source) return fail(error, FALSE);
  // The line is source, tab, target. A "!" before the target allows replacing, and an empty target
  // means delete: C:\A.TXT, a tab and !C:\B.TXT moves A.TXT over an existing B.TXT. The mark is
  // unambiguous because a resolved path starts with its drive letter.
  std::string line = source->windows + "\t";
  if (to) {
    auto target = resolve(to, &error);
    if (!target) return fail(error, FALSE);
    if (flags & MOVEFILE_REPLACE_EXISTING) line += "!";
    line += target->windows;
  }
  line += "\n";
  // The lock keeps this line from landing between the read and the truncation in
  // run_pending_renames, where it would be lost. Closing the descriptor releases it.
  int fd = ::open(pending_renames_file().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error_from_errno(errno), FALSE);
  ::flock(fd, LOCK_EX);
  ssize_t n = write_fully(fd, line.data(), line.size(), nullptr);
  // Kept aside because close may overwrite errno before the error is reported.
  int saved = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(line.size())) return fail(error_from_errno(saved), FALSE);
  return TRUE;
}

}  // namespace

// Takes the whole list and empties it under the lock, then carries out the lines in order with the
// lock released. A line that fails is logged and not put back. Returns how many succeeded; no
// machine root or no list gives 0.
size_t run_pending_renames() {
  if (machine::root().empty()) return 0;
  int fd = ::open(pending_renames_file().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  ::flock(fd, LOCK_EX);
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  if (::ftruncate(fd, 0) != 0) machine::log("boot", "pending renames: the list could not be cleared");
  ::close(fd);

  size_t done = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      machine::log("boot", "pending renames: bad line skipped: " + line);
      continue;
    }
    // The split is at the first tab, as record_pending_rename wrote it.
    std::string from = line.substr(0, tab), to = line.substr(tab + 1);
    BOOL ok;
    if (to.empty()) {
      // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit among them, so it is tested
      // first. A missing source then goes to DeleteFileA, which sets the error that the log line
      // below reports.
      DWORD a = GetFileAttributesA(from.c_str());
      ok = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? RemoveDirectoryA(from.c_str())
                                                                             : DeleteFileA(from.c_str());
    } else if (to[0] == '!') {
      ok = MoveFileExA(from.c_str(), to.c_str() + 1, MOVEFILE_REPLACE_EXISTING);
    } else {
      ok = MoveFileExA(from.c_str(), to.c_str(), 0);
    }
    if (ok) {
      ++done;
    } else {
      machine::log("boot", "pending rename of " + from + " to " + (to.empty() ? "(delete)" : to) +
                               " failed with error " + std::to_string(GetLastError()));
    }
  }
  return done;
}

// Lends the descriptor without passing on ownership: it stays valid only as long as the handle is
// open. Handles that are not files give -1.
int file_descriptor(HANDLE handle) {
  auto f = lookup_as<File>(handle);
  return f ? f->fd : -1;
}

}  // namespace k32

using k32::fail;

extern "C" {

// Device names go to open_device. For everything else the order is: check the arguments, resolve
// the name, treat folders apart, then create or open the file and wrap the descriptor in a File.
// The share mode is used for devices only.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD flags, HANDLE) {
  if (!name) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string_view n = name;
  if (k32::is_device_name(n)) {
    std::string device(n.substr(4));
    // A device name is a single component, so a further slash after the prefix counts as not
    // found.
    if (device.empty() || device.find_first_of("\\/") != std::string::npos)
      return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    return k32::open_device(device.c_str(), access, share);
  }
  // The five dispositions are consecutive numbers from CREATE_NEW to TRUNCATE_EXISTING, so two
  // comparisons cover them.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  bool all = access & (GENERIC_ALL | MAXIMUM_ALLOWED);
  bool want_read = all || (access & (GENERIC_READ | FILE_READ_DATA));
  bool want_write = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
  // Append access without any wider write access maps to O_APPEND, and the kernel then puts each
  // write at the end. GENERIC_READ with FILE_APPEND_DATA, for example, opens as O_RDWR with
  // O_APPEND.
  bool append_only = (access & FILE_APPEND_DATA) && !all && !(access & (GENERIC_WRITE | FILE_WRITE_DATA));
  if (disposition == TRUNCATE_EXISTING && !want_write) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

  DWORD error = 0;
  auto r = k32::resolve(n, &error);
  if (!r) return fail(error, INVALID_HANDLE_VALUE);
  if (!r->parent_exists) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  struct stat st;
  bool exists = r->exists && ::stat(r->host.c_str(), &st) == 0;

  auto file = std::make_shared<k32::File>();
  file->host = r->host;
  file->delete_on_close = flags & FILE_FLAG_DELETE_ON_CLOSE;

  if (exists && S_ISDIR(st.st_mode)) {
    // Folders open only for their handle (times, change notification), and
    // only when the caller asks with backup semantics.
    if (disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
      return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    file->fd = ::open(r->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->fd < 0) return fail(k32::error_from_errno(errno), INVALID_HANDLE_VALUE);
    file->directory = true;
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return k32::insert_handle(file);
  }

  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (exists) {
    if (disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS empties the file even when only read access is asked for, so `truncate` is
    // checked along with write access.
    if ((want_write || truncate) && k32::is_read_only(r->host, st))
      return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }

  // A caller that asks for neither read nor write gets O_RDONLY; the `readable` flag stays false,
  // so ReadFile still refuses the handle.
  int mode = want_read && want_write ? O_RDWR : want_write ? O_WRONLY : O_RDONLY;
  if (append_only) mode |= O_APPEND;
  mode |= O_CLOEXEC;
  bool created = false;
  int fd = -1;
  // O_EXCL tells for certain whether this call made the file, even when another process creates it
  // at the same moment. With CREATE_ALWAYS and OPEN_ALWAYS, EEXIST is no failure and leads on to
  // the plain open below.
  if (disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) {
    fd = ::open(r->host.c_str(), mode | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
    } else if (errno != EEXIST || disposition == CREATE_NEW) {
      return fail(errno == EEXIST ? ERROR_FILE_EXISTS : k32::error_from_errno(errno), INVALID_HANDLE_VALUE);
    }
  }
  if (fd < 0) {
    // Truncating by path works whatever `mode` is; with read access only, the descriptor opened
    // below could not be used for it.
    if (truncate && ::truncate(r->host.c_str(), 0) != 0)
      return fail(k32::error_from_errno(errno), INVALID_HANDLE_VALUE);
    fd = ::open(r->host.c_str(), mode);
    // A handle without data access must not fail because the host file is unreadable. An O_PATH
    // descriptor needs no permission on the file itself and still serves fstat, so GetFileSize
    // works on it.
    if (fd < 0 && errno == EACCES && !want_read && !want_write) fd = ::open(r->host.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return fail(k32::error_from_errno(errno), INVALID_HANDLE_VALUE);
  }
  file->fd = fd;
  file->readable = want_read;
  file->writable = want_write;
  // Attributes belong to a file that is new or started afresh; OPEN_ALWAYS on an existing file
  // leaves them as they were. They are set after the open, so a read-only attribute does not stop
  // this handle from writing.
  if ((created || disposition == CREATE_ALWAYS) && (flags & k32::kAttributeFlags)) {
    DWORD ignored = 0;
    k32::set_file_attributes(r->host, (flags & k32::kAttributeFlags) | FILE_ATTRIBUTE_ARCHIVE, &ignored);
  }
  // Success still carries ERROR_ALREADY_EXISTS when the file was there before, which is how
  // callers of CREATE_ALWAYS and OPEN_ALWAYS tell the two cases apart.
  bool reopened = !created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return k32::insert_handle(file);
}

BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
  auto f = k32::file_for_transfer(h, buffer, size, done, false);
  if (!f) return FALSE;
  off_t offset = overlapped ? k32::overlapped_offset(*overlapped) : 0;
  ssize_t n = k32::read_fully(f->fd, buffer, size, overlapped ? &offset : nullptr);
  if (n < 0) return fail(k32::error_from_errno(errno), FALSE);
  if (done) *done = static_cast<DWORD>(n);
  if (overlapped) {
    k32::complete_overlapped(*f, *overlapped, offset, n);
    // End of file differs by call: without OVERLAPPED it is TRUE with 0 bytes, with it FALSE and
    // ERROR_HANDLE_EOF. A read of 0 bytes is not an end of file.
    if (n == 0 && size > 0) return fail(ERROR_HANDLE_EOF, FALSE);
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
  auto f = k32::file_for_transfer(h, buffer, size, done, true);
  if (!f) return FALSE;
  off_t offset = 0;
  if (overlapped) {
    // Both halves set to 0xFFFFFFFF are a special value, not an offset, so they must be caught
    // before overlapped_offset combines them.
    if (overlapped->Offset == 0xFFFFFFFF && overlapped->OffsetHigh == 0xFFFFFFFF) {
      offset = ::lseek(f->fd, 0, SEEK_END);  // "write at the end of the file"
    } else {
      offset = k32::overlapped_offset(*overlapped);
    }
  }
  ssize_t n = k32::write_fully(f->fd, buffer, size, overlapped ? &offset : nullptr);
  if (n < 0) return fail(k32::error_from_errno(errno), FALSE);
  if (done) *done = static_cast<DWORD>(n);
  if (overlapped) k32::complete_overlapped(*f, *overlapped, offset, n);
  return TRUE;
}

// Works out the target and checks it before the descriptor is moved, so a rejected request leaves
// the file pointer where it was.
DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distance_high, DWORD method) {
  auto f = k32::lookup_as<k32::File>(h);
  if (!f) return fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
  // With a high half, the low half counts as unsigned; the cast keeps its sign from spilling into
  // the upper bits. High 1 and distance -1 give 0x1FFFFFFFF. Without a high half the distance is
  // signed, and -1 means one byte back.
  int64_t move = distance_high ? static_cast<int64_t>((uint64_t(uint32_t(*distance_high)) << 32) | uint32_t(distance))
                               : int64_t(distance);
  int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = ::lseek(f->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      if (::fstat(f->fd, &st) != 0) return fail(k32::error_from_errno(errno), INVALID_SET_FILE_POINTER);
      base = st.st_size;
      break;
    }
    default: return fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  }
  // Only a failed lseek in the FILE_CURRENT case makes the base negative, and errno is still that
  // call's.
  if (base < 0) return fail(k32::error_from_errno(errno), INVALID_SET_FILE_POINTER);
  int64_t target = base + move;
  if (target < 0) return fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
  // Without a place for the high half, the position must fit the return value and differ from
  // 0xFFFFFFFF, which means failure. 0xFFFFFFFE is thus the largest one allowed.
  if (!distance_high && target > 0xFFFFFFFE) return fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  if (::lseek(f->fd, target, SEEK_SET) < 0) return fail(k32::error_from_errno(errno), INVALID_SET_FILE_POINTER);
  if (distance_high) *distance_high = static_cast<LONG>(target >> 32);
  SetLastError(ERROR_SUCCESS);  // callers tell a position of 0xFFFFFFFF from failure this way
  return static_cast<DWORD>(target);
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD size_high) {
  auto f = k32::lookup_as<k32::File>(h);
  if (!f) return fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return fail(k32::error_from_errno(errno), INVALID_FILE_SIZE);
  uint64_t size = f->directory ? 0 : static_cast<uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF can be a real size, so the last error is cleared to tell it from
  // INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  auto f = k32::lookup_as<k32::File>(h);
  if (!f) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!f->writable) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (::fsync(f->fd) != 0) return fail(k32::error_from_errno(errno), FALSE);
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  struct stat st;
  auto r = k32::existing(name, &st);
  if (!r) return INVALID_FILE_ATTRIBUTES;
  return k32::file_attributes(r->host, st);
}

BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes) {
  struct stat st;
  auto r = k32::existing(name, &st);
  if (!r) return FALSE;
  DWORD error = 0;
  if (!k32::set_file_attributes(r->host, attributes, &error)) return fail(error, FALSE);
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  struct stat src;
  auto s = k32::existing(from, &src);
  if (!s) return FALSE;
  if (S_ISDIR(src.st_mode)) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (!to) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto d = k32::resolve(to, &error);
  if (!d) return fail(error, FALSE);
  if (!d->parent_exists) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  struct stat dst;
  if (d->exists && ::stat(d->host.c_str(), &dst) == 0) {
    // Checked before fail_if_exists, so copying a file onto itself is a sharing violation
    // whichever way that flag is set.
    if (k32::same_file(src, dst)) return fail(ERROR_SHARING_VIOLATION, FALSE);
    if (fail_if_exists) return fail(ERROR_FILE_EXISTS, FALSE);
    if (S_ISDIR(dst.st_mode) || k32::is_read_only(d->host, dst)) return fail(ERROR_ACCESS_DENIED, FALSE);
  }
  if (!k32::copy_file(s->host, d->host, !fail_if_exists, &error)) return fail(error, FALSE);
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  struct stat st;
  auto r = k32::existing(name, &st);
  if (!r) return FALSE;
  if (S_ISDIR(st.st_mode) || k32::is_read_only(r->host, st)) return fail(ERROR_ACCESS_DENIED, FALSE);
  // Linux would unlink a running program without complaint, while Windows refuses; this check
  // brings the refusal back. It comes after the cheaper checks because it may walk through every
  // process.
  if (k32::image_in_use(r->host, st)) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (::unlink(r->host.c_str()) != 0) return fail(k32::error_from_errno(errno), FALSE);
  return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from) return fail(ERROR_INVALID_PARAMETER, FALSE);
  // A delayed move is only written down. It is handled before the null check on `to`, because a
  // null target is valid here and means delete at the next start.
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    if (flags & MOVEFILE_COPY_ALLOWED) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (machine::root().empty()) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    return k32::record_pending_rename(from, to, flags);
  }
  if (!to) return fail(ERROR_INVALID_PARAMETER, FALSE);
  struct stat src;
  auto s = k32::existing(from, &src);
  if (!s) return FALSE;
  DWORD error = 0;
  auto d = k32::resolve(to, &error);
  if (!d) return fail(error, FALSE);
  if (!d->parent_exists) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  std::filesystem::path target = d->host;
  struct stat dst;
  if (d->exists && ::stat(d->host.c_str(), &dst) == 0) {
    if (k32::same_file(src, dst)) {
      // The same file under another spelling: a change of case.
      std::string wanted = d->windows.substr(d->windows.find_last_of('\\') + 1);
      // The resolved host path carries the spelling on disk, so the new name is taken from the
      // Windows path as the caller wrote it: C:\DIR\Readme.txt gives "Readme.txt" in the same host
      // folder.
      target = d->host.parent_path() / wanted;
      if (target == s->host) return TRUE;
      if (::rename(s->host.c_str(), target.c_str()) != 0) return fail(k32::error_from_errno(errno), FALSE);
      return TRUE;
    }
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS, FALSE);
    // Replacing works between plain files only; a folder on either side is refused.
    if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || k32::is_read_only(d->host, dst))
      return fail(ERROR_ACCESS_DENIED, FALSE);
  }
  int rc = (flags & MOVEFILE_REPLACE_EXISTING)
               ? ::rename(s->host.c_str(), target.c_str())
               : ::renameat2(AT_FDCWD, s->host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc == 0) return TRUE;
  if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS, FALSE);
  if (errno != EXDEV) return fail(k32::error_from_errno(errno), FALSE);
  // EXDEV means the target lies on another host file system, where rename cannot reach. A file may
  // then be copied if the caller allows it; a folder may not.
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) return fail(ERROR_NOT_SAME_DEVICE, FALSE);
  if (!k32::copy_file(s->host, target, flags & MOVEFILE_REPLACE_EXISTING, &error)) return fail(error, FALSE);
  // The source goes only after the copy is in place under its final name. If this unlink fails,
  // both files remain and the call reports the error.
  if (::unlink(s->host.c_str()) != 0) return fail(k32::error_from_errno(errno), FALSE);
  return TRUE;
}

// Never replaces an existing target, but may fall back to copying a file across file systems.
BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto r = k32::resolve(name, &error);
  if (!r) return fail(error, FALSE);
  if (r->exists) return fail(ERROR_ALREADY_EXISTS, FALSE);
  if (!r->parent_exists) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  if (::mkdir(r->host.c_str(), 0777) != 0) return fail(k32::error_from_errno(errno, ERROR_PATH_NOT_FOUND), FALSE);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
  struct stat st;
  auto r = k32::existing(name, &st);
  if (!r) return FALSE;
  struct stat link;
  // existing() follows links, so a link to a folder looks like a folder in `st`. lstat shows the
  // link itself, which is refused because rmdir cannot remove it.
  if (!S_ISDIR(st.st_mode) || (::lstat(r->host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)))
    return fail(ERROR_DIRECTORY, FALSE);
  if (r->windows == "C:\\" || k32::is_read_only(r->host, st))
    return fail(ERROR_ACCESS_DENIED, FALSE);
  if (::rmdir(r->host.c_str()) != 0) return fail(k32::error_from_errno(errno), FALSE);
  return TRUE;
}

// Builds names of the form folder, up to three characters of prefix, hex number, ".TMP": C:\TEMP,
// "abcd" and 0x1A2B give C:\TEMP\abc1A2B.TMP. A nonzero `unique` only formats the name; with 0 a
// free number is searched for and its file is created empty.
UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!path || !out) return fail(ERROR_INVALID_PARAMETER, 0u);
  DWORD error = 0;
  auto dir = k32::full_path(path, &error);
  if (!dir) return fail(error, 0u);
  std::string base = dir->text();
  // A drive's root already ends in a backslash; other folders do not.
  if (base.back() != '\\') base += '\\';
  base += std::string(prefix ? prefix : "").substr(0, 3);
  auto name_for = [&](UINT u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", u & 0xFFFFu);
    return base + hex + ".TMP";
  };
  // Tests the longest possible number, four digits, so whichever name is chosen later fits a
  // buffer of MAX_PATH characters with its terminator.
  if (name_for(0xFFFF).size() >= MAX_PATH) return fail(ERROR_BUFFER_OVERFLOW, 0u);
  if (unique != 0) {
    std::string name = name_for(unique);
    std::memcpy(out, name.c_str(), name.size() + 1);
    // Returned as given, although only its low 16 bits appear in the name.
    return unique;
  }
  auto r = k32::resolve(dir->text(), &error);
  struct stat st;
  if (!r || !r->exists || ::stat(r->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(ERROR_DIRECTORY, 0u);
  // Process id and time spread the starting points, so programs running side by side seldom try
  // the same names first.
  UINT start = static_cast<UINT>((::getpid() * 2654435761u) ^ static_cast<UINT>(std::time(nullptr)));
  // Visits each 16-bit number once, wrapping round: from 0xFFFE it goes to 0xFFFF, skips 0 and
  // continues with 1. Zero is left out because returning it means failure.
  for (UINT i = 0; i <= 0xFFFF; ++i) {
    UINT u = (start + i) & 0xFFFF;
    if (u == 0) continue;
    std::string name = name_for(u);
    // CREATE_NEW tests for the name and claims it in one step, so two callers cannot both get the
    // same file.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::memcpy(out, name.c_str(), name.size() + 1);
      return u;
    }
    // Only a taken name is worth another try. Any other error would come back for the next number
    // too, and the last error from CreateFileA is left for the caller.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  return fail(ERROR_FILE_EXISTS, 0u);
}

}  // extern "C"
