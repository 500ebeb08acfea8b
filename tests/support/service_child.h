// A program of the build run beside a test as a service of a machine:
// the machine's service manager starts it (through bin/service_child_relay),
// so it runs with the account the service is given, as the platform records
// it, whatever any environment says. Its standard input and output come
// through one socket (or its output goes to a file); the test learns its
// pid and, at its end, its exit code.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "scm/protocol.h"
#include "spawn_words.h"

namespace test_support {

// The service manager of a machine (bin/services), started for a test that
// has none booted, and stopped at the test's end.
class ServiceManagerProcess {
 public:
  explicit ServiceManagerProcess(const std::filesystem::path& root) {
    SpawnWords words(bin_dir() / "services", {}, {{"SIMPC_ROOT", root.string()}});
    if (::posix_spawn(&pid_, words.path(), nullptr, nullptr, words.argv(), words.envp()) != 0) {
      pid_ = -1;
      return;
    }
    // It serves once its socket takes connections; bounded, in case it never does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      const int fd = scm::connect_to(root / "run" / scm::kSocketName);
      if (fd >= 0) {
        ::close(fd);
        running_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~ServiceManagerProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ServiceManagerProcess(const ServiceManagerProcess&) = delete;
  ServiceManagerProcess& operator=(const ServiceManagerProcess&) = delete;

  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

class ServiceChild {
 public:
  // Starts bin/<program> with `args` as a service of the machine at `root`
  // running as `account` ("LocalSystem", ".\Guest", as CreateServiceA takes
  // it). With an `output` file its output is appended there and its input is
  // empty; without one both go through write_line() and read_line(). Its
  // standard error is appended to `errors`.
  ServiceChild(const std::filesystem::path& root, const std::string& program, const std::vector<std::string>& args,
               const std::string& account = "LocalSystem", const std::filesystem::path& output = {},
               const std::filesystem::path& errors = "/dev/null") {
    start(root, program, args, account, output, errors);
  }
  ~ServiceChild() {
    if (pid_ > 0 && !ended_) stop(SIGKILL);
    for (int fd : {reports_, io_})
      if (fd >= 0) ::close(fd);
  }
  ServiceChild(const ServiceChild&) = delete;
  ServiceChild& operator=(const ServiceChild&) = delete;

  // Empty once it runs; otherwise what went wrong.
  const std::string& error() const { return error_; }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool write_line(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::send(io_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }
  // The next line of its output, waiting at most `limit`; nothing at its end or time-out.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return next_line(io_, io_buffer_, limit);
  }
  // Its input ends (it reads the end of it); its output stays.
  void close_input() {
    if (io_ >= 0) ::shutdown(io_, SHUT_WR);
  }

  // Sends `signal` and waits for the end: the exit code, or 128 + the signal.
  int stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    if (!ended_) ::kill(pid_, signal);
    return wait();
  }
  // Waits for its end: its exit code (128 + the signal that ended it); -1
  // when that cannot be told.
  int wait(std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    if (ended_) return exit_code_;
    while (auto line = next_line(reports_, reports_buffer_, limit)) {
      if (line->rfind("exit ", 0) != 0) continue;
      ended_ = true;
      exit_code_ = std::atoi(line->c_str() + 5);
      return exit_code_;
    }
    ended_ = true;
    return exit_code_;
  }
  // Still running, as far as its reports tell.
  bool alive() {
    if (pid_ <= 0 || ended_) return false;
    pollfd p{reports_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

 private:
  void start(const std::filesystem::path& root, const std::string& program, const std::vector<std::string>& args,
             const std::string& account, const std::filesystem::path& output, const std::filesystem::path& errors) {
    namespace fs = std::filesystem;
    static std::atomic<int> counter{0};
    const std::string name = "TestChild" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
    const fs::path relay = root / "drive_c" / "WINDOWS" / "system32" / "service_child_relay.exe";
    std::error_code failed;
    fs::create_directories(relay.parent_path(), failed);
    fs::copy_file(bin_dir() / "service_child_relay", relay, fs::copy_options::skip_existing, failed);
    if (failed) return fail("cannot copy the relay: " + failed.message());
    const fs::path socket_path = root / "run" / (name + ".sock");
    const int listener = listen_at(socket_path);
    if (listener < 0) return fail("cannot listen at " + socket_path.string());
    std::string image = "C:\\WINDOWS\\system32\\service_child_relay.exe";
    for (const std::string& word :
         std::vector<std::string>{socket_path.string(), output.empty() ? "-" : output.string(), errors.string(),
                                  (bin_dir() / program).string()})
      image += " " + k32::quote_argument(word);
    for (const std::string& word : args) image += " " + k32::quote_argument(word);
    const fs::path manager = root / "run" / scm::kSocketName;
    const int created = scm::connect_to(manager);
    std::optional<scm::Fields> reply;
    if (created >= 0) {
      scm::set_receive_timeout(created, 60000);
      if (scm::send_packet(created, {"create", name, name, "16", "3", "1", image, "", "", account}))
        reply = scm::recv_packet(created);
      ::close(created);
    }
    if (!reply || reply->empty() || (*reply)[0] != "ok") {
      ::close(listener);
      return fail("the service manager did not create the service " + name);
    }
    // The start is answered only if it fails: the relay never reports running.
    const int starting = scm::connect_to(manager);
    if (starting < 0 || !scm::send_packet(starting, {"start", name})) {
      if (starting >= 0) ::close(starting);
      ::close(listener);
      return fail("the service manager did not take the start of " + name);
    }
    const bool connected = (reports_ = accept_from(listener, starting)) >= 0 &&
                           (!output.empty() || (io_ = accept_from(listener, starting)) >= 0);
    ::close(starting);
    ::close(listener);
    fs::remove(socket_path, failed);
    if (!connected) return fail("the relay of " + name + " did not connect");
    auto said = next_line(reports_, reports_buffer_, std::chrono::seconds(60));
    if (!said || said->rfind("pid ", 0) != 0) return fail("the relay of " + name + " did not start " + program);
    pid_ = std::atoi(said->c_str() + 4);
  }

  void fail(const std::string& why) { error_ = why; }

  static int listen_at(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0)
      return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }

  // The next connection to `listener`; -1 when the service manager answered
  // the start on `starting` first (it failed) or nothing came in a minute.
  static int accept_from(int listener, int starting) {
    pollfd p[2] = {{listener, POLLIN, 0}, {starting, POLLIN, 0}};
    if (::poll(p, 2, 60000) <= 0 || !(p[0].revents & POLLIN)) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }

  static std::optional<std::string> next_line(int fd, std::string& buffer, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const size_t end = buffer.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (fd < 0 || left.count() < 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int reports_ = -1;
  int io_ = -1;
  std::string io_buffer_, reports_buffer_;
  std::string error_;
  bool ended_ = false;
  int exit_code_ = -1;
};

}  // namespace test_support
