// What posix_spawn needs to start a program of the build beside a test: its
// argument and environment vectors, and the folder the programs lie in.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// The folder of the running test program, where its helper programs lie.
inline std::filesystem::path bin_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Changes to the environment a child gets: a value, or nullopt to remove the variable.
using Environment = std::map<std::string, std::optional<std::string>>;

// The argument and environment vectors posix_spawn takes for `program` with
// `args`, in the test's environment with `changes`, and the strings they point into.
class SpawnWords {
 public:
  SpawnWords(const std::filesystem::path& program, const std::vector<std::string>& args,
             const Environment& changes = {}) {
    words_.push_back(program.string());
    words_.insert(words_.end(), args.begin(), args.end());
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (!changes.count(entry.substr(0, entry.find('=')))) entries_.push_back(entry);
    }
    for (const auto& [name, value] : changes)
      if (value) entries_.push_back(name + "=" + *value);
    for (auto& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    for (auto& e : entries_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  SpawnWords(const SpawnWords&) = delete;
  SpawnWords& operator=(const SpawnWords&) = delete;

  const char* path() const { return words_[0].c_str(); }
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> words_, entries_;
  std::vector<char*> argv_, envp_;
};

// Runs `program` with `args` to its end, in the test's environment with
// `changes`, its input empty and its output and errors added to the file
// `output`: its exit code, -1 when it did not start or did not exit.
inline int run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const Environment& changes, const std::filesystem::path& output) {
  SpawnWords words(program, args, changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, words.path(), &actions, nullptr, words.argv(), words.envp()) == 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
