// Windows paths onto drive_c: what each path names, what is refused, and the
// directory calls with Windows' rule for short buffers.
#include "paths.h"

#include <unistd.h>

#include <cstring>
#include <functional>

#include "drive_fixture.h"

using drive_test::TempDrive;
namespace fs = std::filesystem;

namespace {

// Builds a small drive with files, folders and symbolic links, then checks the mapping between
// Windows and host paths and the Win32 directory calls against it. The links matter as much as the
// files: one stays inside drive_c and two lead out of it, which separates a harmless link from a
// refused one. Some tests move the current directory, while others count on starting at C:\, so
// they rely on the fixture's new drive for that starting point.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.put("WINDOWS/system32/quenhost.301", "image");
    fs::create_directories(drive_.c() / "Program Files" / "Quenalto");
    fs::create_symlink("/etc", drive_.c() / "escape");
    fs::create_symlink(drive_.c() / "WINDOWS", drive_.c() / "inside");
    // The target is resolved from the WINDOWS folder, so two steps up lands beside drive_c, one
    // level outside it.
    fs::create_symlink("../../machine.ini", drive_.c() / "WINDOWS" / "up.ini");
  }
  TempDrive drive_;
};

struct Case {
  const char* windows;
  const char* host;  // below drive_c; nullptr when refused
  // Compared only when host is nullptr; the 0 in the accepted rows is a filler that no check
  // reads.
  DWORD error;
};

TEST_F(Paths, MapIntoDriveCOrAreRefused) {
  // The prefix adds three characters to MAX_PATH letters, so the path is over the limit. The table
  // keeps only a pointer into this string, which therefore has to outlive it.
  const std::string long_name = "C:\\" + std::string(MAX_PATH, 'a');
  const Case cases[] = {
      {"C:\\WINDOWS\\system32\\quenhost.301", "WINDOWS/system32/quenhost.301", 0},
      {"c:/windows/SYSTEM32/QUENHOST.301", "WINDOWS/system32/quenhost.301", 0},  // names keep their case on disk
      {"C:\\WINDOWS\\system32\\New File.txt", "WINDOWS/system32/New File.txt", 0},
      {"C:\\windows\\NoSuch\\x.txt", "WINDOWS/NoSuch/x.txt", 0},
      {"C:\\PROGRAM FILES\\quenalto\\", "Program Files/Quenalto", 0},
      {"C:\\WINDOWS\\.\\system32\\..\\system32\\quenhost.301", "WINDOWS/system32/quenhost.301", 0},
      {"C:\\WINDOWS\\system32\\quenhost.301. .", "WINDOWS/system32/quenhost.301", 0},  // trailing dots and blanks go
      {"C:\\..\\..\\machine.ini", "machine.ini", 0},  // ".." stops at C:\, never above it
      {"C:\\WINDOWS\\..\\..\\..\\etc\\passwd", "etc/passwd", 0},
      {"\\WINDOWS", "WINDOWS", 0},
      {"WINDOWS\\system32", "WINDOWS/system32", 0},  // relative to C:\, the current directory
      {"C:WINDOWS", "WINDOWS", 0},
      {"C:\\inside\\system32", "inside/system32", 0},  // a link that stays inside drive_c
      {"C:\\escape", nullptr, ERROR_ACCESS_DENIED},
      {"C:\\escape\\passwd", nullptr, ERROR_ACCESS_DENIED},
      {"C:\\WINDOWS\\up.ini", nullptr, ERROR_ACCESS_DENIED},
      {"D:\\WINDOWS", nullptr, ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\file", nullptr, ERROR_PATH_NOT_FOUND},
      {"\\\\.\\QuenPhysDevice0", nullptr, ERROR_PATH_NOT_FOUND},
      {"\\\\?\\C:\\WINDOWS", nullptr, ERROR_PATH_NOT_FOUND},
      {"", nullptr, ERROR_PATH_NOT_FOUND},
      {"C:\\a<b", nullptr, ERROR_INVALID_NAME},
      {"C:\\a\x01" "b", nullptr, ERROR_INVALID_NAME},
      {long_name.c_str(), nullptr, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    auto host = k32::host_path(c.windows, &error);
    if (c.host) {
      // ASSERT rather than EXPECT, because the next line dereferences the optional and must not
      // run when it is empty.
      ASSERT_TRUE(host) << c.windows << " gave error " << error;
      EXPECT_EQ(*host, drive_.c() / c.host) << c.windows;
    } else {
      EXPECT_FALSE(host) << c.windows << " gave " << (host ? host->string() : "");
      EXPECT_EQ(error, c.error) << c.windows;
    }
  }
}

TEST_F(Paths, HostPathsMapBack) {
  EXPECT_EQ(k32::windows_path(drive_.c() / "WINDOWS" / "system32"), "C:\\WINDOWS\\system32");
  EXPECT_EQ(k32::windows_path(drive_.c()), "C:\\");
  // The ".." is folded away before the path is translated, so WINDOWS does not show up in the
  // result.
  EXPECT_EQ(k32::windows_path(drive_.c() / "WINDOWS" / ".." / "Program Files"), "C:\\Program Files");
  // This file lies outside drive_c and so has no Windows name; the answer is an empty optional,
  // not an error string.
  EXPECT_EQ(k32::windows_path(drive_.root() / "machine.ini"), std::nullopt);
  EXPECT_EQ(k32::windows_path("/etc/passwd"), std::nullopt);
}

TEST_F(Paths, FullPathNamesAreTextualAndFollowTheCurrentDirectory) {
  // The odd letter case is deliberate: the results below repeat the folder names as typed here,
  // not as they are spelled on disk, and only the drive letter becomes a capital.
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\program files\\QUENALTO"));
  const std::pair<const char*, const char*> cases[] = {
      {"x.ini", "C:\\program files\\QUENALTO\\x.ini"},
      {"..\\y", "C:\\program files\\y"},
      {"\\z", "C:\\z"},
      {"C:x", "C:\\program files\\QUENALTO\\x"},
      {"D:x", "D:\\x"},
      {"C:/a//b/./c/..", "C:\\a\\b"},
      {"C:\\a\\", "C:\\a\\"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"\\\\.\\QuenPhysDevice0", "\\\\.\\QuenPhysDevice0"},
  };
  for (const auto& [in, expected] : cases) {
    char buffer[MAX_PATH];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(in, sizeof buffer, buffer, &part);
    EXPECT_STREQ(buffer, expected) << in;
    // On success the count leaves out the NUL, so it equals the string length.
    EXPECT_EQ(n, std::strlen(expected)) << in;
  }
  char buffer[MAX_PATH];
  LPSTR part = nullptr;
  GetFullPathNameA("sub\\name.txt", sizeof buffer, buffer, &part);
  // The file part is a pointer into the caller's buffer, just past the last separator, not a
  // separate string.
  EXPECT_STREQ(part, "name.txt");
  GetFullPathNameA("sub\\", sizeof buffer, buffer, &part);
  EXPECT_EQ(part, nullptr) << "a path that ends in a separator has no file part";
}

TEST_F(Paths, CurrentDirectoryMustExistAndMovesTheHostDirectory) {
  char buffer[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 3u);
  EXPECT_STREQ(buffer, "C:\\");

  // Three failures, three errors: the last name is missing, a folder before it is missing, or the
  // path exists but is a file.
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\nosuch"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\nosuch\\deeper"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\system32\\quenhost.301"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

  // A relative path, so it also shows that the failed calls above left the current directory at
  // C:\. The trailing separator is not kept.
  ASSERT_TRUE(SetCurrentDirectoryA("WINDOWS\\system32\\"));
  GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
  // The host process's own working directory moves too, so plain host calls with relative names
  // agree with the Windows ones.
  EXPECT_EQ(fs::current_path(), drive_.c() / "WINDOWS" / "system32");
  EXPECT_EQ(k32::host_path("quenhost.301"), drive_.c() / "WINDOWS" / "system32" / "quenhost.301");
}

// Every call that fills a caller's buffer: too small returns the size needed
// with the NUL and leaves the buffer alone; big enough returns the length.
TEST_F(Paths, ShortBuffersGetTheSizeNeeded) {
  // GetTempPathA looks at TMP before TEMP, so a TMP inherited from the host would hide the value
  // set next.
  SetEnvironmentVariableA("TMP", nullptr);
  SetEnvironmentVariableA("TEMP", "C:\\WINDOWS\\Temp");
  struct Call {
    const char* name;
    // Gives every call the same argument order; some of the wrapped functions take the size first
    // and others the buffer.
    std::function<DWORD(LPSTR, DWORD)> call;
    const char* expected;
  };
  const Call calls[] = {
      {"GetSystemDirectoryA", [](LPSTR b, DWORD n) { return GetSystemDirectoryA(b, n); }, "C:\\WINDOWS\\system32"},
      {"GetWindowsDirectoryA", [](LPSTR b, DWORD n) { return GetWindowsDirectoryA(b, n); }, "C:\\WINDOWS"},
      {"GetTempPathA", [](LPSTR b, DWORD n) { return GetTempPathA(n, b); }, "C:\\WINDOWS\\Temp\\"},
      {"GetCurrentDirectoryA", [](LPSTR b, DWORD n) { return GetCurrentDirectoryA(n, b); }, "C:\\"},
      {"GetFullPathNameA", [](LPSTR b, DWORD n) { return GetFullPathNameA("a.txt", n, b, nullptr); }, "C:\\a.txt"},
  };
  for (const auto& c : calls) {
    const DWORD len = static_cast<DWORD>(std::strlen(c.expected));
    EXPECT_EQ(c.call(nullptr, 0), len + 1) << c.name;
    char small[64];
    std::memset(small, '#', sizeof small);
    // Room for the text but not for its NUL, the tightest size that must still fail. For "C:\" the
    // length is 3: size 3 returns 4, and size 4 below returns 3.
    EXPECT_EQ(c.call(small, len), len + 1) << c.name;
    EXPECT_EQ(small[0], '#') << c.name << " wrote into a buffer too small";
    char exact[64];
    EXPECT_EQ(c.call(exact, len + 1), len) << c.name;
    EXPECT_STREQ(exact, c.expected) << c.name;
  }
}

}  // namespace
