// simpc run: a program inside the machine, waited for.
#include <spawn.h>
#include <sys/wait.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "command_line.h"
#include "commands.h"
#include "paths.h"
#include "unique_handle.h"

// Runs one program to its end and passes its exit code back as the command's own. cmd_run reads
// the options, takes the remaining words as the program and its arguments, and picks one of two
// launchers. A word that has a slash and names an existing host file goes to posix_spawn and
// waitpid; anything else goes to CreateProcessA with a command line built by quote. Both launchers
// block without a time limit and throw Failure when the program cannot be started or waited for.
extern char** environ;

namespace simpc {
namespace {

namespace fs = std::filesystem;

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by a signal follows the shell's convention: SIGKILL, 9, gives 137.
  return 128 + WTERMSIG(status);
}

// A program of the host, given by its path: started with the machine's environment.
int run_host_program(const Args& argv_words, const std::optional<fs::path>& cwd) {
  // posix_spawn wants writable char pointers, so they point into this copy, which must stay
  // unchanged until the call.
  std::vector<std::string> words = argv_words;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes in the child only; simpc keeps its own.
  if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted here.
  if (rc != 0) throw Failure(words[0] + ": cannot be started (" + std::strerror(rc) + ")");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal that interrupts the wait is no failure; the wait is simply repeated.
    if (errno != EINTR) throw Failure(words[0] + ": lost track of it (" + std::strerror(errno) + ")");
  }
  return exit_code_of(status);
}

// A program of the machine, by its Windows name or path, started the way
// Windows starts it.
int run_machine_program(const Args& words, const std::optional<std::string>& cwd) {
  std::string command_line = k32::join_command_line(words);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      cwd ? cwd->c_str() : nullptr, &startup, &process)) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
      throw Failure(words[0] + ": no such program in the machine, nor a program of the host");
    throw Failure(words[0] + ": cannot be started (error " + std::to_string(e) + ")");
  }
  k32::UniqueHandle thread(process.hThread), child(process.hProcess);
  DWORD code = 1;
  bool waited = WaitForSingleObject(child.get(), INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(child.get(), &code);
  const DWORD e = GetLastError();
  if (!waited) throw Failure(words[0] + ": lost track of it (error " + std::to_string(e) + ")");
  return static_cast<int>(code);
}

}  // namespace

// Options are read only up to the program's name, so later words starting with a dash reach the
// program untouched. A "--" ends the options early, which allows a program name that itself begins
// with a dash.
int cmd_run(const Args& args) {
  std::optional<std::string> cwd;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--cwd") {
      if (i + 1 >= args.size()) throw UsageError("--cwd needs a Windows folder");
      cwd = args[++i];
    } else if (args[i] == "--") {
      ++i;
      break;
    } else if (!args[i].empty() && args[i][0] == '-') {
      throw UsageError("unknown option " + args[i]);
    } else {
      break;
    }
  }
  if (i >= args.size() || args[i].empty()) throw UsageError("no program given");
  Args words(args.begin() + static_cast<long>(i), args.end());

  std::optional<fs::path> host_cwd;
  if (cwd) {
    DWORD error = 0;
    // The folder is checked for both kinds of program, but only the host launcher uses the
    // translated path; CreateProcessA gets the Windows one.
    host_cwd = k32::host_path(*cwd, &error);
    if (!host_cwd || !fs::is_directory(*host_cwd)) throw Failure(*cwd + ": not a folder of the machine");
  }
  // A bare name such as notepad.exe has no slash and so goes to the machine, even when the current
  // host folder holds a file of that name.
  if (words[0].find('/') != std::string::npos && fs::exists(words[0])) return run_host_program(words, host_cwd);
  return run_machine_program(words, cwd);
}

}  // namespace simpc
