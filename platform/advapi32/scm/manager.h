// The service control manager: one event loop that serves its clients and
// the service programs it started, and watches those programs' processes.
//
// A service goes STOPPED -> START_PENDING (its program is started) ->
// RUNNING (it said so) -> STOP_PENDING -> STOPPED, as its program reports
// with SetServiceStatus. A program that ends without reporting STOPPED
// leaves its service STOPPED with ERROR_PROCESS_ABORTED. Every wait a client
// makes (a start, a control, a wait for a state) has a time-out, so nothing
// that a service does or fails to do leaves a client hanging.
#pragma once

#include <sys/types.h>

#include <windows.h>
#include <winsvc.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process_identity.h"
#include "scm/protocol.h"
#include "service_database.h"

namespace scm {

struct Timeouts {
  uint64_t start_us = 30'000'000;    // a start waits this long after the last sign of progress
  uint64_t control_us = 30'000'000;  // a service's handler must return within this
  uint64_t stop_us = 20'000'000;     // at shutdown, a service has this long to stop before it is killed
};

class Manager {
 public:
  Manager(int listen_fd, int signal_fd, Timeouts timeouts);
  // Serves until shut down (a shutdown request or SIGTERM); returns the exit code.
  int run();

 private:
  enum class Pending { None, Start, Wait, Control, BootWait, Shutdown };

  struct Connection {
    int fd = -1;
    k32::ProcessRef peer;  // the process that connected
    bool service_program = false;
    std::string service;  // service programs: their service; clients: the one they wait on
    Pending pending = Pending::None;
    DWORD wait_state = 0;
    uint64_t deadline_us = 0;
  };

  struct Service {
    std::string name;  // as the client or the registry spelled it
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    pid_t pid = 0;
    uint64_t start_time = 0;  // of the process `pid`
    std::string account;      // the account it was started as
    int pidfd = -1;
    int program = -1;  // the service program's connection
    std::vector<std::string> args;
    bool control_in_flight = false;
    bool delete_pending = false;
    bool deleted = false;  // its key went when it stopped; its last status stays readable
  };

  // Shutdown: each service in turn is asked to stop, then killed.
  enum class StopPhase { Asking, Killing };

  void serve_once();
  void accept_connection();
  void read_from(int fd);
  void close_connection(int fd);
  void handle_request(Connection& c, const Fields& f);
  void handle_program_packet(Connection& c, const Fields& f);
  void reply(int fd, const Fields& f);

  // The account `process` runs as ("" for the logged-on user's); nullopt once it has ended.
  std::optional<std::string> account_of_process(k32::ProcessRef process) const;
  // Whether the client on `c` may change services (create, start, stop,
  // change, delete): administrators and the system account only, as the
  // services' default security has it. A client refused is answered
  // ERROR_ACCESS_DENIED and the function returns false.
  bool may_change_services(Connection& c);

  void request_open(Connection& c, const Fields& f);
  void request_account(Connection& c, const Fields& f);
  void request_create(Connection& c, const Fields& f);
  void request_config(Connection& c, const Fields& f);
  void request_start(Connection& c, const Fields& f);
  void request_control(Connection& c, const Fields& f);
  void request_query(Connection& c, const Fields& f);
  void request_wait(Connection& c, const Fields& f);
  void request_delete(Connection& c, const Fields& f);

  Service& service(const std::string& name);
  // The status of the service `name`: from its key and state, or the last
  // status of one deleted since; nullopt (with `*error`) when there is neither.
  std::optional<SERVICE_STATUS> current_status(const std::string& name, DWORD* error);
  SERVICE_STATUS status_of(const ServiceConfig& config);
  DWORD launch(Service& s, const ServiceConfig& config, std::vector<std::string> args);
  void on_status(Service& s, const SERVICE_STATUS& status);
  void on_process_end(Service& s);
  void settle(Service& s);  // answers the clients whose wait the service's state decides
  void expire(uint64_t now);
  int poll_timeout_ms(uint64_t now) const;

  void next_boot_start();
  void begin_shutdown();
  void next_shutdown_step();

  int listen_fd_;
  int signal_fd_;
  Timeouts timeouts_;
  std::map<int, Connection> connections_;
  std::map<std::string, Service> services_;  // by lower-case name
  std::vector<std::string> started_;         // start order, for stopping in reverse

  std::vector<std::string> boot_queue_;
  std::string booting_;  // the auto-start service being waited for
  uint64_t boot_deadline_us_ = 0;
  bool boot_done_ = false;

  bool shutting_down_ = false;
  std::string stopping_;  // the service being stopped
  StopPhase stop_phase_ = StopPhase::Asking;
  uint64_t stop_deadline_us_ = 0;
  bool finished_ = false;
};

}  // namespace scm
