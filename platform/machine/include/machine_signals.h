// Signals in the machine's own programs (the kernel host, the service
// manager) and in the processes they start.
#pragma once

#include <spawn.h>

namespace machine {

// For a program that stops on SIGTERM, SIGINT or SIGHUP: blocks them in the
// calling thread and in every thread it starts after, ignores SIGPIPE, and
// returns a descriptor the main loop reads them from (-1 when none can be made).
int stop_signal_fd();

// Sets `attr` so that the child starts with no signal blocked and every signal
// at its default action (what its parent blocked or ignored is not inherited),
// with the spawn `flags` the caller wants as well.
void start_with_default_signals(posix_spawnattr_t& attr, short flags);

}  // namespace machine
