// The kernel host program: a process of the machine (found through
// SIMPC_ROOT) that holds the simulated PCI bus with the machine's cards, runs
// the kernel drivers linked into it and serves device I/O for every process
// of the machine on ROOT/run/kernel.sock. Its log is ROOT/log/kernel.log.
#pragma once

namespace ntos {

// The whole program: boots, serves until SIGTERM (or SIGINT, SIGHUP), stops
// the devices and drivers, and exits 0; 1 when it cannot start, 2 for usage.
int host_main(int argc, char** argv);

}  // namespace ntos
