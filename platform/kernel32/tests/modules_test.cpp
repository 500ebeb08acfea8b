// LoadLibraryA and the module calls, on a test library copied into drive C:.
#include <cstring>
#include <string>

#include "drive_fixture.h"

using drive_test::TempDrive;
namespace fs = std::filesystem;

namespace {

// Loads a real test library from drive C: and follows its life through the module calls. The
// library and the one it imports record their attach and detach in an environment variable, which
// events() reads back as one comma-separated list, so the tests can check order as well as count.
// A test first installs the library under the name and folder it needs, then loads it; each
// successful load must be matched by one FreeLibrary before the detach appears.
std::string events() {
  char buffer[256] = "";
  GetEnvironmentVariableA("TEST_MODULE_EVENTS", buffer, sizeof buffer);
  return buffer;
}

class Modules : public ::testing::Test {
 protected:
  void install(const fs::path& relative, const char* library = "libkernel32_test_module.so") {
    fs::create_directories((drive_.c() / relative).parent_path());
    fs::copy_file(drive_test::build_lib() / library, drive_.c() / relative,
                  fs::copy_options::overwrite_existing);
  }
  TempDrive drive_;
};

TEST_F(Modules, LoadRunsDllMainOnceAndTheLastFreeDetaches) {
  install("WINDOWS/system32/testmod.dll");
  HMODULE h = LoadLibraryA("testmod");
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu) << "module handles fit 32 bits";
  EXPECT_EQ(events(), "dep-attach,attach") << "the imported library attaches first";
  EXPECT_EQ(LoadLibraryA("TESTMOD.DLL"), h);
  EXPECT_EQ(LoadLibraryA("C:\\windows\\system32\\testmod.dll"), h);
  EXPECT_EQ(events(), "dep-attach,attach") << "attached once";

  using Add = int (*)(int, int);
  auto add = reinterpret_cast<Add>(GetProcAddress(h, "test_module_add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto through = reinterpret_cast<int (*)()>(GetProcAddress(h, "test_module_through_dependency"));
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(through(), 42);
  auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(h, "test_module_instance"));
  EXPECT_EQ(instance(), h) << "DllMain is given the module handle";
  EXPECT_EQ(GetProcAddress(h, "test_dependency_value"), nullptr) << "only the module's own exports";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(h, "no_such_export"), nullptr);
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)), nullptr) << "ordinals are not exported";

  EXPECT_EQ(GetModuleHandleA("testmod.dll"), h);
  EXPECT_EQ(GetModuleHandleA("TestMod"), h);
  EXPECT_TRUE(DisableThreadLibraryCalls(h));
  EXPECT_NE(GetModuleHandleA("kernel32_test_dependency"), nullptr) << "the import is a module too";
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(h, name, sizeof name), 31u);
  EXPECT_STREQ(name, "C:\\WINDOWS\\system32\\testmod.dll");
  EXPECT_EQ(GetModuleFileNameA(h, name, 8), 8u) << "too small: truncated";
  EXPECT_STREQ(name, "C:\\WIND");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(events(), "dep-attach,attach");
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(events(), "dep-attach,attach,detach,dep-detach") << "the module detaches before its import";
  EXPECT_EQ(GetModuleHandleA("testmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_FALSE(DisableThreadLibraryCalls(h)) << "no longer a module";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Modules, AnEntryNamedDllEntryPointIsCalledToo) {
  install("WINDOWS/system32/entrymod.dll", "libkernel32_test_entry_module.so");
  HMODULE h = LoadLibraryA("entrymod");
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  EXPECT_EQ(events(), "dep-attach,attach");
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(events(), "dep-attach,attach,detach,dep-detach");
}

TEST_F(Modules, RefusedAttachFailsTheLoad) {
  install("WINDOWS/system32/testmod.dll");
  SetEnvironmentVariableA("TEST_MODULE_REFUSE", "1");
  EXPECT_EQ(LoadLibraryA("testmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // A refused attach is still followed by a detach, and the import is unloaded as well, so the
  // failed load leaves no module behind.
  EXPECT_EQ(events(), "dep-attach,attach,detach,dep-detach");
  EXPECT_EQ(GetModuleHandleA("testmod.dll"), nullptr);
}

TEST_F(Modules, SearchOrderAndFailures) {
  install("Tools/incwd.dll");
  install("Extra/inpath.dll");
  // The file exists but cannot be loaded, which must give a different error from a name found
  // nowhere.
  drive_.put("WINDOWS/system32/notelf.dll", "MZ this is no library");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Tools"));
  // Extra is only the second entry and is not the current folder, so finding inpath.dll proves
  // that the list is walked.
  SetEnvironmentVariableA("Path", "C:\\WINDOWS\\system32;C:\\Extra");

  HMODULE cwd = LoadLibraryA("incwd");
  EXPECT_NE(cwd, nullptr) << "found in the current folder";
  HMODULE path = LoadLibraryA("inpath.dll");
  EXPECT_NE(path, nullptr) << "found through Path";
  char name[MAX_PATH];
  GetModuleFileNameA(path, name, sizeof name);
  EXPECT_STREQ(name, "C:\\Extra\\inpath.dll");
  FreeLibrary(path);
  FreeLibrary(cwd);

  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA("notelf"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST_F(Modules, TheProgramIsAModuleToo) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  char name[4096];
  // A null handle means the running program. The large buffer leaves room for a host path longer
  // than MAX_PATH.
  DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  EXPECT_EQ(std::string(name, n), fs::read_symlink("/proc/self/exe").string())
      << "a program outside drive C: reports its host path";
  EXPECT_TRUE(FreeLibrary(self));
}

}  // namespace
