// The device installer's calls over a device tree written into the
// machine's registry (no kernel host runs, so every device is a phantom),
// the INF store, our INF reader, and the platform calls the installation
// tools rely on.
#include <gtest/gtest.h>
#include <setupapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "device_tree.h"
#include "eventually.h"
#include "inf_file.h"
#include "machine.h"
#include "service_child.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const char* s) { return std::u16string(s, s + std::strlen(s)); }

class DeviceInstaller : public ::testing::Test {
 protected:
  // machine_ is constructed before this body runs, so its root can be handed out here. Creating
  // WINDOWS\inf also creates WINDOWS, which the special folders test counts on.
  DeviceInstaller() : machine_("device-installer") {
    machine::set_root(machine_.root());
    fs::create_directories(drive_c() / "WINDOWS" / "inf");
  }
  // This body runs before machine_ is destroyed, so the process stops pointing at the machine
  // while it still exists.
  ~DeviceInstaller() override {
    machine::set_root({});
  }
  fs::path drive_c() const { return machine_.root() / "drive_c"; }

  // Writes one device key. bytes must count every NUL, since a REG_MULTI_SZ has NULs inside it
  // where strlen would stop. A null hardware_ids or class_guid leaves that value out altogether,
  // which is how a legacy device is made. A failed ASSERT here returns from this helper only; the
  // calling test goes on.
  void device(const std::string& instance, const char* hardware_ids, size_t bytes, const char* class_guid) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Enum\\" + instance).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (hardware_ids) RegSetValueExA(key, "HardwareID", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(hardware_ids), bytes);
    if (class_guid)
      RegSetValueExA(key, "ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE*>(class_guid), std::strlen(class_guid) + 1);
    RegCloseKey(key);
  }

  test_support::TempMachine machine_;
};

// The same GUID twice: as the text stored in ClassGUID and as the binary form the class filter
// takes. Change both together.
constexpr char kMedia[] = "{4D36E96C-E325-11CE-BFC1-08002BE10318}";
const GUID kMediaGuid = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

TEST_F(DeviceInstaller, ListsDevicesByClassAndPresenceWithTheSizeProtocol) {
  // 13 bytes: "PCI\A" and its NUL make 6, the second id another 6, and the literal's own closing
  // NUL is the 13th, the empty string that ends the list.
  device("PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C&REV_01\\3&0&0&08", "PCI\\A\0PCI\\B\0", 13, kMedia);
  device("ROOT\\LEGACY_OLD\\0000", nullptr, 0, nullptr);

  HDEVINFO present = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  ASSERT_NE(present, INVALID_HANDLE_VALUE);
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(present, 0, &data)) << "no kernel host: nothing is present";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  SetupDiDestroyDeviceInfoList(present);

  HDEVINFO all = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  ASSERT_TRUE(SetupDiEnumDeviceInfo(all, 0, &data));
  DWORD required = 0;
  // With no buffer the call fails but reports the size. The value was written as 13 narrow
  // characters and is read through the wide call, so 26 bytes are needed.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(all, &data, SPDRP_HARDWAREID, nullptr, nullptr, 0, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(required, 13u * sizeof(WCHAR));
  std::vector<BYTE> buffer(required);
  DWORD type = 0;
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(all, &data, SPDRP_HARDWAREID, &type, buffer.data(), required, &required));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  // The explicit length of 13 makes the comparison cover the NULs inside the list; without it the
  // string would end after the first id.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), 13), std::u16string(u"PCI\\A\0PCI\\B\0", 13));
  // Relies on the listing order: the PCI device at index 0, the ROOT one at index 1.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(all, 1, &data));
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(all, &data, SPDRP_HARDWAREID, nullptr, nullptr, 0, &required));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "a legacy device has no hardware id";
  SetupDiDestroyDeviceInfoList(all);

  HDEVINFO media = SetupDiGetClassDevsW(&kMediaGuid, nullptr, nullptr, 0);
  ASSERT_TRUE(SetupDiEnumDeviceInfo(media, 0, &data));
  EXPECT_FALSE(SetupDiEnumDeviceInfo(media, 1, &data)) << "the legacy device is of no class";
  // Fetches index 0 again, so the removal gets the media device whatever the failed call for index
  // 1 left in data.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(media, 0, &data));
  EXPECT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, media, &data)) << "a phantom is removed too";
  SetupDiDestroyDeviceInfoList(media);
  HKEY key;
  // The removal must reach the registry too: the device's Enum key is gone, not just its entry in
  // the list.
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C&REV_01\\3&0&0&08",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
}

TEST_F(DeviceInstaller, CopiesAnInfIntoTheStoreOnce) {
  // Each temporary stream closes at the end of its statement, so the file is complete before it is
  // copied. a.inf and b.inf differ in their comment line only, yet must get separate names.
  std::ofstream(drive_c() / "a.inf") << "[Version]\nSignature=\"$WINDOWS NT$\"\n; Quenalto\n";
  std::ofstream(drive_c() / "b.inf") << "[Version]\nSignature=\"$WINDOWS NT$\"\n; Other\n";
  std::ofstream(drive_c() / "not.inf") << "no sections\n";
  WCHAR name[MAX_PATH];
  DWORD required = 0;
  PWSTR component = nullptr;
  ASSERT_TRUE(SetupCopyOEMInfW(W("C:\\a.inf").c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, &required, &component));
  EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\inf\\oem0.inf");
  // The path has 23 characters, and the required size counts the NUL as well: 24.
  EXPECT_EQ(required, 24u);
  EXPECT_EQ(std::u16string(component), u"oem0.inf");
  ASSERT_TRUE(SetupCopyOEMInfW(W("C:\\b.inf").c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, &required, nullptr));
  EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\inf\\oem1.inf");
  ASSERT_TRUE(SetupCopyOEMInfW(W("C:\\a.inf").c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, &required, nullptr));
  EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\inf\\oem0.inf") << "the same INF keeps its name";
  EXPECT_TRUE(fs::exists(drive_c() / "WINDOWS" / "inf" / "oem0.pnf"));
  EXPECT_FALSE(SetupCopyOEMInfW(W("C:\\not.inf").c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, &required, nullptr));
  EXPECT_FALSE(SetupCopyOEMInfW(W("C:\\none.inf").c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, &required, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(InfFile, ReadsSectionsFieldsAndStrings) {
  // The text holds the awkward cases: a comment after a value, a semicolon inside quotes that is
  // no comment, %Maker% used before [Strings] defines it, and a section named Models in one place
  // and [models] in another.
  auto inf = setup::InfFile::parse(
      "[Version]\r\nClass = MEDIA ; a comment\r\nProvider=%Maker%\r\n"
      "[Manufacturer]\r\n%Maker%=Models\r\n"
      "[models]\r\n%Desc%=Install, PCI\\VEN_1&DEV_2&SUBSYS_3, PCI\\VEN_1&DEV_2\r\n"
      "[Strings]\r\nMaker=\"Maker; Inc\"\r\nDesc=\"A card\"\r\n");
  EXPECT_EQ(inf.value("version", "class"), "MEDIA");
  EXPECT_EQ(inf.value("Version", "Provider"), "Maker; Inc");
  // The first id is not in the INF, so the match comes from the second, which equals the model's
  // last id except for case. matching_id keeps the caller's spelling, not the INF's.
  auto model = setup::find_model(inf, {"PCI\\VEN_1&DEV_2&SUBSYS_4", "pci\\ven_1&dev_2"});
  ASSERT_TRUE(model);
  EXPECT_EQ(model->description, "A card");
  EXPECT_EQ(model->install_section, "Install");
  EXPECT_EQ(model->matching_id, "pci\\ven_1&dev_2");
  EXPECT_FALSE(setup::find_model(inf, {"PCI\\VEN_9"}));
}

TEST_F(DeviceInstaller, WideEnvironmentAndIniFiles) {
  SetEnvironmentVariableA("InstSetupInf", "C:\\x.inf");
  WCHAR small[4];
  // The two results count differently: C:\x.inf has 8 characters, so a buffer of 4 yields 9 with
  // the NUL, while a successful read yields 8 without it.
  EXPECT_EQ(GetEnvironmentVariableW(u"instsetupinf", small, 4), 9u) << "the size needed, its NUL included";
  WCHAR value[16];
  EXPECT_EQ(GetEnvironmentVariableW(u"INSTSETUPINF", value, 16), 8u);
  EXPECT_EQ(std::u16string(value), u"C:\\x.inf");
  EXPECT_EQ(GetEnvironmentVariableW(u"NoSuchVariable", value, 16), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  ASSERT_TRUE(WritePrivateProfileStringW(u"InstSetup", u"Key", u"one", u"C:\\t.log"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"InstSetup", u"Other", u"two\r\nthree", u"C:\\t.log"));
  // Names match without regard to case: this replaces the value of Key in place, and the file
  // keeps the spelling of the first write.
  ASSERT_TRUE(WritePrivateProfileStringW(u"instsetup", u"KEY", u"four", u"C:\\t.log"));
  std::ifstream in(drive_c() / "t.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The CR and the LF inside "two\r\nthree" each became a space, so the value stays on one line
  // with two spaces in it. That makes the length read below 3 + 2 + 5 = 10.
  EXPECT_EQ(text, "[InstSetup]\r\nKey=four\r\nOther=two  three\r\n");
  char read[16];
  EXPECT_EQ(GetPrivateProfileStringA("INSTSETUP", "other", "", read, sizeof read, "C:\\t.log"), 10u);
  EXPECT_STREQ(read, "two  three");
}

TEST_F(DeviceInstaller, OnlyAdministratorsChangeTheMachinesKeys) {
  HKEY key;
  // Creates Svc along with its subkey Enum, so the deletions below face a key that is not empty.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Svc\\Enum", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  {
    // An ordinary user's process: one the service manager runs as Guest. It
    // may delete and change nothing of the machine's, read it, and keep keys
    // of its own.
    test_support::ServiceManagerProcess manager(machine_.root());
    ASSERT_TRUE(manager.running());
    test_support::ServiceChild guest(machine_.root(), "setupapi_guest_child", {}, ".\\Guest");
    ASSERT_EQ(guest.error(), "");
    // 5 is ERROR_ACCESS_DENIED: deleting and opening for change are refused, while reading and
    // creating a key under the user's own root give 0.
    EXPECT_EQ(guest.read_line(), "5 5 0 0");
    EXPECT_EQ(guest.wait(), 0);
  }
  // The same deletion now succeeds from the test's own process, which also shows that the guest's
  // attempt left the key in place.
  EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Svc"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Svc", 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(DeviceInstaller, ShutdownNeedsTheEnabledPrivilege) {
  // Has to come before the privilege is enabled below, or the error would be a different one.
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES p{};
  p.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &p.Privileges[0].Luid));
  p.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr));
  // AdjustTokenPrivileges returns TRUE whether or not it assigned everything, so the last error
  // must be checked after each call.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  LUID unknown{999, 0};
  p.Privileges[0].Luid = unknown;
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED)) << "success, told through the last error";
  CloseHandle(token);
  // Enabled, the request is carried out by the tool that boots the machine; here there is none.
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  // The error changing from ERROR_PRIVILEGE_NOT_HELD shows that the privilege check was passed.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(DeviceInstaller, ARunningProgramsImageCannotBeDeleted) {
  fs::copy_file("/bin/sleep", drive_c() / "sleeper.exe");
  // An identical file that is never run: its deletion succeeding shows that the refusal comes from
  // the running program, not from the file.
  fs::copy_file("/bin/sleep", drive_c() / "idle.exe");
  test_support::ChildProcess sleeper(drive_c() / "sleeper.exe", {"60"});
  // The image is mapped once the program runs.
  ASSERT_TRUE(test_support::eventually(
      [&] { return fs::read_symlink("/proc/" + std::to_string(sleeper.pid()) + "/exe") == drive_c() / "sleeper.exe"; }));
  EXPECT_FALSE(DeleteFileA("C:\\sleeper.exe"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileA("C:\\idle.exe"));
  // The deletion that follows does not wait or retry, so it counts on the process being gone once
  // kill_hard returns.
  sleeper.kill_hard();
  EXPECT_TRUE(DeleteFileA("C:\\sleeper.exe"));
}

TEST_F(DeviceInstaller, SpecialFolders) {
  // Made by hand because a lookup without CSIDL_FLAG_CREATE fails for a folder that does not
  // exist. This also makes User but not its Application Data, which the last checks need absent.
  fs::create_directories(drive_c() / "Documents and Settings" / "User" / "Local Settings" / "Temporary Internet Files");
  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, "C:\\Documents and Settings\\User\\Local Settings\\Temporary Internet Files");
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_OK);
  EXPECT_STREQ(path, "C:\\WINDOWS");
  EXPECT_NE(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK) << "not made unless asked";
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_TRUE(fs::is_directory(drive_c() / "Documents and Settings" / "User" / "Application Data"));
}

}  // namespace
