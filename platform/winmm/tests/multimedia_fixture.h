// A machine of the test process's own whose Drivers32 list names the test
// driver: "wave" and "midi" = testdrv.dll (the same library twice), "wave1"
// = testdrv2.dll (a second copy of it, so a second driver), "wave2" = a
// library that does not exist. The drivers write their messages to
// ROOT/driver.log.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <mmddk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine.h"

namespace multimedia_test {

namespace fs = std::filesystem;

inline fs::path build_lib() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib"; }
inline fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class Machine {
 public:
  static Machine& get() {
    static Machine* m = new Machine;  // the multimedia system loads its drivers once per process
    return *m;
  }

  const fs::path& root() const { return root_; }
  fs::path driver_log() const { return root_ / "driver.log"; }

  std::vector<std::string> driver_lines() const {
    std::ifstream in(driver_log());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string winmm_log() const {
    std::ifstream in(root_ / "log" / "winmm.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Writes the registry and drive C: of a machine at `root` (for child processes too).
  static void install(const fs::path& root) {
    fs::create_directories(root / "drive_c" / "WINDOWS" / "system32");
    for (const char* name : {"testdrv.dll", "testdrv2.dll"})
      fs::copy_file(build_lib() / "libwinmm_test_driver.so", root / "drive_c" / "WINDOWS" / "system32" / name,
                    fs::copy_options::overwrite_existing);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char* name, const char* value) {
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), std::strlen(value) + 1);
    };
    set("wave", "testdrv.dll");
    set("midi", "TestDrv.dll");
    set("wave1", "testdrv2.dll");
    set("wave2", "missing.dll");
    RegCloseKey(key);
  }

 private:
  Machine() {
    char pattern[] = "/tmp/winmm-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n";
    machine::set_root(root_);
    ::setenv("TESTDRV_LOG", driver_log().c_str(), 1);
    install(root_);
    // Removed after the drivers have gone (exit handlers run in reverse order).
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(get().root_, ignored);
    });
  }
  fs::path root_;
};

// Lines of `lines` that begin with `prefix`.
inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

inline WAVEFORMATEX pcm16(int channels = 2, DWORD rate = 44100) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace multimedia_test
