// The kernel host's life: boot (bus, drivers, devices), serving device I/O,
// and an orderly stop on SIGTERM.
#include "ntos/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <device_wire.h>
#include "machine.h"
#include "machine_signals.h"
#include "memory.h"
#include "pci_bus.h"
#include "pnp.h"
#include "server.h"

namespace ntos {

int host_main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr,
                 "usage: %s\n"
                 "The kernel host of the machine at $%s. Ready once run/%s exists; SIGTERM stops it.\n",
                 argv[0], machine::kRootVariable, device_wire::kSocketName);
    return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  std::filesystem::path root;
  try {
    root = machine::require_root();
    machine::settings();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }

  // Signals are taken from a descriptor by the main loop, never by a thread.
  int signal_fd = machine::stop_signal_fd();

  log("kernel host starting");
  memory::init();
  pci::enumerate();
  pci::start_card_thread();
  pnp::boot();

  int listen_fd = server::listen_socket(machine::run_dir());
  if (listen_fd < 0 || signal_fd < 0) {
    std::fprintf(stderr, "%s: cannot serve the machine's device I/O (see the kernel log)\n", argv[0]);
    pnp::shutdown();
    pci::stop_card_thread();
    return 1;
  }
  log("kernel host ready");
  server::serve(listen_fd, signal_fd);

  ::close(listen_fd);
  ::unlink((machine::run_dir() / device_wire::kSocketName).c_str());
  bool quiet = server::shutdown(std::chrono::seconds(10));
  if (quiet) {
    pnp::shutdown();
  } else {
    log("kernel host: requests are still running in drivers; devices are left as they are");
  }
  pci::stop_card_thread();
  if (quiet) pci::release_cards();
  log("kernel host stopped");
  std::fflush(nullptr);
  // Threads of connections that never came back from a driver may remain: end
  // without running destructors under them.
  ::_exit(0);
}

}  // namespace ntos
