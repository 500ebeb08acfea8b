// The control store in the machine's registry: its layout, enumeration in
// last-write order, restore into a chain, damaged values, other processes.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "control_store.h"
#include "message_generator.h"
#include "quen/result_codes.h"
#include "scripted_card.h"
#include "test_items.h"
#include "test_machine.h"
#include "unique_key.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;
using Stored = std::vector<std::pair<ControlId, uint32_t>>;

class Store : public TestMachine {
 protected:
  Stored enumerate(uint32_t card) {
    Stored values;
    ControlId id = 0;
    uint32_t value = 0;
    for (uint32_t r = store.first_value(card, id, value); r == 0; r = store.next_value(card, id, value))
      values.emplace_back(id, value);
    store.close(card);
    return values;
  }
  // Puts a value into the card's key as some other writer might have left it.
  void plant(uint32_t card, const char* name, DWORD type, const std::string& data) {
    advapi::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ControlStore::key_path(card).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }

  ControlStore store;
};

TEST_F(Store, ValuesAreEightHexDigitsWithoutNulUnderTheCardsKey) {
  ASSERT_EQ(store.write(1, SET_CARD_SYNC_MODE, 2), 0u);
  ASSERT_EQ(store.write(1, GET_DSP_VERSION, 0xFFFFFFF3), 0u);

  advapi::UniqueKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenalto\\card 1\\controls", 0, KEY_READ, key.put()), 0);
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"00002601", "00000002"}, {"00005701", "FFFFFFF3"}};
  for (const auto& c : cases) {
    char data[80];
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExA(key.get(), c.name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), 0) << c.name;
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(std::string(data, size), c.text);  // 8 bytes, no NUL
  }

  uint32_t value = 0;
  EXPECT_EQ(store.read(1, GET_DSP_VERSION, value), 0u);
  EXPECT_EQ(value, 0xFFFFFFF3u);
  EXPECT_EQ(store.read(1, 0x2602, value), CS_VALUE_ERROR);
  EXPECT_EQ(store.read(0, SET_CARD_SYNC_MODE, value), CS_VALUE_ERROR);  // another card's key
}

TEST_F(Store, RefusesWhatIsNotOpenOrNotACard) {
  ControlId id = 0;
  uint32_t value = 0;
  EXPECT_EQ(store.first_value(2, id, value), CS_EMPTY_ERROR);  // the key is created empty
  store.close(2);
  EXPECT_EQ(store.next_value(2, id, value), CS_NOT_OPEN_ERROR);
  EXPECT_EQ(store.open(4), PMS_BAD_CARD_INDEX_ERROR);
  EXPECT_EQ(store.write(4, 1, 1), PMS_BAD_CARD_INDEX_ERROR);
  EXPECT_EQ(store.read(7, 1, value), PMS_BAD_CARD_INDEX_ERROR);
  // Unlike open, write and read, next_value reports an impossible card as not open.
  EXPECT_EQ(store.next_value(9, id, value), CS_NOT_OPEN_ERROR);
}

TEST_F(Store, EnumerationFollowsTheLastWrites) {
  store.write(0, 0, 3);
  store.write(0, SET_CARD_SYNC_MODE, 2);
  store.write(0, SET_CARD_SAMPLE_RATE, 450000);
  store.write(0, SET_CARD_SYNC_MODE, 1);
  store.open(0);  // an open key stays open through writes
  store.write(0, SET_CARD_SAMPLE_RATE, 460000);
  // Writing the same value again still counts as a write and moves the identifier to the end. The
  // last writes are therefore sync mode, sample rate, then 0, although 0 was also the first one
  // written.
  store.write(0, 0, 3);
  EXPECT_EQ(enumerate(0), (Stored{{SET_CARD_SYNC_MODE, 1}, {SET_CARD_SAMPLE_RATE, 460000}, {0, 3}}));
}

TEST_F(Store, RestoreEndsInTheStateLastSet) {
  ScriptedCard card;
  MessageGenerator generator(card, seconds_per_read_clock());
  ASSERT_EQ(generator.initialise(3, card.buffer_map()), 0u);
  {
    TestFamily family(&generator, 3, &store);
    family.build_chain();
    family.set_card_type(5);
    family.store_card_type();
    // Two identifiers write the same DSP word: the last set wins.
    EXPECT_EQ(family.set_control(MainBlockItem::kClock, 2), PMS_CHANGED_REFRESH);
    EXPECT_EQ(family.set_control(MAIN_BLOCK_WORDS | MainBlockItem::kClockWord, 0x7), PMS_CHANGED_REFRESH);
    // Setting the clock again makes it the later write of the two. A restore in last-write order
    // applies the raw word 0x7 first and the clock 2 after it, which ends in 0x102; the opposite
    // order would let the raw word win.
    EXPECT_EQ(family.set_control(MainBlockItem::kClock, 2), PMS_CHANGED_REFRESH);
    EXPECT_EQ(family.set_control(MTC_FRAME_RATE, 25), PMS_CHANGED);
  }
  while (generator.queued() != 0) generator.flush_to_mob();
  TestFamily restored(&generator, 3, &store);
  restored.build_chain();
  EXPECT_EQ(restored.load_all(), 0u);
  uint32_t value = 0;
  EXPECT_EQ(restored.get_control(MAIN_BLOCK_WORDS | MainBlockItem::kClockWord, value), 0u);
  EXPECT_EQ(value, 0x102u);
  EXPECT_EQ(restored.get_control(MTC_FRAME_RATE, value), 0u);
  EXPECT_EQ(value, 25u);
  // The queue was emptied before the restore, so a message found here could only come from
  // building or loading the second chain.
  EXPECT_EQ(generator.queued(), 0u);  // restored without posting

  TestFamily empty_key(&generator, 2, &store);
  empty_key.build_chain();
  // A key without values is no error for load_all, although first_value answers CS_EMPTY_ERROR for
  // one. The controls keep their initial values.
  EXPECT_EQ(empty_key.load_all(), 0u);
  EXPECT_EQ(empty_key.get_control(MTC_FRAME_RATE, value), 0u);
  EXPECT_EQ(value, 0u);
}

TEST_F(Store, DamagedValuesAreSkippedAndLogged) {
  store.write(1, MTC_ENABLE, 1);
  plant(1, "00002A0B", REG_DWORD, std::string("\x01\x00\x00\x00", 4));  // wrong type
  plant(1, "00002A0C", REG_SZ, "0000ZZ12");                             // not hexadecimal
  plant(1, "00002A1C", REG_SZ, "123");                                  // too short
  plant(1, "Frame", REG_SZ, "00000019");                                // not an identifier
  plant(1, "00002A1A", REG_SZ, std::string(100, '0'));                  // longer than a value can be
  plant(1, "00002A1B", REG_SZ, "0000001e");                             // lower case is still hex
  // A good value written after the damaged ones shows that the listing goes on past them instead
  // of stopping at the first.
  store.write(1, MTC_FRAME_RATE, 30);

  EXPECT_EQ(enumerate(1), (Stored{{MTC_ENABLE, 1}, {0x2A1B, 0x1E}, {MTC_FRAME_RATE, 30}}));
  const std::string log = log_text("quenalto");
  for (const char* name : {"00002A0B", "00002A0C", "00002A1C", "Frame"})
    EXPECT_NE(log.find(std::string("skipped damaged stored value \"") + name), std::string::npos) << name << log;
  EXPECT_NE(log.find("too long"), std::string::npos) << log;

  uint32_t value = 0;
  EXPECT_EQ(store.read(1, 0x2A0C, value), CS_VALUE_ERROR);
  EXPECT_NE(log_text("quenalto").find("damaged stored value \"00002A0C\""), std::string::npos);
}

TEST_F(Store, AnotherProcessSeesTheValues) {
  store.write(0, SET_CARD_SYNC_MODE, 2);
  store.write(0, MTC_FRAME_RATE, 25);
  store.write(0, SET_CARD_SYNC_MODE, 9);

  const auto child = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "service_store_child";
  // SIMPC_ROOT hands the child this test's machine root, so both processes work on the same
  // registry. The last argument is the card index.
  const std::string command = "SIMPC_ROOT='" + root_.string() + "' '" + child.string() + "' 0";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  std::array<char, 256> buffer;
  while (fgets(buffer.data(), buffer.size(), out) != nullptr) text += buffer.data();
  EXPECT_EQ(pclose(out), 0);
  // Sync mode was written first but also last, so it follows the frame rate. The values are
  // hexadecimal: 25 is 0x19.
  EXPECT_EQ(text, "00002A0D=00000019\n00002601=00000009\n");
}

}  // namespace
