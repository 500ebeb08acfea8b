// Another process's start time and environment, read while it may be ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "eventually.h"
#include "process_identity.h"

namespace {

// Forks and execs /bin/sleep with `env` as its whole environment. It returns without waiting for
// the exec, so for a moment the pid still shows the forked test program. A failed exec ends in
// `_exit`, which skips the exit handlers copied from the test process.
pid_t start_sleeper(char* const env[]) {
  pid_t pid = ::fork();
  if (pid == 0) {
    char* const argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("600"), nullptr};
    ::execve(argv[0], argv, env);
    ::_exit(127);
  }
  return pid;
}

TEST(ProcessIdentity, EnvironmentValuesOfALiveProcessAndNothingOnceItHasEnded) {
  // SIMPC_ROOTS starts with SIMPC_ROOT, and SIMPC starts both, so a lookup that compared only
  // prefixes would give a wrong value. EMPTY separates a variable set to "" from an absent one,
  // which gives nullopt.
  char* const env[] = {const_cast<char*>("SIMPC_ROOT=/machines/a"), const_cast<char*>("SIMPC_ROOTS=x"),
                       const_cast<char*>("EMPTY="), nullptr};
  pid_t pid = start_sleeper(env);
  ASSERT_GT(pid, 0);
  // The environment is the new program's once its start time is readable after the exec.
  ASSERT_TRUE(test_support::eventually(
      [&] { return k32::process_environment_value(pid, "EMPTY") == std::optional<std::string>(""); }));
  EXPECT_EQ(k32::process_environment_value(pid, "SIMPC_ROOT"), std::optional<std::string>("/machines/a"));
  EXPECT_EQ(k32::process_environment_value(pid, "SIMPC_ROOTS"), std::optional<std::string>("x"));
  EXPECT_EQ(k32::process_environment_value(pid, "SIMPC"), std::nullopt) << "a prefix of a name is not the name";
  EXPECT_EQ(k32::process_environment_value(pid, "ABSENT"), std::nullopt);
  uint64_t start = k32::process_start_time(pid);
  EXPECT_NE(start, 0u);
  EXPECT_TRUE(k32::process_alive(pid, start));

  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie, so its pid cannot be reused and the checks below still
  // concern this process.
  ASSERT_EQ(::waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);  // ended, not yet reaped
  EXPECT_EQ(k32::process_environment_value(pid, "SIMPC_ROOT"), std::nullopt);
  EXPECT_EQ(k32::process_start_time(pid), 0u);
  EXPECT_FALSE(k32::process_alive(pid, start));
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(k32::process_environment_value(pid, "SIMPC_ROOT"), std::nullopt);
  EXPECT_EQ(k32::read_process_file(pid, "stat"), std::nullopt);
}

}  // namespace
