// A temporary machine with a drive C: for the file, module and process tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine.h"

namespace drive_test {

namespace fs = std::filesystem;

// ROOT/machine.ini and ROOT/drive_c/WINDOWS/{system32,Temp}, made the
// process's machine. `ini_extra` is appended to machine.ini.
class TempDrive {
 public:
  explicit TempDrive(const std::string& ini_extra = "") {
    char pattern[] = "/tmp/k32-drive-XXXXXX";
    char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n" << ini_extra;
    fs::create_directories(c() / "WINDOWS" / "system32");
    fs::create_directories(c() / "WINDOWS" / "Temp");
    machine::set_root(root_);
    SetCurrentDirectoryA("C:\\");
  }
  ~TempDrive() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root_, ec);
  }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const fs::path& root() const { return root_; }
  fs::path c() const { return root_ / "drive_c"; }

  // Writes a file below drive_c, making its folders.
  fs::path put(const fs::path& relative, const std::string& content = "") const {
    fs::path p = c() / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path root_;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The folders the build puts programs and libraries in.
inline fs::path build_bin() { return fs::read_symlink("/proc/self/exe").parent_path(); }
inline fs::path build_lib() { return build_bin().parent_path() / "lib"; }

}  // namespace drive_test
