// simpc create: a new machine, with its registry and the installed programs.
#include <unistd.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "command_line.h"
#include "commands.h"
#include "machine.h"
#include "paths.h"
#include "registry_store.h"
#include "unique_key.h"

namespace simpc {
namespace fs = std::filesystem;

namespace {

// Paths are relative to the machine's folder. Parents are made along the way, so drive_c and
// WINDOWS need no entries of their own.
const char* const kFolders[] = {
    "drive_c/WINDOWS/system32/drivers",
    "drive_c/WINDOWS/inf",
    "drive_c/WINDOWS/Temp",
    "drive_c/Program Files/Quenalto",
    "drive_c/Documents and Settings/User/Application Data",
    "drive_c/Documents and Settings/User/My Documents",
    "drive_c/Documents and Settings/User/Local Settings/Temporary Internet Files",
    "run",
    "log",
};

// One registry key to create, with at most one string value; `text` is read only when `name` is
// set.
struct StandardValue {
  HKEY root;
  const char* key;
  const char* name;  // nullptr: the key alone
  const char* text;
};

// Rows may repeat a key to give it several values, as the two Windows NT rows do, because creating
// a key that exists just opens it.
const StandardValue kStandardKeys[] = {
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", nullptr, nullptr},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", nullptr, nullptr},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName", "Microsoft Windows XP"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1"},
    {HKEY_CURRENT_USER, "Software", nullptr, nullptr},
};

}  // namespace

// The built copy wins over the one in the source tree, and the error names both places searched.
fs::path shipped_file(const char* name, const char* source_relative) {
  fs::path built = share_dir() / name;
  if (fs::exists(built)) return built;
  fs::path source = fs::path(SIMPC_SOURCE_DIR) / source_relative;
  if (fs::exists(source)) return source;
  throw Failure(std::string("cannot find ") + name + " (looked for " + built.string() + " and " + source.string() +
                ")");
}

namespace {

void write_standard_keys() {
  for (const auto& v : kStandardKeys) {
    advapi::UniqueKey key;
    LONG e = RegCreateKeyExA(v.root, v.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    if (e == ERROR_SUCCESS && v.name) {
      std::string data(v.text);
      // The size of a REG_SZ value counts its terminating zero, so "5.1" is written as 4 bytes.
      e = RegSetValueExA(key.get(), v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>(data.size() + 1));
    }
    if (e != ERROR_SUCCESS) throw Failure("cannot write the registry key " + std::string(v.key) + " (error " +
                                          std::to_string(e) + ")");
  }
}

// Empties the folder but keeps the folder itself, which callers rely on when it was there before
// them or must remain part of the machine.
void remove_contents(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

// The order matters: the folders come first, and the root is set before any registry write, since
// those calls take no path and work on the current machine. The registry is flushed before the
// package is installed, so a failure to write it stops the build there.
void build_machine(const fs::path& dir) {
  for (const char* folder : kFolders) fs::create_directories(dir / folder);
  machine::set_root(dir);
  write_standard_keys();
  // What a machine has before the package is installed.
  enter_registry_file("install.reg", "tools/simpc/install.reg");
  if (LONG e = reg::flush()) throw Failure("cannot write " + (dir / "registry.db").string() + " (error " +
                                           std::to_string(e) + ")");
  // The cards are known from the description; the package's installer runs on the machine they are in.
  fs::copy_file(shipped_file("default.ini", "sim/machine/default.ini"), dir / "machine.ini",
                fs::copy_options::overwrite_existing);
  install_package();
  // The machine starts its life with the installation done and nothing of it running.
  for (const char* folder : {"run", "log"}) remove_contents(dir / folder);
}

}  // namespace

// Goes two levels up from the running program: /x/build/bin/simpc gives /x/build. The link is read
// once and the answer kept for later calls.
fs::path build_dir() {
  static const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  return dir;
}

fs::path share_dir() { return build_dir() / "share" / "simpc"; }

// Only a folder holding machine.ini counts as a machine, and only that kind is emptied by `force`.
// A missing or empty folder needs no `force`, while a folder with other contents is refused even
// with it. These checks stand outside the try block, so a refused folder never reaches the
// clean-up.
void create_machine(const fs::path& dir, bool force) {
  bool existed = fs::exists(dir);
  if (existed) {
    if (!fs::is_directory(dir)) throw Failure(dir.string() + " is not a folder");
    if (fs::exists(dir / "machine.ini")) {
      if (!force) throw Failure(dir.string() + " is already a simulated PC (--force makes it afresh)");
      remove_contents(dir);
    } else if (!fs::is_empty(dir)) {
      throw Failure(dir.string() + " is neither empty nor a simulated PC; not touching it");
    }
  }
  try {
    fs::create_directories(dir);
    build_machine(dir);
  } catch (...) {
    // Undoes a half-made machine, whatever was thrown. A folder that was there before is emptied
    // but kept; one made here is removed whole, though parent folders created on the way stay. The
    // removal of a new folder reports into `ignored`, so that its own failure does not replace the
    // error being passed on.
    std::error_code ignored;
    if (existed)
      remove_contents(dir);
    else
      fs::remove_all(dir, ignored);
    throw;
  }
}

// Checks run from the cheapest to the fullest, so the message names the first thing that is wrong.
// Besides checking, this makes `dir` the current machine.
void check_machine(const fs::path& dir) {
  fs::path ini = dir / "machine.ini";
  if (!fs::is_directory(dir)) throw Failure(dir.string() + ": no such machine (simpc create makes one)");
  if (!fs::is_regular_file(ini)) throw Failure(ini.string() + ": missing, so " + dir.string() + " is not a simulated PC");
  // The parsed result is dropped; loading is done only to prove that the file can be read.
  machine::Ini::load(ini);  // throws, naming the file and line
  fs::path db = dir / "registry.db";
  if (!fs::is_regular_file(db)) throw Failure(db.string() + ": missing, so the machine has no registry");
  // Must come before the database check, which takes no path and so depends on the root set here.
  machine::set_root(dir);
  std::string detail;
  if (LONG e = reg::check_database(&detail))
    throw Failure(db.string() + ": the registry cannot be read (" + (detail.empty() ? "error " + std::to_string(e) : detail) +
                  ")");
}

// `--force` may stand before or after the folder. A folder whose name starts with '-' has to be
// written like ./-name, or it is taken for an option. Without a folder, the current machine root
// is the target.
int cmd_create(const Args& args) {
  bool force = false;
  std::optional<fs::path> dir;
  for (const auto& a : args) {
    if (a == "--force")
      force = true;
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option " + a);
    else if (dir)
      throw UsageError("one folder only");
    else
      dir = fs::absolute(a);
  }
  fs::path target = dir ? *dir : machine::root();
  create_machine(target, force);
  std::printf("made a simulated PC in %s\n", target.c_str());
  return 0;
}

}  // namespace simpc
