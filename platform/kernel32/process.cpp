// Processes: CreateProcessA starts a program of drive C: (a host program
// copied there) as a real process, and its handle is waited on through an
// event a watcher thread sets when the child ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "environment.h"
#include "handles.h"
#include "machine_signals.h"
#include "paths.h"
#include "process_identity.h"
#include "search.h"
#include "startup.h"

#ifndef P_PIDFD
// watch casts this to idtype_t, because older C library headers lack the name.
#define P_PIDFD 3
#endif

namespace k32 {
namespace {

// What the parent knows of one child; shared by its process and thread
// handles and its watcher, so it outlives whichever goes first.
struct Child {
  pid_t pid = 0;
  // Guards the fields the watcher and the handle calls both use. CreateProcessA fills them in
  // without it, before the watcher thread starts.
  std::mutex mutex;
  int pidfd = -1;      // closed by the watcher once the child is reaped
  int exit_pipe = -1;  // read end: the full 32-bit code of ExitProcess
  bool exited = false;
  DWORD exit_code = STILL_ACTIVE;
  // The code given to TerminateProcess; SIGKILL itself carries none, so the watcher takes it from
  // here.
  std::optional<DWORD> terminated_with;
  std::shared_ptr<Object> exit_event;  // manual reset, set at exit
};

// A wait on the handle is passed on to the child's exit event. Holding the Child by shared_ptr
// keeps the exit code readable after the process has ended.
struct Process : Object {
  std::shared_ptr<Child> child;
  explicit Process(std::shared_ptr<Child> c) : child(std::move(c)) {}
  const char* type_name() const override { return "Process"; }
  std::shared_ptr<Object> wait_target() override { return child->exit_event; }
};

// The child's primary thread: it ends with the process.
struct PrimaryThread : Object {
  std::shared_ptr<Child> child;
  explicit PrimaryThread(std::shared_ptr<Child> c) : child(std::move(c)) {}
  const char* type_name() const override { return "Thread"; }
  std::shared_ptr<Object> wait_target() override { return child->exit_event; }
};

// A process opened by its id: which one it was when it was opened.
struct OpenedProcess : Object {
  ProcessRef process;
  explicit OpenedProcess(ProcessRef p) : process(p) {}
  const char* type_name() const override { return "Process"; }
};

// The exit code Windows reports for a process a signal ended.
DWORD code_for_signal(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: return EXCEPTION_ACCESS_VIOLATION;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case SIGABRT: return 3;  // what abort() exits with
    default: return 1;
  }
}

// SetEvent takes a handle but the Child holds the object, so a handle is made for the one call and
// removed again.
void signal_event(const std::shared_ptr<Object>& event) {
  if (!event) return;
  HANDLE h = insert_handle(event);
  SetEvent(h);
  remove_handle(h);
}

// Runs on its own detached thread, one per child, and is the place where a started child is
// reaped. The lock is taken only after the wait, so GetExitCodeProcess and TerminateProcess are
// not held up while the child runs.
void watch(std::shared_ptr<Child> child) {
  siginfo_t info{};
  int rc;
  do {
    // Waiting on the pidfd rather than the pid rules out mistaking a later process with a reused
    // number for this child.
    rc = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child->pidfd), &info, WEXITED);
  } while (rc != 0 && errno == EINTR);
  std::lock_guard lock(child->mutex);
  DWORD code = 0;  // reaped by someone else (SIGCHLD ignored): the code is lost
  if (rc == 0 && info.si_code == CLD_EXITED) {
    // The host keeps just the low 8 bits of an exit code. After ExitProcess(0x12345) the status is
    // 0x45 and the pipe holds 0x12345; the low bytes agree, so the full value is used. If the
    // child wrote nothing, or the bytes differ, the status stands.
    code = static_cast<DWORD>(info.si_status & 0xFF);
    uint32_t full = 0;
    if (child->exit_pipe >= 0 && ::read(child->exit_pipe, &full, sizeof full) == sizeof full && (full & 0xFF) == code)
      code = full;
  } else if (rc == 0) {
    code = (info.si_status == SIGKILL && child->terminated_with) ? *child->terminated_with
                                                                  : code_for_signal(info.si_status);
  }
  // Code, flag and closed descriptors change under one lock, so whoever sees exited as false still
  // has a usable pidfd. The event comes last: a woken waiter that asks for the exit code finds it
  // set.
  child->exit_code = code;
  child->exited = true;
  ::close(child->pidfd);
  child->pidfd = -1;
  if (child->exit_pipe >= 0) ::close(child->exit_pipe);
  child->exit_pipe = -1;
  signal_event(child->exit_event);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A program named on a command line: ".exe" when it has no extension, looked
// for where Windows looks when no folder is given.
std::optional<Resolved> find_program(std::string name, DWORD* error) {
  size_t cut = name.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  if (last.find('.') == std::string::npos) name += ".exe";
  if (cut != std::string::npos) return existing_file(name, error);
  std::vector<std::string> folders;
  // The folders are listed in order of precedence: the running program's own, the current one, the
  // system and Windows folders, then the path.
  if (auto f = program_folder()) folders.push_back(*f);
  folders.push_back(current_directory());
  folders.push_back(kSystemDirectory);
  folders.push_back(kWindowsDirectory);
  for (auto& f : path_folders()) folders.push_back(f);
  auto r = find_in(folders, name);
  if (!r) *error = ERROR_FILE_NOT_FOUND;
  return r;
}

// The program a command line starts: a quoted first token, or else the
// shortest run of blank-separated words that names an existing program, as
// Windows tries "C:\Program", "C:\Program Files\My", ... in turn.
std::optional<Resolved> program_of(std::string_view line, DWORD* error) {
  // On failure *error is set and nothing is returned; an empty or blank line gives
  // ERROR_FILE_NOT_FOUND.
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  line = line.substr(i);
  *error = ERROR_FILE_NOT_FOUND;
  if (line.empty()) return std::nullopt;
  if (line[0] == '"') {
    size_t close = line.find('"', 1);
    // For `"a b" c` the closing quote is at 4, so 3 characters from index 1 give "a b". Without a
    // closing quote the rest of the line is the name.
    return find_program(std::string(line.substr(1, close == std::string_view::npos ? close : close - 1)), error);
  }
  std::optional<DWORD> first_error;
  // `end` runs up to and including the line's length, so the whole line is the last candidate. For
  // "C:\My App\x.exe -v" the tries are "C:\My", then "C:\My App\x.exe". Runs of blanks are
  // skipped, so no candidate is tried twice with extra blanks at its end.
  for (size_t end = 0; end <= line.size(); ++end) {
    if (end < line.size() && !blank(line[end])) continue;
    if (end >= MAX_PATH) break;
    DWORD e = 0;
    if (auto r = find_program(std::string(line.substr(0, end)), &e)) return r;
    // If nothing matches, the error of the shortest candidate is reported, not that of a longer
    // guess that includes arguments.
    if (!first_error) first_error = e;
    while (end + 1 < line.size() && blank(line[end + 1])) ++end;
  }
  *error = first_error.value_or(ERROR_FILE_NOT_FOUND);
  return std::nullopt;
}

// Accepts ELF files and "#!" scripts. A file under 4 bytes fails the read and is refused.
bool is_program(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  if (!in) return false;
  // The literal is split because E is a hex digit and would be read as part of the \x escape.
  return std::memcmp(magic, "\x7f" "ELF", 4) == 0 || (magic[0] == '#' && magic[1] == '!');
}

// The pointers lead into the strings of `v`, which must stay alive and unchanged while they are
// used. The closing null is what marks the end of argv and envp.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Sends the full 32-bit code through the pipe before _exit cuts it to 8 bits. If there is no pipe
// or the write fails, the parent is left with the low byte. _exit runs no exit handlers and
// flushes no streams.
[[noreturn]] void end_process(UINT code) {
  int fd = startup().exit_code_fd;
  if (fd >= 0) {
    uint32_t full = code;
    ssize_t ignored = ::write(fd, &full, sizeof full);
    (void)ignored;
  }
  ::_exit(static_cast<int>(code));
}

std::string build_command_line() {
  // A line handed over at start is preferred, since one rebuilt from the arguments may be quoted
  // differently.
  if (startup().command_line) return *startup().command_line;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t b = 0;
  // Each argument ends in NUL, and empty ones are kept: "a", NUL, NUL, "b", NUL gives "a", "" and
  // "b".
  while (b < raw.size()) {
    size_t e = raw.find('\0', b);
    if (e == std::string::npos) e = raw.size();
    args.push_back(raw.substr(b, e - b));
    b = e + 1;
  }
  return join_command_line(args);
}

}  // namespace
}  // namespace k32

namespace k32 {

std::optional<ProcessRef> process_of(HANDLE process) {
  if (process == kCurrentProcess) return ProcessRef{::getpid(), process_start_time(::getpid())};
  if (auto opened = lookup_as<OpenedProcess>(process)) return opened->process;
  if (auto child = lookup_as<Process>(process))
    return ProcessRef{child->child->pid, process_start_time(child->child->pid)};
  return std::nullopt;
}

}  // namespace k32

using k32::fail;

extern "C" {

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD id) {
  const auto pid = static_cast<pid_t>(id);
  const uint64_t start = id == 0 || id > INT32_MAX ? 0 : k32::process_start_time(pid);
  if (start == 0) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  HANDLE h = k32::insert_handle(std::make_shared<k32::OpenedProcess>(k32::ProcessRef{pid, start}));
  return h ? h : fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
}

DWORD WINAPI GetProcessId(HANDLE process) {
  auto p = k32::process_of(process);
  return p ? static_cast<DWORD>(p->pid) : fail(ERROR_INVALID_HANDLE, DWORD{0});
}

BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD flags, LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                           LPPROCESS_INFORMATION info) {
  if ((!application && !command_line) || !info) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (flags & CREATE_UNICODE_ENVIRONMENT) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (flags & CREATE_SUSPENDED) return fail(ERROR_NOT_SUPPORTED, FALSE);
  std::string line = command_line ? command_line : application;

  DWORD error = 0;
  // An application name is taken as it is: no search, no extension added.
  auto program = application ? k32::existing_file(application, &error) : k32::program_of(line, &error);
  if (!program) return fail(error, FALSE);
  if (!k32::is_program(program->host)) return fail(ERROR_BAD_EXE_FORMAT, FALSE);

  std::string folder = current_directory ? std::string(current_directory) : k32::current_directory();
  auto dir = k32::resolve(folder, &error);
  struct stat st;
  if (!dir || !dir->exists || ::stat(dir->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (current_directory) return fail(ERROR_DIRECTORY, FALSE);
    dir = k32::resolve("C:\\");  // the parent's folder is gone
    if (!dir) return fail(ERROR_PATH_NOT_FOUND, FALSE);
  }

  auto windows_env = environment ? k32::parse_environment_block(static_cast<const char*>(environment))
                                 : k32::environment();
  auto env = k32::child_environment(windows_env);
  env.push_back(std::string(k32::kCommandLineVariable) + "=" + line);
  if (startup_info && (startup_info->dwFlags & STARTF_USESHOWWINDOW))
    env.push_back(std::string(k32::kShowWindowVariable) + "=" + std::to_string(startup_info->wShowWindow));

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(k32::error_from_errno(errno), FALSE);
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  int child_fd = pipe_fds[1] == 3 ? 4 : 3;
  env.push_back(std::string(k32::kExitCodeVariable) + "=" + std::to_string(child_fd));

  auto args = k32::split_command_line(line);
  if (args.empty()) args.push_back(program->host.string());
  auto argv = k32::c_strings(args);
  auto envp = k32::c_strings(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir->host.c_str());
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], child_fd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short spawn_flags = 0;
  if (flags & CREATE_NEW_PROCESS_GROUP) {
    spawn_flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  machine::start_with_default_signals(attr, spawn_flags);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program->host.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return fail(k32::error_from_errno(rc), FALSE);
  }

  auto child = std::make_shared<k32::Child>();
  child->pid = pid;
  child->exit_pipe = pipe_fds[0];
  child->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (child->pidfd < 0) {
    int saved = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(pipe_fds[0]);
    return fail(k32::error_from_errno(saved), FALSE);
  }
  if (HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    child->exit_event = k32::lookup_handle(event);
    k32::remove_handle(event);
  }
  std::thread(k32::watch, child).detach();

  info->hProcess = k32::insert_handle(std::make_shared<k32::Process>(child));
  info->hThread = k32::insert_handle(std::make_shared<k32::PrimaryThread>(child));
  info->dwProcessId = static_cast<DWORD>(pid);
  info->dwThreadId = static_cast<DWORD>(pid);  // a process's first thread has its id
  return TRUE;
}

// Results above 31 mean success, so 33 is returned for a started program and errors must fit in 0
// to 31.
UINT WINAPI WinExec(LPCSTR command_line, UINT show) {
  if (!command_line) return 0;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable string, so the constant one is copied.
  std::string line = command_line;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    DWORD e = GetLastError();
    // ERROR_BAD_EXE_FORMAT is 193, too large for this range, and becomes ERROR_BAD_FORMAT, 11.
    // ERROR_FILE_NOT_FOUND, 2, passes unchanged; other large codes become 0.
    if (e == ERROR_BAD_EXE_FORMAT) return ERROR_BAD_FORMAT;
    return e <= 31 ? e : 0;
  }
  // Closing the handles does not end the program; the watcher holds its own reference and still
  // reaps it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

LPSTR WINAPI GetCommandLineA(void) {
  // Built on the first call and kept, so each caller gets the same buffer and the pointer stays
  // valid.
  static std::string line = k32::build_command_line();
  return line.data();
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code) {
  if (!code) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (process == k32::kCurrentProcess) {
    *code = STILL_ACTIVE;
    return TRUE;
  }
  // A thread handle is refused here, although it refers to the same Child.
  auto p = k32::lookup_as<k32::Process>(process);
  if (!p) return fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard lock(p->child->mutex);
  *code = p->child->exited ? p->child->exit_code : STILL_ACTIVE;
  return TRUE;
}

// Returns once the signal is sent, without waiting for the end; callers wait on the handle for
// that. On the current process it does not return and, unlike ExitProcess, flushes nothing.
BOOL WINAPI TerminateProcess(HANDLE process, UINT code) {
  if (process == k32::kCurrentProcess) k32::end_process(code);
  auto p = k32::lookup_as<k32::Process>(process);
  if (!p) return fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard lock(p->child->mutex);
  // Tested under the lock because the watcher sets pidfd to -1 when it marks the exit.
  if (p->child->exited) return fail(ERROR_ACCESS_DENIED, FALSE);
  // The watcher needs the same lock to choose the code, so with 5 given here a killed child
  // reports 5, not the 1 of code_for_signal. A child that ended by itself first keeps its own
  // code.
  p->child->terminated_with = code;
  if (::syscall(SYS_pidfd_send_signal, p->child->pidfd, SIGKILL, nullptr, 0) != 0)
    return fail(k32::error_from_errno(errno), FALSE);
  return TRUE;
}

void WINAPI ExitProcess(UINT code) {
  // Must come first: end_process leaves through _exit, which would drop buffered output.
  std::fflush(nullptr);
  k32::end_process(code);
}

HANDLE WINAPI GetCurrentProcess(void) { return k32::kCurrentProcess; }

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(::getpid()); }

void WINAPI GetStartupInfoA(LPSTARTUPINFOA info) {
  if (!info) return;
  // Static, like the title, because the caller keeps these pointers after the call.
  static char desktop[] = "WinSta0\\Default";
  static std::string title = k32::program_path();
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
  info->lpDesktop = desktop;
  info->lpTitle = title.data();
  // Tests whether a value was passed, not what it is, so a show value of 0 is still reported with
  // its flag.
  if (auto show = k32::startup().show_window) {
    info->dwFlags |= STARTF_USESHOWWINDOW;
    info->wShowWindow = *show;
  }
}

}  // extern "C"
