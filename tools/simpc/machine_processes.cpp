/*
 * Starts, recognises, signals and ends the host processes that make up a machine. A process is
 * identified by its pid together with its start time; that pair is what the pid files hold and
 * what liveness checks and signals compare, so a reused pid is not mistaken for the old process.
 * Processes without a pid file are found by scanning /proc for the machine's root in their
 * environment. kill_machine joins both ways: pid files first, then the scan, then the waits.
 */
#include "machine_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "commands.h"
#include "machine.h"
#include "machine_signals.h"
#include "process_identity.h"
#include "scm/protocol.h"

extern char** environ;

namespace simpc {
namespace fs = std::filesystem;

namespace {

// Gives 0 when the stat text is missing, which ends the ancestor walk in processes_of_machine. The
// program name in it may itself hold spaces and parentheses, so parsing starts after the last ')':
// "812 (a (b) c) S 640" yields state S and parent 640.
pid_t parent_of(pid_t pid) {
  const std::string stat = k32::read_process_file(pid, "stat").value_or("");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  char state = 0;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

std::optional<std::string> root_in_environment(pid_t pid) {
  return k32::process_environment_value(pid, machine::kRootVariable);
}

// Resolves links and dots so that two spellings of one folder compare equal; a path that cannot be
// resolved is compared as written.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

fs::path pid_file(const std::string& name) { return machine::run_dir() / (name + ".pid"); }

void write_pid_file(const std::string& name, const MachineProcess& p) {
  std::ofstream(pid_file(name)) << p.pid << ' ' << p.start_time << '\n';
}

std::optional<MachineProcess> running_from_pid_file(const std::string& name) {
  std::ifstream in(pid_file(name));
  MachineProcess p;
  // A missing or malformed file fails the extraction, and a stale one fails alive(), so both count
  // as not running.
  if (!(in >> p.pid >> p.start_time) || !alive(p)) return std::nullopt;
  return p;
}

MachineProcess start_machine_program(const fs::path& program, const std::string& log_name,
                                     const std::vector<std::string>& args) {
  std::string path = program.string();
  // argv takes writable pointers into these strings, so `path` and `words` must stay unchanged
  // until the spawn.
  std::vector<std::string> words = args;
  std::vector<char*> argv{path.data()};
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  fs::create_directories(machine::log_dir());
  std::string console = (machine::log_dir() / (log_name + "-console.log")).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The actions run in the order added: the log is opened before the folder changes, but a
  // relative `program` would be looked up from the machine's root.
  posix_spawn_file_actions_addchdir_np(&actions, machine::root().c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: a ^C at the terminal that booted the machine does not end it.
  machine::start_with_default_signals(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so `rc` is used and not errno.
  if (rc != 0) throw Failure(path + ": cannot be started (" + std::strerror(rc) + ")");
  MachineProcess p{pid, 0};
  // The start time is there as soon as the process is.
  p.start_time = k32::process_start_time(pid);
  return p;
}

bool alive(const MachineProcess& p) { return k32::process_alive(p.pid, p.start_time); }

bool signal_process(const MachineProcess& p, int sig) {
  // The pidfd holds on to whichever process has the pid now; it is the one
  // meant only when it started when that one did. Pids come round again
  // quickly on a busy machine, so kill(pid) alone could reach another.
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, p.pid, 0));
  if (fd < 0) return false;
  // The check must follow the opening of the pidfd: a match then proves that the descriptor
  // already holds the process meant.
  bool sent = k32::process_start_time(p.pid) == p.start_time &&
              ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0;
  ::close(fd);
  return sent;
}

// A pidfd becomes readable when its process ends, so this also works for processes that are not
// children of this one, where waitpid would fail.
bool wait_for_end(const MachineProcess& p, int timeout_ms) {
  if (!alive(p)) return true;
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, p.pid, 0));
  if (fd < 0) return !alive(p);
  pollfd pfd{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&pfd, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  ::close(fd);
  return r > 0 || !alive(p);
}

// Returns at once when SIGTERM cannot be delivered. After SIGKILL it waits at most ten seconds
// more and does not report the outcome.
void end_process(const MachineProcess& p, int grace_ms) {
  if (!signal_process(p, SIGTERM)) return;
  if (wait_for_end(p, grace_ms)) return;
  if (signal_process(p, SIGKILL)) wait_for_end(p, 10000);
}

void wait_until_serving(const MachineProcess& p, const fs::path& socket, int type, const std::string& what) {
  constexpr int kReadyTimeoutMs = 30000;
  constexpr int kPollMs = 10;
  for (int waited = 0;; waited += kPollMs) {
    if (int fd = scm::connect_to(socket, type); fd >= 0) {
      ::close(fd);
      return;
    }
    int status = 0;
    // waitpid collects the process if it is a child that has ended; alive() covers one started by
    // somebody else.
    if (::waitpid(p.pid, &status, WNOHANG) == p.pid || !alive(p))
      throw Failure(what + " ended while starting; see " + (machine::log_dir()).string());
    // Only the sleeps are counted, 3000 of 10 ms each, so time spent connecting comes on top.
    if (waited >= kReadyTimeoutMs) {
      end_process(p, 1000);
      throw Failure(what + " did not start serving " + socket.string() + " in time");
    }
    ::usleep(kPollMs * 1000);
  }
}

std::vector<MachineProcess> processes_of_machine(const fs::path& root) {
  std::set<pid_t> spared;
  // Collects this process and its ancestors, so that a shell with the root variable set is not
  // listed, and so not killed, by a command run from it. Pid 1, a parent of 0 or a repeated pid
  // stops the walk.
  for (pid_t p = ::getpid(); p > 1 && spared.insert(p).second;) p = parent_of(p);
  fs::path wanted = canonical_or_same(root);
  std::vector<MachineProcess> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (spared.count(pid)) continue;
    auto value = root_in_environment(pid);
    if (!value || value->empty() || canonical_or_same(*value) != wanted) continue;
    MachineProcess p{pid, k32::process_start_time(pid)};
    if (p.start_time != 0) out.push_back(p);  // 0: already ended
  }
  return out;
}

void kill_machine() {
  constexpr int kKillWaitMs = 10000;
  std::vector<MachineProcess> killed;
  for (const char* name : {"services", "kernel"})
    if (auto p = running_from_pid_file(name); p && signal_process(*p, SIGKILL)) killed.push_back(*p);
  // Whatever the manager had started before it went, and the machine's own programs.
  for (const auto& p : processes_of_machine(machine::root()))
    if (signal_process(p, SIGKILL)) killed.push_back(p);
  // The waits come after all signals, so the processes end side by side; the limit applies to each
  // one separately.
  for (const auto& p : killed) wait_for_end(p, kKillWaitMs);
  std::error_code ec;
  fs::remove(pid_file("services"), ec);
  fs::remove(pid_file("kernel"), ec);
}

}  // namespace simpc
