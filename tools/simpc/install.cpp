// simpc install: the package's installer, as the outside installer does it.
// It copies the package's files (install.list) into drive C:, enters the
// package's registry entries (package.reg: the service and the uninstall
// entry; the MME driver's registrations), and installs the card driver
// through pnpinst: with "InstSetupInf" naming the package's INF and
// "InstSetupDevice" each card model of it, Find, then Install for the models
// whose cards are there. The INF is left in the system's INF store also when
// no card is there yet, so that a card found later gets its driver. What it
// did goes into the installation folder's INSTALL.LOG, one "File PATH",
// "Key KEY" or "Device ID" a line, which the uninstall program reads.
//
// The machine need not be running: the kernel host is started for the
// installation when it is not, as the installer runs on a running machine.
#include <sys/socket.h>
#include <setupapi.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "command_line.h"
#include "commands.h"
#include "machine.h"
#include "machine_processes.h"
#include "paths.h"
#include "registry_store.h"

namespace simpc {
namespace fs = std::filesystem;

namespace {

constexpr const char* kInstallFolder = "C:\\Program Files\\Quenalto";
constexpr const char* kPackageInf = "C:\\Program Files\\Quenalto\\Driver\\quenalto.inf";
constexpr const char* kInstallLog = "C:\\Program Files\\Quenalto\\INSTALL.LOG";
constexpr const char* kInstaller = "C:\\Program Files\\Quenalto\\pnpinst.dll";

struct InstallEntry {
  int line;
  std::string artifact;  // relative to the build folder
  std::string windows;   // where it goes in the machine
};

std::vector<InstallEntry> read_install_list(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Failure(file.string() + ": cannot be read");
  std::vector<InstallEntry> entries;
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    std::istringstream words(text);
    std::string artifact, windows;
    if (!(words >> artifact) || artifact[0] == '#') continue;
    std::getline(words >> std::ws, windows);
    while (!windows.empty() && std::isspace(static_cast<unsigned char>(windows.back()))) windows.pop_back();
    if (windows.empty()) throw Failure(file.string() + ":" + std::to_string(n) + ": no Windows path for " + artifact);
    entries.push_back({n, artifact, windows});
  }
  return entries;
}

bool same_content(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec)) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(), std::istreambuf_iterator<char>(y));
}

// The package's files, copied into drive_c.
void copy_files(std::vector<std::string>* log) {
  fs::path list = shipped_file("install.list", "tools/simpc/install.list");
  auto entries = read_install_list(list);
  std::string missing;
  for (const auto& e : entries)
    if (!fs::is_regular_file(build_dir() / e.artifact)) missing += (missing.empty() ? "" : ", ") + e.artifact;
  if (!missing.empty())
    throw Failure("not built, so not installed: " + missing + " (in " + build_dir().string() + ", listed in " +
                  list.string() + ")");
  for (const auto& e : entries) {
    DWORD error = 0;
    auto target = k32::host_path(e.windows, &error);
    if (!target)
      throw Failure(list.string() + ":" + std::to_string(e.line) + ": not a path of drive C: " + e.windows +
                    " (error " + std::to_string(error) + ")");
    fs::create_directories(target->parent_path());
    log->push_back("File " + e.windows);
    if (same_content(build_dir() / e.artifact, *target)) continue;  // already there, perhaps running
    std::error_code ec;
    fs::permissions(*target, fs::perms::owner_write, fs::perm_options::add, ec);  // a read-only copy is replaced too
    fs::copy_file(build_dir() / e.artifact, *target, fs::copy_options::overwrite_existing);
  }
}

// The card models of the package's INF: the hardware ids its models section lists.
std::vector<std::string> card_models() {
  auto host = k32::host_path(kPackageInf);
  std::ifstream in(*host);
  std::vector<std::string> ids;
  std::string line;
  bool models = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      models = line == "[Quenalto]";
      continue;
    }
    size_t comma = line.find(',');
    if (!models || comma == std::string::npos) continue;
    std::string id = line.substr(comma + 1);
    id.erase(0, id.find_first_not_of(" \t"));
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

using FnInst = int (*)(int);

// Installs the card driver of every model whose card is there.
void install_card_driver(std::vector<std::string>* log) {
  SetEnvironmentVariableA("Temp", "C:\\WINDOWS\\Temp");
  SetEnvironmentVariableA("InstSetupDebugLog", "1");
  SetEnvironmentVariableA("InstSetupInf", kPackageInf);
  HMODULE installer = LoadLibraryA(kInstaller);
  if (!installer) throw Failure(std::string(kInstaller) + " cannot be loaded (error " + std::to_string(GetLastError()) + ")");
  auto fn_inst = reinterpret_cast<FnInst>(reinterpret_cast<void*>(GetProcAddress(installer, "fnInst")));
  if (!fn_inst) throw Failure(std::string(kInstaller) + " has no fnInst");
  bool any = false;
  for (const auto& id : card_models()) {
    SetEnvironmentVariableA("InstSetupDevice", id.c_str());
    SetEnvironmentVariableA("InstSetupLogSuffix", nullptr);
    int found = fn_inst(2);
    if (found != 2) continue;
    int installed = fn_inst(0);
    if (installed != 0 && installed != 1)
      throw Failure("the card driver for " + id + " was not installed (pnpinst code " + std::to_string(installed) + ")");
    std::printf("installed the card driver for %s%s\n", id.c_str(), installed == 1 ? " (restart needed)" : "");
    log->push_back("Device " + id);
    any = true;
  }
  FreeLibrary(installer);
  log->push_back("File C:\\WINDOWS\\Temp\\Quenalto_Inst.log");  // pnpinst's trace
  if (!any) {
    // No card yet: the driver waits in the INF store for one.
    std::u16string inf(kPackageInf, kPackageInf + std::strlen(kPackageInf));
    WCHAR copied[MAX_PATH];
    SetupCopyOEMInfW(reinterpret_cast<PCWSTR>(inf.c_str()), nullptr, SPOST_PATH, 0, copied, MAX_PATH, nullptr, nullptr);
  }
}

void write_install_log(const std::vector<std::string>& lines) {
  auto host = k32::host_path(kInstallLog);
  std::ofstream out(*host, std::ios::binary);
  for (const auto& l : lines) out << l << "\r\n";
  if (!out.flush()) throw Failure(host->string() + ": cannot be written");
}

}  // namespace

std::vector<std::string> enter_registry_file(const char* name, const char* source_relative) {
  fs::path list = shipped_file(name, source_relative);
  std::ifstream in(list);
  if (!in) throw Failure(list.string() + ": cannot be read");
  std::vector<std::string> keys;
  std::set<std::string> seen;
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    auto words = k32::split_command_line(text);
    if (words.empty() || words[0][0] == '#') continue;
    try {
      add_registry_entry(words);
    } catch (const std::exception& e) {
      throw Failure(list.string() + ":" + std::to_string(n) + ": " + e.what());
    }
    if (seen.insert(machine::lower(words[0])).second) keys.push_back(words[0]);
  }
  return keys;
}

void install_package() {
  std::vector<std::string> log;
  copy_files(&log);
  for (const auto& key : enter_registry_file("package.reg", "tools/simpc/package.reg")) log.push_back("Key " + key);
  try {
    // The media-class key made for the MME driver goes with the package; its other entries are the uninstaller's.
    log.push_back("Key HKLM\\" + install_mme_driver_registrations());
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  if (LONG e = reg::flush()) throw Failure("cannot write the registry (error " + std::to_string(e) + ")");

  // The card driver is installed on a running machine.
  std::optional<MachineProcess> kernel;
  if (!running_from_pid_file("kernel")) {
    fs::path program = build_dir() / "bin" / "ntoskrnl";
    if (fs::exists(program)) {
      kernel = start_machine_program(program, "kernel");
      wait_until_serving(*kernel, machine::run_dir() / "kernel.sock", SOCK_STREAM, "the kernel host");
    }
  }
  try {
    install_card_driver(&log);
  } catch (...) {
    if (kernel) end_process(*kernel, 10000);
    throw;
  }
  if (kernel) end_process(*kernel, 10000);
  if (LONG e = reg::flush()) throw Failure("cannot write the registry (error " + std::to_string(e) + ")");
  write_install_log(log);
}

int cmd_install(const Args& args) {
  if (!args.empty()) throw UsageError("install takes no arguments");
  install_package();
  std::printf("installed the package into %s\n", kInstallFolder);
  return 0;
}

}  // namespace simpc
