// The package removed from a booted machine whose service runs: QuenRemove
// hands over to the outside uninstall program and ends; after a restart the
// logon's run-once remover deletes the files the running system held, and
// the machine has nothing of the package left; then it can be installed again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "machine.h"
#include "eventually.h"
#include "spawn_words.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
using test_support::bin_dir;

constexpr const char* kTitle = "Quenalto Professional Audio UnInstall";

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

class BootedPc {
 public:
  BootedPc() {
    char dir[] = "/tmp/uninstall-test.XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    root_ = dir_ / "pc";
    EXPECT_EQ(simpc({"create", root_.string()}, false), 0);
  }
  ~BootedPc() {
    simpc({"shutdown"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs simpc on this machine; its output in *out when asked for.
  int simpc(std::vector<std::string> args, bool on_machine = true, std::string* out = nullptr) {
    if (on_machine) args.insert(args.begin(), {"--root", root_.string()});
    test_support::SpawnWords words(bin_dir() / "simpc", args, {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}});
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t pid = 0;
    int r = ::posix_spawn(&pid, words.path(), &actions, nullptr, words.argv(), words.envp());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    if (r != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out) *out += text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string reg_query(const std::string& key) {
    std::string out;
    simpc({"reg", "query", key, "/s"}, true, &out);
    return out;
  }
  // Every file of drive C:, by its path below drive_c.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "drive_c"))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), root_ / "drive_c").string());
    return out;
  }
  const fs::path& root() const { return root_; }
  fs::path path(const std::string& below_drive_c) const { return root_ / "drive_c" / below_drive_c; }

 private:
  fs::path dir_;
  fs::path root_;
};

TEST(Uninstall, RemovesThePackageAndTheNextLogonFinishesIt) {
  BootedPc pc;
  ASSERT_EQ(pc.simpc({"boot", "--owner", std::to_string(::getpid())}), 0);
  std::string service;
  pc.simpc({"sc", "query", "Quenaltopm"}, true, &service);
  ASSERT_TRUE(contains(service, "RUNNING")) << service;
  // Files of the run-once list that the installation does not know, one read-only, and one of nobody's.
  std::ofstream(pc.path("WINDOWS/system32/QUENTHK.DLL")) << "x";
  std::ofstream(pc.path("WINDOWS/system32/drivers/QUENHOST.VXD")) << "x";
  fs::permissions(pc.path("WINDOWS/system32/QUENTHK.DLL"), fs::perms::owner_write, fs::perm_options::remove);
  std::ofstream(pc.path("WINDOWS/system32/keep.txt")) << "x";

  // The uninstaller's dialog, held at its first status while the machine's clock stands.
  ASSERT_EQ(pc.simpc({"clock", "stop"}), 0);
  test_support::ChildProcess remover(bin_dir() / "simpc",
                                     {"--root", pc.root().string(), "run", "C:\\Program Files\\Quenalto\\QuenRemove.exe"},
                                     {{"SIMPC_ROOT", std::nullopt}});
  ASSERT_EQ(pc.simpc({"wait-window", kTitle}), 0);
  fs::path shots = bin_dir().parent_path() / "screenshots";
  fs::create_directories(shots);
  EXPECT_EQ(pc.simpc({"screenshot", kTitle, (shots / "quenremove_dialog.png").string()}), 0);
  std::string state;
  pc.simpc({"control-state", kTitle, "1000"}, true, &state);
  EXPECT_TRUE(contains(state, "UnInstalling Quenalto Files")) << state;
  ASSERT_EQ(pc.simpc({"clock", "run"}), 0);
  remover.wait();  // the uninstaller ends once the outside uninstall program is started

  // The outside uninstall program got exactly the log's path; it is done when its folder waits for the next boot.
  fs::path pending = pc.root() / "pending-renames";
  ASSERT_TRUE(test_support::eventually([&] { return contains(lower(read(pending)), "c:\\program files\\quenalto\t"); }))
      << read(pending);
  std::string unwise = read(pc.root() / "log" / "unwise.log");
  EXPECT_TRUE(contains(unwise, "command line: [C:\\PROGRAM FILES\\QUENALTO\\Install.log]")) << unwise;
  std::string run_once = pc.reg_query("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  EXPECT_TRUE(contains(run_once, "\"C:\\WINDOWS\\quenrunonce.exe\"")) << run_once;
  EXPECT_TRUE(fs::exists(pc.path("WINDOWS/system32/quenalto.exe"))) << "the running service's program stays";
  EXPECT_FALSE(fs::exists(pc.path("WINDOWS/inf/oem0.inf")));

  // Shutdown, boot and logon.
  ASSERT_EQ(pc.simpc({"shutdown"}), 0);
  std::set<std::string> before = pc.files();
  ASSERT_EQ(pc.simpc({"boot", "--owner", std::to_string(::getpid())}), 0);
  std::set<std::string> after = pc.files();
  std::set<std::string> gone;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(gone, gone.begin()));
  const std::set<std::string> expected_gone = {
      "Program Files/Quenalto/UNWISE.EXE",  // left for this boot by the outside uninstall program
      "WINDOWS/system32/quenalto.exe",     "WINDOWS/system32/QUENTHK.DLL",
      "WINDOWS/system32/drivers/quenphys.sys", "WINDOWS/system32/drivers/QUENHOST.VXD"};
  EXPECT_EQ(gone, expected_gone);
  EXPECT_EQ(after.size(), before.size() - expected_gone.size()) << "nothing appeared";
  EXPECT_TRUE(fs::exists(pc.path("WINDOWS/system32/keep.txt")));
  EXPECT_FALSE(fs::exists(pc.path("Program Files/Quenalto")));

  // Nothing of the package runs or is offered.
  EXPECT_FALSE(contains(pc.reg_query("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"), "Quenalto"));
  std::string services = pc.reg_query("HKLM\\SYSTEM\\CurrentControlSet\\Services");
  EXPECT_FALSE(contains(services, "Quenaltopm")) << services;
  EXPECT_FALSE(contains(services, "QuenPhys")) << services;
  EXPECT_FALSE(contains(lower(pc.reg_query("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32")), "quenlink"));
  EXPECT_FALSE(contains(lower(pc.reg_query("HKLM\\SOFTWARE")), "asio\\"));
  EXPECT_FALSE(contains(pc.reg_query("HKLM\\SOFTWARE"), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenalto")) << "the package's own tree is gone";
  std::string kernel = read(pc.root() / "log" / "kernel.log");
  EXPECT_TRUE(contains(kernel, "PnP: slot 1 (PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C&REV_01) has no driver installed"));
  std::string devices;
  pc.simpc({"sc", "query", "Quenaltopm"}, true, &devices);
  EXPECT_TRUE(contains(devices, "1060")) << devices;

  // Installing again works: the cards get their driver at once, the service starts.
  std::string installed;
  ASSERT_EQ(pc.simpc({"install"}, true, &installed), 0) << installed;
  EXPECT_TRUE(contains(installed, "installed the card driver for PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C")) << installed;
  EXPECT_EQ(pc.simpc({"sc", "start", "Quenaltopm"}), 0);
  service.clear();
  pc.simpc({"sc", "query", "Quenaltopm"}, true, &service);
  EXPECT_TRUE(contains(service, "RUNNING")) << service;
}

}  // namespace
