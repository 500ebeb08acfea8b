// simpc as its users run it: a separate process for every command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using systest::Outcome;

Outcome simpc(const std::vector<std::string>& args, const systest::Environment& env = {}) {
  return systest::run("simpc", args, env);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Binary mode keeps every byte, so two files can be compared exactly. A file that cannot be opened
// gives an empty string, not a failure.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A machine made by `simpc create` for each test.
class Simpc : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on with
  // a machine that was not made.
  void SetUp() override {
    Outcome made = simpc({"create", pc().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  // The machine is a folder inside the temporary one, not that folder itself: create gets to make
  // it, and tests can put other folders beside it.
  fs::path pc() const { return dir_.path() / "pc"; }
  // Takes its arguments by value because it puts --root and the path in front of them: {"reg",
  // "query"} runs as simpc --root PATH reg query.
  Outcome on_pc(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", pc().string()});
    return simpc(args);
  }

  systest::TempDir dir_;
};

TEST_F(Simpc, ValueAddedByOneProcessIsQueriedByAnother) {
  Outcome added = on_pc({"reg", "add", "HKLM\\Software\\Test", "/v", "Level", "/t", "REG_DWORD", "/d", "7"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_TRUE(contains(added.out, "The operation completed successfully.")) << added.out;

  Outcome queried = on_pc({"reg", "query", "HKLM\\Software\\Test", "/v", "Level"});
  ASSERT_EQ(queried.exit_code, 0) << queried.err;
  // Compares the whole output: the short root HKLM comes back in full, the decimal 7 as 0x7, with
  // one blank line before the key and one after the values.
  EXPECT_EQ(queried.out, "\nHKEY_LOCAL_MACHINE\\Software\\Test\n    Level    REG_DWORD    0x7\n\n");
}

// One table drives both halves: its rows are added in order by separate commands, then a single
// query must print them all. The rows are not in alphabetical order, so the comparison also holds
// reg query to the order in which values were added. The number 0x1F comes out as 0x1f, while the
// binary 00ff10 comes out in capitals.
TEST_F(Simpc, RegAddAndQueryShowEveryTypeAsRegDoes) {
  struct Case {
    std::vector<std::string> add;  // after "reg add HKCU\Software\Types"
    std::string shown;             // the line reg query prints
  } cases[] = {
      {{"/v", "Text", "/d", "hello world"}, "    Text    REG_SZ    hello world"},
      {{"/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%SystemRoot%\\x"}, "    Path    REG_EXPAND_SZ    %SystemRoot%\\x"},
      {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "one\\0two"}, "    List    REG_MULTI_SZ    one\\0two"},
      {{"/v", "Hex", "/t", "reg_dword", "/d", "0x1F"}, "    Hex    REG_DWORD    0x1f"},
      {{"/v", "Big", "/t", "REG_QWORD", "/d", "4294967296"}, "    Big    REG_QWORD    0x100000000"},
      {{"/v", "Bytes", "/t", "REG_BINARY", "/d", "00ff10"}, "    Bytes    REG_BINARY    00FF10"},
      {{"/ve", "/d", "fallback"}, "    (Default)    REG_SZ    fallback"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"reg", "add", "HKCU\\Software\\Types"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    Outcome added = on_pc(args);
    ASSERT_EQ(added.exit_code, 0) << c.shown << ": " << added.err;
  }
  Outcome all = on_pc({"reg", "query", "HKEY_CURRENT_USER\\Software\\Types"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  std::string expected = "\nHKEY_CURRENT_USER\\Software\\Types\n";
  for (const auto& c : cases) expected += c.shown + "\n";
  EXPECT_EQ(all.out, expected + "\n");

  // Overwriting needs /f when nobody can be asked.
  Outcome again = on_pc({"reg", "add", "HKCU\\Software\\Types", "/v", "Text", "/d", "other"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(contains(again.err, "/f")) << again.err;
}

TEST_F(Simpc, RegDeleteTakesValuesAndWholeTrees) {
  // Only the two leaf keys are named here. Adding to Tree\A\Deep has to make Tree and A on the
  // way, which the listing then shows without values.
  for (const char* key : {"HKLM\\Software\\Tree\\A\\Deep", "HKLM\\Software\\Tree\\B"})
    ASSERT_EQ(on_pc({"reg", "add", key, "/v", "x", "/d", "1"}).exit_code, 0);

  Outcome listed = on_pc({"reg", "query", "HKLM\\Software\\Tree", "/s"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // Keys come parent first and depth first, so A\Deep stands before B. Each key has a blank line
  // above it, and one more closes the list.
  EXPECT_EQ(listed.out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Tree\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tree\\A\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tree\\A\\Deep\n    x    REG_SZ    1\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tree\\B\n    x    REG_SZ    1\n\n");

  EXPECT_EQ(on_pc({"reg", "delete", "HKLM\\Software\\Tree\\B", "/v", "x", "/f"}).exit_code, 0);
  EXPECT_EQ(on_pc({"reg", "query", "HKLM\\Software\\Tree\\B", "/v", "x"}).exit_code, 1);
  EXPECT_EQ(on_pc({"reg", "delete", "HKLM\\Software\\Tree"}).exit_code, 1);  // no /f, nobody to ask
  EXPECT_EQ(on_pc({"reg", "delete", "HKLM\\Software\\Tree", "/f"}).exit_code, 0);
  Outcome gone = on_pc({"reg", "query", "HKLM\\Software\\Tree"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_TRUE(contains(gone.err, "unable to find the specified registry key")) << gone.err;
  // A root key cannot be deleted, not even with /f.
  EXPECT_EQ(on_pc({"reg", "delete", "HKLM", "/f"}).exit_code, 1);
}

// Exit code 2 means that the words of the command make no sense, 1 that they do but the data or
// the machine's state does not allow it. The same number can fall on either side: 0x100000000, one
// more than a DWORD holds, is bad data for reg add, whereas 4294967296 as a clock step is a usage
// error. The binary value abc fails because three hex digits do not make whole bytes.
TEST_F(Simpc, BadWordsAreUsageErrorsAndBadDataAFailure) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"--bogus", "reg"}, 2},
      {{"reg"}, 2},
      {{"reg", "query"}, 2},
      {{"reg", "list", "HKLM"}, 2},
      {{"reg", "query", "HKXX\\Software"}, 2},
      {{"reg", "query", "HKLM", "/t", "REG_SZ"}, 2},
      {{"reg", "add", "HKLM\\Software\\X", "/v", "a", "/ve"}, 2},
      {{"reg", "add", "HKLM\\Software\\X", "/v", "a", "/t", "REG_FLOAT"}, 2},
      {{"reg", "add", "HKLM\\Software\\X", "/v", "a", "/t", "REG_DWORD", "/d", "seven"}, 1},
      {{"reg", "add", "HKLM\\Software\\X", "/v", "a", "/t", "REG_DWORD", "/d", "0x100000000"}, 1},
      {{"reg", "add", "HKLM\\Software\\X", "/v", "a", "/t", "REG_BINARY", "/d", "abc"}, 1},
      {{"log", "a", "b"}, 2},
      {{"log", "../registry"}, 2},
      {{"run"}, 2},
      {{"clock", "wind"}, 2},
      {{"clock", "stop", "now"}, 2},
      {{"clock", "step"}, 2},
      {{"clock", "step", "0"}, 2},
      {{"clock", "step", "-70"}, 2},
      {{"clock", "step", "1.5"}, 2},
      {{"clock", "step", "4294967296"}, 2},
      {{"clock", "step", "70"}, 1},  // the clock runs
      {{"boot", "--owner"}, 2},
      {{"boot", "--owner", "me"}, 2},
      {{"boot", "--owner", "0"}, 2},
      {{"end-with", "12"}, 2},
      {{"end-with", "12", "soon"}, 2},
  };
  for (const auto& c : cases) {
    Outcome o = on_pc(c.args);
    std::string words;
    for (const auto& a : c.args) words += a + " ";
    EXPECT_EQ(o.exit_code, c.exit_code) << words << "\n" << o.err;
    EXPECT_TRUE(contains(o.err, "simpc: ") || contains(o.err, "ERROR:")) << words << "\n" << o.err;
  }
  EXPECT_EQ(simpc({"create", "a", "b"}).exit_code, 2);
  Outcome help = simpc({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(contains(help.out, "reg add KEY")) << help.out;
}

TEST_F(Simpc, CreateLaysOutTheMachineAndRefusesAnExistingOne) {
  for (const char* folder : {"drive_c/WINDOWS/system32/drivers", "drive_c/WINDOWS/inf", "drive_c/WINDOWS/Temp",
                             "drive_c/Program Files/Quenalto", "drive_c/Documents and Settings/User/Application Data",
                             "drive_c/Documents and Settings/User/My Documents", "run", "log"})
    EXPECT_TRUE(fs::is_directory(pc() / folder)) << folder;
  EXPECT_TRUE(fs::is_regular_file(pc() / "drive_c/WINDOWS/system32/winver.exe"));
  EXPECT_EQ(read(pc() / "machine.ini"), read(systest::bin_dir() / "../share/simpc/default.ini"));
  Outcome version = on_pc({"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "/v",
                           "CurrentVersion"});
  EXPECT_TRUE(contains(version.out, "    CurrentVersion    REG_SZ    5.1\n")) << version.out << version.err;
  for (const char* key : {"HKLM\\SYSTEM\\CurrentControlSet\\Services",
                          "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "HKCU\\Software"})
    EXPECT_EQ(on_pc({"reg", "query", key}).exit_code, 0) << key;

  ASSERT_EQ(on_pc({"reg", "add", "HKLM\\Software\\Mine", "/v", "x", "/d", "1"}).exit_code, 0);
  Outcome again = simpc({"create", pc().string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(contains(again.err, "already a simulated PC")) << again.err;
  EXPECT_EQ(on_pc({"reg", "query", "HKLM\\Software\\Mine", "/v", "x"}).exit_code, 0);  // untouched

  Outcome forced = simpc({"create", pc().string(), "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(on_pc({"reg", "query", "HKLM\\Software\\Mine"}).exit_code, 1);  // a fresh registry

  fs::path other = dir_.path() / "other";
  fs::create_directories(other);
  // The unnamed stream closes at the end of the statement, so the file is written before simpc
  // starts.
  std::ofstream(other / "notes.txt") << "mine";
  // --force replaces a simulated PC only. A folder with other files in it is refused, and its
  // contents stay.
  Outcome refused = simpc({"create", other.string(), "--force"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(fs::exists(other / "notes.txt"));
}

TEST_F(Simpc, DamagedOrMissingRootIsAClearErrorNamingTheFile) {
  struct Case {
    const char* what;
    void (*damage)(const fs::path& root);
    const char* named;  // in the error
  } cases[] = {
      {"no machine.ini", [](const fs::path& r) { fs::remove(r / "machine.ini"); }, "machine.ini"},
      {"bad machine.ini", [](const fs::path& r) { std::ofstream(r / "machine.ini") << "[machine\n"; },
       "machine.ini:1"},
      {"no registry", [](const fs::path& r) { fs::remove(r / "registry.db"); }, "registry.db"},
      {"garbage registry",
       [](const fs::path& r) {
         // SQLite keeps recent changes in the -wal file, with an index to it in -shm. Left there,
         // they could supply good pages in place of the garbage.
         fs::remove(r / "registry.db-wal");
         fs::remove(r / "registry.db-shm");
         // Garbage of 4096 bytes rather than nothing, because SQLite takes a file of zero length
         // for a new, empty database.
         std::ofstream(r / "registry.db", std::ios::trunc) << std::string(4096, '?');
       },
       "registry.db"},
      {"no folder", [](const fs::path& r) { fs::remove_all(r); }, "no such machine"},
  };
  for (const auto& c : cases) {
    systest::TempDir dir;
    fs::path root = dir.path() / "pc";
    ASSERT_EQ(simpc({"create", root.string()}).exit_code, 0);
    c.damage(root);
    Outcome o = simpc({"--root", root.string(), "reg", "query", "HKLM\\Software"});
    EXPECT_EQ(o.exit_code, 1) << c.what;
    EXPECT_TRUE(contains(o.err, c.named)) << c.what << ": " << o.err;
  }
}

TEST_F(Simpc, RootComesFromTheOptionTheEnvironmentOrTheDefaultMachine) {
  // The value marks this machine: whether a later query finds it tells which machine was used.
  ASSERT_EQ(on_pc({"reg", "add", "HKLM\\Software\\Where", "/v", "here", "/d", "1"}).exit_code, 0);
  Outcome by_env = simpc({"reg", "query", "HKLM\\Software\\Where", "/v", "here"}, {{"SIMPC_ROOT", pc().string()}});
  EXPECT_EQ(by_env.exit_code, 0) << by_env.err;

  fs::path home = dir_.path() / "home";
  fs::create_directories(home);
  Outcome by_default = simpc({"reg", "query", "HKLM\\Software\\Where", "/v", "here"},
                             {{"SIMPC_ROOT", std::nullopt}, {"HOME", home.string()}});
  EXPECT_EQ(by_default.exit_code, 1);  // a new machine, made on first use, without the value
  EXPECT_TRUE(fs::is_regular_file(home / ".simpc/default/machine.ini")) << by_default.err;
  // The second use finds the machine made by the first. That this query succeeds shows that the 1
  // above came from the missing value and not from a machine that could not be made.
  EXPECT_EQ(simpc({"reg", "query", "HKCU\\Software"}, {{"SIMPC_ROOT", std::nullopt}, {"HOME", home.string()}}).exit_code,
            0);
}

TEST_F(Simpc, RunStartsProgramsInsideTheMachineAndPassesTheirExitCode) {
  // The -- ends simpc's own options, so /exit and 3 go to the program, which returns the number it
  // is given. The argument with a space must come back quoted in its command line.
  Outcome winver = on_pc({"run", "--", "winver", "/exit", "3", "two words"});
  EXPECT_EQ(winver.exit_code, 3) << winver.err;
  EXPECT_TRUE(contains(winver.out, "Windows 5.1")) << winver.out;
  EXPECT_TRUE(contains(winver.out, "System directory: C:\\WINDOWS\\system32\n")) << winver.out;
  EXPECT_TRUE(contains(winver.out, "Command line: winver /exit 3 \"two words\"\n")) << winver.out;

  Outcome by_path = on_pc({"run", "C:\\WINDOWS\\system32\\winver.exe"});
  EXPECT_EQ(by_path.exit_code, 0) << by_path.err;
  EXPECT_TRUE(contains(by_path.out, "Command line: C:\\WINDOWS\\system32\\winver.exe\n")) << by_path.out;

  Outcome host = on_pc({"run", "--", "/bin/sh", "-c", "echo \"$SIMPC_ROOT\"; pwd; exit 4"});
  EXPECT_EQ(host.exit_code, 4) << host.err;
  EXPECT_TRUE(contains(host.out, pc().string() + "\n")) << host.out;

  // --cwd takes a Windows path, and the host program sees the folder behind it. Only the tail is
  // compared, since the front depends on where the temporary folder lies.
  Outcome in_folder = on_pc({"run", "--cwd", "C:\\WINDOWS\\Temp", "--", "/bin/pwd"});
  EXPECT_EQ(in_folder.exit_code, 0) << in_folder.err;
  EXPECT_TRUE(contains(in_folder.out, "/drive_c/WINDOWS/Temp\n")) << in_folder.out;

  Outcome missing = on_pc({"run", "nosuchprogram"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(contains(missing.err, "nosuchprogram")) << missing.err;
}

// "MODE MS" as simpc clock prints it.
struct ClockShown {
  std::string mode;
  unsigned long long ms = 0;
};
// Reads a line such as "manual 1070". The %15s leaves the last of the 16 bytes for the terminator.
// The checks are EXPECT and not ASSERT, because googletest's fatal checks return without a value
// and do not compile in a function that returns one; if the time cannot be read, ms stays 0.
ClockShown clock_shown(const Outcome& o) {
  ClockShown c;
  char mode[16] = {};
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(std::sscanf(o.out.c_str(), "%15s %llu", mode, &c.ms), 2) << o.out;
  c.mode = mode;
  return c;
}

TEST_F(Simpc, ClockStopsStepsAndRunsOnForTheWholeMachine) {
  EXPECT_EQ(clock_shown(on_pc({"clock"})).mode, "running");
  ClockShown stopped = clock_shown(on_pc({"clock", "stop"}));
  EXPECT_EQ(stopped.mode, "manual");
  ClockShown again = clock_shown(on_pc({"clock", "stop"}));
  EXPECT_EQ(again.ms, stopped.ms) << "stopping a stopped clock leaves its time";
  ClockShown stepped = clock_shown(on_pc({"clock", "step", "70"}));
  EXPECT_EQ(stepped.mode, "manual");
  // Exact, because a stopped clock moves only by steps: stopped at 1000 ms, it must show 1070.
  EXPECT_EQ(stepped.ms, stopped.ms + 70);
  ClockShown seen = clock_shown(on_pc({"clock"}));
  EXPECT_EQ(seen.ms, stepped.ms) << "another process reads the stopped time";
  ClockShown running = clock_shown(on_pc({"clock", "run"}));
  EXPECT_EQ(running.mode, "running");
  EXPECT_GE(running.ms, stepped.ms) << "time goes on from the stopped time, never back";
  EXPECT_GE(clock_shown(on_pc({"clock"})).ms, running.ms);
}

TEST_F(Simpc, BootRefusesAClockModeItDoesNotKnow) {
  std::string ini = read(pc() / "machine.ini");
  size_t at = ini.find("[machine]\n");
  // Checked before the insertion: npos + 10 would wrap round to 9 and put the line in some wrong
  // place.
  ASSERT_NE(at, std::string::npos);
  // "[machine]\n" is ten characters long, so the new line becomes the first of that section.
  ini.insert(at + 10, "clock = sideways\n");
  std::ofstream(pc() / "machine.ini") << ini;
  Outcome boot = on_pc({"boot"});
  EXPECT_EQ(boot.exit_code, 1);
  EXPECT_TRUE(contains(boot.err, "clock must be running or manual, not 'sideways'")) << boot.err;
  EXPECT_FALSE(fs::exists(pc() / "run" / "kernel.pid")) << "nothing of the machine was started";
}

TEST_F(Simpc, LogPrintsOneChannelOrAll) {
  // No program of the machine has run, so the test writes the logs itself; a channel is named by
  // its file without .log.
  std::ofstream(pc() / "log/debug.log") << "first line\n";
  std::ofstream(pc() / "log/kernel.log") << "driver loaded\n";
  Outcome one = on_pc({"log", "debug"});
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_EQ(one.out, "first line\n");
  Outcome all = on_pc({"log"});
  // Without a name the channels come one after the other, each under its heading. The exact match
  // also means that create left no channel of its own to show.
  EXPECT_EQ(all.out, "==> debug <==\nfirst line\n==> kernel <==\ndriver loaded\n");
  Outcome missing = on_pc({"log", "nothing"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(contains(missing.err, "debug, kernel")) << missing.err;
}

}  // namespace
