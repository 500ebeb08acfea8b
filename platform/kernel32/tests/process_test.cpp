// CreateProcessA of a program copied into drive C:, its command line, exit
// code and end; and the command-line rules programs split their line by.
#include "command_line.h"

#include <string>
#include <vector>

#include "drive_fixture.h"

using drive_test::slurp;
using drive_test::TempDrive;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kLongWait = 60000;  // a bound for a child that went wrong, never a timing

// The same child program is installed under two names: child.exe on a path with blanks and outside
// the system folders, and kid.exe in system32, where a bare name finds it. The exe path a child
// reports therefore tells which copy ran. gtest builds a new fixture for each test, so files one
// test plants on the drive are gone in the next.
class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* place : {"Program Files/Test Tools/child.exe", "WINDOWS/system32/kid.exe"}) {
      fs::create_directories((drive_.c() / place).parent_path());
      fs::copy_file(drive_test::build_bin() / "kernel32_process_child", drive_.c() / place);
    }
  }

  // Runs a command line to its end; the exit code, or ~0u when it did not start.
  DWORD run(const char* application, std::string line, const char* folder = nullptr, void* env = nullptr,
            STARTUPINFOA* si = nullptr) {
    // CreateProcessA takes a writable command line, which is why `line` is passed by value and
    // handed over through data().
    PROCESS_INFORMATION pi{};
    STARTUPINFOA plain{sizeof plain};
    // A failed start returns before any other API call, so the caller can still read the reason
    // from GetLastError.
    if (!CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, env, folder, si ? si : &plain, &pi))
      return ~0u;
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kLongWait), WAIT_OBJECT_0) << line;
    // The zero timeout demands that the thread is already signaled once the process is.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0) << "the primary thread ends with it";
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  TempDrive drive_;
};

TEST_F(Processes, TheChildGetsItsExactCommandLineFolderAndEnvironment) {
  SetEnvironmentVariableA("FOO", "bar");
  // The double blank and the escaped quote would not survive splitting and rejoining, so comparing
  // the child's cmd= line with `line` shows that the text arrives unchanged.
  const std::string line = "\"C:\\Program Files\\Test Tools\\child.exe\" report C:\\out.txt  \"two words\" tail\\\"";
  STARTUPINFOA si{sizeof si};
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = 7;
  // The folder is given as C:\windows but reported as C:\WINDOWS, the case SetUp created it in.
  ASSERT_EQ(run(nullptr, line, "C:\\windows", nullptr, &si), 0u);
  EXPECT_EQ(slurp(drive_.c() / "out.txt"),
            "cmd=" + line +
                "\n"
                "cwd=C:\\WINDOWS\n"
                "exe=C:\\Program Files\\Test Tools\\child.exe\n"
                "path=C:\\WINDOWS\\system32;C:\\WINDOWS\n"
                "foo=bar\n"
                "hidden=<none>\n"
                "show=7\n"
                "machine=yes\n");
}

TEST_F(Processes, AnApplicationNameAndAnEnvironmentBlockAreTakenAsGiven) {
  const char block[] = "A=1\0Path=C:\\Elsewhere\0";
  // With an application name given, the first word of the line does not choose the program. The
  // child looks for its mode from the second word on, so "anything" is passed over.
  ASSERT_EQ(run("C:\\Program Files\\Test Tools\\child.exe", "anything report C:\\out.txt", nullptr,
                const_cast<char*>(block)),
            0u);
  EXPECT_EQ(slurp(drive_.c() / "out.txt"),
            "cmd=anything report C:\\out.txt\n"
            "cwd=C:\\\n"
            "exe=C:\\Program Files\\Test Tools\\child.exe\n"
            "path=C:\\Elsewhere\n"
            "foo=<none>\n"
            "hidden=<none>\n"
            "show=<none>\n"
            "machine=yes\n");
}

TEST_F(Processes, ExitCodesComeBackWhole) {
  // 300 and 0xC0000135 do not fit the 8 bits of a POSIX exit status; cut to them, 300 would come
  // back as 44. The cases cover a return from main, ExitProcess and death by a signal.
  const std::pair<const char*, DWORD> cases[] = {
      {"kid return 7", 7},
      {"kid exit 300", 300},
      {"kid exit 0xC0000135", 0xC0000135},
      {"kid crash", EXCEPTION_ACCESS_VIOLATION},  // SIGSEGV
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(run(nullptr, line), code) << line;
}

TEST_F(Processes, TerminateEndsARunningChildWithTheGivenCode) {
  // The event must exist before the child starts, because the child only opens it by name and
  // exits with 12 when that fails.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "child.ready");
  ASSERT_NE(ready, nullptr);
  PROCESS_INFORMATION pi{};
  STARTUPINFOA si{sizeof si};
  char line[] = "kid hold child.ready";
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // Once the event is set the child only pauses, so the STILL_ACTIVE and timeout checks cannot
  // race with its start or its end.
  ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), DWORD(WAIT_TIMEOUT));

  EXPECT_TRUE(TerminateProcess(pi.hProcess, 42));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, kLongWait), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "it has ended";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);
  // No handle is opened after the closes, so the old value cannot name a new object here.
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
}

TEST_F(Processes, ProgramsAreFoundAsWindowsFindsThem) {
  // This file is found by the search but is no program, which sets ERROR_BAD_EXE_FORMAT apart from
  // ERROR_FILE_NOT_FOUND below.
  drive_.put("WINDOWS/notprog.exe", "just text");
  // Unquoted, the shortest run of words that names a program wins.
  EXPECT_EQ(run(nullptr, "C:\\Program Files\\Test Tools\\child.exe return 5"), 5u);
  EXPECT_EQ(run(nullptr, "KID.EXE return 6"), 6u) << "found in system32, any case";
  // child.exe is not in system32, so only the current folder can supply it. The folder stays
  // current for the failure cases too, where "kid.exe" as an application name fails although
  // system32 holds it.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files\\Test Tools"));
  EXPECT_EQ(run(nullptr, "child return 8"), 8u) << "found in the current folder, .exe added";
  // The first run of words to try is C:\Program, which now matches with .exe added. The child
  // splits the same line into C:\Program, Files\Test, Tools\child.exe and report, and so finds its
  // mode at index 3.
  fs::copy_file(drive_.c() / "WINDOWS/system32/kid.exe", drive_.c() / "Program.exe");
  ASSERT_EQ(run(nullptr, "C:\\Program Files\\Test Tools\\child.exe report C:\\out.txt"), 0u);
  EXPECT_NE(slurp(drive_.c() / "out.txt").find("exe=C:\\Program.exe\n"), std::string::npos)
      << "a planted C:\\Program.exe is what runs";

  struct Failure {
    const char* application;
    const char* line;
    const char* folder;
    DWORD error;
  };
  const Failure failures[] = {
      {nullptr, "nosuch return 0", nullptr, ERROR_FILE_NOT_FOUND},
      {nullptr, "notprog", nullptr, ERROR_BAD_EXE_FORMAT},
      {"kid.exe", "kid return 0", nullptr, ERROR_FILE_NOT_FOUND},  // an application name is never searched
      {nullptr, "kid return 0", "C:\\nosuch", ERROR_DIRECTORY},
      {nullptr, "D:\\kid.exe", nullptr, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(run(f.application, f.line, f.folder), ~0u) << f.line;
    EXPECT_EQ(GetLastError(), f.error) << f.line;
  }
  // WinExec reports success as a value above 31 and failure as a small error code; 2 is file not
  // found.
  EXPECT_GT(WinExec("kid return 0", 5), 31u);
  EXPECT_EQ(WinExec("nosuch", 5), 2u);
}

TEST(CommandLine, SplitsAsTheRuntimeDoes) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\x.exe\" \"two words\"", {"C:\\Program Files\\x.exe", "two words"}},
      {"C:\\dir\\ a\\\\b", {"C:\\dir\\", "a\\\\b"}},  // the program name takes no escapes
      {"p \\\"q\\\"", {"p", "\"q\""}},
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p \"\"", {"p", ""}},
      {"", {}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(k32::split_command_line(line), args) << line;

  // These arguments need care when joined: an empty one, blanks, a quote, a trailing backslash and
  // backslashes right before a quote. The path comes first because the program name is split by
  // its own rule, without escapes.
  const V round = {"C:\\Program Files\\x.exe", "", "a b", "q\"uote", "trail\\", "back\\\\slash\\\"", "plain"};
  EXPECT_EQ(k32::split_command_line(k32::join_command_line(round)), round);
}

TEST(CommandLine, AProgramStartedFromTheHostSeesItsArgumentsQuoted) {
  std::string raw = slurp("/proc/self/cmdline");
  std::vector<std::string> argv;
  // Each argument in cmdline ends with a NUL, so "a\0bc\0" gives "a" from 0 to 1 and "bc" from 2
  // to 4, and stops at 5. Empty arguments are kept.
  for (size_t b = 0; b < raw.size();) {
    size_t e = raw.find('\0', b);
    argv.push_back(raw.substr(b, e - b));
    b = e + 1;
  }
  EXPECT_EQ(k32::split_command_line(GetCommandLineA()), argv);
}

TEST(CommandLine, WinMainArgumentsFollowTheFirstToken) {
  // Blanks after the first token are dropped but those between later arguments stay, as in "/f  /l
  // log". An unclosed quote makes the whole line the first token, which leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"prog.exe  -a b", "-a b"},
      {"\"C:\\Program Files\\x.exe\" /f  /l log", "/f  /l log"},
      {"/f C:\\log.txt", "C:\\log.txt"},  // a line that starts with an option loses it
      {"prog", ""},
      {"\"unclosed quote", ""},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(k32::command_line_arguments(line), args) << line;
}

}  // namespace
