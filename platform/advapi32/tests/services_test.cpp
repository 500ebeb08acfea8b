// Services under the machine's service manager, driven through the Windows
// calls and through `simpc boot`, `simpc sc` and `simpc shutdown`, with the
// sample service program of service_child.cpp installed in the machine.
#include <windows.h>
#include <winsvc.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "account.h"
#include "eventually.h"
#include "machine.h"
#include "process_identity.h"
#include "scm/client.h"
#include "scm/protocol.h"
#include "service_child.h"
#include "token_user.h"

// Each test builds a fresh machine in a temporary directory, boots it, and then acts on it from
// two sides: in this process through the service calls, and in child processes that run `simpc`
// with the same root. The fixture owns the root directory and the manager handle, and Program owns
// one child with the pipe that carries its output. Timeouts, the sample program and the root must
// be in place before the boot, since the services run from them. What a service did is judged by
// its reported status, by the log file it writes under the root, and by the processes left in
// /proc.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The helper programs are looked up beside the test binary itself, so the tests do not depend on
// the directory they are run from.
const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();
constexpr DWORD kLongWait = 30000;

// A program of the build run with `args`; its output read as it comes.
class Program {
 public:
  // The argument list is taken by value because argv holds pointers into its strings, which must
  // stay alive until posix_spawn has returned. posix_spawn also needs the closing null pointer to
  // find the end of the list.
  explicit Program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Both ends close on exec, but the copies made by adddup2 on 1 and 2 do not inherit the flag,
    // so the child keeps just its output streams. The parent closes its own write end after the
    // spawn; with that end open, the read in finish would never see the end of the output.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    EXPECT_EQ(::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  // With WNOHANG, waitpid returns 0 while the child exists and has not ended, so the check does
  // not block.
  bool running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }
  // Everything it wrote, and its exit code, once it ends.
  int finish(std::string* output) {
    // The pipe is drained before waiting for the exit. The other order could hang: a child that
    // writes more than the pipe holds blocks until somebody reads. The end of the output comes
    // when the last holder of the write end closes it, so a descendant that kept the stream open
    // would prolong this loop.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_, buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Clearing the pid tells the destructor that the child has been reaped; otherwise it would
    // signal a number that the system may have given to another process.
    pid_ = 0;
    // A death by signal is mapped as shells do it: a child killed by SIGKILL, signal 9, gives 137,
    // which cannot be taken for the 0 or 1 the tests expect of `simpc`.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

// The processes whose environment places them in the machine at `root`.
std::vector<pid_t> processes_in(const fs::path& root) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    // Entries of /proc that are not purely digits, such as "self" or "meminfo", are no processes,
    // and std::stoi would throw on them.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    // The test process is left out because it works on the same root and would otherwise keep the
    // list from ever becoming empty.
    if (pid == ::getpid() || k32::process_start_time(pid) == 0) continue;  // ended, not yet reaped
    if (k32::process_environment_value(pid, machine::kRootVariable) == root.string()) out.push_back(pid);
  }
  return out;
}

class ServiceManager : public ::testing::Test {
 protected:
  // The steps depend on their order: the machine is created, then configured and given the sample
  // program, then booted, and only then can the manager be opened. When an assertion fails here,
  // the test body is skipped but TearDown still runs, which is why manager_ may be null there.
  void SetUp() override {
    char pattern[] = "/tmp/services-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // mkdtemp is used to obtain an unused name; the empty directory is removed again so that
    // `create` makes the root itself.
    fs::remove(root_);
    std::string out;
    ASSERT_EQ(simpc({"create"}, &out), 0) << out;
    // The stream is a temporary, so the text is flushed and the file closed at the end of the
    // statement, before the boot. The short timeouts keep the tests of services that never start
    // or refuse to stop from taking long.
    std::ofstream(root_ / "machine.ini", std::ios::app)
        << "\n[services]\nstart_timeout_ms = 1500\nstop_timeout_ms = 1500\n";
    fs::copy_file(kBin / "advapi32_service_child", root_ / "drive_c/WINDOWS/system32/svctest.exe");
    // From here on the Windows calls of this process address the new machine; `simpc` is told
    // separately, by its --root argument.
    machine::set_root(root_);
    // Naming this process as the owner ends the machine with it, so a test run that is killed
    // leaves no services behind.
    ASSERT_EQ(simpc({"boot", "--owner", std::to_string(::getpid())}, &out), 0) << out;
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (manager_) CloseServiceHandle(manager_);
    std::string out;
    // The shutdown comes before the removal, so that no service is still writing under the root.
    // Its result is ignored because some tests have already shut the machine down.
    simpc({"shutdown"}, &out);
    // With an error code, remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The program's standard output and standard error arrive together in `output`, which is
  // appended to and not cleared; tests that search the text of a second command clear it first.
  int simpc(std::vector<std::string> args, std::string* output) {
    args.insert(args.begin(), {(kBin / "simpc").string(), "--root", root_.string()});
    return Program(args).finish(output);
  }
  // The Program is built directly in the caller's variable, without a copy whose destructor would
  // kill the child. A caller that drops the result kills the program at once.
  Program simpc_async(std::vector<std::string> args) {
    args.insert(args.begin(), {(kBin / "simpc").string(), "--root", root_.string()});
    return Program(args);
  }

  // The sample service in `mode`, installed to start on demand (or as given).
  SC_HANDLE install(const std::string& name, const std::string& mode, DWORD start = SERVICE_DEMAND_START) {
    // The mode travels as an argument in the image path, so one executable can play all the sample
    // services.
    std::string image = "C:\\WINDOWS\\system32\\svctest.exe " + mode;
    SC_HANDLE h = CreateServiceA(manager_, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 start, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr, nullptr,
                                 nullptr);
    // A function that returns a value cannot use ASSERT_NE, so a failure is recorded and the null
    // handle returned. The caller closes the handle.
    EXPECT_NE(h, nullptr) << "CreateServiceA " << name << ": " << GetLastError();
    return h;
  }

  // Two auto-start services that are hard to stop, "Spawner" with a helper
  // process the manager does not know of and "Stubborn", which ignores both
  // its stop control and SIGTERM; then the machine is shut down, for the test
  // to boot it again as it wants.
  void install_hard_to_stop_services_and_shut_down() {
    CloseServiceHandle(install("Spawner", "spawner", SERVICE_AUTO_START));
    CloseServiceHandle(install("Stubborn", "stubborn", SERVICE_AUTO_START));
    std::string out;
    ASSERT_EQ(simpc({"shutdown"}, &out), 0) << out;
    // The handle belongs to the manager that has just ended. With manager_ null, TearDown closes
    // nothing unless the test opens the manager of the next boot.
    CloseServiceHandle(manager_);
    manager_ = nullptr;
  }

  static SERVICE_STATUS status(SC_HANDLE h) {
    // The structure is zeroed so that a failed query yields state 0, which equals none of the
    // service states (SERVICE_STOPPED is 1), and the caller's comparison fails too.
    SERVICE_STATUS s{};
    EXPECT_TRUE(QueryServiceStatus(h, &s));
    return s;
  }

  fs::path root_;
  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceManager, StartReportsRunningOnlyOnceTheServiceSaysSoAndStopReachesStopped) {
  SC_HANDLE svc = install("Gated", "normal");
  // The gate is a manual-reset event, created unsignalled and before the start, so that the
  // service finds it and stays start pending until SetEvent. Without it the pending state could
  // pass before the test looked.
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, "Gated.gate");
  ASSERT_NE(gate, nullptr);
  Program start = simpc_async({"sc", "start", "Gated"});
  SERVICE_STATUS s{};
  ASSERT_TRUE(scm::wait_for_state(svc, SERVICE_START_PENDING, kLongWait, &s));
  // Checked after the service is known to be pending and before the gate opens, the one span in
  // which a waiting `sc start` must still be alive.
  EXPECT_TRUE(start.running()) << "sc start must wait while the service is start pending";
  SetEvent(gate);
  std::string out;
  EXPECT_EQ(start.finish(&out), 0) << out;
  EXPECT_NE(out.find("SERVICE_NAME: Gated"), std::string::npos) << out;
  EXPECT_NE(out.find("STATE              : 4  RUNNING"), std::string::npos) << out;
  EXPECT_NE(out.find("(STOPPABLE, NOT_PAUSABLE"), std::string::npos) << out;

  out.clear();
  EXPECT_EQ(simpc({"sc", "stop", "Gated"}, &out), 0) << out;
  EXPECT_NE(out.find("STATE              : 1  STOPPED"), std::string::npos) << out;
  s = status(svc);
  EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, 0u);
  out.clear();
  EXPECT_EQ(simpc({"sc", "query", "Gated"}, &out), 0);
  EXPECT_NE(out.find("STATE              : 1  STOPPED"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(simpc({"sc", "query"}, &out), 0) << out;
  EXPECT_EQ(out.find("SERVICE_NAME: Gated"), std::string::npos) << "a stopped service is not listed: " << out;
  std::ifstream log(root_ / "log" / "svctest.log");
  std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The one argument is the service's own name, which Windows passes first to a service's main
  // function; `sc start` was given no others.
  EXPECT_NE(lines.find("normal Gated runs as S-1-5-18 with 1 argument(s)"), std::string::npos) << lines;
  CloseHandle(gate);
  CloseServiceHandle(svc);
}

// A process's token holds the account its creator gave it: the service
// manager's for the services it starts, the logged-on user's for every other
// process, whatever the process's environment says.
TEST_F(ServiceManager, TokensHoldTheAccountsTheManagerGaveNotWhatTheEnvironmentSays) {
  ::setenv("SIMPC_ACCOUNT", machine::kSystemAccount, 1);  // a claim that counts for nothing
  // This process's own token is read while the claim is set, so it too is shown to ignore the
  // variable. The child started next inherits the claim through environ, and the variable is
  // removed right after, before it could reach later children.
  const std::string user = token_user(GetCurrentProcess());
  Program outside({(kBin / "advapi32_service_child").string(), "linger"});
  ::unsetenv("SIMPC_ACCOUNT");
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(outside.pid()));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(GetProcessId(process), static_cast<DWORD>(outside.pid()));
  EXPECT_EQ(token_user(process), user) << "started with the system's account in its environment";
  CloseHandle(process);
  EXPECT_NE(user, "S-1-5-18");
  HANDLE token = nullptr;
  // The handle was closed above, so the call must fail although the process itself is still
  // running.
  EXPECT_FALSE(OpenProcessToken(process, TOKEN_QUERY, &token)) << "a closed handle";

  struct Case {
    const char* name;
    const char* account;  // as CreateServiceA takes it
    bool system;
  };
  // A null account means the system account, as CreateServiceA defines it; the second row names an
  // account of its own. Neither service may end up with the logged-on user's SID.
  for (const Case& c : {Case{"AsSystem", nullptr, true}, Case{"AsGuest", ".\\Guest", false}}) {
    const std::string image = "C:\\WINDOWS\\system32\\svctest.exe normal";
    SC_HANDLE svc = CreateServiceA(manager_, c.name, c.name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr,
                                   nullptr, c.account, nullptr);
    ASSERT_NE(svc, nullptr) << c.name << ": " << GetLastError();
    ASSERT_TRUE(StartServiceA(svc, 0, nullptr)) << c.name << ": " << GetLastError();
    ASSERT_TRUE(scm::wait_for_state(svc, SERVICE_RUNNING, kLongWait, nullptr)) << c.name;
    // The log is read after the service is running, because the line sought is written by the
    // service during its start. Both rows share the file, so the search includes the service's
    // name.
    std::ifstream log(root_ / "log" / "svctest.log");
    std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string said = "normal " + std::string(c.name) + " runs as ";
    const size_t at = lines.find(said);
    ASSERT_NE(at, std::string::npos) << lines;
    // The SID is the text up to the next space. For "normal AsSystem runs as S-1-5-18 with 1
    // argument(s)" at offset 0, the prefix has 24 characters and the next space is at 32, which
    // leaves 8 characters, "S-1-5-18".
    const std::string sid = lines.substr(at + said.size(), lines.find(' ', at + said.size()) - at - said.size());
    EXPECT_EQ(sid == "S-1-5-18", c.system) << c.name << ": " << sid;
    EXPECT_NE(sid, user) << c.name;
    SERVICE_STATUS stopped{};
    ControlService(svc, SERVICE_CONTROL_STOP, &stopped);
    CloseServiceHandle(svc);
  }
}

// Creating, starting, stopping, changing and deleting services are the
// administrators' and the system account's, whoever the caller says it is;
// asking about them is everyone's. Each row's process does all of it to a
// running service of its own (scm_rights_child.cpp) and tells each call's error.
TEST_F(ServiceManager, OnlyAdministratorsChangeServicesEveryoneMayAskAboutThem) {
  struct Case {
    const char* name;
    const char* account;  // run as a service of this account; nullptr: a process of the logged-on user's
    const char* errors;   // query, list, create, stop, start, change, delete
    bool refused;         // the service is left as it was
  };
  // In the expected text 0 is success and 5 is ERROR_ACCESS_DENIED. The refused row expects 5 for
  // the start too, although its target is already running: the caller's rights decide before the
  // service's state does.
  for (const Case& c : {Case{"User", nullptr, "0 0 0 0 0 0 0", false},
                        Case{"System", "LocalSystem", "0 0 0 0 0 0 0", false},
                        Case{"Guest", ".\\Guest", "0 0 5 5 5 5 5", true}}) {
    const std::string target = std::string("Target") + c.name, made = std::string("Made") + c.name;
    SC_HANDLE svc = install(target, "normal");
    ASSERT_NE(svc, nullptr);
    ASSERT_TRUE(StartServiceA(svc, 0, nullptr)) << c.name << ": " << GetLastError();
    const std::vector<std::string> args{target, made};
    std::string line;
    if (c.account == nullptr) {
      std::vector<std::string> command{(kBin / "advapi32_scm_rights_child").string()};
      command.insert(command.end(), args.begin(), args.end());
      EXPECT_EQ(Program(command).finish(&line), 0) << c.name << ": " << line;
      // The line is compared whole with the expected errors, so the newline that ends the
      // program's output is dropped.
      if (!line.empty() && line.back() == '\n') line.pop_back();
    } else {
      test_support::ServiceChild child(root_, "advapi32_scm_rights_child", args, c.account);
      ASSERT_EQ(child.error(), "") << c.name;
      line = child.read_line().value_or("(nothing)");
      EXPECT_EQ(child.wait(), 0) << c.name;
    }
    EXPECT_EQ(line, c.errors) << c.name;
    // No row leaves the second service behind: an allowed caller deletes what it made, and a
    // refused one never made it.
    SC_HANDLE left = OpenServiceA(manager_, made.c_str(), SERVICE_QUERY_STATUS);
    EXPECT_EQ(left, nullptr) << c.name << ": made and deleted, or never made";
    if (left) CloseServiceHandle(left);
    if (c.refused) {
      // A refusal code alone would not prove that nothing happened, so the three possible effects
      // are checked one by one: still running means not stopped, the key present means not
      // deleted, and the old display name means not changed.
      EXPECT_EQ(status(svc).dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING)) << c.name;
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Services\\" + target).c_str(), 0,
                              KEY_READ, &key),
                ERROR_SUCCESS)
          << c.name << ": not deleted";
      char display[64] = {};
      // One byte less than the array is offered, so the zeroed last byte ends the string even if
      // the value is stored without a terminator.
      DWORD size = sizeof display - 1;
      EXPECT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, nullptr, reinterpret_cast<BYTE*>(display), &size),
                ERROR_SUCCESS);
      RegCloseKey(key);
      EXPECT_EQ(std::string(display), target) << c.name << ": not changed";
    }
    CloseServiceHandle(svc);
  }
}

TEST_F(ServiceManager, EnumerationListsTheServicesOfATypeAndStateAndResumes) {
  SC_HANDLE a = install("EnumA", "normal"), b = install("EnumB", "normal");
  // This gate is created already signalled, so EnumA is not held in start pending.
  HANDLE gate = CreateEventA(nullptr, TRUE, TRUE, "EnumA.gate");
  ASSERT_TRUE(StartServiceA(a, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(scm::wait_for_state(a, SERVICE_RUNNING, kLongWait, nullptr));
  // The whole list must fit in one call, since a partial one returns FALSE and fails the
  // expectation. The names are copied into strings because the entries point into the buffer,
  // which ends with the lambda.
  auto names = [&](DWORD type, DWORD state) {
    std::vector<std::string> got;
    std::vector<unsigned char> buffer(64 * 1024);
    DWORD needed = 0, returned = 0, resume = 0;
    EXPECT_TRUE(EnumServicesStatusA(manager_, type, state, reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed, &returned, &resume))
        << GetLastError();
    auto* e = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) got.push_back(e[i].lpServiceName);
    return got;
  };
  auto has = [](const std::vector<std::string>& v, const char* n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  const auto active = names(SERVICE_WIN32, SERVICE_ACTIVE), inactive = names(SERVICE_WIN32, SERVICE_INACTIVE);
  EXPECT_TRUE(has(active, "EnumA") && !has(active, "EnumB"));
  EXPECT_TRUE(has(inactive, "EnumB") && !has(inactive, "EnumA"));
  EXPECT_FALSE(has(names(SERVICE_DRIVER, SERVICE_STATE_ALL), "EnumA")) << "a Win32 service is no driver";

  // One entry at a time through the resume handle, and a buffer too small for any.
  DWORD needed = 0, returned = 0, resume = 0;
  // A null buffer of size 0 asks for the space needed: the call fails with ERROR_MORE_DATA,
  // returns no entries, and reports more than one bare structure, as the names need room too.
  EXPECT_FALSE(EnumServicesStatusA(manager_, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &returned, &resume));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(returned, 0u);
  EXPECT_GT(needed, sizeof(ENUM_SERVICE_STATUSA));
  std::vector<std::string> paged;
  // The buffer takes one entry but not two. With 8-byte pointers a structure has 48 bytes, so 112
  // are offered; two entries would take 96 plus 24 for "EnumA" and "EnumB", each stored as name
  // and display name, which makes 120.
  std::vector<unsigned char> one(sizeof(ENUM_SERVICE_STATUSA) + 64);
  // Zero starts at the first service. Inside the loop the value is deliberately not reset, because
  // each call continues from where the last one left it.
  resume = 0;
  // The bound ends the test if the resume handle should fail to advance, where an open loop would
  // run forever.
  for (int guard = 0; guard < 100; ++guard) {
    const BOOL done = EnumServicesStatusA(manager_, SERVICE_WIN32, SERVICE_STATE_ALL,
                                          reinterpret_cast<ENUM_SERVICE_STATUSA*>(one.data()),
                                          static_cast<DWORD>(one.size()), &needed, &returned, &resume);
    // FALSE with ERROR_MORE_DATA means that this page is good and others follow; TRUE marks the
    // last page.
    ASSERT_TRUE(done || GetLastError() == ERROR_MORE_DATA);
    ASSERT_EQ(returned, 1u);
    paged.push_back(reinterpret_cast<ENUM_SERVICE_STATUSA*>(one.data())->lpServiceName);
    if (done) break;
  }
  EXPECT_TRUE(has(paged, "EnumA") && has(paged, "EnumB"));
  EXPECT_FALSE(EnumServicesStatusA(manager_, 0x40, SERVICE_ACTIVE, nullptr, 0, &needed, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  std::string out;
  EXPECT_EQ(simpc({"sc", "query"}, &out), 0) << out;
  EXPECT_NE(out.find("SERVICE_NAME: EnumA\nDISPLAY_NAME: EnumA"), std::string::npos) << out;
  EXPECT_EQ(out.find("SERVICE_NAME: EnumB"), std::string::npos) << out;
  SERVICE_STATUS stopped{};
  ControlService(a, SERVICE_CONTROL_STOP, &stopped);
  CloseHandle(gate);
  CloseServiceHandle(a);
  CloseServiceHandle(b);
}

TEST_F(ServiceManager, StartsThatFailSayWhyAndLeaveTheRightState) {
  struct Case {
    const char* name;
    const char* mode;
    DWORD start_type;
    DWORD error;
    DWORD state_after;
    DWORD exit_code_after;
  };
  // A start that times out ends the caller's wait and not the service, so "NeverRuns" stays start
  // pending with exit code 0. A crash leaves the service stopped with the same error as its exit
  // code, and a disabled service is never launched, so its exit code stays 0.
  const Case cases[] = {
      {"NeverRuns", "never-running", SERVICE_DEMAND_START, ERROR_SERVICE_REQUEST_TIMEOUT, SERVICE_START_PENDING, 0},
      {"CrashesStarting", "crash-start", SERVICE_DEMAND_START, ERROR_PROCESS_ABORTED, SERVICE_STOPPED,
       ERROR_PROCESS_ABORTED},
      {"Disabled", "normal", SERVICE_DISABLED, ERROR_SERVICE_DISABLED, SERVICE_STOPPED, 0},
  };
  for (const Case& c : cases) {
    SC_HANDLE svc = install(c.name, c.mode);
    if (c.start_type != SERVICE_DEMAND_START) {
      // Only the start type changes; SERVICE_NO_CHANGE and the null pointers leave the other
      // settings as they were installed.
      ASSERT_TRUE(ChangeServiceConfigA(svc, SERVICE_NO_CHANGE, c.start_type, SERVICE_NO_CHANGE, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    std::string out;
    EXPECT_EQ(simpc({"sc", "start", c.name}, &out), 1) << c.name;
    // The colon closes the number, so a code that merely begins with the same digits does not
    // match.
    EXPECT_NE(out.find("[SC] StartService FAILED " + std::to_string(c.error) + ":"), std::string::npos)
        << c.name << ": " << out;
    SERVICE_STATUS s = status(svc);
    EXPECT_EQ(s.dwCurrentState, c.state_after) << c.name;
    EXPECT_EQ(s.dwWin32ExitCode, c.exit_code_after) << c.name;
    CloseServiceHandle(svc);
  }
  // A program that is not there.
  SC_HANDLE missing = CreateServiceA(manager_, "Missing", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "C:\\WINDOWS\\nothing.exe", nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(missing, nullptr);
  // Creating the service succeeds without the program being there; the missing file shows only at
  // the start, which must fail at once and leave the service stopped.
  EXPECT_FALSE(StartServiceA(missing, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(status(missing).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  CloseServiceHandle(missing);
}

TEST_F(ServiceManager, AServiceThatCrashesWhileRunningBecomesStopped) {
  SC_HANDLE svc = install("Crashes", "crash-running");
  ASSERT_TRUE(StartServiceA(svc, 0, nullptr)) << GetLastError();
  SERVICE_STATUS s{};
  // The program dies while handling the control, so the call's result is not judged; the state
  // that follows is.
  ControlService(svc, 128, &s);  // the handler crashes the program
  ASSERT_TRUE(scm::wait_for_state(svc, SERVICE_STOPPED, kLongWait, &s));
  EXPECT_EQ(s.dwWin32ExitCode, static_cast<DWORD>(ERROR_PROCESS_ABORTED));
  EXPECT_TRUE(StartServiceA(svc, 0, nullptr)) << "it can be started again";
  CloseServiceHandle(svc);
}

TEST_F(ServiceManager, CallsRefusedAsWindowsRefusesThem) {
  SC_HANDLE svc = install("Plain", "normal");
  const char* args[] = {"first"};
  ASSERT_TRUE(StartServiceA(svc, 1, args));
  SERVICE_STATUS s{};
  struct Case {
    const char* what;
    BOOL result;
    DWORD error;
  };
  std::vector<Case> cases;
  // The call under test runs while the arguments are evaluated, so GetLastError in the body still
  // reads that call's error. Nothing that could change the last error may be put in between.
  auto record = [&](const char* what, BOOL r) { cases.push_back({what, r, GetLastError()}); };
  auto handle = [](SC_HANDLE h) { return h != nullptr; };
  record("start a running service", StartServiceA(svc, 0, nullptr));
  record("create an existing service",
         handle(CreateServiceA(manager_, "Plain", nullptr, 0, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, 0,
                               "x.exe", nullptr, nullptr, nullptr, nullptr, nullptr)));
  record("open a service that is not there", handle(OpenServiceA(manager_, "NoSuchService", SERVICE_ALL_ACCESS)));
  record("a name with a backslash", handle(OpenServiceA(manager_, "a\\b", SERVICE_ALL_ACCESS)));
  // Controls that a service may define for itself lie between 128 and 255, so 77 is invalid as
  // such. Pausing, in the next case, is a real control that this service does not accept, and so
  // gives a different error.
  record("a control that is not one", ControlService(svc, 77, &s));
  record("pause a service that does not pause", ControlService(svc, SERVICE_CONTROL_PAUSE, &s));
  record("close a handle that is not one", CloseServiceHandle(reinterpret_cast<SC_HANDLE>(0x7FFFFFF0)));
  record("a win32 service that starts at boot",
         handle(CreateServiceA(manager_, "BootWin32", nullptr, 0, SERVICE_WIN32_OWN_PROCESS, SERVICE_BOOT_START, 0,
                               "x.exe", nullptr, nullptr, nullptr, nullptr, nullptr)));
  const SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>("x"), [](DWORD, LPSTR*) {}}, {nullptr, nullptr}};
  record("a dispatcher outside a service program", StartServiceCtrlDispatcherA(table));
  // The errors stand in the order of the record calls above; a new case needs its error at the
  // same position. The size check catches a missing one.
  const DWORD expected[] = {ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_EXISTS,  ERROR_SERVICE_DOES_NOT_EXIST,
                            ERROR_INVALID_NAME,            ERROR_INVALID_PARAMETER, ERROR_INVALID_SERVICE_CONTROL,
                            ERROR_INVALID_HANDLE,          ERROR_INVALID_PARAMETER, ERROR_FAILED_SERVICE_CONTROLLER_CONNECT};
  ASSERT_EQ(cases.size(), std::size(expected));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(cases[i].result) << cases[i].what;
    EXPECT_EQ(cases[i].error, expected[i]) << cases[i].what;
  }

  // Deleting a running service takes effect when it stops.
  ASSERT_TRUE(DeleteService(svc));
  // The service still exists while it runs, so a second deletion finds it marked, not absent.
  EXPECT_FALSE(DeleteService(svc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  ASSERT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &s));
  ASSERT_TRUE(scm::wait_for_state(svc, SERVICE_STOPPED, kLongWait, &s));
  // The handle is still open, but its service went away on reaching stopped, so the error is about
  // the service and not the handle.
  EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &s));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST)) << "the key is gone with it";
  EXPECT_EQ(OpenServiceA(manager_, "Plain", SERVICE_ALL_ACCESS), nullptr);
  CloseServiceHandle(svc);
}

TEST_F(ServiceManager, WordsThatAreNotRequestsAreRefusedAndTheManagerGoesOn) {
  fs::path socket = root_ / "run" / scm::kSocketName;
  // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
  // would end. In the last one "ab" is a separate literal because a and b are hex digits and would
  // otherwise be read as part of the escape before them.
  const std::string malformed[] = {
      std::string("\x01", 1),                                  // too short
      std::string("\xff\xff\x00\x00", 4),                  // too many fields
      std::string("\x01\x00\x00\x00\x40\x00\x00\x00" "ab", 10),  // a field longer than the packet
  };
  for (const auto& bytes : malformed) {
    // Each malformed packet gets its own connection, because the manager answers it by closing the
    // connection.
    int fd = scm::connect_to(socket);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_FALSE(scm::recv_packet(fd)) << "the connection is closed";
    ::close(fd);
  }
  int fd = scm::connect_to(socket);
  // These packets are well formed but their content is unusable: an unknown word, missing fields,
  // or text where a number belongs. Each is answered with "err" on the same connection, which must
  // therefore survive the earlier refusals.
  for (const scm::Fields& request : {scm::Fields{"no-such-request"}, scm::Fields{"start"},
                                     scm::Fields{"wait", "x", "not a number", "1"}, scm::Fields{"attach", "x", "1"}}) {
    ASSERT_TRUE(scm::send_packet(fd, request));
    auto reply = scm::recv_packet(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[0], "err") << request[0];
  }
  ::close(fd);
  SC_HANDLE svc = install("StillServed", "normal");
  EXPECT_EQ(status(svc).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  CloseServiceHandle(svc);
}

TEST_F(ServiceManager, ShutdownLeavesNoProcessOfTheMachineRunning) {
  // A fatal failure inside a helper function only leaves that helper; this macro ends the test as
  // well, before it boots a half-prepared machine.
  ASSERT_NO_FATAL_FAILURE(install_hard_to_stop_services_and_shut_down());
  std::string out;
  ASSERT_EQ(simpc({"boot", "--owner", std::to_string(::getpid())}, &out), 0) << out;
  manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  for (const char* name : {"Spawner", "Stubborn"}) {
    SC_HANDLE h = OpenServiceA(manager_, name, SERVICE_ALL_ACCESS);
    EXPECT_EQ(status(h).dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING)) << name << " started at boot";
    CloseServiceHandle(h);
  }
  // The list is taken before the shutdown to show that processes_in really finds the machine's
  // processes; without that, the empty list afterwards would prove nothing.
  std::vector<pid_t> before = processes_in(root_);
  // The kernel host (when built), the manager, two services and the helper.
  EXPECT_GE(before.size(), 4u);

  out.clear();
  ASSERT_EQ(simpc({"shutdown"}, &out), 0) << out;
  // This covers the helper that the manager does not know of and the service that ignores SIGTERM,
  // so stopping the known services politely is not enough.
  EXPECT_EQ(processes_in(root_), std::vector<pid_t>{}) << out;
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

TEST_F(ServiceManager, AMachineBootedForAnOwnerEndsWithItsOwner) {
  ASSERT_NO_FATAL_FAILURE(install_hard_to_stop_services_and_shut_down());
  std::string out;
  {
    Program owner({"/bin/sleep", "600"});
    ASSERT_TRUE(owner.running());
    out.clear();
    // The number is above the largest process id Linux can give, 4194304, so it can belong to no
    // process. The boot must fail and leave the machine ready for the real one that follows.
    EXPECT_EQ(simpc({"boot", "--owner", "999999999"}, &out), 1) << "no such process: " << out;
    ASSERT_EQ(simpc({"boot", "--owner", std::to_string(owner.pid())}, &out), 0) << out;
    // The kernel host (when built), the manager, two services, the helper and the owner's watch.
    EXPECT_GE(processes_in(root_).size(), 5u);
  }  // the owner is killed, as a test that runs out of time is
  // Nobody waits for the machine to end here, as its end is set off by the owner's death, so the
  // check is repeated until the list is empty.
  EXPECT_TRUE(test_support::eventually([&] { return processes_in(root_).empty(); })) << processes_in(root_).size();
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
}

}  // namespace
