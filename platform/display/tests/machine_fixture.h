// A machine made with simpc for one test, programs started in it, its logs
// waited on, and simpc run against it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace display_test {

namespace fs = std::filesystem;

// The directory of the running test itself, so programs built beside it are found whatever the
// current directory is.
inline fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

struct Outcome {
  // Stays -1 when the program never started or was already waited for.
  int code = -1;
  std::string err;
};

// A running program; it is killed when this goes.
class Process {
 public:
  Process(const fs::path& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change or grow until the spawn
    // is done; the same holds for envp and entries.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      // An inherited variable that env sets again is left out, so the child does not get the name
      // twice.
      if (!env.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    char err_name[] = "/tmp/display-test-err.XXXXXX";
    err_fd_ = mkstemp(err_name);
    err_path_ = err_name;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output and errors share one file, so Outcome::err holds both in the order written.
    posix_spawn_file_actions_adddup2(&actions, err_fd_, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd_, 2);
    // The path is used as given, with no search of PATH. A failure leaves pid_ at -1, which
    // started reports.
    if (posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // Collects the killed child so that no zombie is left, before its output file is removed.
      waitpid(pid_, nullptr, 0);
    }
    close(err_fd_);
    fs::remove(err_path_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the end; the exit code and what it wrote.
  Outcome wait() {
    Outcome o;
    int status = 0;
    // An ordinary exit gives its own code; an end by a signal gives 128 plus its number, so
    // SIGKILL (9) reads as 137.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The process has been collected and its number may be used again, so the destructor must not
    // kill it.
    pid_ = -1;
    std::ifstream in(err_path_);
    std::stringstream ss;
    ss << in.rdbuf();
    o.err = ss.str();
    return o;
  }

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string err_path_;
};

// Generous bounds for things that happen in other processes.
inline constexpr auto kPatience = std::chrono::seconds(30);

// Declare a Machine before the Process objects that run in it: they are then destroyed first, and
// the programs are dead when the directory is removed.
class Machine {
 public:
  explicit Machine(const std::string& extra_ini = "") {
    char pattern[] = "/tmp/display-machine-XXXXXX";
    root_ = mkdtemp(pattern);
    // Only the unique name is kept, so create is given a path that does not exist yet.
    fs::remove(root_);
    Outcome o = simpc({"create", root_.string()}, /*with_root=*/false);
    // EXPECT and not ASSERT, as ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(o.code, 0) << o.err;
    // Appended to the settings that create wrote; the leading newline keeps the first added line
    // from joining the last one there.
    if (!extra_ini.empty()) std::ofstream(root_ / "machine.ini", std::ios::app) << "\n" << extra_ini << "\n";
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

  std::map<std::string, std::string> env(std::map<std::string, std::string> more = {}) const {
    // This machine's root replaces any SIMPC_ROOT the caller put in more.
    more["SIMPC_ROOT"] = root_.string();
    return more;
  }

  Outcome simpc(const std::vector<std::string>& args, bool with_root = true) const {
    std::vector<std::string> all;
    if (with_root) all = {"--root", root_.string()};
    all.insert(all.end(), args.begin(), args.end());
    Process p(bin_dir() / "simpc", all, {});
    return p.wait();
  }

  std::vector<std::string> log(const std::string& channel) const {
    // A log that does not exist yet simply gives no lines, so it can be polled before the program
    // has written anything.
    std::ifstream in(root_ / "log" / (channel + ".log"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      // Drops the prefix up to the first "] ": "[x] ready" becomes "ready", and a line without it
      // is kept whole.
      size_t cut = line.find("] ");
      lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
    }
    return lines;
  }

  // Waits (boundedly) until a line of the log starts with `text`.
  bool wait_for(const std::string& channel, const std::string& text) const {
    // The log is read from its start on each try, so a line written before the call counts as
    // well.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& l : log(channel))
        if (l.rfind(text, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The lines of a log that start with one of the prefixes, from line `from` on.
  std::vector<std::string> lines(const std::string& channel, const std::vector<std::string>& prefixes,
                                 size_t from = 0) const {
    // from counts lines of the whole log, not matches. A line that fits two prefixes is returned
    // twice, as "abc" would be for "a" and "ab".
    std::vector<std::string> all = log(channel), out;
    for (size_t i = from; i < all.size(); ++i)
      for (const std::string& p : prefixes)
        if (all[i].rfind(p, 0) == 0) out.push_back(all[i]);
    return out;
  }

 private:
  fs::path root_;
};

}  // namespace display_test
