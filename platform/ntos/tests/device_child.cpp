// A user process of the test machine, driven by the tests over its
// standard input and output.
//   hold: opens TestDev0, leaves a request pending in the driver, prints
//         "ready" and waits to be killed.
//   identity: prints what its account may do: whether the driver sees it as
//         the system account (1 or 0), the error of a write below
//         HKEY_LOCAL_MACHINE and that of enabling an administrator's privilege.
//   map:  opens TestDev0, maps the common buffer, prints "mapped <address>",
//         then answers "read <offset>" / "write <offset> <value>" / "exit".
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "device.h"
#include "test_device.h"

namespace {

DWORD call(HANDLE h, DWORD code, void* in, DWORD in_length, void* out, DWORD out_length) {
  DWORD bytes = 0;
  return DeviceIoControl(h, code, in, in_length, out, out_length, &bytes, nullptr) ? ERROR_SUCCESS : GetLastError();
}

int hold(HANDLE h) {
  std::thread([h] {
    uint32_t magic = testdev::kPendMagic;
    call(h, testdev::IOCTL_PEND, &magic, sizeof magic, nullptr, 0);
  }).detach();
  for (int i = 0; i < 20000; ++i) {
    testdev::Counts c{};
    if (call(h, testdev::IOCTL_COUNTS, nullptr, 0, &c, sizeof c) != ERROR_SUCCESS) return 3;
    if (c.pending > 0) {
      std::printf("ready\n");
      std::fflush(stdout);
      std::string line;
      std::getline(std::cin, line);  // until killed
      return 0;
    }
    Sleep(1);
  }
  return 4;
}

int map(HANDLE h) {
  testdev::MapInfo info{};
  if (DWORD e = call(h, testdev::IOCTL_MAP, nullptr, 0, &info, sizeof info)) {
    std::printf("error %lu\n", static_cast<unsigned long>(e));
    return 3;
  }
  auto* base = reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(info.address));
  std::printf("mapped %u\n", info.address);
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string verb;
    uint32_t offset = 0, value = 0;
    words >> verb >> offset >> value;
    if (verb == "exit") break;
    if (offset + 4 > info.length) {
      std::printf("bad offset\n");
    } else if (verb == "write") {
      base[offset / 4] = value;
      std::printf("ok\n");
    } else if (verb == "read") {
      std::printf("%u\n", base[offset / 4]);
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE h = k32::open_device("TestDev0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("open failed %lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::string mode = argv[1];
  int rc = 2;
  if (mode == "hold") rc = hold(h);
  if (mode == "map") rc = map(h);
  if (mode == "identity") {
    uint32_t held = 7;
    rc = call(h, testdev::IOCTL_PRIVILEGE, nullptr, 0, &held, sizeof held) ? 3 : 0;
    HKEY key = nullptr;
    const LONG write = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IdentityProbe", 0, nullptr, 0, KEY_SET_VALUE,
                                       nullptr, &key, nullptr);
    if (key) RegCloseKey(key);
    HANDLE token = nullptr;
    TOKEN_PRIVILEGES wanted{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    DWORD enable = ERROR_INVALID_FUNCTION;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token) &&
        LookupPrivilegeValueA(nullptr, "SeLoadDriverPrivilege", &wanted.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr))
      enable = GetLastError();  // ERROR_NOT_ALL_ASSIGNED when the account does not hold it
    if (token) CloseHandle(token);
    std::printf("%u %ld %lu\n", held, static_cast<long>(write), static_cast<unsigned long>(enable));
  }
  CloseHandle(h);
  return rc;
}
