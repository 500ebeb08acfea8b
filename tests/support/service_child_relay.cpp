// Started by a machine's service manager as a service, so that what it runs
// gets the service's account: runs a program of the build as its own child
// and tells the test that asked for it the child's pid and, at its end, its
// exit code.
//
//   service_child_relay SOCKET OUTPUT ERRORS PROGRAM ARGS...
//
// It connects to the test's Unix socket SOCKET twice: first for its reports
// ("pid N", then "exit CODE", 128 + the signal for a killed child), then,
// when OUTPUT is "-", for the child's standard input and output. Otherwise
// the child's input is empty and its output is appended to the file OUTPUT.
// The child's standard error is appended to ERRORS. The child ends with this
// program.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int connect_to(const char* path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void say(int fd, const std::string& line) {
  const std::string text = line + "\n";
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s SOCKET OUTPUT ERRORS PROGRAM ARGS...\n", argv[0]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const int reports = connect_to(argv[1]);
  const bool on_socket = std::strcmp(argv[2], "-") == 0;
  const int io = on_socket ? connect_to(argv[1]) : ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int input = on_socket ? io : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int errors = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (reports < 0 || io < 0 || input < 0 || errors < 0) return 3;

  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return 4;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // What the service manager's CreateProcessA told this program is not the child's.
    for (const char* name : {"SIMPC_COMMAND_LINE", "SIMPC_SHOW_WINDOW", "SIMPC_EXIT_FD"}) ::unsetenv(name);
    ::signal(SIGPIPE, SIG_DFL);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(io, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0)
      ::_exit(127);
    ::execv(argv[4], argv + 4);
    std::fprintf(stderr, "%s: cannot be started (%s)\n", argv[4], std::strerror(errno));
    ::_exit(127);
  }
  ::close(io);
  if (input != io) ::close(input);
  ::close(errors);
  say(reports, "pid " + std::to_string(child));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  say(reports, "exit " + std::to_string(code));
  return code;
}
