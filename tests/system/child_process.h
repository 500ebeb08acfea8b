// Runs a program of the build to its end and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spawn_words.h"

namespace systest {

struct Outcome {
  int exit_code = -1;  // 128 + the signal for a program killed by one
  std::string out;
  std::string err;
};

using test_support::bin_dir;

using test_support::Environment;

// Runs bin/<program> with `args` and the test's environment with `changes`;
// stdout and stderr go to files, so nothing can fill a pipe.
inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const Environment& changes = {}) {
  namespace fs = std::filesystem;
  test_support::SpawnWords words(bin_dir() / program, args, changes);

  char out_name[] = "/tmp/systest-out.XXXXXX";
  char err_name[] = "/tmp/systest-err.XXXXXX";
  int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Outcome o;
  pid_t pid = -1;
  if (posix_spawn(&pid, words.path(), &actions, nullptr, words.argv(), words.envp()) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out_fd);
  close(err_fd);
  auto slurp = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  o.out = slurp(out_name);
  o.err = slurp(err_name);
  fs::remove(out_name);
  fs::remove(err_name);
  return o;
}

// A fresh folder for one test, removed at the end.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/systest.XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace systest
