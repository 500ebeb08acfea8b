// The card manager's presets dialog on a booted machine with a Quen Alto,
// driven through the screen: a preset added, recalled after a change,
// renamed with the Escape key, refused names, a hidden one, and deleted.
#include <string>
#include <vector>

#include "manager_pc.h"

namespace {

using namespace manager_test;
constexpr const char* kPresets = "Presets";
constexpr const char* kStore = "HKCU\\Software\\Quenalto\\Quen Manager\\Presets";

// What `simpc reg query` prints of a key (its values), and whether the key exists.
struct Key {
  bool exists = false;
  std::vector<std::string> lines;
  size_t dwords() const { return static_cast<size_t>(count_if("REG_DWORD")); }
  long count_if(const std::string& what) const {
    long n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
  }
};

Key query(ManagerPc& pc, const std::string& key) {
  test_support::ChildProcess run(bin_dir() / "simpc", {"--root", pc.root().string(), "reg", "query", key}, kOutside,
                                 true);
  Key k;
  for (std::string line; run.next_line(line);) k.lines.push_back(line);
  k.exists = run.wait() == 0;
  return k;
}

std::vector<std::string> listed(ManagerPc& pc) {
  auto list = pc.state(kPresets, 2201);
  std::vector<std::string> names;
  for (int i = 0; i < std::stoi(list["items"]); ++i) names.push_back(list["item" + std::to_string(i)]);
  return names;
}

// Types a name into the name field (an empty one clears it).
void type_name(ManagerPc& pc, const std::string& name) {
  ASSERT_EQ(pc.simpc({"type-control", kPresets, "1001", name}), 0);
  if (name.empty()) ASSERT_EQ(pc.simpc({"key", kPresets, "Delete"}), 0);
  std::string shown;  // control states write a backslash twice
  for (char c : name) shown += c == '\\' ? std::string(2, c) : std::string(1, c);
  ASSERT_EQ(pc.state(kPresets, 1001)["text"], shown);
}

TEST(CardManagerPresets, AddRecallRenameRefuseHideAndDeleteThroughTheScreen) {
  ManagerPc pc("[card0]\nslot = 1\nsubsystem_id = 0x7F30\ndsp_version = 0x0105\ninput1 = tone 440 -6\n");
  ASSERT_TRUE(eventually([&] { return kx_get_num_quen_cards(pc.client()) == 1; }));
  auto& run = pc.start();
  HWND sheet = pc.window(kAlto);
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(SendMessageA(sheet, WM_GETICON, ICON_BIG, 0), 0) << "the sheet has the program's icon";

  // The sheet's Presets button: add "Live" with the settings as they are.
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "68001"}), 0);
  ASSERT_NE(pc.window(kPresets), nullptr);
  EXPECT_TRUE(listed(pc).empty());
  type_name(pc, "Live");
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "4"}), 0);
  EXPECT_EQ(listed(pc), std::vector<std::string>{"Live"});
  int master = pc.card_value(0, 0x81C401);
  Key live = query(pc, std::string(kStore) + "\\Live");
  EXPECT_EQ(live.dwords(), 74u);
  EXPECT_EQ(live.count_if("Volume Master    REG_DWORD    0x" + [&] {
              char b[16];
              std::snprintf(b, sizeof b, "%x", master);
              return std::string(b);
            }()),
            1);
  pc.screenshot(kPresets, "manager_presets");
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", kPresets}), 0);

  // A volume changed on the page; the Advanced page's Presets button; Recall brings it back.
  ASSERT_EQ(pc.simpc({"turn-control", kAlto, "1131", "-40"}), 0);
  ASSERT_TRUE(eventually([&] { return pc.card_value(0, 0x81C401) != master; }));
  ASSERT_EQ(pc.simpc({"select-control", kAlto, "12320", "Advanced"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "2202"}), 0);
  ASSERT_NE(pc.window(kPresets), nullptr);
  ASSERT_EQ(pc.simpc({"select-control", kPresets, "2201", "Live"}), 0);
  EXPECT_EQ(pc.state(kPresets, 1001)["text"], "Live") << "a chosen preset's name goes to the name field";
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "6"}), 0);
  EXPECT_TRUE(eventually([&] { return pc.card_value(0, 0x81C401) == master; }));

  // Escape with a new name renames the chosen preset, its 74 values kept, and the dialog stays.
  type_name(pc, "Live Show");
  ASSERT_EQ(pc.simpc({"key", kPresets, "Escape"}), 0);
  EXPECT_EQ(listed(pc), std::vector<std::string>{"Live Show"});
  Key renamed = query(pc, std::string(kStore) + "\\Live Show");
  EXPECT_EQ(renamed.dwords(), 74u);
  EXPECT_EQ(renamed.count_if("Volume Master"), 1);
  EXPECT_FALSE(query(pc, std::string(kStore) + "\\Live").exists);
  EXPECT_NE(FindWindowA(nullptr, kPresets), nullptr);

  // Names that are refused, each with its message; nothing is stored or listed.
  struct Refused {
    std::string name;
    const char* message;
  };
  const Refused refused[] = {
      {"", "Please type a name for the presets"},
      {"   ", "Please type a valid name for the presets"},
      {std::string(41, 'x'), "Please type a name of at most 40 characters for the presets"},
      {"Live\\Main", "Please type a valid name for the presets"},
  };
  for (const Refused& r : refused) {
    size_t before = count_of(pc.log("messagebox"), r.message);
    type_name(pc, r.name);
    ASSERT_EQ(pc.simpc({"click-control", kPresets, "4"}), 0);
    EXPECT_TRUE(eventually([&] { return count_of(pc.log("messagebox"), r.message) == before + 1; })) << r.name;
    EXPECT_EQ(listed(pc), std::vector<std::string>{"Live Show"}) << r.name;
  }
  EXPECT_FALSE(query(pc, std::string(kStore) + "\\Live").exists) << "no key made of a name's first part";
  EXPECT_FALSE(query(pc, std::string(kStore) + "\\" + std::string(41, 'x')).exists);

  // A name starting with a full stop is stored and listed now, not when the dialog opens again.
  type_name(pc, ".hidden");
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "4"}), 0);
  EXPECT_EQ(listed(pc), (std::vector<std::string>{"Live Show", ".hidden"}));
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", kPresets}), 0);
  ASSERT_EQ(pc.simpc({"click-control", kAlto, "68001"}), 0);
  ASSERT_NE(pc.window(kPresets), nullptr);
  EXPECT_EQ(listed(pc), std::vector<std::string>{"Live Show"});
  EXPECT_EQ(query(pc, std::string(kStore) + "\\.hidden").dwords(), 74u);

  // A rename onto another preset's name takes its place, listed once.
  type_name(pc, "Encore");
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "4"}), 0);
  EXPECT_EQ(listed(pc), (std::vector<std::string>{"Live Show", "Encore"}));
  type_name(pc, "Live Show");
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "2"}), 0);
  EXPECT_EQ(listed(pc), std::vector<std::string>{"Live Show"});
  EXPECT_EQ(query(pc, std::string(kStore) + "\\Live Show").dwords(), 74u);
  EXPECT_FALSE(query(pc, std::string(kStore) + "\\Encore").exists);

  // Delete: the last preset goes, the list and the name field are empty.
  ASSERT_EQ(pc.simpc({"select-control", kPresets, "2201", "Live Show"}), 0);
  ASSERT_EQ(pc.simpc({"click-control", kPresets, "5"}), 0);
  EXPECT_TRUE(listed(pc).empty());
  EXPECT_EQ(pc.state(kPresets, 1001)["text"], "");
  EXPECT_FALSE(query(pc, std::string(kStore) + "\\Live Show").exists);

  ASSERT_EQ(pc.simpc({"click-control", kPresets, "1"}), 0);
  ASSERT_EQ(pc.simpc({"wait-window", "--gone", kPresets}), 0);
  PostMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run.wait(), 0);
}

}  // namespace
