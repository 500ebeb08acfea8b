// fnInst on a machine whose kernel host runs: its codes for every road, the
// failures through the device installer's injected faults, a phantom card,
// and its log.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>

#include "machine_with_cards.h"

// Only the operation is an argument: 0 and 3 install, 1 removes, 2 finds. The INF and the device
// id reach it through environment variables.
extern "C" int fnInst(int operation);

namespace {

using setup_test::MachineWithCards;
namespace fs = std::filesystem;

constexpr const char* kInf = "C:\\Program Files\\Quenalto\\Driver\\quenalto.inf";
constexpr const char* kNova = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C";  // the cards in slots 1 and 2
constexpr const char* kMira = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F31DF1C";  // slot 3
// Differs from the ids above in the subsystem part alone, so a match on vendor and device would
// wrongly find it.
constexpr const char* kAbsent = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F37DF1C";
// Device instances as the registry names them: the hardware id with its revision, then a part
// ending in eight times the slot in hex, so slot 3 gives 24, written 18.
constexpr const char* kSlot1 = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C&REV_01\\3&0&0&08";
constexpr const char* kSlot2 = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C&REV_01\\3&0&0&10";
constexpr const char* kSlot3 = "PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F31DF1C&REV_01\\3&0&0&18";
const std::string kEnum = "SYSTEM\\CurrentControlSet\\Enum\\";

// Sets all three variables on each call, so nothing is carried over from the call before. The log
// variables are left to the tests.
int fn_inst(int op, const char* device, const char* inf = kInf) {
  SetEnvironmentVariableA("Temp", "C:\\WINDOWS\\Temp");
  SetEnvironmentVariableA("InstSetupInf", inf);
  SetEnvironmentVariableA("InstSetupDevice", device);
  return fnInst(op);
}

// Counts the entries directly in the folder; one that cannot be opened gives an end iterator and
// so 0.
size_t files_in(const fs::path& folder) {
  std::error_code ec;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

class FnInst : public ::testing::Test {
 protected:
  // The environment belongs to the process and outlives a test, so log settings made by another
  // test are taken out here.
  void SetUp() override {
    SetEnvironmentVariableA("InstSetupDebugLog", nullptr);
    SetEnvironmentVariableA("InstSetupLogSuffix", nullptr);
    pc.start_kernel();
  }
  // Built anew for each test, before SetUp, and destroyed after it, which stops the kernel host
  // and deletes the machine.
  MachineWithCards pc;
};

// Every code of every road, the failures made by the device installer's
// faults, in an order where each row leaves the machine as the next needs it.
TEST_F(FnInst, GivesEveryCodeOfEveryRoad) {
  struct Row {
    const char* what;
    int op;
    const char* device;
    const char* inf;
    const char* faults;  // the [setup faults] section
    int expected;
  };
  // Named strings, because the rows keep only their c_str() pointers and these must last as long
  // as the table.
  const std::string slot1_fails = std::string("property_fails = ") + kSlot1;
  const std::string slot1_remove_fails = std::string("remove_fails = ") + kSlot1;
  // Installs come first, while the cards are there. The -19 row removes slot 2 and leaves slot 1,
  // the row after it removes slot 1, and the last two rows then find no card with the id.
  const Row rows[] = {
      {"Find: a present card has the id (in second place of its list)", 2, kNova, kInf, "", 2},
      {"Find: no card has the id", 2, kAbsent, kInf, "", -100},
      {"Install: no card has the id", 0, kAbsent, kInf, "", -101},
      {"Find: the INF is not there", 2, kNova, "C:\\nowhere\\quenalto.inf", "", -13},
      {"Install: the INF names a folder", 0, kNova, "C:\\Program Files\\Quenalto\\Driver", "", -13},
      {"Install: the INF is a pattern", 0, kNova, "C:\\Program Files\\Quenalto\\Driver\\*.inf", "", -13},
      {"Find: the device walk fails", 2, kNova, kInf, "enum_fails_at = 0", -15},
      {"Find: a hardware id cannot be read: a failed search, not a found card", 2, kNova, kInf, slot1_fails.c_str(), -15},
      {"Install: a hardware id cannot be read", 0, kNova, kInf, slot1_fails.c_str(), -15},
      {"Install: the INF cannot be copied into the store", 0, kNova, kInf, "copy_oem_inf = fail", -16},
      {"Install: the driver cannot be installed", 0, kNova, kInf, "update_driver = fail", -14},
      {"Install: a restart is needed", 0, kNova, kInf, "update_driver = reboot", 1},
      {"Install: no restart needed", 0, kNova, kInf, "", 0},
      {"Operation 3 is Install", 3, kNova, kInf, "", 0},
      {"Remove: the media-class list cannot be built", 1, kNova, kInf, "class_devs = fail", -17},
      {"Remove: a hardware id cannot be read", 1, kNova, kInf, slot1_fails.c_str(), -18},
      {"Remove: no device of the class has the id", 1, kAbsent, kInf, "", -102},
      {"Remove: the first card cannot be removed, the second is", 1, kNova, kInf, slot1_remove_fails.c_str(), -19},
      {"Remove: needs no INF", 1, kNova, "C:\\nowhere\\quenalto.inf", "", 1},
      {"Find after the removal", 2, kNova, kInf, "", -100},
      {"Install after the removal", 0, kNova, kInf, "", -101},
  };
  const fs::path store = pc.drive_c() / "WINDOWS" / "inf";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Replaces the whole section, and an empty text removes it, so a row's faults do not reach the
    // next row.
    pc.set_section("setup faults", row.faults);
    // Counted anew for each row, since a successful Install before it may have added to the store.
    size_t store_files = files_in(store);
    EXPECT_EQ(fn_inst(row.op, row.device, row.inf), row.expected);
    if (row.expected < 0 && row.op != 1) EXPECT_EQ(files_in(store), store_files) << "a failed Install copies nothing";
    if (row.expected == -19) {
      // The card whose removal was made to fail must keep its device key.
      EXPECT_TRUE(pc.registry_key_exists(kEnum + kSlot1));
      EXPECT_FALSE(pc.registry_key_exists(kEnum + kSlot2)) << "one failure does not stop the walk";
    }
  }
  pc.set_section("setup faults", "");
  // Gone by now: the row after the -19 one ran without the fault and took the card left over.
  EXPECT_FALSE(pc.registry_key_exists(kEnum + kSlot1));
  EXPECT_TRUE(pc.registry_key_exists(kEnum + kSlot3)) << "another model's card is left alone";
}

// The removed cards come back at the next boot without a driver, and Install gives them theirs again.
TEST_F(FnInst, InstallsAgainAfterARemovalAndARestart) {
  ASSERT_EQ(fn_inst(1, kNova), 1);
  // Stopping and starting the kernel host stands for the restart, which puts the cards back on the
  // bus.
  pc.stop_kernel();
  pc.start_kernel();
  // An ASSERT, because the install below means nothing unless the cards have come back.
  ASSERT_EQ(fn_inst(2, kNova), 2);
  EXPECT_EQ(fn_inst(0, kNova), 0);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kEnum + kSlot1).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  char service[64] = {};
  // One byte less than the zeroed array, so the text ends in a NUL even if the registry's does
  // not.
  DWORD size = sizeof service - 1;
  EXPECT_EQ(RegQueryValueExA(key, "Service", nullptr, nullptr, reinterpret_cast<BYTE*>(service), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_STREQ(service, "QuenPhys");
  EXPECT_EQ(files_in(pc.drive_c() / "WINDOWS" / "inf"), 2u) << "the same INF keeps its one name in the store";
}

// A card taken out of the machine stays in the device tree as a phantom:
// not found, but removed with the others.
TEST_F(FnInst, RemovesAPhantomCard) {
  // The host is down while machine.ini changes, so the next start sees a bus without the card.
  pc.stop_kernel();
  std::ifstream in(pc.root() / "machine.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  size_t card2 = text.find("[card2]"), card3 = text.find("[card3]");
  ASSERT_NE(card2, std::string::npos);
  // Cuts from "[card2]" up to "[card3]". Were there no "[card3]", the count would exceed what is
  // left and erase would stop at the end of the text.
  text.erase(card2, card3 - card2);
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // host starts.
  std::ofstream(pc.root() / "machine.ini") << text;
  pc.start_kernel();
  EXPECT_EQ(fn_inst(2, kMira), -100) << "a phantom is not present";
  // Find has just missed the card, yet its key is still there: this is the phantom that Remove has
  // to reach.
  EXPECT_TRUE(pc.registry_key_exists(kEnum + kSlot3));
  EXPECT_EQ(fn_inst(1, kMira), 1);
  EXPECT_FALSE(pc.registry_key_exists(kEnum + kSlot3));
}

// With "InstSetupDebugLog" set the steps go into <Temp>\Quenalto_Inst<suffix>.log; unset, no log is made.
TEST_F(FnInst, LogsOnlyWhenAsked) {
  fs::path temp = pc.drive_c() / "WINDOWS" / "Temp";
  // Clears away a log that may already be there, so the check below speaks for this call alone.
  fs::remove(temp / "Quenalto_Inst.log");
  EXPECT_EQ(fn_inst(2, kNova), 2);
  EXPECT_FALSE(fs::exists(temp / "Quenalto_Inst.log"));

  SetEnvironmentVariableA("InstSetupDebugLog", "1");
  // The suffix goes in before the extension, giving Quenalto_Inst_find.log.
  SetEnvironmentVariableA("InstSetupLogSuffix", "_find");
  EXPECT_EQ(fn_inst(2, kNova), 2);
  std::ifstream in(temp / "Quenalto_Inst_find.log");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each text is looked for anywhere in the log, so neither the order nor other lines matter.
  for (const char* line : {"[InstSetup]", "InstallRemoveFind=Find", "FindFirstFile=Success", "Info=Hardware ID Found",
                           "FindExistingDevice=Device found",
                           "6=Compare device ID: [PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C] [PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F32DF1C]"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;

  // A suffix that would put the log outside Temp is not used.
  SetEnvironmentVariableA("InstSetupLogSuffix", "\\..\\..\\evil");
  EXPECT_EQ(fn_inst(2, kNova), 2);
  // The plain name was absent above and the call in between logged under "_find", so this file
  // comes from the last call, which dropped the suffix but still logged.
  EXPECT_TRUE(fs::exists(temp / "Quenalto_Inst.log"));
  EXPECT_FALSE(fs::exists(pc.drive_c() / "evil.log"));
}

}  // namespace
