// Preset files: the export's bytes, the importer's rules and damaged files.
#include <fstream>
#include <sstream>

#include "preset_file.h"
#include "preset_test_support.h"

namespace {

using namespace presets;
using preset_test::StoreTest;

// Binary mode keeps the line ends as they are on disk, which the byte-for-byte comparison needs. A
// file that cannot be opened gives an empty string, so the failure shows up in the caller's
// checks.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(PRESET_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one import returned and reported; errors holds the message texts in the order they came, so
// a test can compare the whole list.
struct Imported {
  ImportResult result;
  std::vector<std::string> log;
  std::vector<std::string> errors;
};

Imported Import(std::string_view text) {
  Imported run;
  // Both callbacks append to the run while the import is going on, and every message must carry
  // the caption "Import".
  run.result = ImportPresets(
      text, [&](const std::string& line) { run.log.push_back(line); },
      [&](const std::string& text, const std::string& caption) {
        EXPECT_EQ(caption, "Import");
        run.errors.push_back(text);
      },
      true);
  return run;
}

std::string Banner() {
  std::string b;
  for (const char* line : kBanner) b += std::string(line) + "\n";
  return b;
}

// A Nova file of one type with the given preset lines after its count line.
std::string NovaFile(const std::string& type, int count, const std::string& presets) {
  // The count is written as given and not compared with the presets that follow, so damaged files
  // with a wrong count can be made too.
  return Banner() + "\nDevice: Nova_A\n\n\tPresets Type: " + type + "\n\t\tNOFPresets = " + std::to_string(count) +
         "\n\n" + presets;
}

// One preset of the Routing type (10 separators) in the file's form.
std::string Routing(int i, const std::string& name, int base) {
  // Routing(0, "A", 100) holds the numbers 100 to 109 on one line; nine commas and a semicolon
  // make the 10 separators expected for Nova_A.
  std::string s = "\t\t\tPresets" + std::to_string(i) + " = " + name + "\n\t\t\tPresets" + std::to_string(i) +
                  "Value = \n\t\t\t\t";
  for (int k = 0; k < 10; ++k) s += std::to_string(base + k) + (k == 9 ? ";\n" : ",");
  return s + "\n";
}
// The same ten numbers as the store keeps them, without the tabs and line breaks of the file.
std::string RoutingValue(int base) {
  std::string s;
  for (int k = 0; k < 10; ++k) s += std::to_string(base + k) + (k == 9 ? ";" : ",");
  return s;
}

TEST_F(StoreTest, AFileWrittenFromTheFormatImportsWholeAndExportsByteForByte) {
  const std::string file = Fixture("all_devices.prs");
  Imported run = Import(file);
  EXPECT_EQ(run.result.errors, 0) << (run.errors.empty() ? "" : run.errors[0]);
  EXPECT_EQ(run.result.imported, 57);
  // Entries puts the count first as "n=...", so 12 elements are 11 presets and element 11 is the
  // last of them.
  EXPECT_EQ(Entries("Nova_A", "General Presets").size(), 12u);
  // The name has 32 characters; the equals sign as the 33rd shows that it was stored whole.
  EXPECT_EQ(Entries("Nova_A", "General Presets")[11].substr(0, 33), "A name much longer than nineteen=");
  int exported = 0;
  EXPECT_EQ(ExportPresets(nullptr, &exported), file);
  EXPECT_EQ(exported, 57);

  // Again into the full store: every name is found and overwritten in place.
  auto before = Entries("Kappa", "EQ Presets");
  run = Import(file);
  EXPECT_EQ(run.result.errors, 0);
  EXPECT_EQ(run.result.imported, 57);
  EXPECT_EQ(Entries("Kappa", "EQ Presets"), before);
  EXPECT_EQ(ExportPresets(nullptr), file);
  // The totals are looked up from the end of the log, because the lines before them depend on the
  // file and one more line follows them.
  EXPECT_EQ(run.log[run.log.size() - 3], "Total imported records : 57");
  EXPECT_EQ(run.log[run.log.size() - 2], "Errors : 0");

  // CR LF line ends read the same.
  std::string crlf;
  for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  run = Import(crlf);
  EXPECT_EQ(run.result.errors, 0);
  // The export writes plain line feeds again, so it equals the original file and not the CR LF
  // text just imported.
  EXPECT_EQ(ExportPresets(nullptr), file);
}

TEST_F(StoreTest, TheExportWritesAndLogsEveryStoredDeviceAndType) {
  // The empty group in the middle has no line in the export: the expected text goes straight from
  // "1,2;" to "3;".
  Fill("Mira", "General Presets", {"Old"}, {"1,2;;3;"});
  Fill("Nova_A", "Routing Presets", {"Default Routing"}, {RoutingValue(0)});
  std::vector<std::string> log;
  int count = 0;
  std::string text = ExportPresets([&](const std::string& l) { log.push_back(l); }, &count);
  EXPECT_EQ(text, Banner() +
                      "\nDevice: Mira\n\n\tPresets Type: General Presets\n\t\tNOFPresets = 1\n\n"
                      "\t\t\tPresets0 = Old\n\t\t\tPresets0Value = \n\t\t\t\t1,2;\n\t\t\t\t3;\n\n"
                      "\nDevice: Nova_A\n\n\tPresets Type: Routing Presets\n\t\tNOFPresets = 1\n\n"
                      "\t\t\tPresets0 = Default Routing\n\t\t\tPresets0Value = \n\t\t\t\t0,1,2,3,4,5,6,7,8,9;\n\n");
  EXPECT_EQ(count, 2);
  // The log has the lines down to the preset names but no value lines, and ends with the total and
  // an empty line.
  EXPECT_EQ(log, (std::vector<std::string>{"", "Device: Mira", "\tPresets Type: General Presets", "\t\tNOFPresets = 1",
                                           "\t\t\tPresets0 = Old", "", "Device: Nova_A",
                                           "\tPresets Type: Routing Presets", "\t\tNOFPresets = 1",
                                           "\t\t\tPresets0 = Default Routing", "Total exported records : 2", ""}));
  // Mira is exported but not imported.
  Imported run = Import(text);
  // ExpectedSeparators has no row for Mira. The import reports that device once and goes on, so
  // the Nova preset after it still counts.
  EXPECT_EQ(run.errors, std::vector<std::string>{"Unknown device name"});
  EXPECT_EQ(run.result.imported, 1);
}

TEST_F(StoreTest, ImportedNamesReplaceInPlaceAndNewOnesFollow) {
  Fill("Nova_A", "Routing Presets", {"A", "B"}, {RoutingValue(0), RoutingValue(10)});
  // "A" is found at index 0 and replaced there, "B" is not in the file and stays, and "C" and "D"
  // go to indexes 2 and 3. The stored count becomes 4 although the file says 3, and the file's own
  // indexes do not decide the places.
  Imported run = Import(NovaFile("Routing Presets", 3, Routing(0, "A", 100) + Routing(1, "C", 200) + Routing(2, "D", 300)));
  EXPECT_EQ(run.result.errors, 0);
  EXPECT_EQ(run.result.imported, 3);
  EXPECT_EQ(Entries("Nova_A", "Routing Presets"),
            (std::vector<std::string>{"n=4", "A=" + RoutingValue(100), "B=" + RoutingValue(10),
                                      "C=" + RoutingValue(200), "D=" + RoutingValue(300)}));
}

TEST_F(StoreTest, DamagedFilesGiveTheirErrorsAndLoseNothingStored) {
  const std::vector<std::string> stored = {"n=2", "A=" + RoutingValue(0), "B=" + RoutingValue(10)};
  const std::string two_more = "\t\t\t\t1,2;\n";
  std::string value99 = "\t\t\tPresets0 = X\n\t\t\tPresets0Value = \n\t\t\t\t";
  // A General value for Nova_A needs 100 separators. This line has 99 and two_more adds 2, so the
  // sum steps from 99 to 101 without ever being 100; an importer that waited for exactly 100 would
  // read on past the end of the value.
  for (int k = 0; k < 99; ++k) value99 += "1,";
  value99 += "\n";
  // A single number of 1200 digits: it has far too few separators and is also much longer than a
  // normal group line.
  std::string oversized = "\t\t\tPresets0 = Big\n\t\t\tPresets0Value = \n\t\t\t\t" + std::string(1200, '7') + ";\n";
  std::string binary = NovaFile("Routing Presets", 2, "");
  // 7919 is odd, so every 256 steps run through all byte values, zeros and line feeds included,
  // and the data is the same on each run.
  for (int k = 0; k < 4000; ++k) binary += static_cast<char>((k * 7919) % 256);
  // Each case gives the file, the number of presets imported, the exact messages and the store
  // afterwards. With 10 separators expected, "too many groups" has 5 + 6 = 11 and fails on its
  // data, while "too few groups" has 3 and fails when the next name line comes early. In both, the
  // following preset "D" is still imported. A bad preset that is the last one counted ends the
  // type instead, so the "F" after it is left out.
  struct Case {
    const char* what;
    std::string text;
    int imported;
    std::vector<std::string> errors;
    std::vector<std::string> after;  // the Routing store afterwards; empty: unchanged
  } cases[] = {
      {"truncated in a value", NovaFile("Routing Presets", 2, Routing(0, "C", 5)).substr(0, 300) +
                                   Routing(0, "C", 5).substr(0, 60), 0, {}, {}},
      {"binary", binary, 0, {}, {}},
      {"too many groups",
       NovaFile("Routing Presets", 2,
                "\t\t\tPresets0 = C\n\t\t\tPresets0Value = \n\t\t\t\t1,2,3,4,5;\n\t\t\t\t6,7,8,9,10,11;\n\n" +
                    Routing(1, "D", 40)),
       1, {"Incorrect Data"}, {"n=3", stored[1], stored[2], "D=" + RoutingValue(40)}},
      {"too few groups",
       NovaFile("Routing Presets", 2,
                "\t\t\tPresets0 = C\n\t\t\tPresets0Value = \n\t\t\t\t1,2,3;\n\n" + Routing(1, "D", 40)),
       1, {"Unexpected Presets Name"}, {"n=3", stored[1], stored[2], "D=" + RoutingValue(40)}},
      {"a General value one number short, then two more", NovaFile("General Presets", 1, value99 + two_more), 0,
       {"Incorrect Data"}, {}},
      {"an oversized value", NovaFile("Routing Presets", 1, oversized), 0, {"Incorrect Data"}, {}},
      {"a bad last preset ends its type",
       NovaFile("Routing Presets", 2, Routing(0, "C", 5) + "\t\t\tPresets1 = E\n\t\t\tPresets1Value = \n\t\t\t\t" +
                                          std::string(11, ',') + "\n") +
           "\t\t\tPresets2 = F\n\t\t\tPresets2Value = \n\t\t\t\t1,1,1,1,1,1,1,1,1,1;\n",
       1, {"Incorrect Data"}, {"n=3", stored[1], stored[2], "C=" + RoutingValue(5)}},
      {"a count that is no number", NovaFile("Routing Presets", 0, "").replace(
                                        NovaFile("Routing Presets", 0, "").find("= 0"), 3, "= many") + Routing(0, "C", 5),
       0, {"No value NOFP"}, {}},
      {"a count of 0 ends the type", NovaFile("Routing Presets", 0, Routing(0, "C", 5)), 0, {}, {}},
      {"fewer presets than counted", NovaFile("Routing Presets", 5, Routing(0, "C", 5)), 1, {},
       {"n=3", stored[1], stored[2], "C=" + RoutingValue(5)}},
      {"a type line before any device", Banner() + "\tPresets Type: Routing Presets\n\t\tNOFPresets = 1\n" +
                                            Routing(0, "C", 5), 0, {}, {}},
      {"an unknown type", NovaFile("Gain Presets", 1, Routing(0, "C", 5)), 0, {"Unknown presets type"}, {}},
      {"a second device line inside a type",
       NovaFile("Routing Presets", 2, Routing(0, "C", 5) + "\nDevice: Kappa\n\n" + Routing(1, "D", 6)), 1,
       {"Unexpected device name"}, {"n=3", stored[1], stored[2], "C=" + RoutingValue(5)}},
      {"a value header without its name", NovaFile("Routing Presets", 1, "\t\t\tPresets0Value = \n" + two_more), 0,
       {}, {}},
      {"a value header out of turn",
       NovaFile("Routing Presets", 2, Routing(0, "C", 5) + "\t\t\tPresets1Value = \n\t\t\t\t1,1,1,1,1,1,1,1,1,1;\n"),
       1, {"Unexpected Presets Value"}, {"n=3", stored[1], stored[2], "C=" + RoutingValue(5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled anew for each case, because some cases leave a third preset behind and the next one
    // compares with the first two only.
    Fill("Nova_A", "Routing Presets", {"A", "B"}, {RoutingValue(0), RoutingValue(10)});
    Imported run = Import(c.text);
    EXPECT_EQ(run.result.imported, c.imported);
    EXPECT_EQ(run.errors, c.errors);
    // The returned count must equal the number of messages shown, and the log's second line from
    // the end must repeat it.
    EXPECT_EQ(run.result.errors, static_cast<int>(c.errors.size()));
    EXPECT_EQ(Entries("Nova_A", "Routing Presets"), c.after.empty() ? stored : c.after);
    EXPECT_EQ(run.log[run.log.size() - 2], "Errors : " + std::to_string(c.errors.size()));
    // Other types gain no entries (a type key the file named may now exist, empty).
    EXPECT_LE(Entries("Nova_A", "General Presets").size(), 1u);
  }
}

TEST_F(StoreTest, AFileOfFiveThousandLinesImportsToItsEnd) {
  // General presets of 20 group lines each: 220 of them make over 5,000 lines.
  auto general = [](int i) {
    // One preset takes 23 lines: its name, the value header, 20 groups and an empty line. 220 of
    // them make 5060 lines. Each group has 5 separators, so 20 groups give the 100 that a General
    // value needs.
    std::string s = "\t\t\tPresets" + std::to_string(i) + " = Set " + std::to_string(i) + "\n\t\t\tPresets" +
                    std::to_string(i) + "Value = \n";
    for (int g = 0; g < 20; ++g) s += "\t\t\t\t" + std::to_string(i) + ",1,2,3,4;\n";
    return s + "\n";
  };
  std::string presets;
  for (int i = 0; i < 220; ++i) presets += general(i);
  std::string text = NovaFile("General Presets", 220, presets);
  // Guards the test itself: with a shorter file the checks below would pass without proving
  // anything about long ones.
  ASSERT_GT(std::count(text.begin(), text.end(), '\n'), 5000);
  Imported run = Import(text);
  EXPECT_EQ(run.result.errors, 0);
  EXPECT_EQ(run.result.imported, 220);
  auto entries = Entries("Nova_A", "General Presets");
  ASSERT_EQ(entries.size(), 221u);
  std::string last;
  for (int g = 0; g < 20; ++g) last += "219,1,2,3,4;";
  // Element 0 is the count, so element 220 is preset 219, the last in the file. Its groups are
  // stored one after another without line breaks.
  EXPECT_EQ(entries[220], "Set 219=" + last);
}

}  // namespace

namespace {

TEST_F(StoreTest, AStoreOfAnEarlierRunIsReadTheSameByTheNextProgram) {
  // As an earlier run left it: names added in the dialog are REG_EXPAND_SZ,
  // one value was stored without its terminating zero.
  auto key = Type("Nova_A", "Routing Presets");
  key.WriteText("Presets0", "Default Routing");
  key.WriteText("Presets1", "Added", REG_EXPAND_SZ);
  key.WriteText("Presets0Value", RoutingValue(0));
  std::string bare = RoutingValue(3);
  // WriteText would add the terminating zero, so the value is set directly with the bare length.
  RegSetValueExA(key.handle(), "Presets1Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare.data()),
                 static_cast<DWORD>(bare.size()));
  key.WriteCount(2);
  key.Close();
  const std::string here = ExportPresets(nullptr);

  // The child program is looked for beside the running test binary, so the current folder does not
  // matter.
  auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "panel_presets_export_child";
  // The variable hands the child this test's machine root, so that it reads the store filled above
  // and not another one.
  test_support::ChildProcess child(program, {}, {{"SIMPC_ROOT", machine_.root().string()}}, true);
  std::string text;
  // Reads as many lines as this process exported before waiting for the child, and puts back the
  // line feed after each line.
  for (auto lines = std::count(here.begin(), here.end(), '\n'); lines > 0; --lines) text += child.read_line() + "\n";
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(text, here);
  // Equal output alone could mean that both programs lost the same data. This makes sure that the
  // REG_EXPAND_SZ name and the value without a terminating zero came through whole, down to the
  // final 12.
  EXPECT_NE(here.find("\t\t\tPresets1 = Added\n\t\t\tPresets1Value = \n\t\t\t\t3,4,5,6,7,8,9,10,11,12;\n"),
            std::string::npos);
}

}  // namespace

namespace {

TEST_F(StoreTest, DefaultsComeFromTheInstallFolderOnly) {
  // NovaFile supplies the banner, the device line and a General type with a count of 0; the
  // Routing type is added under the same device. The file thus also shows that an empty type does
  // not stop the one after it.
  const std::string defaults = NovaFile("General Presets", 0, "") + "\tPresets Type: Routing Presets\n" +
                               "\t\tNOFPresets = 1\n\n" + Routing(0, "Default Routing", 24);
  auto folder = machine_.root() / "drive_c" / "Program Files" / "Quenalto";
  std::filesystem::create_directories(folder);
  // A file of that name in the current folder is never taken.
  std::ofstream(machine_.root() / "drive_c" / kDefaultsFileName) << defaults;
  // No install path has been stored yet, so there is no folder to load from.
  EXPECT_FALSE(LoadDefaultsFile());

  auto settings = RegistryKey::Create(kSettingsKey);
  settings.WriteText("Path", "C:\\Program Files\\Quenalto");
  // The path is now known but its folder has no defaults file, which still gives false. Only the
  // copy written there next makes the load succeed.
  EXPECT_FALSE(LoadDefaultsFile());
  std::ofstream(folder / kDefaultsFileName) << defaults;
  EXPECT_TRUE(LoadDefaultsFile());
  EXPECT_EQ(Entries("Nova_A", "Routing Presets"),
            (std::vector<std::string>{"n=1", "Default Routing=" + RoutingValue(24)}));
}

}  // namespace

namespace {

TEST_F(StoreTest, ThePackagesDefaultsFillAnEmptyStoreForEveryPanel) {
  std::ifstream in(PACKAGE_DEFAULT_PRESETS, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  Imported run = Import(s.str());
  EXPECT_EQ(run.result.errors, 0);
  // The 18 presets are what the panels' default lists add up to: 2 for Nova_A, 5 each for Vir Duo
  // and Kappa, and 2 each for the three keys that share the QuenSola panel. A default added to one
  // of these tables needs a preset in the package file and a new number here.
  EXPECT_EQ(run.result.imported, 18);
  EXPECT_TRUE(HaveDefaultPresets("Nova_A", NovaPresetPanel().defaults));
  EXPECT_TRUE(HaveDefaultPresets("Vir Duo", VirPresetPanel(false).defaults));
  EXPECT_TRUE(HaveDefaultPresets("Kappa", VirPresetPanel(true).defaults));
  EXPECT_TRUE(HaveDefaultPresets("Quen Sola", QuenSolaPresetPanel().defaults));
  // These two cards use the QuenSola panel's defaults under their own keys, and the blank at the
  // end of the first key is needed to find it.
  for (const char* device : {"Quen Alto ", "Quen Alto+"})
    EXPECT_TRUE(HaveDefaultPresets(device, QuenSolaPresetPanel().defaults)) << device;
  // The Nova card starts with every output from the monitor mix pair.
  EXPECT_EQ(Entries("Nova_A", "Routing Presets")[1], "Default Routing=24,25,24,25,24,25,24,25,24,25;");
}

}  // namespace
