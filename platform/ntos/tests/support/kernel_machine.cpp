#include "kernel_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "machine.h"

extern char** environ;

namespace kerneltest {
namespace {

namespace fs = std::filesystem;

// Waits for `pid` to end within `timeout_ms`; its status, or -1.
int wait_exit(pid_t pid, int timeout_ms) {
  // A pidfd becomes readable when the process ends, which gives waitpid a time limit without a
  // SIGCHLD handler or a polling loop.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    ::close(pidfd);
    // Timed out: the process is not reaped, so the caller still owns the pid and may signal it or
    // wait again.
    if (n == 0) return -1;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Same convention as a shell: a process ended by SIGKILL (9) gives 137, so a signal death stays
  // distinct from -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Whether a program serves the socket ROOT/run/<name> (of type `type`).
bool answers(const fs::path& run, const char* name, int type) {
  int dir = ::open(run.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (s >= 0) ::close(s);
  ::close(dir);
  return ok;
}

void set_value(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("cannot create registry key " + path);
  LONG e = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  // Thrown after RegCloseKey, so a failed write does not leave the key open.
  if (e != ERROR_SUCCESS) throw std::runtime_error("cannot set registry value " + path + "\\" + name);
}

}  // namespace

// Taken from the running executable, so the result does not depend on the current directory.
fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

Machine::Machine(const std::string& ini) {
  char pattern[] = "/tmp/ntos-machine-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  // `ini` is appended after the [machine] section, so keys it gives before a section header of its
  // own would land in [machine].
  std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n" << ini;
  fs::create_directories(root_ / "run");
  fs::create_directories(root_ / "log");
  machine::set_root(root_);
}

Machine::~Machine() {
  if (manager_ > 0) {
    ::kill(manager_, SIGTERM);
    if (wait_exit(manager_, 30000) < 0) {
      ::kill(manager_, SIGKILL);
      wait_exit(manager_, 20000);
    }
  }
  if (host_ > 0 && stop_host() < 0) {
    ::kill(host_, SIGKILL);
    wait_exit(host_, 20000);
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Machine::install_driver(const std::string& service, const std::string& hardware_id, DWORD start) {
  std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + service;
  DWORD type = 1, error_control = 1;
  set_value(key, "Type", REG_DWORD, &type, sizeof type);
  set_value(key, "Start", REG_DWORD, &start, sizeof start);
  set_value(key, "ErrorControl", REG_DWORD, &error_control, sizeof error_control);
  if (hardware_id.empty()) return;
  std::string id = hardware_id;
  // A backslash would split the id into nested registry keys, so PCI\VEN_1AF4 is stored as the
  // single key name PCI#VEN_1AF4.
  std::replace(id.begin(), id.end(), '\\', '#');
  // The size of a REG_SZ value includes its terminating null, hence the + 1.
  set_value("SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase\\" + id, "Service", REG_SZ, service.c_str(),
            static_cast<DWORD>(service.size() + 1));
}

void Machine::set_parameter(const std::string& service, const std::string& name, const std::string& value) {
  set_value("SYSTEM\\CurrentControlSet\\Services\\" + service + "\\Parameters", name.c_str(), REG_SZ, value.c_str(),
            static_cast<DWORD>(value.size() + 1));
}

// Starts bin/<program> and waits until it serves ROOT/run/<socket>; its pid, or -1 (with *why).
pid_t Machine::start_server(const std::string& program, const char* socket, int type, std::string* why) {
  std::string path = (bin_dir() / program).string();
  char* argv[] = {path.data(), nullptr};
  // The program dies with the test (the thread that starts it: the test's
  // own), however the test ends: one left running would keep the test's
  // output open, and the test's runner would wait for it until its time-out.
  const pid_t test = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == test) ::execve(path.c_str(), argv, environ);
    ::_exit(127);
  }
  if (pid < 0) {
    if (why) *why = "cannot start " + path;
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (answers(root_ / "run", socket, type)) return pid;
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (why) *why = program + " exited: " + kernel_log();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling a condition, bounded above
  }
  if (why) *why = program + " did not become ready: " + kernel_log();
  return pid;
}

bool Machine::start_host(const std::string& program, std::string* why) {
  host_ = start_server(program, "kernel.sock", SOCK_STREAM, why);
  return host_ > 0 && answers(root_ / "run", "kernel.sock", SOCK_STREAM);
}

bool Machine::start_service_manager(std::string* why) {
  manager_ = start_server("services", "scm.sock", SOCK_SEQPACKET, why);
  return manager_ > 0 && answers(root_ / "run", "scm.sock", SOCK_SEQPACKET);
}

int Machine::stop_host() {
  if (host_ <= 0) return -1;
  ::kill(host_, SIGTERM);
  int status = wait_exit(host_, 30000);
  // After a time-out host_ is kept, which lets the destructor go on to SIGKILL.
  if (status >= 0) host_ = -1;
  return status;
}

std::string Machine::kernel_log() const {
  std::ifstream in(root_ / "log" / "kernel.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Child::Child(const std::string& program, const std::vector<std::string>& args) {
  int to_child[2], from_child[2];
  // Close-on-exec keeps the pipe ends out of other spawned programs; a stray copy of a write end
  // would hold back end of file. The copies dup2 makes on 0 and 1 do not carry the flag, so the
  // child keeps those.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::string path = (bin_dir() / program).string();
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers refer into `words`, which must not change again before the spawn.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
  if (rc != 0) throw std::runtime_error("cannot start " + path);
}

Child::~Child() {
  if (!exited_) {
    // Killing is followed by a wait so that no zombie stays behind.
    kill(SIGKILL);
    wait();
  }
  ::close(in_);
  ::close(out_);
}

std::string Child::read_line(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // One read may bring several lines or part of one. Whatever follows the first newline stays in
    // pending_ for the next call.
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{out_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the top, where the deadline decides whether
    // to give up.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return {};
    pending_.append(buf, static_cast<size_t>(n));
  }
}

void Child::write_line(const std::string& line) {
  std::string l = line + "\n";
  ssize_t n = ::write(in_, l.data(), l.size());
  (void)n;
}

void Child::kill(int signal) {
  if (!exited_) ::kill(pid_, signal);
}

int Child::wait(int timeout_ms) {
  // A process can be reaped just once, so its status is kept for later calls. A time-out is not
  // recorded, and the caller may wait again.
  if (exited_) return status_;
  int s = wait_exit(pid_, timeout_ms);
  if (s >= 0) {
    exited_ = true;
    status_ = s;
  }
  return s;
}

}  // namespace kerneltest
