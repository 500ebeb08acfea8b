// simpc's commands. Each is one function taking the words after its name and
// returning the exit code; main.cpp's table lists them. By the time a command
// that needs a machine runs, machine::root() is that machine, checked.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace simpc {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown for words the command does not understand: exit code 2 and its usage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown for anything else that went wrong: exit code 1 and the message.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

// The build folder simpc runs from (the parent of its bin/), and its share/simpc.
std::filesystem::path build_dir();
std::filesystem::path share_dir();
// A file simpc ships with: from the build's share/simpc, else the source tree.
std::filesystem::path shipped_file(const char* name, const char* source_relative);

// Makes a new machine in `dir`: machine.ini, drive_c, run, log, the standard
// registry keys and the installed programs. An existing machine is made
// afresh only with `force`. Throws Failure.
void create_machine(const std::filesystem::path& dir, bool force);

// The MME driver's registrations (driver lists and media-class keys), as its
// installer writes them; throws std::runtime_error.
std::string install_mme_driver_registrations();

// Throws Failure naming the file when `dir` is not a working machine.
void check_machine(const std::filesystem::path& dir);

int cmd_create(const Args& args);
int cmd_run(const Args& args);
int cmd_reg(const Args& args);
// `reg add KEY OPTIONS...` without its report, for installing entries.
void add_registry_entry(const Args& key_and_options);
int cmd_log(const Args& args);
int cmd_boot(const Args& args);
int cmd_end_with(const Args& args);
int cmd_shutdown(const Args& args);
int cmd_sc(const Args& args);
int cmd_screenshot(const Args& args);
int cmd_click(const Args& args);
int cmd_drag(const Args& args);
int cmd_key(const Args& args);
int cmd_click_control(const Args& args);
int cmd_dblclick_control(const Args& args);
int cmd_drag_control(const Args& args);
int cmd_turn_control(const Args& args);
int cmd_type_control(const Args& args);
int cmd_select_control(const Args& args);
int cmd_control_state(const Args& args);
int cmd_wait_window(const Args& args);
int cmd_clock(const Args& args);
int cmd_cable(const Args& args);
int cmd_logon(const Args& args);
int cmd_install(const Args& args);

// The user's logon: the machine's run-once commands, each deleted, run and waited for.
void log_on();
// Enters a file of `reg add` argument lists, one a line ('#' lines are
// comments), shipped like shipped_file's; the keys it wrote to, in order.
std::vector<std::string> enter_registry_file(const char* name, const char* source_relative);
// Installs the package into the machine as its installer does; throws Failure.
void install_package();

}  // namespace simpc
