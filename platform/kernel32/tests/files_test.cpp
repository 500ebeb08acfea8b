// Files and folders of drive C:, call by call as Windows answers them.
#include "files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drive_fixture.h"

using drive_test::slurp;
using drive_test::TempDrive;
namespace fs = std::filesystem;

namespace {

// Drives the Win32 file calls with C: paths and checks both their answer and their effect on the
// host folder behind the drive. Tests usually plant files through the drive fixture or the host
// file system, make the calls, then read the result back with slurp and fs::exists. API paths
// often differ in case from the planted names, while the host names in the assertions are exact,
// so a wrong spelling on disk shows up. The last error has to be read straight after the call it
// belongs to. gtest builds a new fixture, and so a new drive, for every test.
class Files : public ::testing::Test {
 protected:
  TempDrive drive_;
};

// Reads from the handle's current position until a read succeeds with 0 bytes, which marks the end
// of the file. A failing read ends the loop too, so the caller then gets a short string and no
// error. Appending exactly n bytes keeps embedded zeros and ignores leftovers of the previous
// chunk.
std::string read_all(HANDLE h) {
  std::string out;
  char chunk[256];
  DWORD n = 0;
  while (ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0) out.append(chunk, n);
  return out;
}

// Tries five dispositions, once with no file and once with a file holding "old". The file is
// planted as File.txt but opened as file.TXT, so each case also tells whether the name was matched
// without regard to case.
TEST_F(Files, CreateDispositionsAnswerAsWindowsDoes) {
  struct Case {
    DWORD disposition;
    bool exists;
    DWORD error;  // the last error, after success or failure
    // Kept apart from the error because a successful open can still set one: CREATE_ALWAYS and
    // OPEN_ALWAYS on an existing file return a handle and ERROR_ALREADY_EXISTS.
    bool opened;
    // nullptr means that no file may exist afterwards, while "" means that an empty one must.
    const char* content_after;
  };
  const Case cases[] = {
      {CREATE_NEW, false, ERROR_SUCCESS, true, ""},
      {CREATE_NEW, true, ERROR_FILE_EXISTS, false, "old"},
      {CREATE_ALWAYS, false, ERROR_SUCCESS, true, ""},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, true, ""},
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, false, nullptr},
      {OPEN_EXISTING, true, ERROR_SUCCESS, true, "old"},
      {OPEN_ALWAYS, false, ERROR_SUCCESS, true, ""},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, true, "old"},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, false, nullptr},
      {TRUNCATE_EXISTING, true, ERROR_SUCCESS, true, ""},
  };
  for (const auto& c : cases) {
    // The case before may have left either spelling, and a case-sensitive host treats them as two
    // files, so both go. Removing a missing file is no error for fs::remove.
    fs::remove(drive_.c() / "File.txt");
    fs::remove(drive_.c() / "file.TXT");
    if (c.exists) drive_.put("File.txt", "old");
    // An existing file keeps its name; a new one takes the caller's spelling.
    fs::path host = drive_.c() / (c.exists ? "File.txt" : "file.TXT");
    // No case expects this value, so the rows with ERROR_SUCCESS pass only if CreateFileA itself
    // resets the last error.
    SetLastError(12345);
    HANDLE h = CreateFileA("C:\\file.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string label = "disposition " + std::to_string(c.disposition) + (c.exists ? " on a file" : " on nothing");
    // Comes before CloseHandle, which could replace the last error.
    EXPECT_EQ(GetLastError(), c.error) << label;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opened) << label;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.content_after) {
      EXPECT_TRUE(fs::exists(host)) << label;
      EXPECT_EQ(slurp(host), c.content_after) << label;
    } else {
      EXPECT_FALSE(fs::exists(host)) << label;
    }
  }
}

// The steps share one handle and build on each other's file pointer, so inserting or reordering a
// call changes the positions expected further down.
TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);

  // The write left the pointer at 11. From 6 there are exactly 5 bytes left, "world", and reading
  // them brings it back to the end for the empty read below.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 5, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u) << "reading at the end succeeds with nothing";

  // 11 - 5 = 6, which is also the position that the refused seek below must leave alone.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u) << "a failed seek leaves the pointer";
  LONG high = 1;
  // With a high word the target is 1 * 2^32 + 0, far past the 11 bytes, which a seek permits. The
  // return value is only the low half, 0; the upper half comes back through the pointer.
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(high, 1) << "the high word counts: 4 GiB";
  // Returns to 0, so that the read below can show whether it used the pointer or its own offset:
  // from 0 it would give "hel".
  high = 0;
  SetFilePointer(h, 0, &high, FILE_BEGIN);

  // The handle was opened without FILE_FLAG_OVERLAPPED, so the read finishes before it returns.
  // Three bytes from offset 2 give "llo" and leave the pointer at 2 + 3 = 5.
  OVERLAPPED at{};
  at.Offset = 2;
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, &at));
  EXPECT_EQ(std::string(buf, n), "llo") << "an OVERLAPPED offset reads there";
  EXPECT_EQ(at.InternalHigh, 3u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u) << "and the file pointer moves past what it read";
  OVERLAPPED first{};
  // A manual-reset event that starts unsignalled: the wait with timeout 0 succeeds only if
  // WriteFile has set it.
  first.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The zeroed offset sends the write to 0 although the pointer is at 5. It puts the same two
  // letters back, so the content is still "hello world" for the last read of this test.
  ASSERT_TRUE(WriteFile(h, "he", 2, &n, &first));
  EXPECT_EQ(first.InternalHigh, 2u);
  EXPECT_EQ(WaitForSingleObject(first.hEvent, 0), WAIT_OBJECT_0) << "a write at an OVERLAPPED offset is done at once";
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 2u);
  CloseHandle(first.hEvent);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  h = CreateFileA("C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "opened for reading only";
  EXPECT_EQ(read_all(h), "hello world");
  CloseHandle(h);
}

// Separates a missing folder or drive (path not found) from a malformed name, a missing device and
// a folder opened like a file.
TEST_F(Files, BadNamesAndFoldersAreRefused) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD error;
  };
  fs::create_directories(drive_.c() / "Folder");
  const Case cases[] = {
      {"C:\\NoSuch\\file.txt", 0, ERROR_PATH_NOT_FOUND},
      {"C:\\Folder", 0, ERROR_ACCESS_DENIED},  // a folder opens only with backup semantics
      {"D:\\file.txt", 0, ERROR_PATH_NOT_FOUND},
      {"C:\\bad|name", 0, ERROR_INVALID_NAME},
      {"\\\\.\\NoSuchDevice", 0, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    HANDLE h = CreateFileA(c.name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, c.flags, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The same folder that was refused above opens once the backup flag is given, here with no
  // access rights asked for and in another case.
  HANDLE dir = CreateFileA("C:\\folder", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  CloseHandle(dir);
  EXPECT_EQ(CreateFileA(nullptr, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // 99 is none of the defined dispositions, and it has to be reported as a bad parameter, not as
  // the missing file C:\x.
  EXPECT_EQ(CreateFileA("C:\\x", GENERIC_READ, 0, nullptr, 99, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, ReadOnlyFilesRefuseWritesAndDeletion) {
  drive_.put("ro.txt", "keep");
  drive_.put("other.txt", "other");
  ASSERT_TRUE(SetFileAttributesA("C:\\RO.TXT", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  // The wrapped call runs as the argument, before the body, so GetLastError here still belongs to
  // it. The error is looked at only if the call failed.
  auto refused = [](BOOL ok) { return !ok && GetLastError() == ERROR_ACCESS_DENIED; };
  EXPECT_EQ(CreateFileA("C:\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(refused(DeleteFileA("C:\\ro.txt")));
  EXPECT_TRUE(refused(CopyFileA("C:\\other.txt", "C:\\ro.txt", FALSE)));
  // The refused move must also leave its source in place: other.txt is asked for its attributes at
  // the end of the test.
  EXPECT_TRUE(refused(MoveFileExA("C:\\other.txt", "C:\\ro.txt", MOVEFILE_REPLACE_EXISTING)));
  EXPECT_EQ(slurp(drive_.c() / "ro.txt"), "keep");

  HANDLE h = CreateFileA("C:\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(read_all(h), "keep") << "reading is allowed";
  CloseHandle(h);

  ASSERT_TRUE(CopyFileA("C:\\ro.txt", "C:\\copy.txt", TRUE));
  EXPECT_TRUE(GetFileAttributesA("C:\\copy.txt") & FILE_ATTRIBUTE_READONLY) << "a copy keeps the attributes";

  // NORMAL clears both the read-only and the hidden bit, and only then does the delete succeed. It
  // is also what reads back, unlike a file whose attributes were never set, which reports ARCHIVE.
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("C:\\other.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE)) << "a file nobody marked";
}

TEST_F(Files, DosWildcardsMatchAsFindFirstFileDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"oem??.inf", "oem3.inf", true},   {"oem??.inf", "oem12.inf", true}, {"oem??.inf", "oem.inf", true},
      {"oem??.inf", "oem123.inf", false}, {"OEM?.INF", "oem7.inf", true},  {"*.*", "readme", true},
      {"*.*", "a.b.c", true},            {"*.", "readme", true},           {"*.", "read.me", false},
      {"*.txt", "a.b.txt", true},        {"*.txt", "a.txt.bak", false},    {"*", "anything.at.all", true},
      {"a*z", "abcz", true},             {"a*z", "abc", false},            {"?", "ab", false},
      {"??", "a", true},                 {"*.inf", ".inf", true},          {"file", "FILE", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(k32::matches_dos_pattern(c.pattern, c.name), c.match) << c.pattern << " on " << c.name;
}

TEST_F(Files, FindListsMatchesOfAFolder) {
  for (const char* name : {"oem3.inf", "oem12.inf", "oem.inf", "oem123.inf", "OEM7.INF", "readme"})
    drive_.put(std::string("WINDOWS/inf/") + name);
  // A folder with a file-like name, to show that the search does not skip folders.
  fs::create_directories(drive_.c() / "WINDOWS" / "inf" / "oem9.inf");

  // Collects a whole search in the order it is delivered and marks folders with a trailing "/". A
  // search that finds nothing gives an empty list. The last error is checked before FindClose, to
  // prove that the loop ended because the matches ran out.
  auto find = [](const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(std::string(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using V = std::vector<std::string>;
  // The order ignores case: OEM7.INF stands between oem3.inf and oem9.inf. Names compare character
  // by character, not as numbers, so 12 comes before 3.
  EXPECT_EQ(find("C:\\windows\\INF\\oem??.inf"), (V{"oem.inf", "oem12.inf", "oem3.inf", "OEM7.INF", "oem9.inf/"}));
  EXPECT_EQ(find("C:\\WINDOWS\\inf\\*."), (V{"./", "../", "readme"}));
  EXPECT_EQ(find("C:\\WINDOWS\\inf\\README"), (V{"readme"}));
  EXPECT_EQ(find("C:\\WINDOWS\\inf\\oem9.inf"), (V{"oem9.inf/"})) << "a folder is found by name too";
  EXPECT_EQ(find("C:\\*").size(), 1u) << "the root has no . and ..";

  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("C:\\WINDOWS\\inf\\*.sys", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("C:\\nosuch\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A path ending in a backslash names nothing to search for, so it fails even though the folder
  // exists.
  EXPECT_EQ(FindFirstFileA("C:\\WINDOWS\\", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, CopyMoveAndDelete) {
  drive_.put("a.txt", "A");
  drive_.put("b.txt", "B");
  auto fails_with = [](BOOL ok, DWORD error) { return !ok && GetLastError() == error; };

  EXPECT_TRUE(fails_with(CopyFileA("C:\\a.txt", "C:\\b.txt", TRUE), ERROR_FILE_EXISTS));
  EXPECT_EQ(slurp(drive_.c() / "b.txt"), "B");
  // The target is found as b.txt despite the other spelling, and the host file keeps that name.
  EXPECT_TRUE(CopyFileA("C:\\a.txt", "C:\\B.TXT", FALSE));
  EXPECT_EQ(slurp(drive_.c() / "b.txt"), "A") << "overwritten under its own name";
  EXPECT_TRUE(fails_with(CopyFileA("C:\\none.txt", "C:\\c.txt", FALSE), ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(fails_with(CopyFileA("C:\\a.txt", "C:\\nosuch\\c.txt", FALSE), ERROR_PATH_NOT_FOUND));

  // Both files hold "A" by now. Restoring "B" lets the checks below tell a replaced file from an
  // untouched one.
  drive_.put("b.txt", "B");
  EXPECT_TRUE(fails_with(MoveFileA("C:\\a.txt", "C:\\b.txt"), ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA("C:\\a.txt", "C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(drive_.c() / "a.txt"));
  EXPECT_EQ(slurp(drive_.c() / "b.txt"), "A");
  // The target name resolves to the source itself, so this must not fail with ERROR_ALREADY_EXISTS
  // as the move onto another file did.
  EXPECT_TRUE(MoveFileA("C:\\b.txt", "C:\\B.txt")) << "a change of case only";
  EXPECT_TRUE(fs::exists(drive_.c() / "B.txt"));
  EXPECT_FALSE(fs::exists(drive_.c() / "b.txt"));

  EXPECT_TRUE(CreateDirectoryA("C:\\Dir", nullptr));
  EXPECT_TRUE(fails_with(CreateDirectoryA("C:\\dir", nullptr), ERROR_ALREADY_EXISTS));
  // Only the last part of a path is created; the missing parent C:\x makes the call fail.
  EXPECT_TRUE(fails_with(CreateDirectoryA("C:\\x\\y", nullptr), ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(MoveFileA("C:\\B.txt", "C:\\dir\\moved.txt"));
  // The moved file keeps the folder from being removed; the removal at the end works only because
  // that file has been deleted by then.
  EXPECT_TRUE(fails_with(RemoveDirectoryA("C:\\dir"), ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(fails_with(RemoveDirectoryA("C:\\dir\\moved.txt"), ERROR_DIRECTORY));
  EXPECT_TRUE(fails_with(DeleteFileA("C:\\dir"), ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileA("C:\\DIR\\MOVED.TXT"));
  EXPECT_TRUE(fails_with(DeleteFileA("C:\\dir\\moved.txt"), ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectoryA("C:\\dir"));
  EXPECT_FALSE(fs::exists(drive_.c() / "Dir"));
}

// Queues four operations, checks the queue file and that nothing has moved yet, then plays the
// queue as a boot would and checks each outcome.
TEST_F(Files, DelayedRenamesWaitForTheNextBoot) {
  drive_.put("WINDOWS/system32/new.sys", "new");
  drive_.put("WINDOWS/system32/old.sys", "old");
  drive_.put("WINDOWS/system32/gone.dll", "x");
  drive_.put("WINDOWS/system32/in-use.dll", "old");
  drive_.put("WINDOWS/system32/in-use.new", "new");
  drive_.put("WINDOWS/system32/keep.sys", "keep");
  ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\system32\\new.sys", "C:\\WINDOWS\\system32\\moved.sys",
                          MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("c:\\windows\\system32\\gone.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\system32\\in-use.new", "C:\\WINDOWS\\system32\\in-use.dll",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\system32\\old.sys", "C:\\WINDOWS\\system32\\keep.sys",
                          MOVEFILE_DELAY_UNTIL_REBOOT));  // fails at boot: its target exists
  // One line per request, in call order: source, tab, target. An empty target means delete, and a
  // leading "!" means that an existing target may be replaced. Of the path typed in lower case,
  // only the drive letter was changed.
  EXPECT_EQ(slurp(drive_.root() / "pending-renames"),
            "C:\\WINDOWS\\system32\\new.sys\tC:\\WINDOWS\\system32\\moved.sys\n"
            "C:\\windows\\system32\\gone.dll\t\n"
            "C:\\WINDOWS\\system32\\in-use.new\t!C:\\WINDOWS\\system32\\in-use.dll\n"
            "C:\\WINDOWS\\system32\\old.sys\tC:\\WINDOWS\\system32\\keep.sys\n");
  EXPECT_TRUE(fs::exists(drive_.c() / "WINDOWS/system32/gone.dll")) << "nothing happens before the boot";
  // Delaying cannot be combined with permission to copy, nor can it reach another drive.
  EXPECT_FALSE(MoveFileExA("C:\\a", "C:\\b", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(MoveFileExA("C:\\a", "D:\\b", MOVEFILE_DELAY_UNTIL_REBOOT));

  // Counts successes only: new.sys is moved, gone.dll deleted and in-use.dll replaced, while
  // old.sys stays because keep.sys exists and its line has no "!".
  EXPECT_EQ(k32::run_pending_renames(), 3u);
  EXPECT_EQ(slurp(drive_.c() / "WINDOWS/system32/moved.sys"), "new");
  EXPECT_FALSE(fs::exists(drive_.c() / "WINDOWS/system32/gone.dll"));
  EXPECT_EQ(slurp(drive_.c() / "WINDOWS/system32/in-use.dll"), "new");
  EXPECT_EQ(slurp(drive_.c() / "WINDOWS/system32/old.sys"), "old");
  EXPECT_NE(slurp(drive_.root() / "log" / "boot.log").find("old.sys"), std::string::npos) << "the failure is logged";
  // The queue is emptied even though one entry failed, so that entry is not tried again and the
  // second run returns 0.
  EXPECT_EQ(slurp(drive_.root() / "pending-renames"), "");
  EXPECT_EQ(k32::run_pending_renames(), 0u);
}

TEST_F(Files, TemporaryFileNames) {
  char name[MAX_PATH];
  // A number of 0 asks the call to pick one itself and create the file. Only the first three
  // letters of the prefix are used, so "quenalto" becomes "que".
  UINT u = GetTempFileNameA("C:\\WINDOWS\\Temp", "quenalto", 0, name);
  ASSERT_NE(u, 0u);
  char expected[MAX_PATH];
  std::snprintf(expected, sizeof expected, "C:\\WINDOWS\\Temp\\que%X.TMP", u);
  EXPECT_STREQ(name, expected);
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << "a unique name is created";
  // The first file still exists under the same three-letter prefix, so another number has to be
  // found.
  UINT second = GetTempFileNameA("C:\\WINDOWS\\Temp", "que", 0, name);
  EXPECT_NE(second, u);

  // A nonzero number is used as given and returned, in upper-case hex without padding: 0x1AB with
  // prefix "x" gives x1AB.TMP.
  EXPECT_EQ(GetTempFileNameA("C:\\WINDOWS\\Temp", "x", 0x1AB, name), 0x1ABu);
  EXPECT_STREQ(name, "C:\\WINDOWS\\Temp\\x1AB.TMP");
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << "a given number creates nothing";
  EXPECT_EQ(GetTempFileNameA("C:\\nosuch", "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
