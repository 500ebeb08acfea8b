// The Windows environment, system information, debug output and message texts.
#include "environment.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "drive_fixture.h"

using drive_test::slurp;
using drive_test::TempDrive;

namespace {

std::string variable(const char* name) {
  char buffer[1024];
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return n && n < sizeof buffer ? std::string(buffer, n) : std::string("<none>");
}

class Environment : public ::testing::Test {
 protected:
  TempDrive drive_;
};

TEST_F(Environment, MachineVariablesLayerOverTheHostsAndHidePath) {
  ::setenv("K32_TEST_HOST_VARIABLE", "from the host", 1);
  ::setenv("TEMP", "/var/tmp", 1);
  TempDrive fresh;  // a new machine builds its environment afresh
  EXPECT_EQ(variable("K32_TEST_HOST_VARIABLE"), "from the host");
  // Both the host and the machine define TEMP at this point, so this shows which layer is on top.
  EXPECT_EQ(variable("TEMP"), "C:\\WINDOWS\\Temp") << "the machine's value wins";
  EXPECT_EQ(variable("PATH"), "C:\\WINDOWS\\system32;C:\\WINDOWS") << "the host's PATH never shows";
  EXPECT_EQ(variable("systemroot"), "C:\\WINDOWS") << "names ignore case";
  EXPECT_EQ(variable("windir"), "C:\\WINDOWS");
  EXPECT_EQ(variable("SystemDrive"), "C:");
  EXPECT_EQ(variable("ProgramFiles"), "C:\\Program Files");
  EXPECT_EQ(variable("USERPROFILE"), "C:\\Documents and Settings\\User");
  EXPECT_EQ(variable("COMPUTERNAME"), "SIMPC");
  ::unsetenv("K32_TEST_HOST_VARIABLE");
  ::unsetenv("TEMP");
}

TEST(EnvironmentIni, MachineIniOverridesTheMachineVariables) {
  TempDrive drive("[environment]\nUSERNAME = Alice\ncomputername = studio-one\nTEMP = C:\\Temp\n");
  EXPECT_EQ(variable("USERNAME"), "Alice");
  // Only USERNAME is given in the ini text, so the profile folder must be derived from the
  // overridden name.
  EXPECT_EQ(variable("USERPROFILE"), "C:\\Documents and Settings\\Alice");
  EXPECT_EQ(variable("TEMP"), "C:\\Temp");
  char name[32];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_STREQ(name, "STUDIO-ONE");
  // The size has two meanings: on success the 10 characters of STUDIO-ONE without the NUL, on
  // failure the 11 bytes needed with it.
  EXPECT_EQ(size, 10u);
  size = 5;
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 11u);
}

TEST_F(Environment, GetSetAndTheShortBufferRule) {
  ASSERT_TRUE(SetEnvironmentVariableA("InstSetupLogSuffix", "value"));
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // "value" has five characters, so five bytes leave no room for the NUL. Six are just enough, and
  // the call then returns 5.
  EXPECT_EQ(GetEnvironmentVariableA("INSTSETUPLOGSUFFIX", buffer, 5), 6u) << "too small: the size with the NUL";
  EXPECT_EQ(buffer[0], '#') << "and the buffer untouched";
  EXPECT_EQ(GetEnvironmentVariableA("instsetuplogsuffix", nullptr, 0), 6u);
  EXPECT_EQ(GetEnvironmentVariableA("InstSetupLogSuffix", buffer, 6), 5u);
  EXPECT_STREQ(buffer, "value");

  ASSERT_TRUE(SetEnvironmentVariableA("INSTSETUPLOGSUFFIX", "changed"));
  EXPECT_EQ(variable("InstSetupLogSuffix"), "changed") << "one variable, whatever the case";
  ASSERT_TRUE(SetEnvironmentVariableA("Empty", ""));
  // A return of 0 is ambiguous, so the last error is first set to something else; ERROR_SUCCESS
  // afterwards can then only come from the call itself.
  SetLastError(1);
  EXPECT_EQ(GetEnvironmentVariableA("Empty", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "empty, not missing";
  // A null value deletes the variable, whereas the empty string above keeps it.
  ASSERT_TRUE(SetEnvironmentVariableA("instsetuplogsuffix", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("InstSetupLogSuffix", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
  EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Environment, ExpandReplacesKnownVariablesOnly) {
  SetEnvironmentVariableA("Name", "quen");
  const std::pair<const char*, const char*> cases[] = {
      {"%SystemRoot%\\system32", "C:\\WINDOWS\\system32"},
      {"%name%%NAME%", "quenquen"},
      {"%NoSuch%\\x", "%NoSuch%\\x"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"a%b%name%", "a%bquen"},  // an unknown name gives its closing % to the next
      {"", ""},
  };
  for (const auto& [in, expected] : cases) {
    char out[64];
    DWORD n = ExpandEnvironmentStringsA(in, out, sizeof out);
    EXPECT_STREQ(out, expected) << in;
    EXPECT_EQ(n, std::strlen(expected) + 1) << in << ": the size counts the NUL";
  }
  // Filled without a NUL, so a partial write would show in the first byte. C:\WINDOWS has 10
  // characters, which makes the size needed 11.
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(ExpandEnvironmentStringsA("%SystemRoot%", small, sizeof small), 11u);
  EXPECT_EQ(small[0], '#');
}

TEST_F(Environment, SystemInformationIsWindowsXpServicePack2) {
  // The build number 2600 is 0x0A28 in the high word; below it the minor version 1 is in the
  // second byte and the major version 5 in the lowest.
  EXPECT_EQ(GetVersion(), 0x0A280105u);
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 2600u);
  EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(v.szCSDVersion, "Service Pack 2");
  // The size field tells the call which structure it was given; 12 matches neither accepted form,
  // so the call fails.
  v.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExA(&v));
  // The fixture's machine.ini has no language entry, so this is the default.
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
}

TEST_F(Environment, DebugOutputIsOneLineOfTheMachinesLog) {
  OutputDebugStringA("first\nline\r\n");
  OutputDebugStringA("second");
  std::string log = slurp(drive_.root() / "log" / "debug.log");
  // The line break inside the text becomes a blank and the one at its end is dropped, so each call
  // adds one line, with the text after a prefix that ends in a bracket.
  EXPECT_NE(log.find("] first line\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] second\n"), std::string::npos) << log;
}

// FormatMessageA takes a pointer to a va_list, which only a variadic function can make from plain
// arguments. The inserts follow size, the last named parameter, as va_start requires.
DWORD format(DWORD flags, const char* source, DWORD id, char* out, DWORD size, ...) {
  va_list args;
  va_start(args, size);
  DWORD n = FormatMessageA(flags, source, id, 0, out, size, &args);
  va_end(args);
  return n;
}

TEST_F(Environment, FormatMessageTextsAndInserts) {
  char out[256];
  // The sentence has 42 characters and the line break two more; the NUL is not counted.
  EXPECT_EQ(format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, out, sizeof out), 44u);
  EXPECT_STREQ(out, "The system cannot find the file specified.\r\n");
  format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, ERROR_ACCESS_DENIED, out, sizeof out);
  EXPECT_STREQ(out, "Access is denied. ") << "with a width, the line break becomes a blank";
  // The low 16 bits hold the Win32 code, here 5 for ERROR_ACCESS_DENIED, under the Win32 facility
  // 7.
  format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80070005, out, sizeof out);
  EXPECT_STREQ(out, "Access is denied.\r\n") << "an HRESULT of a Win32 code";
  format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_BAD_EXE_FORMAT, out, sizeof out);
  EXPECT_STREQ(out, "%1 is not a valid Win32 application.\r\n");

  EXPECT_EQ(format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, out, sizeof out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // Unlike the environment calls, a short buffer gives 0 and not the size needed.
  EXPECT_EQ(format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, out, 10), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // Inserts are picked by number, not by order: %1 is 7, %2 is "card" and %3 is 0x2c, printed as
  // 002C. %n makes a line break, %% a percent sign, and a % before other punctuation gives that
  // character. %0 ends the message, so the words after it are lost.
  format(FORMAT_MESSAGE_FROM_STRING, "%2 of %1!d! (%3!04X!)%n100%% %.%!%0 dropped", 0, out, sizeof out, 7,
         "card", 0x2c);
  EXPECT_STREQ(out, "card of 7 (002C)\r\n100% .!");
  // With the array flag the last argument points to pointer-sized values instead of a va_list,
  // which is why it needs the cast.
  DWORD_PTR array[] = {reinterpret_cast<DWORD_PTR>("one"), reinterpret_cast<DWORD_PTR>("two")};
  FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%2-%1", 0, 0, out, sizeof out,
                 reinterpret_cast<va_list*>(array));
  EXPECT_STREQ(out, "two-one");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1!n!", 0, 0, out, sizeof out,
                           reinterpret_cast<va_list*>(array)),
            0u)
      << "a printf form that writes memory is refused";

  LPSTR allocated = nullptr;
  // With the allocate flag the buffer argument is the address of a pointer that the call fills in,
  // hence the cast. The caller owns the text and gives it back with LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_SUCCESS, 0,
                           reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated, n), "The operation completed successfully.\r\n");
  LocalFree(allocated);
}

}  // namespace
