// simpc: makes and works a simulated PC.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands.h"
#include "machine.h"

namespace simpc {
namespace {

namespace fs = std::filesystem;

// Read by run(), which makes sure of the machine before a Machine command starts. The root is set
// for either kind.
enum class Needs {
  Nothing,  // the command finds its own folder (create)
  Machine,  // a checked machine root, set for the process
};

// One row of the command table. `usage` is printed both in the full help and after a usage error
// of that command, and the result of `run` becomes the exit code of the program.
struct Command {
  const char* name;
  const char* usage;    // the words after the name
  const char* summary;  // one line for --help
  Needs needs;
  int (*run)(const Args& args);
};

// Adding a command is one line here and a function in a file of its own.
const Command kCommands[] = {
    {"create", "[DIR] [--force]", "make a new simulated PC in DIR (or the chosen root)", Needs::Nothing, cmd_create},
    {"run", "[--cwd WINPATH] [--] PROGRAM [ARGS...]", "run a program inside the machine and wait for it",
     Needs::Machine, cmd_run},
    {"reg", "query|add|delete KEY [options]", "read and change the machine's registry, as reg.exe does",
     Needs::Machine, cmd_reg},
    {"log", "[CHANNEL]", "print the machine's logs, or one of them", Needs::Machine, cmd_log},
    {"boot", "[--owner PID]",
     "start the machine: kernel host, service manager, auto-start services, then the user's logon; "
     "with --owner, the machine's processes are killed when process PID ends",
     Needs::Machine, cmd_boot},
    {"end-with", "PID START", "wait until process PID (started at START) ends, then kill the machine's processes",
     Needs::Machine, cmd_end_with},
    {"logon", "", "log the user on: run and delete the machine's run-once commands", Needs::Machine, cmd_logon},
    {"install", "", "install the package into the machine, as its installer does", Needs::Machine, cmd_install},
    {"shutdown", "", "stop the services and the machine, leaving no process of it running", Needs::Machine,
     cmd_shutdown},
    {"sc", "query [NAME] | start|stop NAME [ARGS...]", "query, start and stop services, as sc.exe does", Needs::Machine, cmd_sc},
    {"screenshot", "[--client] [--timeout MS] TITLE FILE.png", "write a window of the machine as a PNG",
     Needs::Machine, cmd_screenshot},
    {"click", "[--window] [--right|--middle] [--double] [--shift] [--ctrl] TITLE X Y",
     "click at X Y of a window (client coordinates unless --window)", Needs::Machine, cmd_click},
    {"drag", "[--window] [--right|--middle] [--steps N] TITLE X1 Y1 X2 Y2 [X Y]...",
     "drag the mouse across a window, through each point in turn (N moves to each)",
     Needs::Machine, cmd_drag},
    {"key", "[--text TEXT] TITLE [KEYS...]", "press keys on a window (Enter, Shift+Tab, Right*5, ...)",
     Needs::Machine, cmd_key},
    {"click-control", "[--right] [--at X Y] TITLE ID", "click a control of a window, found by its id", Needs::Machine, cmd_click_control},
    {"dblclick-control", "[--at X Y] TITLE ID", "double-click a control of a window", Needs::Machine, cmd_dblclick_control},
    {"turn-control", "TITLE ID STEPS", "turn a dial by STEPS (negative: back), dragging its knob", Needs::Machine, cmd_turn_control},
    {"drag-control", "[--steps N] TITLE ID X1 Y1|thumb X2 Y2", "drag across a control (its own coordinates)", Needs::Machine, cmd_drag_control},
    {"type-control", "[--append] TITLE ID TEXT", "type a text into a control, over its text", Needs::Machine, cmd_type_control},
    {"select-control", "TITLE ID TEXT|#N", "choose an item of a list, combo box or tab control", Needs::Machine, cmd_select_control},
    {"control-state", "TITLE ID", "print what a control shows, one key=value a line", Needs::Machine, cmd_control_state},
    {"wait-window", "[--gone] [--timeout MS] TITLE", "wait until a window with this title is shown (or gone)", Needs::Machine, cmd_wait_window},
    {"clock", "[stop | step MS | run]", "print the clock's mode and time in ms; stop it, step a stopped one, run it on",
     Needs::Machine, cmd_clock},
    {"cable", "[SLOT spdif|adat|wordclock RATE|none | SLOT guitar7|guitar8 in|out]",
     "print or change what the cards' digital inputs receive and their guitar jacks hold",
     Needs::Machine, cmd_cable},
};

// The stream is the caller's choice: stdout when help was asked for, stderr when it follows an
// error.
void print_usage(FILE* out) {
  std::fprintf(out,
               "usage: simpc [--root DIR] COMMAND [ARGS...]\n"
               "\n"
               "The machine is DIR from --root, else $%s, else ~/.simpc/default\n"
               "(made on first use).\n"
               "\n"
               "commands:\n",
               machine::kRootVariable);
  for (const auto& c : kCommands) std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  std::fprintf(out,
               "\n"
               "reg:\n"
               "  reg query KEY [/v NAME | /ve] [/s]\n"
               "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
               "  reg delete KEY [/v NAME | /ve | /va] [/f]\n"
               "  KEY is HKLM\\..., HKCU\\..., HKCR\\..., HKCC\\... or the long names;\n"
               "  TYPE is REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (items split by \\0),\n"
               "  REG_DWORD, REG_QWORD, REG_BINARY (hex) or REG_NONE.\n"
               "\n"
               "exit codes: 0 done, 1 failed, 2 bad usage; run gives the program's own.\n");
}

// The match is exact, with no abbreviations. The pointer leads into the static table, so it stays
// valid and is not freed; null means the name is unknown.
const Command* find_command(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// --root, else the environment, else the default machine (`is_default`).
fs::path choose_root(const std::string& option, bool* is_default) {
  *is_default = false;
  // A relative folder is tied to the current folder here, so that a later change of folder, as for
  // started machine programs, does not alter its meaning. The folder need not exist yet.
  if (!option.empty()) return fs::absolute(option);
  // A variable that is set but empty counts as not set, and the default is used.
  if (const char* env = std::getenv(machine::kRootVariable); env && *env) return fs::absolute(env);
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw Failure("no machine chosen: give --root DIR or set " + std::string(machine::kRootVariable));
  *is_default = true;
  return fs::path(home) / ".simpc" / "default";
}

// Reads simpc's own options up to the first word that is not one, takes that as the command and
// hands over everything after it unread. With "simpc --root /tmp/pc key --text hi Title", the loop
// stops at i = 3 ("key") and args becomes {"--text", "hi", "Title"}.
int run(int argc, char** argv) {
  std::string root_option;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      print_usage(stdout);
      return 0;
    }
    if (a == "--root") {
      if (i + 1 >= argc) throw UsageError("--root needs a folder");
      root_option = argv[++i];
      // An empty folder is refused because choose_root takes an empty option as "not given" and
      // would quietly work on another machine.
      if (root_option.empty()) throw UsageError("--root needs a folder");
    } else if (a.rfind("--root=", 0) == 0) {
      // Seven is the length of "--root=", so "--root=/tmp/pc" leaves "/tmp/pc".
      root_option = a.substr(7);
      if (root_option.empty()) throw UsageError("--root needs a folder");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here; it ends the options and is looked up as a command name.
      throw UsageError("unknown option " + a);
    } else {
      break;
    }
  }
  if (i >= argc) throw UsageError("no command given");
  const Command* command = find_command(argv[i]);
  if (!command) throw UsageError("unknown command '" + std::string(argv[i]) + "'");
  Args args(argv + i + 1, argv + argc);
  // Answered before a root is chosen, so help needs no HOME and makes no machine. Only the first
  // word counts: in "run PROGRAM --help" the option is passed on to the command.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: simpc %s %s\n", command->name, command->usage);
    return 0;
  }

  bool is_default = false;
  fs::path root = choose_root(root_option, &is_default);
  if (command->needs == Needs::Machine) {
    // Only the default machine is made on demand. A folder named by --root or the environment goes
    // straight to the check, so a mistyped path does not create a new machine.
    if (is_default && !fs::exists(root)) {
      create_machine(root, false);
      // The notice goes to stderr to keep it out of the command's own output, which may be piped.
      std::fprintf(stderr, "simpc: made the default machine in %s\n", root.c_str());
    }
    check_machine(root);
  }
  // Must come before the command runs, since code such as start_machine_program and kill_machine
  // takes the folder from machine::root().
  machine::set_root(root);
  try {
    return command->run(args);
  } catch (const UsageError& e) {
    // Caught here because the command is known, so its own usage line can be shown instead of the
    // full list. Other exceptions pass on to main.
    std::fprintf(stderr, "simpc: %s\nusage: simpc %s %s\n", e.what(), command->name, command->usage);
    return kExitUsage;
  }
}

}  // namespace
}  // namespace simpc

// Turns what run() lets through into a message and an exit code. A usage error that arrives here
// arose before a command was running, such as an unknown option or command name, and so gets the
// full usage text. Its handler stands before the general one because handlers are tried in order.
int main(int argc, char** argv) {
  try {
    return simpc::run(argc, argv);
  } catch (const simpc::UsageError& e) {
    std::fprintf(stderr, "simpc: %s\n\n", e.what());
    simpc::print_usage(stderr);
    return simpc::kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simpc: %s\n", e.what());
    return simpc::kExitFailure;
  }
}
