// The removal tools' steps on their own: the run-once remover's command
// line, the uninstaller's installation folder, and what the uninstaller
// removes from the INF store and the registry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <fstream>

#include "machine.h"
#include "remove_steps.h"
#include "run_once.h"
#include "service_child.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;

TEST(RunOnceCommandLine, SplitsProgramAndArguments) {
  struct Row {
    const char* text;  // the argument text WinMain gets
    bool runs;
    const char* program;
    const char* arguments;
  };
  const Row rows[] = {
      // The uninstaller's own text: the "/f" was the first token; two blanks before "/l".
      {"C:\\PROGRAM FILES\\QUENALTO\\UNWISE.EXE  /l C:\\PROGRAM FILES\\QUENALTO\\Install.log", true,
       "C:\\PROGRAM FILES\\QUENALTO\\UNWISE.EXE", "C:\\PROGRAM FILES\\QUENALTO\\Install.log"},
      // Started from a prompt, "/f" is still there.
      {"/f C:\\UNWISE.EXE /l C:\\Install.log", true, "C:\\UNWISE.EXE", "C:\\Install.log"},
      {"C:\\UNWISE.EXE /l C:\\Install.log", true, "C:\\UNWISE.EXE", "C:\\Install.log"},
      // "/l" at the very end: no arguments; "/f" at the very end: no program.
      {"C:\\UNWISE.EXE /l", true, "C:\\UNWISE.EXE", ""},
      {"/f", false, "", ""},
      // A "/l" inside a path does not split it.
      {"C:\\a/lib\\UNWISE.EXE /l x", true, "C:\\a/lib\\UNWISE.EXE", "x"},
      // No "/l", or nothing before it: nothing is run.
      {"C:\\UNWISE.EXE C:\\Install.log", false, "", ""},
      {"/l C:\\Install.log", false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    RunCommand c;
    ASSERT_EQ(ParseRunCommand(row.text, &c), row.runs);
    if (!row.runs) continue;
    EXPECT_STREQ(c.program, row.program);
    EXPECT_STREQ(c.arguments, row.arguments);
  }
}

TEST(Uninstaller, FindsTheInstallationFolder) {
  struct Row {
    const char* uninstall_string;  // nullptr: no entry
    const char* folder;
    const char* command;
    const char* log;
  };
  const Row rows[] = {
      {"C:\\Program Files\\Quenalto\\UNWISE.EXE C:\\Program Files\\Quenalto\\INSTALL.LOG", "C:\\PROGRAM FILES\\QUENALTO",
       "C:\\PROGRAM FILES\\QUENALTO\\UNWISE.EXE ", "C:\\PROGRAM FILES\\QUENALTO\\Install.log"},
      {"C:\\Quen\\QuenRemove.exe", "C:\\QUEN", "C:\\QUEN\\UNWISE.EXE ", "C:\\QUEN\\Install.log"},
      {"C:\\PROGRA~1\\QUENRE~1\\x.exe", "C:\\PROGRA~1", "C:\\PROGRA~1\\UNWISE.EXE ", "C:\\PROGRA~1\\Install.log"},
      // A quoted string: the quote is not part of the folder.
      {"\"C:\\Program Files\\Quenalto\\UNWISE.EXE\" C:\\x.log", "C:\\PROGRAM FILES\\QUENALTO",
       "C:\\PROGRAM FILES\\QUENALTO\\UNWISE.EXE ", "C:\\PROGRAM FILES\\QUENALTO\\Install.log"},
      // The marker at the start, or none: no folder to run anything from.
      {"UNWISE.EXE x", "UNWISE.EXE X", "", ""},
      {"C:\\Other\\setup.exe /u", "C:\\OTHER\\SETUP.EXE /U", "", ""},
      // No entry: the default folder on the system folder's drive, and nothing to run.
      {nullptr, "C:\\Program Files\\Quenalto", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uninstall_string ? row.uninstall_string : "(no entry)");
    Installation where;
    where.system_folder = "C:\\WINDOWS\\system32";
    DeriveInstallation(row.uninstall_string, &where);
    EXPECT_STREQ(where.installation_folder, row.folder);
    EXPECT_STREQ(where.uninstall_command, row.command);
    EXPECT_STREQ(where.log_path, row.log);
  }
}

class RemoveSteps : public ::testing::Test {
 protected:
  RemoveSteps() : machine_("remove-steps") {
    machine::set_root(machine_.root());
    fs::create_directories(machine_.root() / "drive_c" / "WINDOWS" / "inf");
  }
  ~RemoveSteps() override { machine::set_root({}); }

  void set(const char* key, const char* name, const char* value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(k);
  }
  bool has_value(const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    bool there = RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return there;
  }
  bool has_key(const char* key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  fs::path inf(const char* name) { return machine_.root() / "drive_c" / "WINDOWS" / "inf" / name; }

  test_support::TempMachine machine_;
};

TEST_F(RemoveSteps, DeletesTheInfFilesThatNameThePackage) {
  std::ofstream(inf("oem12.inf")) << "[Version]\nProvider=%Quenalto%\n";
  std::ofstream(inf("oem12.pnf")) << "x";
  std::ofstream(inf("oem3.inf")) << "[Version]\nProvider=Other\n";
  std::ofstream(inf("oem3.pnf")) << "x";
  std::ofstream(inf("oem104.inf")) << "[Version]\nProvider=%Quenalto%\n";  // beyond "oem??"
  std::ofstream(inf("machine.inf")) << "Quenalto";  // not an oem file
  SetFileAttributesA("C:\\WINDOWS\\inf\\oem12.inf", FILE_ATTRIBUTE_READONLY);
  DeleteMatchingInfFiles("C:\\WINDOWS\\inf", "oem*", "Quenalto");
  EXPECT_FALSE(fs::exists(inf("oem12.inf")));
  EXPECT_FALSE(fs::exists(inf("oem12.pnf")));
  EXPECT_FALSE(fs::exists(inf("oem104.inf")));
  EXPECT_TRUE(fs::exists(inf("oem3.inf")));
  EXPECT_TRUE(fs::exists(inf("oem3.pnf")));
  EXPECT_TRUE(fs::exists(inf("machine.inf")));
}

TEST_F(RemoveSteps, RemovesOnlyTheMultimediaDriversRegistrations) {
  const char* drivers32 = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
  const char* user = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Userinstallable.drivers";
  set(drivers32, "wave", "other.drv");
  set(drivers32, "wave1", "quenlink.dll");
  set(drivers32, "wave2", "another.drv");
  set(drivers32, "wave3", "quenlink.dll");
  set(drivers32, "midi1", "quenlink.dll");  // no "midi": the numbered ones are not looked at
  set(user, "wave", "quenlink.dll");
  set(user, "wave1", "QUENLINK.DLL");  // another text: stays
  const char* cls = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96C-E325-11CE-BFC1-08002BE10318}";
  set((std::string(cls) + "\\0003\\Drivers\\wave\\quenlink.dll").c_str(), "Driver", "quenlink.dll");
  set((std::string(cls) + "\\0012\\Drivers\\midi\\quenlink.dll").c_str(), "Driver", "quenlink.dll");
  set((std::string(cls) + "\\0012\\Drivers\\wave\\other.drv").c_str(), "Driver", "other.drv");
  EXPECT_EQ(RemoveMmeDriverEntries(), ERROR_SUCCESS);
  EXPECT_TRUE(has_value(drivers32, "wave"));
  EXPECT_FALSE(has_value(drivers32, "wave1"));
  EXPECT_TRUE(has_value(drivers32, "wave2"));
  EXPECT_FALSE(has_value(drivers32, "wave3"));
  EXPECT_TRUE(has_value(drivers32, "midi1"));
  EXPECT_FALSE(has_value(user, "wave"));
  EXPECT_TRUE(has_value(user, "wave1"));
  EXPECT_FALSE(has_key((std::string(cls) + "\\0003\\Drivers\\wave\\quenlink.dll").c_str()));
  EXPECT_FALSE(has_key((std::string(cls) + "\\0012\\Drivers\\midi\\quenlink.dll").c_str()));
  EXPECT_TRUE(has_key((std::string(cls) + "\\0012\\Drivers\\wave\\other.drv").c_str()));
}

TEST_F(RemoveSteps, DeletesTheServiceKeysWithTheirSubkeys) {
  set("SYSTEM\\CurrentControlSet\\Services\\Quenaltopm\\Parameters", "x", "y");
  set("SYSTEM\\CurrentControlSet\\Services\\QuenPhys\\Enum", "0", "z");
  set("SYSTEM\\CurrentControlSet\\Services\\Other", "x", "y");
  EXPECT_TRUE(RemoveServiceKeys());
  EXPECT_FALSE(has_key("SYSTEM\\CurrentControlSet\\Services\\Quenaltopm"));
  EXPECT_FALSE(has_key("SYSTEM\\CurrentControlSet\\Services\\QuenPhys"));
  EXPECT_TRUE(has_key("SYSTEM\\CurrentControlSet\\Services\\Other"));
}

// Run by an ordinary user the keys can be neither deleted nor disabled, and the uninstaller says so.
TEST_F(RemoveSteps, AnOrdinaryUserCannotRemoveTheServiceKeys) {
  set("SYSTEM\\CurrentControlSet\\Services\\Quenaltopm", "ImagePath", "x");
  set("SYSTEM\\CurrentControlSet\\Services\\QuenPhys", "ImagePath", "y");
  {
    // An ordinary user's process: one the service manager runs as Guest.
    test_support::ServiceManagerProcess manager(machine_.root());
    ASSERT_TRUE(manager.running());
    test_support::ServiceChild guest(machine_.root(), "setup_remove_steps_child", {}, ".\\Guest");
    ASSERT_EQ(guest.error(), "");
    EXPECT_EQ(guest.read_line(), "0 0");
    EXPECT_EQ(guest.wait(), 0);
  }
  EXPECT_TRUE(has_key("SYSTEM\\CurrentControlSet\\Services\\Quenaltopm"));
  EXPECT_TRUE(has_key("SYSTEM\\CurrentControlSet\\Services\\QuenPhys"));
}

TEST_F(RemoveSteps, TheRunOnceValueIsTheHelpersQuotedPath) {
  ASSERT_TRUE(SetRunOnceEntry("C:\\WINDOWS\\quenrunonce.exe"));
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  char value[260] = {};
  DWORD size = sizeof value - 1;
  EXPECT_EQ(RegQueryValueExA(k, "Quenalto UnInstall", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_STREQ(value, "\"C:\\WINDOWS\\quenrunonce.exe\"");
}

// The run-once remover's delete road: the listed files that are there go,
// read-only ones too; others stay.
TEST_F(RemoveSteps, TheRunOnceRemoverDeletesItsListOnly) {
  fs::path system = machine_.root() / "drive_c" / "WINDOWS" / "system32";
  fs::create_directories(system / "drivers");
  for (const char* name : {"quenalto.exe", "QUENVNOV.301", "quenlink.dll", "winver.exe"}) std::ofstream(system / name) << "x";
  std::ofstream(system / "drivers" / "quenphys.sys") << "x";
  SetFileAttributesA("C:\\WINDOWS\\system32\\QUENVNOV.301", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(PackageFiles("C:\\WINDOWS\\system32").size(), 32u);
  EXPECT_TRUE(PackageStillRemoved());
  DeletePackageFiles("C:\\WINDOWS\\system32");
  EXPECT_FALSE(fs::exists(system / "quenalto.exe"));
  EXPECT_FALSE(fs::exists(system / "QUENVNOV.301"));
  EXPECT_FALSE(fs::exists(system / "quenlink.dll"));
  EXPECT_FALSE(fs::exists(system / "drivers" / "quenphys.sys"));
  EXPECT_TRUE(fs::exists(system / "winver.exe"));
}

// A package installed again before the next logon keeps its files.
TEST_F(RemoveSteps, TheRunOnceRemoverLeavesAPackageInstalledAgain) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Quenaltopm", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD start = 2;
  RegSetValueExA(k, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof start);
  EXPECT_FALSE(PackageStillRemoved());
  start = 4;
  RegSetValueExA(k, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof start);
  RegCloseKey(k);
  EXPECT_TRUE(PackageStillRemoved()) << "a disabled service is a removed one";
}

}  // namespace
