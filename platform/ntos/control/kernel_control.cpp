/*
 * Sends one command over a Unix socket to the kernel host and waits for its single answer. Each
 * call makes its own connection, and failure at any step gives nullopt, while a refused command
 * comes back as an answer with its status.
 */
#include "kernel_control.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <device_wire.h>
#include "machine.h"

namespace ntos {

std::optional<ControlAnswer> kernel_control(const std::string& command) {
  namespace wire = device_wire;
  if (command.size() > wire::kMaxControlText) return std::nullopt;
  std::filesystem::path dir = machine::run_dir();
  if (machine::root().empty()) return std::nullopt;
  int dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Going through the open folder's descriptor keeps the path short enough for sun_path, however
  // deep the folder lies; so dir_fd must stay open until connect returns.
  std::string path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + wire::kSocketName;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected = sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(dir_fd);
  std::optional<ControlAnswer> answer;
  wire::Control req{static_cast<uint32_t>(command.size())};
  wire::Header h{};
  wire::ControlDone done{};
  int fd = -1;
  // The header's size must match the fixed part plus the text length before the text is read.
  if (connected &&
      wire::send_message(sock, wire::Type::Control, &req, sizeof req, command.data(), req.length) &&
      wire::recv_header(sock, &h, &fd) && static_cast<wire::Type>(h.type) == wire::Type::ControlDone &&
      h.size >= sizeof done && wire::recv_exact(sock, &done, sizeof done) && h.size == sizeof done + done.length) {
    std::string text(done.length, '\0');
    if (wire::recv_exact(sock, text.data(), text.size())) answer = ControlAnswer{done.status, text};
  }
  if (fd >= 0) ::close(fd);
  if (sock >= 0) ::close(sock);
  return answer;
}

}  // namespace ntos
