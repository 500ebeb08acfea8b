// The registry store and the value strings.
#include <algorithm>

#include "preset_test_support.h"
#include "preset_values.h"

namespace {

using namespace presets;
using preset_test::FakeTarget;
using preset_test::StoreTest;

TEST(PresetKeys, NamesAreDecimalWithoutLeadingZeros) {
  EXPECT_EQ(PresetNameKey(0), "Presets0");
  EXPECT_EQ(PresetNameKey(12), "Presets12");
  EXPECT_EQ(PresetValueKey(7), "Presets7Value");
  EXPECT_EQ(TypeKeyPath("Nova_A", "General Presets"), "SOFTWARE\\Quenalto\\Presets\\Nova_A\\General Presets");
}

TEST_F(StoreTest, ValuesAreReadAsTextWhateverTheirTypeAndWrittenWithTheirZero) {
  auto key = Type("Nova_A", "General Presets");
  ASSERT_TRUE(key.WriteText("Presets0", "Added", REG_EXPAND_SZ));
  std::string raw = "Plain";  // stored without a terminating zero
  RegSetValueExA(key.handle(), "Presets1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(raw.data()), 5);
  EXPECT_EQ(key.ReadText("Presets0"), "Added");
  EXPECT_EQ(key.ReadText("Presets1"), "Plain");
  EXPECT_EQ(key.ReadText("Presets2"), std::nullopt);

  DWORD type = 0, size = 0;
  RegQueryValueExA(key.handle(), "Presets0", nullptr, &type, nullptr, &size);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(key.ReadCount(), std::nullopt);
  ASSERT_TRUE(key.WriteCount(3));
  EXPECT_EQ(key.ReadCount(), 3);
}

TEST_F(StoreTest, FindingANameComparesWholeNamesOfAnyLengthAndReportsHoles) {
  const std::string long_name(300, 'x');
  Fill("Nova_A", "General Presets", {"Default Presets", "Live", long_name}, {"", "", ""});
  auto key = Type("Nova_A", "General Presets");
  std::vector<std::string> messages;
  MessageSink sink = [&](const std::string& text, const std::string& caption) {
    messages.push_back(caption + ": " + text);
  };
  EXPECT_TRUE(FindPresetName(key, "Live", 3, sink));
  EXPECT_FALSE(FindPresetName(key, "live", 3, sink));
  EXPECT_FALSE(FindPresetName(key, "Liv", 3, sink));
  EXPECT_TRUE(FindPresetName(key, long_name, 3, sink));
  EXPECT_FALSE(FindPresetName(key, long_name + "y", 3, sink));
  EXPECT_TRUE(messages.empty());

  const std::string path = TypeKeyPath("Nova_A", "General Presets");
  EXPECT_EQ(FindPresetInRegistry(long_name, path, sink), 2);
  EXPECT_EQ(FindPresetInRegistry("Studio", path, sink), -1);
  EXPECT_EQ(FindPresetInRegistry("Live", TypeKeyPath("Nova_A", "EQ Presets"), sink), -1);

  // A hole: the search says so and goes on.
  key.DeleteValue("Presets1");
  EXPECT_EQ(FindPresetInRegistry(long_name, path, sink), 2);
  EXPECT_EQ(messages, std::vector<std::string>{"Seaching of Presets records: The structure of registry is failed"});
}

TEST_F(StoreTest, DefaultPresetsNeedEveryTypeWithItsNamedFirstEntry) {
  const auto& defaults = NovaPresetPanel().defaults;
  EXPECT_FALSE(HaveDefaultPresets("Nova_A", defaults));
  Fill("Nova_A", "General Presets", {"Default Presets"}, {"1;"});
  EXPECT_FALSE(HaveDefaultPresets("Nova_A", defaults));
  Fill("Nova_A", "Routing Presets", {"Default Routing"}, {"1;"});
  EXPECT_TRUE(HaveDefaultPresets("Nova_A", defaults));
  EXPECT_FALSE(HaveDefaultPresets("Kappa", defaults));

  Type("Nova_A", "Routing Presets").WriteCount(0);
  EXPECT_FALSE(HaveDefaultPresets("Nova_A", defaults));
  Fill("Nova_A", "Routing Presets", {"Default routing"}, {"1;"});
  EXPECT_FALSE(HaveDefaultPresets("Nova_A", defaults));
}

// A card whose every control of the Nova tables reads as a number of its own.
FakeTarget NovaCard() {
  FakeTarget card;
  int n = 0;
  for (const auto& group : NovaPresetPanel().groups)
    for (const auto& item : group.items)
      for (size_t s = 0; s < item.ids.size(); ++s) {
        if (item.kind == PresetItem::Kind::PanelState) {
          card.states[item.ids[s]] = s % 2;
        } else if (item.ids[s] != 0 && item.ids[s] != kConstantLinkMarker) {
          card.controls[item.ids[s]] = 100 + n++;
        }
        if (s < item.partner_ids.size() && item.partner_ids[s]) card.controls[item.partner_ids[s]] = 0;
      }
  return card;
}

TEST(PresetValues, TheNovaGeneralValueHasItsTwentyGroupsOfAHundredNumbers) {
  FakeTarget card = NovaCard();
  card.controls[0x012201] = 1;  // pair 1-2 linked
  card.controls.erase(0x6301);  // brightness cannot be read
  std::string value = BuildPresetValue(NovaPresetPanel(), 0, 1, card);
  EXPECT_EQ(std::count(value.begin(), value.end(), ','), 80);
  EXPECT_EQ(std::count(value.begin(), value.end(), ';'), 20);
  EXPECT_EQ(CountSeparators(value), ExpectedSeparators("Nova_A", "General Presets"));
  auto groups = SplitPresetGroups(value);
  ASSERT_EQ(groups.size(), 20u);
  // Strip 2 stores its pair's link (the card has none of its own).
  auto third = [](const std::string& g) {
    size_t a = g.find(',') + 1, b = g.find(',', a) + 1, c = g.find(',', b);
    return g.substr(b, c - b);
  };
  EXPECT_EQ(third(groups[0]), "1");
  EXPECT_EQ(third(groups[1]), "1");
  EXPECT_EQ(groups[8].substr(0, 2), "1,");  // S/PDIF strip
  EXPECT_EQ(groups[17], "0;");              // brightness: an unreadable control gives 0
  EXPECT_EQ(CountSeparators(BuildPresetValue(NovaPresetPanel(), 4, 1, card)), 10);
}

TEST(PresetValues, ApplyingAGeneralValueWritesBackWhatWasBuilt) {
  FakeTarget from = NovaCard();
  from.states[2] = 1;  // solo of strip 3
  std::string value = BuildPresetValue(NovaPresetPanel(), 0, 1, from);

  FakeTarget to;
  RecallPresetValue(NovaPresetPanel(), 0, 1, value, to);
  for (const auto& group : NovaPresetPanel().groups)
    for (const auto& item : group.items)
      for (size_t s = 0; s < item.ids.size(); ++s) {
        int id = item.ids[s];
        bool even_link = (id & 0xFFFF) == 0x2201 && s % 2 == 1;
        if (item.kind == PresetItem::Kind::PanelState || id == 0 || id == kConstantLinkMarker || even_link) continue;
        EXPECT_EQ(to.controls[id], from.controls[id]) << std::hex << id;
      }
  EXPECT_EQ(to.states[2], 1);
  // Partners: the S/PDIF and monitor gains are told about, the playback pair's is not.
  EXPECT_EQ(to.controls[0x0A0401], from.controls[0x090401]);
  EXPECT_EQ(to.controls[0x420401], from.controls[0x410401]);
  EXPECT_EQ(to.controls[0x820401], from.controls[0x810401]);
  auto told = [&](int id) { return std::count(to.told.begin(), to.told.end(), id); };
  EXPECT_EQ(told(0x0A0401), 1);
  EXPECT_EQ(told(0x820401), 1);
  EXPECT_EQ(told(0x420401), 0);
  // Never written: the S/PDIF pair's link, and links of even strips.
  EXPECT_EQ(to.controls.count(kConstantLinkMarker), 0u);
  EXPECT_EQ(std::count(to.writes.begin(), to.writes.end(), 0x012201), 1);
  EXPECT_EQ(to.controls.count(0x022201), 0u);
  // A solo flag changes no mute.
  EXPECT_EQ(to.controls[0x030601], from.controls[0x030601]);
}

TEST(PresetValues, TokensThatDoNotParseAndMissingTokensLeaveTheirItems) {
  const PresetGroup& routing = NovaPresetPanel().groups[4];
  FakeTarget card;
  for (int id = 0x6041; id <= 0x604A; ++id) card.controls[id] = 7;
  ApplyPresetGroup(routing, 1, "1,x,,3 ,+4,99999999999,-2;", card);
  std::vector<int> got;
  for (int id = 0x6041; id <= 0x604A; ++id) got.push_back(card.controls[id]);
  EXPECT_EQ(got, (std::vector<int>{1, 7, 7, 3, 4, 7, -2, 7, 7, 7}));
  // More tokens than items are ignored.
  ApplyPresetGroup(NovaPresetPanel().groups[5], 1, "5,6,7;", card);
  EXPECT_EQ(card.controls[0x2601], 5);
  EXPECT_EQ(card.writes.size(), 5u);
}

TEST(PresetValues, ALinkedPartnerGetsTheWholeGroup) {
  // A panel whose Compressor type is one group of strips 1-4.
  PresetPanel panel;
  PresetGroup comp{"compressor", {}};
  PresetItem threshold, ratio;
  for (int s = 1; s <= 4; ++s) {
    threshold.ids.push_back(s << 16 | 0x0701);
    ratio.ids.push_back(s << 16 | 0x0702);
  }
  comp.items = {threshold, ratio};
  panel.groups = {comp};
  panel.dialog_types = {{"General Presets", "Default Presets", {{0, 1}, {0, 2}}, false, false},
                        {"Compressor Presets", "Default Comp", {{0, 0}}, true, false}};
  FakeTarget card;
  card.linked[1] = true;  // strips 3 and 4
  const std::string value = "-123456789,12345678;";
  RecallPresetValue(panel, 1, 4, value, card, &card);
  EXPECT_EQ(card.controls[0x040701], -123456789);
  EXPECT_EQ(card.controls[0x030701], -123456789);
  EXPECT_EQ(card.controls[0x030702], 12345678);
  RecallPresetValue(panel, 1, 1, value, card, &card);  // strips 1-2 are not linked
  EXPECT_EQ(card.controls.count(0x020701), 0u);
}

}  // namespace
