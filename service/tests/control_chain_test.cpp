// A card's control chain: the walk, the item base, the settings store, and
// set with persistence into the control store and the DSP.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "control_store.h"
#include "message_generator.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "scripted_card.h"
#include "test_items.h"
#include "unique_key.h"
#include "test_machine.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;
using Words = std::vector<uint32_t>;

std::string stored(uint32_t card, ControlId id) {
  advapi::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ControlStore::key_path(card).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return "<no key>";
  char data[80];
  DWORD size = sizeof data;
  const LONG error = RegQueryValueExA(key.get(), ControlStore::value_name(id).c_str(), nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(data), &size);
  return error == ERROR_SUCCESS ? std::string(data, size) : "<none>";
}

class Chain : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    ASSERT_EQ(generator.initialise(1, card.buffer_map()), 0u);
    ASSERT_EQ(family.build_chain(), 0u);
  }
  // Posts what is queued and returns the messages the DSP received since last time.
  std::vector<Words> received() {
    while (generator.queued() != 0) generator.flush_to_mob();
    auto messages = std::move(card.messages);
    card.messages.clear();
    return messages;
  }

  ScriptedCard card;
  MessageGenerator generator{card, seconds_per_read_clock()};
  ControlStore store;
  TestFamily family{&generator, 1, &store};
};

TEST_F(Chain, WalkAnswersFromTheFirstItemThatKnowsTheIdentifier) {
  enum Op { Get, Set };
  struct Case {
    Op op;
    ControlId id;
    uint32_t value;
    uint32_t result;
    uint32_t read = 0;  // the value a get gives
  } cases[] = {
      {Get, 0x123456, 0, PMS_UNKNOWN_CONTROL_ERROR},
      {Set, 0x6201, 1, PMS_UNKNOWN_CONTROL_ERROR},          // no such item in this chain
      {Set, 0x2A0F, 1, PMS_UNKNOWN_CONTROL_ERROR},          // the settings store lets it pass
      {Set, STOP_SERVICE, 0, PMS_UNKNOWN_CONTROL_ERROR},
      {Get, 0x000005, 0, PMS_NO_MEMORY_ERROR},              // class 0, unknown to the settings store
      {Get, kFaderClass | 3, 0, PMS_BAD_PARAMETER_ERROR},   // past the 3 words
      {Get, MAIN_BLOCK_WORDS | 0x3F, 0, PMS_BAD_PARAMETER_ERROR},
      {Set, kFaderClass | 1, 7, PMS_CHANGED},
      {Set, kFaderClass | 1, 7, PMS_UNCHANGED},
      {Get, kFaderClass | 1, 0, PMS_UNCHANGED, 7},
      {Set, kOptionClass, 0x0009, PMS_CHANGED},             // the header keeps its code byte
      {Get, kOptionClass, 0, PMS_UNCHANGED, 0x850009},
      {Set, kOptionClass, 0x7F0009, PMS_UNCHANGED},         // only the low 16 bits count
      {Set, MainBlockItem::kClock, 2, PMS_CHANGED_REFRESH},
      {Set, DIRECTSOUND_BUFFER, 10, PMS_BAD_VALUE_ERROR},
      {Set, DIRECTSOUND_BUFFER, 640, PMS_CHANGED},
      {Set, SET_DSP_BUFFER_SIZE, 64, PMS_BAD_VALUE_ERROR},
      {Set, REFUSED_CONTROL, 0, PMS_BAD_PARAMETER_ERROR},
      {Get, REFUSED_CONTROL, 0, PMS_BAD_PARAMETER_ERROR},
      {Set, MTC_ENABLE, 1, PMS_CHANGED},
      {Get, MTC_ENABLE, 0, PMS_UNCHANGED, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.op == Get ? "get " : "set ") << std::hex << c.id);
    if (c.op == Set) {
      EXPECT_EQ(family.set_control_unsaved(c.id, c.value), c.result);
    } else {
      uint32_t value = 0;
      EXPECT_EQ(family.get_control(c.id, value), c.result);
      EXPECT_EQ(value, c.read);
    }
  }
  EXPECT_TRUE(received().empty());  // items post only when enabled and flushed
  EXPECT_EQ(stored(1, kFaderClass | 1), "<no key>");
}

TEST_F(Chain, CardWithoutChainRefusesEverything) {
  TestFamily empty(&generator, 2, &store);
  uint32_t value = 0;
  EXPECT_EQ(empty.get_control(SET_CARD_SYNC_MODE, value), PMS_NO_CHAIN_ERROR);
  EXPECT_EQ(empty.set_control(SET_CARD_SYNC_MODE, 1), PMS_NO_CHAIN_ERROR);
  EXPECT_EQ(empty.set_control_unsaved(SET_CARD_SYNC_MODE, 1), PMS_NO_CHAIN_ERROR);
  EXPECT_EQ(empty.load_all(), PMS_NO_CHAIN_ERROR);
  EXPECT_EQ(empty.flush(), PMS_NO_CHAIN_ERROR);
}

TEST_F(Chain, StartPostsEveryMessageOnceInChainOrder) {
  family.start();
  const std::vector<Words> messages = received();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].size(), 63u);
  EXPECT_EQ(messages[0][0], MAIN_BLOCK_HEADER);
  EXPECT_EQ(messages[1], (Words{0xCD0003, 0, 0}));
  EXPECT_EQ(messages[2], (Words{0x850001}));
  family.flush();
  EXPECT_TRUE(received().empty());
}

TEST_F(Chain, ChangedValueIsStoredAndPostedOnce) {
  family.start();
  received();
  EXPECT_EQ(family.set_control(kFaderClass | 2, 0x7FB260), PMS_CHANGED);
  EXPECT_EQ(stored(1, kFaderClass | 2), "007FB260");
  EXPECT_EQ(received(), (std::vector<Words>{{0xCD0003, 0, 0x7FB260}}));

  // Setting it again changes nothing: no post, and no write (the stored text
  // planted here would otherwise be replaced).
  {
    advapi::UniqueKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ControlStore::key_path(1).c_str(), 0, KEY_ALL_ACCESS, key.put()), 0);
    RegSetValueExA(key.get(), "00010402", 0, REG_SZ, reinterpret_cast<const BYTE*>("00000001"), 8);
  }
  EXPECT_EQ(family.set_control(kFaderClass | 2, 0x7FB260), PMS_UNCHANGED);
  EXPECT_EQ(stored(1, kFaderClass | 2), "00000001");
  EXPECT_TRUE(received().empty());

  // Without saving: the DSP words change, nothing is stored or posted.
  EXPECT_EQ(family.set_control_unsaved(kFaderClass | 1, 5), PMS_CHANGED);
  EXPECT_EQ(stored(1, kFaderClass | 1), "<none>");
  EXPECT_TRUE(received().empty());
  // The next post of the item carries it.
  EXPECT_EQ(family.set_control(kFaderClass | 2, 0), PMS_CHANGED);
  EXPECT_EQ(received(), (std::vector<Words>{{0xCD0003, 5, 0}}));
}

TEST_F(Chain, ChangeOfTheWholeChainRefreshesEveryItem) {
  family.start();
  received();
  EXPECT_EQ(family.set_control(MainBlockItem::kClock, 2), PMS_CHANGED_REFRESH);
  EXPECT_EQ(stored(1, MainBlockItem::kClock), "00000002");
  const std::vector<Words> messages = received();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0][0], MAIN_BLOCK_HEADER);
  EXPECT_EQ(messages[0][MainBlockItem::kClockWord], 0x102u);
  EXPECT_EQ(messages[1][0], 0xCD0003u);
  EXPECT_EQ(messages[2][0], 0x850001u);
}

TEST_F(Chain, RefusedPostIsRepeatedByTheNextSetOfTheSameValue) {
  family.start();
  received();
  const uint32_t filler = 0x890000;
  while (generator.enqueue(&filler, 1)) {
  }
  EXPECT_EQ(family.set_control(kFaderClass | 1, 9), PMS_CHANGED);  // the queue is full
  EXPECT_TRUE(family.fader->dirty());
  while (generator.queued() != 0) generator.flush_to_mob();
  card.messages.clear();

  EXPECT_EQ(family.set_control(kFaderClass | 1, 9), PMS_UNCHANGED);
  EXPECT_FALSE(family.fader->dirty());
  EXPECT_EQ(received(), (std::vector<Words>{{0xCD0003, 9, 0}}));
}

TEST(SettingsStore, CardStatusAndSignalStates) {
  SettingsStore store(nullptr);
  struct Case {
    uint32_t write_channel;
    uint32_t value;
    uint32_t read_channel;
    uint32_t state;
  } cases[] = {
      {0x00, 0x123456, 0x00, 0x123456},  // the card status word, kept as it is
      {0x01, 0x020000, 0x01, 2},         // bits 16-17
      {0x01, 0x030000, 0x02, 3},         // inputs 1 and 2 read slot 1
      {0x03, 0x810000, 0x05, 4},         // bit 23: state 4; input 5 reads slot 3
      {0x41, 0x010000, 0x42, 1},         // outputs 0x41 and 0x42 read slot 0x41
      {0x43, 0x020000, 0x45, 2},         // output 0x45 reads slot 0x43
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.write_channel << " " << c.read_channel);
    EXPECT_EQ(store.set(control_id(c.write_channel, 0x59, 1), c.value), PMS_UNCHANGED);
    uint32_t value = 0;
    EXPECT_EQ(store.get(control_id(c.read_channel, 0x59, 1), value), PMS_UNCHANGED);
    EXPECT_EQ(value, c.state);
  }
  for (uint32_t channel : {0x0Du, 0x47u, 0x81u}) {
    EXPECT_EQ(store.set(control_id(channel, 0x59, 1), 0), PMS_BAD_PARAMETER_ERROR) << channel;
  }
  uint32_t value = 0;
  EXPECT_EQ(store.get(control_id(0x81, 0x59, 1), value), PMS_BAD_PARAMETER_ERROR);
}

}  // namespace
