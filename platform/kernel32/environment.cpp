// GetEnvironmentVariableA, SetEnvironmentVariableA, ExpandEnvironmentStringsA.
#include "environment.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "handles.h"
#include "machine.h"
#include "paths.h"
#include "startup.h"

// Keeps the Windows variables of the process in one list that a single mutex guards. The list is
// built on first use from the host's environ plus defaults, and built again when machine::root()
// changes. Lookups, snapshots and changes take the mutex, pass through current() and find names
// ignoring case, while the exported Windows calls check arguments and turn results into error
// codes. Separate helpers parse a block given for a child and turn a list back into host strings,
// with the two spellings "Path" and "PATH" keeping the Windows and host search paths apart.
extern char** environ;

namespace k32 {
namespace {

constexpr size_t kMaxValueLength = 32767;

std::string machine_setting(const char* name, std::string fallback) {
  try {
    return machine::settings().get_or("environment", name, std::move(fallback));
  } catch (const std::exception&) {
    // A broken machine.ini is reported where it is loaded; the defaults stand.
    return fallback;
  }
}

// A linear search that keeps the list in its original order. The iterator is good only until the
// next emplace_back or erase on the same list.
Environment::iterator find(Environment& env, std::string_view name) {
  for (auto it = env.begin(); it != env.end(); ++it)
    if (machine::iequals(it->first, name)) return it;
  return env.end();
}

void put(Environment& env, const std::string& name, const std::string& value) {
  auto it = find(env, name);
  if (it == env.end())
    env.emplace_back(name, value);
  else
    *it = {name, value};
}

Environment build() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    // The comparison is exact on purpose: child_environment writes the Windows path as "Path",
    // which must pass, and the host's as "PATH".
    if (name == "PATH") continue;  // the host's search path is no Windows Path
    // The first spelling wins: "Foo=1" followed by "FOO=2" leaves only Foo with 1.
    if (find(env, name) == env.end()) env.emplace_back(name, std::string(entry.substr(eq + 1)));
  }
  if (startup().command_line) return env;  // the parent's Windows environment, as given

  std::string windows = kWindowsDirectory;
  // Read ahead of the table because USERPROFILE is derived from it: USERNAME set to Ann gives
  // "C:\Documents and Settings\Ann".
  std::string user = machine_setting("USERNAME", "User");
  const std::pair<const char*, std::string> machine_variables[] = {
      {"SystemRoot", windows},
      {"windir", windows},
      {"SystemDrive", "C:"},
      {"TEMP", windows + "\\Temp"},
      {"TMP", windows + "\\Temp"},
      {"USERPROFILE", "C:\\Documents and Settings\\" + user},
      {"ProgramFiles", "C:\\Program Files"},
      {"Path", std::string(kSystemDirectory) + ";" + windows},
      {"COMPUTERNAME", computer_name()},
      {"USERNAME", user},
  };
  for (const auto& [name, fallback] : machine_variables) put(env, name, machine_setting(name, fallback));
  return env;
}

struct State {
  std::mutex mutex;
  bool built = false;
  std::filesystem::path root;
  Environment env;
};

State& state() {
  // Allocated once and not deleted, so calls made while static objects are being destroyed still
  // find a live mutex and list.
  static State* s = new State;
  return *s;
}

// The environment belongs to the machine: a test that points the process at
// another machine gets that machine's variables.
Environment& current(State& s) {
  auto root = machine::root();
  // The flag is needed beside the root comparison, since an empty machine root equals the initial
  // value of s.root. The caller must hold the mutex; a rebuild discards earlier changes and
  // invalidates iterators.
  if (!s.built || s.root != root) {
    s.env = build();
    s.root = root;
    s.built = true;
  }
  return s.env;
}

}  // namespace

std::optional<std::string> environment_variable(std::string_view name) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto& env = current(s);
  auto it = find(env, name);
  if (it == env.end()) return std::nullopt;
  // Returns a copy, because the list may change as soon as the lock is released.
  return it->second;
}

Environment environment() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return current(s);
}

bool set_environment_variable(std::string_view name, const char* value) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto& env = current(s);
  auto it = find(env, name);
  if (!value) {
    // A null value deletes the variable, and deleting one that does not exist still succeeds. An
    // empty string is stored as an empty value instead.
    if (it != env.end()) env.erase(it);
  } else if (it == env.end()) {
    env.emplace_back(std::string(name), value);
  } else {
    it->second = value;
  }
  return true;
}

Environment parse_environment_block(const char* block) {
  Environment env;
  // Each step skips one string and its terminator, so the empty string that ends the block stops
  // the loop.
  for (const char* p = block; p && *p; p += std::strlen(p) + 1) {
    std::string_view entry = p;
    // Searching from index 1 splits "=C:=C:\dir" into the name "=C:" and the value "C:\dir".
    size_t eq = entry.find('=', 1);  // names like "=C:" start with '='
    if (eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    if (find(env, name) == env.end()) env.emplace_back(name, std::string(entry.substr(eq + 1)));
  }
  return env;
}

std::vector<std::string> child_environment(const Environment& windows) {
  std::vector<std::string> out;
  for (const auto& [name, value] : windows) {
    if (name.empty() || name[0] == '=' || name == machine::kRootVariable || name == kCommandLineVariable ||
        name == kShowWindowVariable || name == kExitCodeVariable)
      continue;  // set by CreateProcessA for this child alone
    // Any spelling of the Windows path becomes "Path", so it can stand beside the host's "PATH"
    // added below, and build() in the child drops only the latter.
    out.push_back((machine::iequals(name, "PATH") ? std::string("Path") : name) + "=" + value);
  }
  out.push_back("PATH=" + startup().host_search_path);
  auto root = machine::root();
  if (!root.empty()) out.push_back(std::string(machine::kRootVariable) + "=" + root.string());
  return out;
}

std::string expand_environment(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    // An empty name, as in "%%", is not looked up.
    auto value = close > open + 1 ? environment_variable(text.substr(open + 1, close - open - 1)) : std::nullopt;
    if (value) {
      // The value is appended without being scanned again, so percent signs inside it stay as
      // text.
      out += *value;
      i = close + 1;
    } else {
      // Not a variable: the '%' stays, and the closing one may open the next.
      out.append(text.substr(open, close - open));
      // With x unknown, "50%x%TEMP%" first yields "50%x" and resumes at the second '%', which then
      // opens %TEMP%.
      i = close;
    }
  }
  return out;
}

std::string computer_name() {
  std::string name = machine_setting("COMPUTERNAME", "SIMPC").substr(0, 15);
  // The cast matters because toupper is undefined for negative char values. "my-long-machine-01"
  // is cut to 15 characters and becomes "MY-LONG-MACHINE".
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace k32

using k32::fail;

extern "C" {

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) return fail(ERROR_INVALID_PARAMETER, 0u);
  auto value = k32::environment_variable(name);
  if (!value) return fail(ERROR_ENVVAR_NOT_FOUND, 0u);
  if (value->empty()) {
    if (buffer && size) buffer[0] = '\0';
    SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
    return 0;
  }
  return k32::copy_out(*value, buffer, size);
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  // The empty-name test must come before name + 1 is read. Starting there allows a leading '=', as
  // in "=C:", but no later one.
  if (!name || !*name || std::strchr(name + 1, '=') || std::strlen(name) > k32::kMaxValueLength)
    return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (value && std::strlen(value) > k32::kMaxValueLength) return fail(ERROR_INVALID_PARAMETER, FALSE);
  return k32::set_environment_variable(name, value) ? TRUE : FALSE;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size) {
  if (!source) return fail(ERROR_INVALID_PARAMETER, 0u);
  std::string out = k32::expand_environment(source);
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  // A buffer that is too small is left untouched. For "abc" the result is 4, so a caller that
  // passed 3 sees that it needs more room.
  if (buffer && size >= needed) std::memcpy(buffer, out.c_str(), needed);
  return needed;
}

}  // extern "C"
