// COM as Windows gives it to an in-process server's client: the GUID text
// form, CoInitialize counting, CoCreateInstance through HKCR to the server's
// library, and the library's unloading.
#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "machine.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {

std::u16string wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST(GuidText, RoundTripsInTheBracedUpperCaseForm) {
  OLECHAR text[GUID_STRING_CHARS];
  ASSERT_EQ(StringFromGUID2(CLSID_TestCounter, text, GUID_STRING_CHARS), GUID_STRING_CHARS);
  EXPECT_EQ(std::u16string(text), wide("{6B1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C80}"));
  EXPECT_EQ(StringFromGUID2(CLSID_TestCounter, text, GUID_STRING_CHARS - 1), 0) << "no room for the NUL";

  CLSID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), NOERROR);
  EXPECT_TRUE(IsEqualGUID(back, CLSID_TestCounter));
  EXPECT_EQ(CLSIDFromString(wide("{6b1f0c2e-8a57-4c1d-9e3b-2d4f5a6b7c80}").c_str(), &back), NOERROR) << "any case";
  EXPECT_TRUE(IsEqualGUID(back, CLSID_TestCounter));
  EXPECT_EQ(CLSIDFromString(nullptr, &back), NOERROR);
  EXPECT_TRUE(IsEqualGUID(back, GUID{})) << "no text is the null class";
}

TEST(GuidText, RefusesAnythingButTheBracedForm) {
  for (const char* bad : {"", "6B1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C80", "{6B1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C8}",
                          "{6B1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C80}x", "{6B1F0C2E:8A57-4C1D-9E3B-2D4F5A6B7C80}",
                          "{6B1F0C2E-8A57-4C1D-9E3B2D4F-5A6B7C80}", "{6G1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C80}"}) {
    CLSID out = CLSID_TestCounter;
    EXPECT_EQ(CLSIDFromString(wide(bad).c_str(), &out), CO_E_CLASSSTRING) << bad;
    EXPECT_TRUE(IsEqualGUID(out, GUID{})) << bad;
  }
  IID iid;
  EXPECT_EQ(IIDFromString(wide("{bad}").c_str(), &iid), E_INVALIDARG);
}

std::string events() {
  char buffer[256] = "";
  GetEnvironmentVariableA("TEST_SERVER_EVENTS", buffer, sizeof buffer);
  return buffer;
}

fs::path build_lib() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib"; }

// A machine with the test server installed at C:\Program Files\Test\counter.dll.
class Com : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ole32-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n";
    fs::create_directories(root_ / "drive_c/WINDOWS/system32");
    fs::create_directories(root_ / "drive_c/Program Files/Test");
    fs::copy_file(build_lib() / "libole32_test_server.so", root_ / "drive_c/Program Files/Test/counter.dll");
    machine::set_root(root_);
    SetEnvironmentVariableA("TEST_SERVER_EVENTS", nullptr);
  }
  void TearDown() override {
    while (initialised_-- > 0) CoUninitialize();
    machine::set_root({});
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void start_com() {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ++initialised_;
  }

  static void register_server(const char* path, DWORD type = REG_SZ) {
    OLECHAR text[GUID_STRING_CHARS];
    StringFromGUID2(CLSID_TestCounter, text, GUID_STRING_CHARS);
    std::string key = "CLSID\\" + std::string(text, text + GUID_STRING_CHARS - 1) + "\\InprocServer32";
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, nullptr, 0, type, reinterpret_cast<const BYTE*>(path),
                             static_cast<DWORD>(std::strlen(path) + 1)),
              ERROR_SUCCESS);
    const char model[] = "Apartment";
    RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(h);
  }

  static ITestCounter* create(HRESULT* result = nullptr) {
    void* p = reinterpret_cast<void*>(1);
    HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, &p);
    if (result) *result = hr;
    return static_cast<ITestCounter*>(p);
  }

  fs::path root_;
  int initialised_ = 0;
};

TEST_F(Com, InitialiseCountsPerThread) {
  start_com();
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "already started on this thread";
  CoUninitialize();
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "another thread starts its own";
    CoUninitialize();
  }).join();
}

TEST_F(Com, CreatesAnObjectThroughTheRegisteredLibrary) {
  register_server("C:\\Program Files\\Test\\counter.dll");
  HRESULT hr = S_OK;
  EXPECT_EQ(create(&hr), nullptr);
  EXPECT_EQ(hr, CO_E_NOTINITIALIZED) << "before CoInitialize";

  start_com();
  ITestCounter* a = create(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(events(), "attach");
  EXPECT_EQ(a->Next(), 1);
  EXPECT_EQ(a->Next(), 2);
  ITestCounter* b = create();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Next(), 1) << "a second object of its own";
  EXPECT_EQ(events(), "attach") << "the library is loaded once";

  void* other = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &other),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, nullptr), E_POINTER);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestCounter, &other),
            REGDB_E_CLASSNOTREG)
      << "only in-process servers exist";

  // The library stays while an object lives, and goes with the last one.
  a->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(events(), "attach");
  b->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(events(), "attach,detach");

  ITestCounter* again = create();
  ASSERT_NE(again, nullptr) << "loaded afresh";
  EXPECT_EQ(again->Next(), 1);
  again->Release();
  EXPECT_EQ(events(), "attach,detach,attach");
  CoUninitialize();
  --initialised_;
  EXPECT_EQ(events(), "attach,detach,attach,detach") << "the last CoUninitialize frees the libraries";
}

TEST_F(Com, ServerLockKeepsTheLibrary) {
  register_server("%ProgramFiles%\\Test\\counter.dll", REG_EXPAND_SZ);
  start_com();
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK)
      << "an expandable path";
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(events(), "attach");
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(FALSE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(events(), "attach,detach");
}

TEST_F(Com, ClassesWithoutAWorkingServerAreRefused) {
  start_com();
  HRESULT hr;
  EXPECT_EQ(create(&hr), nullptr);
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG) << "not registered";

  register_server("C:\\Program Files\\Test\\missing.dll");
  EXPECT_EQ(create(&hr), nullptr);
  EXPECT_EQ(hr, CO_E_DLLNOTFOUND);

  fs::copy_file(build_lib() / "libkernel32_test_dependency.so", root_ / "drive_c/Program Files/Test/plain.dll");
  register_server("C:\\Program Files\\Test\\plain.dll");
  EXPECT_EQ(create(&hr), nullptr);
  EXPECT_EQ(hr, CO_E_ERRORINDLL) << "a library without DllGetClassObject";

  register_server("");
  EXPECT_EQ(create(&hr), nullptr);
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG) << "an empty path";
}

}  // namespace
