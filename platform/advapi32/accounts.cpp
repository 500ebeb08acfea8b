// Which account a process of the machine runs as.
//
// A process's account is given by whoever started it and cannot be changed
// by the process: the service manager knows the accounts of itself, of the
// services it started and of the processes those started (a child gets its
// parent's account, while the parent runs); every other process was started
// by the logged-on user (simpc run, a program, a test) and runs as that user.
// What a process says of itself (its environment) counts for nothing here.
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "account.h"
#include "accounts.h"
#include "machine.h"
#include "scm/protocol.h"
#include "token.h"

namespace advapi {
namespace {

// What a process is when the service manager took the question but gave no
// answer: an account that holds no rights (nor administers anything).
constexpr const char* kNobody = "Nobody";

// The account the service manager gives (kNobody when it gave none), or
// nothing when the machine has no service manager to ask.
std::optional<std::string> ask_service_manager(const k32::ProcessRef& process) {
  if (machine::root().empty()) return std::nullopt;
  const int fd = scm::connect_to(machine::run_dir() / scm::kSocketName);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> account = kNobody;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid == ::getpid()) {
    account = machine::kSystemAccount;  // this process is the service manager: it must not wait for itself
  } else {
    scm::set_receive_timeout(fd, 60000);
    std::optional<scm::Fields> reply;
    if (scm::send_packet(fd, {"account", std::to_string(process.pid), std::to_string(process.start_time)}))
      reply = scm::recv_packet(fd);
    if (reply && reply->size() == 2 && (*reply)[0] == "ok")
      account = (*reply)[1].empty() ? std::string(machine::kUserAccount) : (*reply)[1];
  }
  ::close(fd);
  return account;
}

std::string own_account() { return process_account({::getpid(), k32::process_start_time(::getpid())}); }

// Named objects made with a DACL are checked against this process's account.
[[maybe_unused]] const bool g_told = (k32::accounts::set_own_account_source(own_account), true);

}  // namespace

std::string process_account(const k32::ProcessRef& process) {
  // A process's own account never changes: asked once.
  static std::mutex mutex;
  static k32::ProcessRef known_for;
  static std::string known;
  const bool self = process.pid == ::getpid();
  if (self) {
    std::lock_guard lock(mutex);
    if (known_for.pid == process.pid && known_for.start_time == process.start_time) return known;
  }
  std::optional<std::string> account = ask_service_manager(process);
  if (!account) return machine::kUserAccount;  // no service manager: a process of the user's
  if (self && *account != kNobody) {
    std::lock_guard lock(mutex);
    known_for = process;
    known = *account;
  }
  return *account;
}

}  // namespace advapi
