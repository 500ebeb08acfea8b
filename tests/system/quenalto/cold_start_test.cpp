// The service's cold start on booted machines: each card gets the image of
// its family (the 0x7F32 cards by the probe), a first main block with its
// rings, its type from the first MIB, the family's defaults in its DSP and
// its type in the store; and the service reports what it found.
#include <gtest/gtest.h>

#include <set>

#include "quen/card_types.h"
#include "quen/control_id.h"
#include "quen/mailbox.h"
#include "quenalto_pc.h"
#include "service_client.h"

namespace quenalto_test {
namespace {

using namespace quen;

struct CardExpectation {
  unsigned slot;
  // The firmware that ran on the card, in order: the Nova board answers the
  // probe's image and is reset; the Alto+ board never runs it.
  std::vector<std::string> firmware;
  uint32_t type;
  uint32_t sub_type;
  size_t blocks;  // DSP blocks of the family's chain
};

struct Machine {
  const char* name;
  const char* cards;
  std::vector<CardExpectation> expected;
};

// The default machine, and one with the other four card types.
const Machine kMachines[] = {
    {"default", "",
     {{1, {"quenvnov", "none", "quenvnov"}, CARD_VIREO_NOVA, 0, 52},
      {2, {"quenplus"}, CARD_QUEN_ALTO_PLUS, 1, 7},
      {3, {"quenmira"}, CARD_QUEN_MIRA, 0, 5},
      {4, {"quenvire"}, CARD_VIREO_KAPPA, 0, 48}}},
    {"others",
     "[card0]\nslot = 1\nsubsystem_id = 0x7F30\n"
     "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x400000\n"
     "[card2]\nslot = 3\nsubsystem_id = 0x7F34\n"
     "[card3]\nslot = 4\nsubsystem_id = 0x7F33\n",
     {{1, {"quenhost"}, CARD_QUEN_ALTO, 0, 6},
      {2, {"quenplus"}, CARD_QUEN_SOLA, 1, 7},
      {3, {"quenvire"}, CARD_VIREO_DUO, 0, 48},
      {4, {"quenmira"}, CARD_MIRA_V2, 0, 5}}},
};

void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.name; }

class ColdStart : public ::testing::TestWithParam<Machine> {};

std::string stored_type(unsigned card) {
  HKEY key = nullptr;
  const std::string path = "Software\\Quenalto\\card " + std::to_string(card) + "\\controls";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "no key";
  char data[16] = {};
  DWORD size = sizeof data - 1, type = 0;
  LONG e = RegQueryValueExA(key, "00000000", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return e == ERROR_SUCCESS ? std::string(data, size) : "no value";
}

TEST_P(ColdStart, EachCardRunsItsFamilysImageChainAndDefaults) {
  QuenaltoPc pc({.cards = GetParam().cards});
  ASSERT_EQ(pc.error(), "");
  ASSERT_TRUE(pc.service_running());
  ServiceClient client;
  ASSERT_TRUE(client.connect());
  const uint32_t id = client.open(nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(client.word0(code_kx_get_num_quen_cards, {id}), 4u);

  for (size_t card = 0; card < GetParam().expected.size(); ++card) {
    const CardExpectation& want = GetParam().expected[card];
    SCOPED_TRACE("card " + std::to_string(card));
    std::vector<std::string> firmware;
    for (const DspEntry& e : pc.dsp(want.slot))
      if (!e.firmware.empty()) firmware.push_back(e.firmware);
    EXPECT_EQ(firmware, want.firmware);

    // The service runs before its cards' DSPs have taken the whole chain:
    // wait until every block has arrived, then look at what they took.
    const auto block_names = [&] {
      std::set<std::string> names;
      for (const auto& m : pc.messages_since_start(want.slot))
        if (auto parsed = sim::dsp::parse_message(m); parsed.message) names.insert(sim::dsp::block_name(*parsed.message));
      return names;
    };
    EXPECT_TRUE(eventually([&] { return block_names().size() >= want.blocks; }));
    const auto messages = pc.messages_since_start(want.slot);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0][0], MAIN_BLOCK_HEADER) << "the main block comes first";
    EXPECT_EQ(messages[0][1] & 0xFFFF00, 0x010000u) << "with the first input ring's size";
    sim::dsp::DspState dsp;
    std::set<std::string> blocks;
    for (const auto& m : messages) {
      auto parsed = sim::dsp::parse_message(m);
      ASSERT_TRUE(parsed.message) << parsed.refusal;
      blocks.insert(sim::dsp::block_name(*parsed.message));
      dsp.apply(m);
    }
    EXPECT_EQ(blocks.size(), want.blocks) << "every item of the chain posted its block";

    const ServiceClient::Reply info = client.call(code_kx_get_quen_card_info, {id, static_cast<uint32_t>(card)});
    EXPECT_EQ(info[0], 1u);
    EXPECT_EQ(info[1], want.type);
    EXPECT_EQ(info[2], want.sub_type);
    char type_text[9];
    std::snprintf(type_text, sizeof type_text, "%08X", want.type);
    EXPECT_EQ(stored_type(static_cast<unsigned>(card)), type_text);
    EXPECT_EQ(client.get(id, static_cast<uint32_t>(card), GET_MEASURED_RATE) % 10, 0u);
    EXPECT_NE(client.get(id, static_cast<uint32_t>(card), GET_DSP_VERSION), ~0u);
  }
  EXPECT_EQ(client.close(id), 1u);
  EXPECT_NE(pc.log("quenalto").find("All systems started"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Machines, ColdStart, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenalto_test
