// simpc logon: the user logs on, and the shell runs the machine's run-once
// commands as Windows does: each value of HKLM\...\RunOnce in turn is
// deleted (a name starting with '!' only after its command ended), then its
// data is run as a command line, and waited for before the next.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "registry_store.h"
#include "unique_key.h"

namespace simpc {
namespace {

constexpr const char* kRunOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct Command {
  std::string name;
  std::string line;
};

std::vector<Command> run_once_commands(HKEY key) {
  std::vector<Command> out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD name_length = sizeof name, type = 0, size = 0;
    if (RegEnumValueA(key, i, name, &name_length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::string data(size, '\0');
    name_length = sizeof name;
    if (RegEnumValueA(key, i, name, &name_length, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      continue;
    out.push_back({std::string(name, name_length), std::string(data.c_str())});
  }
  return out;
}

}  // namespace

void log_on() {
  advapi::UniqueKey run_once;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_ALL_ACCESS, run_once.put()) != ERROR_SUCCESS) return;
  HKEY key = run_once.get();
  auto commands = run_once_commands(key);
  for (const auto& c : commands) {
    bool after = !c.name.empty() && c.name[0] == '!';
    if (!after) RegDeleteValueA(key, c.name.c_str());
    reg::flush();  // the value is gone for good before the command runs
    std::string line = c.line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      k32::UniqueHandle thread(process.hThread), child(process.hProcess);
      WaitForSingleObject(child.get(), INFINITE);
      std::printf("ran once: %s\n", c.line.c_str());
    } else {
      std::fprintf(stderr, "simpc: the run-once command %s (%s) cannot be started (error %lu)\n", c.name.c_str(),
                   c.line.c_str(), static_cast<unsigned long>(GetLastError()));
    }
    if (after) RegDeleteValueA(key, c.name.c_str());
  }
  run_once.reset();
  reg::flush();
}

int cmd_logon(const Args& args) {
  if (!args.empty()) throw UsageError("logon takes no arguments");
  log_on();
  return 0;
}

}  // namespace simpc
