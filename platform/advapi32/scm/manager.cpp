/*
 * Runs the service manager as a single-threaded loop around one poll() over the listening socket,
 * the stop signal, the connections and a pidfd for each running program. A request is answered at
 * once or parked by setting `pending`, mostly with a deadline. Packets from programs and process
 * ends update the Service record, and settle() then answers parked clients and moves boot or
 * shutdown to its next service; expire() does the same when time runs out. Boot starts services
 * one at a time, and shutdown works back through started_. Sending with reply() can erase the
 * connection, which shapes many of the loops.
 */
#include "manager.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "account.h"
#include "clock.h"
#include "machine.h"
#include "process_identity.h"

namespace scm {
namespace {

constexpr const char* kServiceFolder = "C:\\WINDOWS\\system32";
// After SIGKILL a process is gone at once; this only bounds a process stuck in the kernel.
constexpr uint64_t kKillWaitUs = 5'000'000;

void log(const std::string& text) { machine::log("services", text); }

// SERVICE_WIN32 covers both the own-process and the shared-process bit, so the interactive flag
// does not matter: 0x110 & 0x30 is 0x10, while a kernel driver's type 1 gives 0.
bool is_win32(DWORD type) { return (type & SERVICE_WIN32) != 0; }

bool pending_state(DWORD state) {
  return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_CONTINUE_PENDING ||
         state == SERVICE_PAUSE_PENDING;
}

Fields with_status(Fields f, const SERVICE_STATUS& s) {
  append_status(f, s);
  return f;
}

std::string expand(const std::string& text) {
  // The first call asks for the size, terminating zero included; the second fills the buffer and
  // the terminator is cut off. Text that expands to 8 characters needs 9 and is resized to 8. On
  // failure the text is returned unexpanded.
  DWORD need = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (need == 0) return text;
  std::string out(need, '\0');
  DWORD got = ExpandEnvironmentStringsA(text.c_str(), out.data(), need);
  if (got == 0 || got > need) return text;
  out.resize(got - 1);
  return out;
}

std::vector<std::string> split_lines(const std::string& s) {
  // Empty lines are dropped: "a\n\nb\n" gives {"a", "b"}, and "\n" alone gives an empty list.
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    if (nl > at) out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// The manager never waits for a peer: one that does not take what it is sent loses it.
bool send_to(int fd, const Fields& f) { return send_packet(fd, f, MSG_DONTWAIT); }

// Kills a service program through the pidfd the manager holds for it: its
// pid may already belong to another process once the program has ended.
void kill_program(int pidfd) {
  if (pidfd >= 0) ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

pid_t peer_pid(int fd) {
  ucred cred{};
  // The kernel records these credentials for the socket, so the peer cannot choose them. 0 means
  // they could not be read.
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return 0;
  return cred.pid;
}

}  // namespace

Manager::Manager(int listen_fd, int signal_fd, Timeouts timeouts)
    : listen_fd_(listen_fd), signal_fd_(signal_fd), timeouts_(timeouts) {}

int Manager::run() {
  // Just the names are queued here; next_boot_start() reads each configuration again when its turn
  // comes.
  for (const auto& name : service_names()) {
    DWORD error;
    auto config = read_service(name, &error);
    if (config && is_win32(config->type) && config->start == SERVICE_AUTO_START) boot_queue_.push_back(name);
  }
  log("service manager ready; " + std::to_string(boot_queue_.size()) + " auto-start service(s)");
  // Called even with an empty queue, because it is also what marks the boot as done.
  next_boot_start();
  while (!finished_) serve_once();
  log("service manager stopped");
  return 0;
}

// --- The loop ---

int Manager::poll_timeout_ms(uint64_t now) const {
  // Finds the nearest deadline. Clients waiting for the end of boot or of shutdown have none and
  // are left out; with no deadline at all, -1 lets poll() sleep until something happens.
  uint64_t next = UINT64_MAX;
  for (const auto& [fd, c] : connections_)
    if (c.pending == Pending::Start || c.pending == Pending::Wait || c.pending == Pending::Control)
      next = std::min(next, c.deadline_us);
  if (!booting_.empty()) next = std::min(next, boot_deadline_us_);
  if (!stopping_.empty()) next = std::min(next, stop_deadline_us_);
  if (next == UINT64_MAX) return -1;
  if (next <= now) return 0;
  // Deadlines are in machine time, while poll() takes real milliseconds. Adding 1 rounds up, so
  // that poll() does not wake just short of the deadline and spin: 1500 µs at 1000 real ns each is
  // 1.5 ms and becomes 2.
  double ms = double(next - now) * k32::clock::real_ns_per_machine_us() / 1e6;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms) + 1;
}

void Manager::serve_once() {
  // The array has a fixed order: listening socket, signal, connections, then programs. `watched`
  // holds the service keys of that last part in the same order.
  std::vector<pollfd> fds;
  fds.push_back({listen_fd_, POLLIN, 0});
  fds.push_back({signal_fd_, POLLIN, 0});
  for (const auto& [fd, c] : connections_) fds.push_back({fd, POLLIN, 0});
  std::vector<std::string> watched;
  for (const auto& [key, s] : services_) {
    if (s.pidfd < 0) continue;
    fds.push_back({s.pidfd, POLLIN, 0});
    watched.push_back(key);
  }
  int r = ::poll(fds.data(), fds.size(), poll_timeout_ms(k32::clock::now_us()));
  if (r < 0 && errno != EINTR) {
    log(std::string("poll failed: ") + std::strerror(errno));
    finished_ = true;
    return;
  }
  if (r > 0) {
    if (fds[0].revents) accept_connection();
    if (fds[1].revents) {
      signalfd_siginfo info;
      // The signal has to be read off the descriptor, which would otherwise stay readable and make
      // each later poll() return at once.
      ssize_t ignored = ::read(signal_fd_, &info, sizeof info);
      (void)ignored;
      log("asked to stop by a signal");
      begin_shutdown();
    }
    // Worked out from the array and not from connections_, which accept_connection() may just have
    // enlarged. With 3 connections and 2 programs there are 7 entries, and 2 + (7 - 2 - 2) gives
    // 5.
    size_t first_program = 2 + (fds.size() - 2 - watched.size());
    // Packets are handled before process ends, so a status sent just before exit is usually seen
    // first. read_from() looks the descriptor up again, as an earlier packet may have closed it.
    for (size_t i = 2; i < first_program; ++i)
      if (fds[i].revents) read_from(fds[i].fd);
    for (size_t i = first_program; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = services_.find(watched[i - first_program]);
      // Handling the packets may have erased the record or given it another program, so both the
      // key and the pidfd must still match.
      if (it != services_.end() && it->second.pidfd == fds[i].fd) on_process_end(it->second);
    }
  }
  // Comes after the events, so an answer that arrives together with its deadline wins over the
  // time-out.
  expire(k32::clock::now_us());
}

void Manager::accept_connection() {
  // Non-blocking, so that one client cannot hold up the loop.
  int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  Connection c;
  c.fd = fd;
  // Who connected is taken now, from the kernel's record of the peer, never from what it sends.
  if (const pid_t pid = peer_pid(fd); pid > 0) c.peer = {pid, k32::process_start_time(pid)};
  connections_[fd] = c;
}

void Manager::read_from(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  auto packet = recv_packet(fd);
  // Rejecting empty packets here is what lets the handlers use f[0] without a check.
  if (!packet || packet->empty()) {
    close_connection(fd);
    return;
  }
  Connection& c = it->second;
  // A connection starts as a client's and becomes a program's once its "attach" is accepted; from
  // then on its packets are read as statuses and control answers.
  if (c.service_program)
    handle_program_packet(c, *packet);
  else
    handle_request(c, *packet);
}

void Manager::close_connection(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  if (it->second.service_program) {
    // The record must forget the descriptor, whose number may soon belong to another connection.
    // Without a connection no control answer can come either, so the flag is cleared.
    auto s = services_.find(machine::lower(it->second.service));
    if (s != services_.end() && s->second.program == fd) {
      s->second.program = -1;
      s->second.control_in_flight = false;
    }
  }
  ::close(fd);
  connections_.erase(it);
}

void Manager::reply(int fd, const Fields& f) {
  // A failed send erases the connection, so a caller must not touch its Connection, or go on
  // iterating connections_, after this returns.
  if (!send_to(fd, f)) close_connection(fd);
}

Manager::Service& Manager::service(const std::string& name) {
  // Finds or creates the run-time record. The key is lower-cased, while the name keeps the
  // spelling it was first given.
  Service& s = services_[machine::lower(name)];
  if (s.name.empty()) s.name = name;
  return s;
}

SERVICE_STATUS Manager::status_of(const ServiceConfig& config) {
  if (!is_win32(config.type)) {
    // Kernel drivers are the kernel host's: running while it runs.
    bool kernel_up = std::filesystem::exists(machine::run_dir() / "kernel.sock");
    return SERVICE_STATUS{config.type, kernel_up ? DWORD(SERVICE_RUNNING) : DWORD(SERVICE_STOPPED), 0, 0, 0, 0, 0};
  }
  // No record means the service has not been started, which counts as stopped. find() is used so
  // that merely asking creates no record.
  auto it = services_.find(machine::lower(config.name));
  SERVICE_STATUS s = it == services_.end() ? SERVICE_STATUS{config.type, SERVICE_STOPPED, 0, 0, 0, 0, 0}
                                           : it->second.status;
  return s;
}

std::optional<SERVICE_STATUS> Manager::current_status(const std::string& name, DWORD* error) {
  if (auto config = read_service(name, error)) return status_of(*config);
  // A service deleted as it stopped has lost its configuration but keeps its record, so its last
  // status can still be asked for.
  auto it = services_.find(machine::lower(name));
  if (it != services_.end() && it->second.deleted) return it->second.status;
  return std::nullopt;
}

// --- Client requests ---

void Manager::handle_request(Connection& c, const Fields& f) {
  const std::string& verb = f[0];
  if (c.pending != Pending::None) {
    reply(c.fd, err(ERROR_INVALID_FUNCTION));  // one request at a time
    return;
  }
  if (verb == "attach") {
    if (f.size() != 3) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
    auto it = services_.find(machine::lower(f[1]));
    // The pid comes from the kernel and must equal the one launch() recorded. A service that
    // already has a connected program is refused a second one.
    pid_t pid = peer_pid(c.fd);
    // Only the program this manager started for the service may speak for it.
    if (it == services_.end() || it->second.pid == 0 || it->second.pid != pid || it->second.program >= 0) {
      log("refused a program (pid " + std::to_string(pid) + ") attaching as " + f[1]);
      return reply(c.fd, err(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
    }
    // Both sides are linked before the answer is sent: if sending fails, close_connection() sees a
    // program's connection and undoes the link.
    c.service_program = true;
    c.service = it->second.name;
    it->second.program = c.fd;
    Fields answer = ok();
    answer.insert(answer.end(), it->second.args.begin(), it->second.args.end());
    return reply(c.fd, answer);
  }
  if (verb == "account") return request_account(c, f);
  // Account questions and attaching programs are dealt with above, so they still work during
  // shutdown, as do these three verbs.
  if (shutting_down_ && verb != "shutdown" && verb != "query" && verb != "open")
    return reply(c.fd, err(ERROR_SHUTDOWN_IN_PROGRESS));
  if (verb == "open") return request_open(c, f);
  if (verb == "create") return request_create(c, f);
  if (verb == "config") return request_config(c, f);
  if (verb == "start") return request_start(c, f);
  if (verb == "control") return request_control(c, f);
  if (verb == "query") return request_query(c, f);
  if (verb == "wait") return request_wait(c, f);
  if (verb == "delete") return request_delete(c, f);
  if (verb == "boot-wait") {
    if (boot_done_) return reply(c.fd, ok());
    c.pending = Pending::BootWait;
    return;
  }
  if (verb == "shutdown") {
    // Marked before begin_shutdown(), because with nothing left to stop that call already answers
    // the waiting clients. If a shutdown is under way, the request simply joins it.
    c.pending = Pending::Shutdown;
    begin_shutdown();
    return;
  }
  reply(c.fd, err(ERROR_INVALID_FUNCTION));
}

void Manager::request_open(Connection& c, const Fields& f) {
  if (f.size() != 2) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  DWORD error;
  auto config = read_service(f[1], &error);
  if (!config) return reply(c.fd, err(error));
  reply(c.fd, {"ok", std::to_string(config->type)});
}

// A process's account is the one its creator gave it, never what it says of
// itself: this manager and the services it started run as the accounts it
// knows, and a process one of them started (or one of those, and so on) as
// its parent's, as a child gets its parent's token; every other process of
// the machine runs as the logged-on user. A process whose parent ended before
// it was asked about is the user's: its lineage is gone.
void Manager::request_account(Connection& c, const Fields& f) {
  if (f.size() != 3) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  auto pid = parse_u32(f[1]);
  uint64_t start = 0;
  try {
    // std::stoull throws both on text that is no number and on one too large, and either is a bad
    // parameter.
    start = std::stoull(f[2]);
  } catch (const std::exception&) {
    return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  }
  if (!pid || *pid == 0 || start == 0) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  reply(c.fd, {"ok", account_of_process({static_cast<pid_t>(*pid), start}).value_or("")});
}

// Walks from the process up its parents until it meets a service this manager started. No value
// means the process itself is gone or its pid now belongs to another, which may_change_services()
// refuses.
std::optional<std::string> Manager::account_of_process(k32::ProcessRef process) const {
  if (process.pid <= 0 || process.start_time == 0) return std::nullopt;
  // Up the line of parents; each must be the process that started the one below it.
  constexpr int kMostGenerations = 32;
  for (int generation = 0; generation < kMostGenerations; ++generation) {
    // A pid may be reused, so the start time has to match at each step. A mismatch at the first
    // process means it has ended; further up it means the lineage is lost.
    if (k32::process_start_time(process.pid) != process.start_time) {  // gone, or another process now
      if (generation == 0) return std::nullopt;
      break;
    }
    // The system account is for the manager itself. A line that reaches the manager without
    // passing a known service does not inherit it.
    if (process.pid == ::getpid()) return generation == 0 ? machine::kSystemAccount : "";
    // A record whose process has ended holds pid 0 and cannot match, since the pid looked for is
    // above 0.
    for (const auto& [key, s] : services_)
      if (s.pid == process.pid && s.start_time == process.start_time) return s.account;
    auto parent = k32::process_parent(process.pid);
    // A parent cannot be younger than its child. If the child started at 500 and the supposed
    // parent at 900, that process did not create it, and the walk stops.
    if (!parent || parent->start_time > process.start_time) break;
    process = *parent;
  }
  return "";
}

// Asked when the request is answered, of the account the platform records
// for the client's process; a client whose process has ended is refused.
bool Manager::may_change_services(Connection& c) {
  // On refusal this sends the answer itself, so callers just return; the connection may already be
  // erased by then.
  const std::optional<std::string> account = account_of_process(c.peer);
  const std::string who = !account ? "ended" : account->empty() ? machine::kUserAccount : *account;
  if (account && machine::is_administrator(who)) return true;
  log("refused a change of services to pid " + std::to_string(c.peer.pid) + " (" + who + ")");
  reply(c.fd, err(ERROR_ACCESS_DENIED));
  return false;
}

void Manager::request_create(Connection& c, const Fields& f) {
  if (f.size() != 10) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  if (!may_change_services(c)) return;
  ServiceConfig config;
  config.name = f[1];
  config.display_name = f[2];
  auto type = parse_u32(f[3]), start = parse_u32(f[4]), error_control = parse_u32(f[5]);
  if (!type || !start || !error_control) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  config.type = *type;
  config.start = *start;
  config.error_control = *error_control;
  config.image_path = f[6];
  config.group = f[7];
  config.dependencies = split_lines(f[8]);
  config.object_name = f[9];
  // Until a service marked for deletion stops, its configuration is still there and its name
  // cannot be used again.
  auto it = services_.find(machine::lower(config.name));
  if (it != services_.end() && it->second.delete_pending) return reply(c.fd, err(ERROR_SERVICE_MARKED_FOR_DELETE));
  DWORD e = create_service(config);
  if (e != ERROR_SUCCESS) return reply(c.fd, err(e));
  // An old record could still be flagged as deleted, and request_wait() would then treat the new
  // service as one that no longer changes. A record with a live process stays, because its pidfd
  // is still being watched.
  if (it != services_.end() && it->second.pid == 0) services_.erase(it);  // what is left of a deleted one
  log("created service " + config.name + " (" + config.image_path + ")");
  reply(c.fd, ok());
}

void Manager::request_config(Connection& c, const Fields& f) {
  if (f.size() != 10) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  if (!may_change_services(c)) return;
  ConfigChange change;
  auto type = parse_u32(f[2]), start = parse_u32(f[3]), error_control = parse_u32(f[4]);
  if (!type || !start || !error_control) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  change.type = *type;
  change.start = *start;
  change.error_control = *error_control;
  // An empty field means "leave this as it is" and is passed on as no value.
  auto text = [&](size_t i) { return f[i].empty() ? std::nullopt : std::optional<std::string>(f[i]); };
  change.image_path = text(5);
  change.group = text(6);
  // Here too an empty field changes nothing, whereas a lone newline is not empty and splits into
  // no names, so it clears the list.
  if (!f[7].empty()) change.dependencies = split_lines(f[7]);
  change.object_name = text(8);
  change.display_name = text(9);
  DWORD e = change_service(f[1], change);
  reply(c.fd, e == ERROR_SUCCESS ? ok() : err(e));
}

void Manager::request_start(Connection& c, const Fields& f) {
  if (f.size() < 2) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  if (!may_change_services(c)) return;
  DWORD error;
  auto config = read_service(f[1], &error);
  if (!config) return reply(c.fd, err(error));
  if (!is_win32(config->type)) return reply(c.fd, err(ERROR_NOT_SUPPORTED));  // the kernel host loads drivers
  if (config->start == SERVICE_DISABLED) return reply(c.fd, err(ERROR_SERVICE_DISABLED));
  Service& s = service(config->name);
  if (s.delete_pending) return reply(c.fd, err(ERROR_SERVICE_MARKED_FOR_DELETE));
  // The state must be exactly stopped: a service that is still starting or stopping is refused as
  // already running.
  if (s.status.dwCurrentState != SERVICE_STOPPED) return reply(c.fd, err(ERROR_SERVICE_ALREADY_RUNNING));
  DWORD e = launch(s, *config, std::vector<std::string>(f.begin() + 2, f.end()));
  if (e != ERROR_SUCCESS) return reply(c.fd, err(e));
  // No answer yet: settle() sends it when the service reports running or stops, or expire() when
  // the deadline passes. on_status() moves the deadline while the start makes progress.
  c.pending = Pending::Start;
  c.service = s.name;
  c.deadline_us = k32::clock::now_us() + timeouts_.start_us;
}

void Manager::request_control(Connection& c, const Fields& f) {
  if (f.size() != 3) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  DWORD error;
  auto config = read_service(f[1], &error);
  if (!config) return reply(c.fd, err(error));
  auto code = parse_u32(f[2]);
  // Accepts 1 to 4 (stop, pause, continue, interrogate) and the service's own codes 128 to 255.
  // Others, such as the shutdown control 5, are refused.
  if (!code || !((*code >= SERVICE_CONTROL_STOP && *code <= SERVICE_CONTROL_INTERROGATE) || (*code >= 128 && *code <= 255)))
    return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  // Stop, pause and continue change the service; interrogation and its own controls are everyone's.
  if (*code >= SERVICE_CONTROL_STOP && *code <= SERVICE_CONTROL_CONTINUE && !may_change_services(c)) return;
  SERVICE_STATUS st = status_of(*config);
  if (!is_win32(config->type)) return reply(c.fd, with_status(err(ERROR_INVALID_SERVICE_CONTROL), st));
  Service& s = service(config->name);
  if (st.dwCurrentState == SERVICE_STOPPED) return reply(c.fd, with_status(err(ERROR_SERVICE_NOT_ACTIVE), st));
  if ((*code == SERVICE_CONTROL_STOP && !(st.dwControlsAccepted & SERVICE_ACCEPT_STOP)) ||
      ((*code == SERVICE_CONTROL_PAUSE || *code == SERVICE_CONTROL_CONTINUE) &&
       !(st.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE)))
    return reply(c.fd, with_status(err(ERROR_INVALID_SERVICE_CONTROL), st));
  // One control at a time for each service, because the program's "control-done" does not say
  // which request it answers.
  if (pending_state(st.dwCurrentState) || s.program < 0 || s.control_in_flight)
    return reply(c.fd, with_status(err(ERROR_SERVICE_CANNOT_ACCEPT_CTRL), st));
  if (!send_to(s.program, {"control", std::to_string(*code)}))
    return reply(c.fd, with_status(err(ERROR_SERVICE_CANNOT_ACCEPT_CTRL), st));
  // A time-out does not clear this flag. A program that missed the deadline gets no further
  // control until it answers, disconnects or ends.
  s.control_in_flight = true;
  c.pending = Pending::Control;
  c.service = s.name;
  c.deadline_us = k32::clock::now_us() + timeouts_.control_us;
}

void Manager::request_query(Connection& c, const Fields& f) {
  if (f.size() != 2) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  DWORD error;
  auto st = current_status(f[1], &error);
  if (!st) return reply(c.fd, err(error));
  reply(c.fd, with_status(ok(), *st));
}

void Manager::request_wait(Connection& c, const Fields& f) {
  if (f.size() != 4) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  DWORD error;
  auto st = current_status(f[1], &error);
  if (!st) return reply(c.fd, err(error));
  auto state = parse_u32(f[2]), timeout = parse_u32(f[3]);
  // The states run from SERVICE_STOPPED, 1, to SERVICE_PAUSED, 7.
  if (!state || !timeout || *state < SERVICE_STOPPED || *state > SERVICE_PAUSED)
    return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  auto it = services_.find(machine::lower(f[1]));
  bool deleted = it != services_.end() && it->second.deleted;
  // Drivers and deleted services do not change state any more.
  if (st->dwCurrentState == *state || !is_win32(st->dwServiceType) || deleted)
    return reply(c.fd,
                 with_status(st->dwCurrentState == *state ? ok() : err(ERROR_SERVICE_REQUEST_TIMEOUT), *st));
  c.pending = Pending::Wait;
  // Creates the record if there is none, so one can wait for a service that has not been started
  // yet.
  c.service = service(f[1]).name;
  c.wait_state = *state;
  // Widened before multiplying, since 4294967295 ms would overflow 32 bits as microseconds. With a
  // time-out of 0 the deadline is already reached, and expire() answers at the end of the same
  // round.
  c.deadline_us = k32::clock::now_us() + uint64_t{*timeout} * 1000;
}

void Manager::request_delete(Connection& c, const Fields& f) {
  if (f.size() != 2) return reply(c.fd, err(ERROR_INVALID_PARAMETER));
  if (!may_change_services(c)) return;
  DWORD error;
  auto config = read_service(f[1], &error);
  if (!config) return reply(c.fd, err(error));
  auto it = services_.find(machine::lower(config->name));
  if (it != services_.end() && it->second.delete_pending) return reply(c.fd, err(ERROR_SERVICE_MARKED_FOR_DELETE));
  if (it != services_.end() && it->second.status.dwCurrentState != SERVICE_STOPPED) {
    // The configuration stays while the service runs; settle() removes it after the stop. The
    // client is answered now, not then.
    it->second.delete_pending = true;  // removed once it stops
    log("service " + config->name + " will be deleted when it stops");
    return reply(c.fd, ok());
  }
  DWORD e = delete_service(config->name);
  if (e == ERROR_SUCCESS) {
    services_.erase(machine::lower(config->name));
    log("deleted service " + config->name);
  }
  reply(c.fd, e == ERROR_SUCCESS ? ok() : err(e));
}

// --- Service programs ---

DWORD Manager::launch(Service& s, const ServiceConfig& config, std::vector<std::string> args) {
  std::string command = expand(config.image_path);
  // The program learns its service name from this variable, which it inherits. It is set in the
  // manager's own environment and removed right after the start, so it does not reach other
  // children.
  SetEnvironmentVariableA(kServiceNameVariable, config.name.c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcess may write into its command line, so it gets the buffer of a local string.
  BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                kServiceFolder, &si, &pi);
  // Taken before the variable is removed, because that call may overwrite the last error.
  DWORD error = GetLastError();
  SetEnvironmentVariableA(kServiceNameVariable, nullptr);
  if (!started) {
    log("cannot start service " + config.name + " (" + command + "): error " + std::to_string(error));
    return error;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  s.pid = static_cast<pid_t>(pi.dwProcessId);
  // The pidfd becomes readable when the process ends, which is what serve_once() polls for, and it
  // keeps naming this process even if the pid is reused.
  s.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, s.pid, 0));
  // Known before the program can attach, so before it serves anyone.
  s.start_time = k32::process_start_time(s.pid);
  // Kept from the start, so a later change of the configuration does not alter what the running
  // process counts as.
  s.account = account_of(config);
  s.args = std::move(args);
  s.program = -1;
  s.control_in_flight = false;
  // The manager supplies the first status until the program reports its own. The interactive flag
  // is removed from the type: 0x110 becomes 0x10.
  s.status = SERVICE_STATUS{config.type & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS), SERVICE_START_PENDING,
                            0, 0, 0, 0, 2000};
  // A restarted service moves to the end, so each appears once, in order of latest start. After A,
  // B and A again the list is B, A, and shutdown stops A first.
  started_.erase(std::remove(started_.begin(), started_.end(), machine::lower(s.name)), started_.end());
  started_.push_back(machine::lower(s.name));
  log("started service " + config.name + " as " + account_of(config) + ", pid " + std::to_string(s.pid));
  if (s.pidfd < 0) on_process_end(s);  // it is gone already
  return ERROR_SUCCESS;
}

void Manager::handle_program_packet(Connection& c, const Fields& f) {
  auto it = services_.find(machine::lower(c.service));
  if (it == services_.end()) return;
  Service& s = it->second;
  if (f[0] == "status") {
    SERVICE_STATUS st{};
    // The verb and the seven members of SERVICE_STATUS make 8 fields. A malformed status is logged
    // and ignored, and the connection stays open.
    if (f.size() != 8 || !parse_status(f, 1, &st)) {
      log("service " + s.name + " sent a status that is not one");
      return;
    }
    on_status(s, st);
  } else if (f[0] == "control-done") {
    s.control_in_flight = false;
    // The client gets the status as the program last reported it, so a program should send its new
    // status before "control-done". When shutdown sent the control, no client need be waiting.
    for (auto& [fd, client] : connections_) {
      if (client.pending != Pending::Control || !machine::iequals(client.service, s.name)) continue;
      client.pending = Pending::None;
      reply(fd, with_status(ok(), s.status));
      // reply() may have erased the entry the loop stands on, so the loop must end here.
      break;
    }
  }
}

void Manager::on_status(Service& s, const SERVICE_STATUS& st) {
  // A new state or a new checkpoint counts as progress and grants a full start time-out again.
  // Repeating the same status does not, so a hung service still runs out of time.
  bool progress = st.dwCurrentState != s.status.dwCurrentState || st.dwCheckPoint != s.status.dwCheckPoint;
  s.status = st;
  if (progress) {
    uint64_t now = k32::clock::now_us();
    for (auto& [fd, c] : connections_)
      if (c.pending == Pending::Start && machine::iequals(c.service, s.name)) c.deadline_us = now + timeouts_.start_us;
    if (machine::iequals(booting_, s.name)) boot_deadline_us_ = now + timeouts_.start_us;
  }
  settle(s);
}

void Manager::on_process_end(Service& s) {
  if (s.pidfd >= 0) ::close(s.pidfd);
  s.pidfd = -1;
  // What the program sent before it ended counts: its last status may still
  // be queued behind the end of the process.
  while (s.program >= 0) {
    pollfd p{s.program, POLLIN, 0};
    // Does not wait: the loop ends when nothing is queued, or when read_from() meets the end of
    // the stream and close_connection() sets program to -1.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
    read_from(s.program);
  }
  // A program that vanished without reporting a stop is recorded as stopped with
  // ERROR_PROCESS_ABORTED, which settle() passes on to clients waiting for its start.
  if (s.status.dwCurrentState != SERVICE_STOPPED) {
    log("service " + s.name + " (pid " + std::to_string(s.pid) + ") ended without stopping");
    s.status = SERVICE_STATUS{s.status.dwServiceType, SERVICE_STOPPED, 0, ERROR_PROCESS_ABORTED, 0, 0, 0};
  }
  // Cleared before settle(), which moves shutdown on only when the pid is 0.
  s.pid = 0;
  s.start_time = 0;
  if (s.program >= 0) close_connection(s.program);
  s.control_in_flight = false;
  // send_to, not reply: a failed send must not close (and erase) the
  // connection this loop stands on; a peer that is gone is closed when its
  // end of the socket is read.
  for (auto& [fd, c] : connections_) {
    if (c.pending != Pending::Control || !machine::iequals(c.service, s.name)) continue;
    c.pending = Pending::None;
    send_to(fd, with_status(ok(), s.status));
  }
  settle(s);
}

void Manager::settle(Service& s) {
  // Runs after each status and each process end, so for a normal stop it sees "stopped" twice:
  // first with the process alive, then with pid 0. The steps below have to bear being repeated.
  DWORD state = s.status.dwCurrentState;
  for (auto& [fd, c] : connections_) {
    if (!machine::iequals(c.service, s.name)) continue;
    if (c.pending == Pending::Start && (state == SERVICE_RUNNING || state == SERVICE_STOPPED)) {
      // A service that stopped with exit code 0 has still failed to start, so the client gets an
      // error code that is not 0.
      DWORD code = s.status.dwWin32ExitCode ? s.status.dwWin32ExitCode : DWORD(ERROR_SERVICE_NOT_ACTIVE);
      c.pending = Pending::None;
      send_to(fd, state == SERVICE_RUNNING ? with_status(ok(), s.status) : with_status(err(code), s.status));
    } else if (c.pending == Pending::Wait && c.wait_state == state) {
      c.pending = Pending::None;
      send_to(fd, with_status(ok(), s.status));
    }
  }
  if (state == SERVICE_STOPPED && s.delete_pending) {
    // Cleared first, so the second pass at the end of the process does not delete again. The
    // record stays, flagged as deleted, for clients that still ask for its status.
    s.delete_pending = false;
    s.deleted = true;
    DWORD e = delete_service(s.name);
    log("deleted service " + s.name + (e ? " failed: error " + std::to_string(e) : std::string()));
  }
  if (machine::iequals(booting_, s.name) && (state == SERVICE_RUNNING || state == SERVICE_STOPPED)) {
    log("auto-start service " + s.name + (state == SERVICE_RUNNING ? " is running" : " stopped"));
    // Emptied before the next start, because next_boot_start() puts the following service's name
    // here.
    booting_.clear();
    next_boot_start();
  }
  // Shutdown waits for the process to be gone, not just for a stopped status, before it turns to
  // the next service.
  if (machine::iequals(stopping_, s.name) && state == SERVICE_STOPPED && s.pid == 0) {
    stopping_.clear();
    next_shutdown_step();
  }
}

void Manager::expire(uint64_t now) {
  for (auto& [fd, c] : connections_) {
    if (c.pending != Pending::Start && c.pending != Pending::Wait && c.pending != Pending::Control) continue;
    if (c.deadline_us > now) continue;
    auto it = services_.find(machine::lower(c.service));
    SERVICE_STATUS st = it == services_.end() ? SERVICE_STATUS{} : it->second.status;
    if (c.pending == Pending::Start)
      log("service " + c.service + " did not report running in time");
    else if (c.pending == Pending::Control)
      log("service " + c.service + " did not answer a control in time");
    // Only the client's wait ends here. The service is left running and may still finish its start
    // or its control later.
    c.pending = Pending::None;
    send_to(fd, with_status(err(ERROR_SERVICE_REQUEST_TIMEOUT), st));
  }
  if (!booting_.empty() && boot_deadline_us_ <= now) {
    log("auto-start service " + booting_ + " did not report running in time");
    // A slow service does not block the boot: it is left to come up by itself while the next one
    // is started.
    booting_.clear();
    next_boot_start();
  }
  if (!stopping_.empty() && stop_deadline_us_ <= now) {
    auto it = services_.find(machine::lower(stopping_));
    // Shutdown moves on if the process is gone, or if it was killed and the 5 seconds of
    // kKillWaitUs have passed as well. Otherwise this is the first time-out, and the program is
    // killed now.
    if (it == services_.end() || it->second.pid == 0 || stop_phase_ == StopPhase::Killing) {
      stopping_.clear();
      next_shutdown_step();
    } else {
      log("service " + it->second.name + " did not stop in time; killing pid " + std::to_string(it->second.pid));
      kill_program(it->second.pidfd);
      stop_phase_ = StopPhase::Killing;
      stop_deadline_us_ = now + kKillWaitUs;
    }
  }
}

// --- Boot and shutdown ---

void Manager::next_boot_start() {
  while (!boot_queue_.empty() && !shutting_down_) {
    std::string name = boot_queue_.front();
    boot_queue_.erase(boot_queue_.begin());
    DWORD error;
    auto config = read_service(name, &error);
    // The service may have been deleted or reconfigured since run() filled the queue.
    if (!config || config->start != SERVICE_AUTO_START) continue;
    Service& s = service(config->name);
    // A client may have started it in the meantime.
    if (s.status.dwCurrentState != SERVICE_STOPPED) continue;
    if (launch(s, *config, {}) != ERROR_SUCCESS) continue;
    if (s.status.dwCurrentState == SERVICE_STOPPED) continue;  // ended at once
    // Set after a successful launch; from here settle() or expire() calls this method again for
    // the next service.
    booting_ = s.name;
    boot_deadline_us_ = k32::clock::now_us() + timeouts_.start_us;
    return;
  }
  if (boot_done_) return;
  boot_done_ = true;
  log("auto-start services are up");
  for (auto& [fd, c] : connections_) {
    if (c.pending != Pending::BootWait) continue;
    c.pending = Pending::None;
    send_to(fd, ok());
  }
}

void Manager::begin_shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  // With both emptied, a service that was just starting can no longer set off the next boot start
  // when it settles.
  boot_queue_.clear();
  booting_.clear();
  log("shutting down: stopping services");
  next_shutdown_step();
}

void Manager::next_shutdown_step() {
  // Takes the latest started service first and returns as soon as there is one to wait for;
  // settle() or expire() calls again when it is done.
  while (!started_.empty()) {
    std::string key = started_.back();
    started_.pop_back();
    auto it = services_.find(key);
    if (it == services_.end()) continue;
    Service& s = it->second;
    // Nothing to wait for. A service that reported its stop but whose process still lives is not
    // skipped.
    if (s.pid == 0 && s.status.dwCurrentState == SERVICE_STOPPED) continue;
    stopping_ = s.name;
    stop_deadline_us_ = k32::clock::now_us() + timeouts_.stop_us;
    stop_phase_ = StopPhase::Asking;
    // A service that is still starting, or is busy with another control, cannot be asked and is
    // killed below.
    bool can_stop = s.program >= 0 && !pending_state(s.status.dwCurrentState) &&
                    (s.status.dwControlsAccepted & SERVICE_ACCEPT_STOP) && !s.control_in_flight;
    if (can_stop && send_to(s.program, {"control", std::to_string(SERVICE_CONTROL_STOP)})) {
      s.control_in_flight = true;
      log("stopping service " + s.name);
    } else if (s.status.dwCurrentState != SERVICE_STOPPED && s.status.dwCurrentState != SERVICE_STOP_PENDING) {
      // A service that cannot be asked is ended.
      log("service " + s.name + " cannot be asked to stop; killing pid " + std::to_string(s.pid));
      kill_program(s.pidfd);
      stop_phase_ = StopPhase::Killing;
      stop_deadline_us_ = k32::clock::now_us() + kKillWaitUs;
    }
    // A service already stopping or stopped, but with a live process, gets here without a control
    // or a kill: it has the stop time-out to end by itself.
    return;
  }
  // Every service has stopped.
  for (auto& [fd, c] : connections_) {
    // Answered before finished_ ends the loop, since nothing is sent after that.
    if (c.pending != Pending::Shutdown) continue;
    c.pending = Pending::None;
    send_to(fd, ok());
  }
  finished_ = true;
}

}  // namespace scm
