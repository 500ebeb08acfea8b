// A simulated PC of one test's own, booted: made by `simpc create`, with the
// card driver entered in its registry as the driver's installation enters
// it, a kernel host serving it and the service manager, which runs the
// test's processes that act as the service. Everything goes when the test ends.
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <device_wire.h>
#include "child.h"
#include "scm/protocol.h"

namespace quenphys_test {

namespace fs = std::filesystem;

struct MachineOptions {
  // The [cardN] sections of machine.ini; empty: the default machine's four cards.
  std::string cards;
  double clock_rate = 1;
  // The kernel host program: a test host (and the service manager beside
  // it); empty: `simpc boot` starts the machine's own (ntoskrnl) and its
  // service manager.
  std::string host = "quenphys_test_host";
  // Enters the test driver "QuenPhysRingProbe" too (only test hosts have it).
  bool ring_probe = true;
  // Lets the machine's persistence service start at boot; off, the tests drive
  // the cards alone.
  bool service = false;
};

// The registry entries of the card driver: the kernel driver service, and
// the hardware id that leads every card of the family to it.
inline const char* const kDriverRegistry[][4] = {
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhys", "Type", "REG_DWORD", "1"},
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhys", "Start", "REG_DWORD", "3"},
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhys", "ErrorControl", "REG_DWORD", "1"},
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhys", "ImagePath", "REG_EXPAND_SZ",
     "System32\\DRIVERS\\quenphys.sys"},
    {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase\\PCI#VEN_DF1C&DEV_0301", "Service", "REG_SZ",
     "QuenPhys"},
};
inline const char* const kProbeRegistry[][4] = {
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhysRingProbe", "Type", "REG_DWORD", "1"},
    {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuenPhysRingProbe", "Start", "REG_DWORD", "1"},
};

inline const char* const kServiceDisabled[4] = {
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Quenaltopm", "Start", "REG_DWORD", "4"};

class BootedMachine {
 public:
  explicit BootedMachine(const MachineOptions& options = {}) {
    char dir[] = "/tmp/quenphys-test.XXXXXX";
    if (!mkdtemp(dir)) {
      error_ = "no temporary folder";
      return;
    }
    dir_ = dir;
    root_ = dir_ / "pc";
    if (run("simpc", {"create", root_.string()}) != 0) {
      error_ = "simpc create failed";
      return;
    }
    write_description(options);
    auto add = [&](const char* const (&entry)[4]) {
      return run("simpc", {"--root", root_.string(), "reg", "add", entry[0], "/v", entry[1], "/t", entry[2], "/d",
                           entry[3], "/f"}) == 0;
    };
    for (const auto& entry : kDriverRegistry)
      if (!add(entry)) error_ = std::string("cannot write ") + entry[0];
    if (options.ring_probe)
      for (const auto& entry : kProbeRegistry)
        if (!add(entry)) error_ = std::string("cannot write ") + entry[0];
    if (!options.service && !add(kServiceDisabled)) error_ = std::string("cannot write ") + kServiceDisabled[0];
    if (!error_.empty()) return;
    if (options.host.empty()) {
      booted_ = true;  // shut down at the end, whatever came up
      if (run("simpc", {"--root", root_.string(), "boot", "--owner", std::to_string(::getpid())}) != 0) error_ = "simpc boot failed: " + log("kernel");
      return;
    }
    host_ = std::make_unique<Child>(options.host, std::vector<std::string>{}, environment(), dir_ / "host.stderr");
    if (!comes_up(*host_, device_wire::kSocketName)) {
      error_ = "the kernel host did not come up: " + log("kernel");
      return;
    }
    manager_ = std::make_unique<Child>("services", std::vector<std::string>{}, environment(), dir_ / "services.stderr");
    if (!comes_up(*manager_, scm::kSocketName) || !boot_done()) error_ = "the service manager did not come up: " + log("services");
  }

  ~BootedMachine() {
    if (manager_) manager_->stop(SIGTERM);
    if (host_) host_->stop(SIGTERM);
    if (booted_) run("simpc", {"--root", root_.string(), "shutdown"});
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  BootedMachine(const BootedMachine&) = delete;
  BootedMachine& operator=(const BootedMachine&) = delete;

  // Empty once the machine is up; otherwise what went wrong.
  const std::string& error() const { return error_; }
  const fs::path& root() const { return root_; }

  // The environment of a process of this machine, which runs as the logged-on user.
  Environment environment() const { return {{"SIMPC_ROOT", root_.string()}}; }
  // Where a Child runs as a service of this machine (the system account).
  AsService as_service() const { return {root_}; }

  // `simpc clock` with `args` ("stop", "step", "1", "run"): true when it did it.
  bool clock(const std::vector<std::string>& args) {
    std::vector<std::string> command{"--root", root_.string(), "clock"};
    command.insert(command.end(), args.begin(), args.end());
    return run("simpc", command) == 0;
  }

  bool host_alive() const { return host_ && host_->alive(); }
  // Stops the kernel host with SIGTERM: its exit code.
  int stop_host() { return host_ ? host_->stop(SIGTERM) : -1; }

  std::string log(const std::string& channel) const {
    std::ifstream in(root_ / "log" / (channel + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A Plug and Play command to the kernel host ("stop 1", "remove 1", "add 1",
  // "start 1", "devices"): its answer text, empty when the host did not answer.
  std::string pnp(const std::string& command, int32_t* status = nullptr) {
    namespace wire = device_wire;
    std::string path = (root_ / "run" / wire::kSocketName).string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return {};
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string answer;
    wire::Control request{static_cast<uint32_t>(command.size())};
    wire::Header h{};
    wire::ControlDone done{};
    int fd = -1;
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        wire::send_message(sock, wire::Type::Control, &request, sizeof request, command.data(), request.length) &&
        wire::recv_header(sock, &h, &fd) && h.type == static_cast<uint32_t>(wire::Type::ControlDone) &&
        wire::recv_exact(sock, &done, sizeof done) && done.length < (1u << 20)) {
      answer.resize(done.length);
      if (!wire::recv_exact(sock, answer.data(), answer.size())) answer.clear();
      if (status) *status = done.status;
    }
    if (fd >= 0) ::close(fd);
    if (sock >= 0) ::close(sock);
    return answer;
  }

 private:
  void write_description(const MachineOptions& options) {
    std::ifstream in(root_ / "machine.ini");
    std::stringstream given;
    given << in.rdbuf();
    std::string cards = options.cards;
    if (cards.empty()) {
      std::string text = given.str();
      size_t first = text.find("[card");
      cards = first == std::string::npos ? "" : text.substr(first);
    }
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = " << options.clock_rate << "\n\n" << cards;
    // The machine's clock starts with its first process: forget the one
    // `simpc create` started, so the rate above holds.
    std::error_code ignored;
    fs::remove(root_ / "run" / "objects", ignored);
    fs::remove_all(root_ / "run" / "mappings", ignored);
  }

  // Waits until `child` serves the machine at ROOT/run/<socket>.
  bool comes_up(const Child& child, const char* socket) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(root_ / "run" / socket)) {
      if (!child.alive() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Waits until the service manager started the services that start with the machine.
  bool boot_done() const {
    const int fd = scm::connect_to(root_ / "run" / scm::kSocketName);
    if (fd < 0) return false;
    scm::set_receive_timeout(fd, 120000);
    std::optional<scm::Fields> reply;
    if (scm::send_packet(fd, {"boot-wait"})) reply = scm::recv_packet(fd);
    ::close(fd);
    return reply && !reply->empty() && (*reply)[0] == "ok";
  }

  int run(const std::string& program, const std::vector<std::string>& args) {
    return quenphys_test::run(program, args, {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}});
  }

  fs::path dir_;
  fs::path root_;
  std::string error_;
  std::unique_ptr<Child> host_;
  std::unique_ptr<Child> manager_;
  bool booted_ = false;
};

}  // namespace quenphys_test
