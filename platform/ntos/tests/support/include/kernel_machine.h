// A temporary simulated PC for kernel host tests: a machine folder with its
// machine.ini, a registry with test drivers installed, a kernel host program
// started in it, and helper programs run inside it.
#pragma once

#include <sys/types.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kerneltest {

// The folder holding the test binary, its helper programs and the kernel hosts.
std::filesystem::path bin_dir();

class Machine {
 public:
  // A new machine whose machine.ini holds `ini` (e.g. "[fakecards]\ncount = 1\n");
  // this process is pointed at it (machine::set_root).
  explicit Machine(const std::string& ini);
  ~Machine();  // stops the kernel host and removes the folder
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Registers `service` as a kernel driver (Type 1, the given Start) and names
  // it as the driver of cards whose hardware id is `hardware_id` (when given).
  void install_driver(const std::string& service, const std::string& hardware_id = "", DWORD start = 3);
  void set_parameter(const std::string& service, const std::string& name, const std::string& value);

  // Starts bin/<program> as the machine's kernel host and waits until it
  // serves the machine. False (with the log in *why) when it exits first.
  bool start_host(const std::string& program, std::string* why = nullptr);
  // SIGTERM, then waits for it; its exit status (-1 when it did not end in time).
  int stop_host();
  pid_t host_pid() const { return host_; }
  std::string kernel_log() const;
  // Starts the machine's service manager (bin/services) and waits until it
  // serves; stopped when the machine goes, before the kernel host.
  bool start_service_manager(std::string* why = nullptr);

 private:
  pid_t start_server(const std::string& program, const char* socket, int type, std::string* why);

  std::filesystem::path root_;
  pid_t host_ = -1;
  pid_t manager_ = -1;
};

// A helper program (bin/<program>) running inside the current machine, with
// its standard input and output on pipes.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args);
  ~Child();  // kills it if still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line it printed, without the newline; empty at end of output
  // or after `timeout_ms`.
  std::string read_line(int timeout_ms = 20000);
  void write_line(const std::string& line);
  void kill(int signal);
  // Its exit status (128 + signal when killed), waiting at most `timeout_ms`.
  int wait(int timeout_ms = 20000);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace kerneltest
