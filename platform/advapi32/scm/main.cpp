// services: the machine's service control manager. Started by `simpc boot`
// with SIMPC_ROOT set; serves ROOT/run/scm.sock, starts the auto-start
// services, and on a shutdown request or SIGTERM stops the services in the
// reverse order of their start and exits.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "machine.h"
#include "machine_signals.h"
#include "manager.h"
#include "scm/protocol.h"

namespace {

scm::Timeouts read_timeouts() {
  scm::Timeouts t;
  try {
    const machine::Ini& ini = machine::settings();
    t.start_us = static_cast<uint64_t>(ini.get_int("services", "start_timeout_ms", 30000)) * 1000;
    t.control_us = static_cast<uint64_t>(ini.get_int("services", "control_timeout_ms", 30000)) * 1000;
    t.stop_us = static_cast<uint64_t>(ini.get_int("services", "stop_timeout_ms", 20000)) * 1000;
  } catch (const std::exception& e) {
    machine::log("services", std::string("using the default time-outs: ") + e.what());
  }
  return t;
}

// The listening socket, or -1 when another manager already serves it.
int listen_socket(const std::filesystem::path& path) {
  int probe = scm::connect_to(path);
  if (probe >= 0) {
    ::close(probe);
    return -1;
  }
  return scm::listen_at(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s   (the service manager of the machine at $%s)\n", argv[0], machine::kRootVariable);
    return 2;
  }
  std::filesystem::path root;
  try {
    root = machine::require_root();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "services: %s\n", e.what());
    return 1;
  }
  int signal_fd = machine::stop_signal_fd();

  std::error_code ec;
  std::filesystem::create_directories(machine::run_dir(), ec);
  std::filesystem::path socket_path = machine::run_dir() / scm::kSocketName;
  int listen_fd = listen_socket(socket_path);
  if (listen_fd < 0 || signal_fd < 0) {
    std::fprintf(stderr, "services: cannot serve %s (is a service manager running already?)\n", socket_path.c_str());
    machine::log("services", "cannot serve " + socket_path.string());
    return 1;
  }
  int code = scm::Manager(listen_fd, signal_fd, read_timeouts()).run();
  ::close(listen_fd);
  ::unlink(socket_path.c_str());
  return code;
}
