// Device I/O for the processes of the machine: the socket ROOT/run/kernel.sock,
// one thread per connection, and the file objects behind device handles.
#pragma once

#include <chrono>
#include <filesystem>

namespace ntos::server {

// Listens on <run_dir>/kernel.sock. The socket is bound under a temporary
// name and renamed into place once it accepts connections, so its presence
// means the host is ready. -1 (logged) when that fails or another kernel
// host already serves the machine.
int listen_socket(const std::filesystem::path& run_dir);
// Accepts connections until a signal arrives on `signal_fd`.
void serve(int listen_fd, int signal_fd);
// Hangs up every connection; their pending requests are cancelled and their
// files cleaned up and closed. False when requests are still inside drivers
// after `grace`.
bool shutdown(std::chrono::milliseconds grace);

}  // namespace ntos::server
