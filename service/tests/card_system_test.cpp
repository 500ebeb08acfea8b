// Creating and destroying the card system against scripted cards: the
// firmware each card gets (the 0x7F32 probe), the type from the first MIB,
// what the driver learns, and every way creation can end early.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>

#include "card_system.h"
#include "manager_fixture.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto::test {
namespace {

using namespace quen;

// Card c has its mailboxes at (c + 1) * 0x100000, so card 0 starts at 0x100000 and card 3 at
// 0x400000. mapped_address() turns this around to find the card, which is why map_buffers() must
// hand out addresses of the same form.
constexpr uint32_t kCardSpan = 0x100000;  // each card's mailboxes at its own addresses

// A slot is both script and record: a test fills in the answers before create(), and events keeps
// the firmware steps in the order they came, so a test can compare the whole sequence.
struct ScriptedSlot {
  ScriptedCard dsp;
  CardPciInfo pci{};
  // Any value but 0 makes map_buffers() return it before the map is written.
  uint32_t map_result = 0;
  // When false, command_63 still returns its status but no MIB is published, which create()
  // reports as SYSTEM_MIB_LATE.
  bool answers_mib = true;
  uint32_t bit5 = 0;                 // after a download of the Nova image
  uint32_t bits34_after_probe = 0;   // status bits 3 and 4 then (0: an Alto+ board)
  std::array<uint32_t, 64> mib{};
  std::vector<std::string> events;   // "select", "block N", "start", "reset"
};

// Plays the driver and the ring port for up to MAX_CARDS cards. Most calls go on to the
// ScriptedCard of the slot; the firmware calls are recorded instead, and the first word of a
// downloaded image decides whether the next start counts as the probe. While a card is probing,
// its status bits 3 and 4 come from the slot and not from the scripted card.
class ScriptedSystem : public CardSystemDriver, public RingPort {
 public:
  explicit ScriptedSystem(uint32_t count) : count(count) {}

  // Creates the slot on first use, so merely asking for it makes the card exist for pci_info() and
  // mapped_address(). Those two look at slots directly for that reason. The index is not checked
  // and must be below MAX_CARDS.
  ScriptedSlot& slot(uint32_t c) {
    auto& s = slots[c];
    if (!s) s = std::make_unique<ScriptedSlot>();
    return *s;
  }

  // ---- DriverAccess ----
  uint32_t status_bit3(uint32_t c) override { return probing(c) ? slot(c).bits34_after_probe & 0x08 : slot(c).dsp.status_bit3(c); }
  uint32_t status_bit4(uint32_t c) override { return probing(c) ? slot(c).bits34_after_probe & 0x10 : slot(c).dsp.status_bit4(c); }
  void command_61(uint32_t c) override { slot(c).dsp.command_61(c); }
  void announce_buffers(uint32_t c) override { slot(c).dsp.announce_buffers(c); }
  // The MIB is published only after the scripted card has taken the command, and the status
  // returned is the one from before publishing.
  uint32_t command_63(uint32_t c) override {
    const uint32_t status = slot(c).dsp.command_63(c);
    if (slot(c).answers_mib) slot(c).dsp.publish_mib(slot(c).mib);
    return status;
  }
  uint32_t command_77(uint32_t c) override { return slot(c).dsp.command_77(c); }
  // For 0x200000 the division gives 2, less 1 is card 1, and the remainder 0 lands on kMibAddress.
  // An address below kCardSpan wraps around to 0xFFFFFFFF and is refused by the range check before
  // slots is indexed.
  void* mapped_address(uint32_t address) override {
    const uint32_t c = address / kCardSpan - 1;
    if (c >= MAX_CARDS || !slots[c]) return nullptr;
    return slots[c]->dsp.mapped_address(ScriptedCard::kMibAddress + address % kCardSpan);
  }

  // ---- CardSystemDriver ----
  uint32_t card_count() override { return count; }
  std::optional<CardPciInfo> pci_info(uint32_t c) override {
    if (!slots[c]) return std::nullopt;
    return slots[c]->pci;
  }
  // Keeps just the subsystem_id, the field in which the service hands the card type back to the
  // driver.
  bool set_card_info(uint32_t c, const CardPciInfo& info) override {
    card_info[c] = info.subsystem_id;
    return true;
  }
  // The scripted card's own map is copied first and its two mailbox addresses replaced afterwards;
  // the other way round the copy would undo them and the cards would share addresses.
  uint32_t map_buffers(uint32_t c, CardBufferMap* map) override {
    if (slot(c).map_result != 0) return slot(c).map_result;
    *map = slot(c).dsp.buffer_map();
    map->words[MAP_MIB_ADDRESS] = (c + 1) * kCardSpan;
    map->words[MAP_MOB_ADDRESS] = (c + 1) * kCardSpan + MAILBOX_BYTES;
    return 0;
  }
  uint32_t status_bit5(uint32_t c) override { return slot(c).bit5; }
  // Ends the probe, so status bits 3 and 4 come from the scripted card again. starts_ is left
  // alone, so the second start of the Nova image is an ordinary one.
  uint32_t reset_card(uint32_t c) override {
    slot(c).events.push_back("reset");
    probing_[c] = false;
    return 0;
  }
  // Later blocks carry no card index and go to the card selected here. Setting first_block_ lets
  // the next accepted block name the image.
  uint32_t select_download_card(uint32_t c) override {
    selected_ = c;
    first_block_ = true;
    slot(c).events.push_back("select");
    return 0;
  }
  uint32_t start_firmware(uint32_t c) override {
    slot(c).events.push_back("start");
    // The first start of the Nova image is the probe: its status bits answer it.
    probing_[c] = nova_image_[c] && ++starts_[c] == 1;
    return 0;
  }
  // The refusal counter is shared by the cards and runs down before any block is accepted. A
  // refused block leaves first_block_ set, so the image is still recognised when its first block
  // is sent again. A block must have at least one word.
  uint32_t download_block(std::span<const uint32_t> words) override {
    ScriptedSlot& s = slot(selected_);
    if (refusals > 0) {
      --refusals;
      s.events.push_back("refused");
      return DRIVER_BLOCK_REJECTED;
    }
    s.events.push_back("block " + std::to_string(words[0]));
    // Word 5 is the one Rig writes at the head of the Nova image.
    if (first_block_) nova_image_[selected_] = words[0] == 5;
    first_block_ = false;
    return 0;
  }
  bool map_ring() override { return ring_mapped = true; }
  void unmap_ring() override { ring_mapped = false; }
  RingPort& ring() override { return *this; }
  unsigned drain(const std::function<void(const DriverRequest&)>&) override { return 0; }
  void answer(const DriverRequest&, bool) override {}

  uint32_t count;
  int refusals = 0;
  bool ring_mapped = false;
  std::unique_ptr<ScriptedSlot> slots[MAX_CARDS];
  std::map<uint32_t, uint32_t> card_info;

 private:
  bool probing(uint32_t c) const { return probing_[c]; }
  uint32_t selected_ = 0;
  bool first_block_ = false;
  bool nova_image_[MAX_CARDS] = {};
  bool probing_[MAX_CARDS] = {};
  int starts_[MAX_CARDS] = {};
};

// Holds the tick function instead of running a timer. It is stored only when result is 0, so a
// filled tick means the service believes its timer is running.
class ManualTicks : public TickSource {
 public:
  uint32_t start(std::function<void()> tick) override {
    if (result == 0) this->tick = std::move(tick);
    return result;
  }
  void stop() override { tick = nullptr; }
  uint32_t result = 0;
  std::function<void()> tick;
};

// A card system over scripted cards, with images whose first word names
// their family: 1 quenhost .. 5 quenvnov.
struct Rig {
  // Each image has two blocks: {f + 1, 7} closed by a word with 0x40000000, then {0x11} closed by
  // another, then the end mark 0x80000000. For the Nova image, f = 4, the events are therefore
  // "block 5" and "block 17".
  explicit Rig(std::filesystem::path root) : root(std::move(root)) {
    const char* names[] = {IMAGE_QUEN_HOST, IMAGE_QUEN_MIRA, IMAGE_QUEN_PLUS, IMAGE_VIREO, IMAGE_VIREO_NOVA};
    for (uint32_t f = 0; f < 5; ++f) write_image(names[f], {f + 1, 7, 0x40000000 | 9, 0x11, 0x40000000 | 12, 0x80000000});
  }
  // Leaves out the last cut bytes: three words with a cut of 1 give a file of 11 bytes, which ends
  // inside a word. An existing image is replaced whole.
  void write_image(const std::string& name, const std::vector<uint32_t>& words, size_t cut = 0) {
    const auto folder = root / "drive_c" / "WINDOWS" / "system32";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4 - cut));
  }
  // Fills in what creation reads from a card. The version 0x0203 shows up in the report as 2.3 and
  // the period count 426667 as a 44.1 kHz clock.
  ScriptedSlot& card(uint32_t c, uint32_t subsystem, uint32_t status_word = 0) {
    ScriptedSlot& s = system.slot(c);
    s.pci.subsystem_id = subsystem;
    s.mib[MIB_STATUS_WORD] = status_word;
    s.mib[MIB_DSP_VERSION] = 0x0203;
    s.mib[MIB_CLOCK_PERIOD_COUNT] = 426667;
    return s;
  }
  bool reported(const std::string& text) const { return std::find(reports.begin(), reports.end(), text) != reports.end(); }

  // The order of the members matters: pm and cards are built from the ones above them, and
  // destruction in reverse takes cards down first, while the system, store, ticks and reports it
  // was given still exist.
  std::filesystem::path root;
  ScriptedSystem system{4};
  FakePlatform platform;
  ControlStore store;
  std::vector<std::string> reports;
  PMSuper pm{system, platform, [this](const std::string& t) { reports.push_back(t); }};
  ManualTicks ticks;
  CardSystem cards{system, pm, store, ticks, seconds_per_read_clock(), [this](const std::string& t) { reports.push_back(t); }};
};

// The rig writes its images below root_, so it is built after the base SetUp() and dropped before
// the base TearDown().
class System : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    rig_ = std::make_unique<Rig>(root_);
  }
  void TearDown() override {
    rig_.reset();
    TestMachine::TearDown();
  }
  std::unique_ptr<Rig> rig_;
};

// Cards 0 and 1 share subsystem 0x7F32, so each is given the Nova image as a probe and reset
// afterwards. Card 0 answers and gets the same image again; card 1 does not and gets the Plus
// image. The other two are known from their subsystem and load once, without a reset.
TEST_F(System, FourCardsComeUpWithTheirImagesAndTypes) {
  rig_->card(0, 0x7F32).bit5 = 0x20;
  rig_->system.slot(0).bits34_after_probe = 0x08;  // a Nova board answers the Nova image
  rig_->card(1, 0x7F32, MIB_STATUS_SUB_MODEL);      // an Alto+ board never does: a Quen Sola
  rig_->card(2, 0x7F31);
  rig_->card(3, 0x7F34);
  ASSERT_EQ(rig_->cards.create(), 0u);
  EXPECT_EQ(rig_->cards.card_count(), 4u);
  struct Want {
    const char* image;
    uint32_t type;
    std::vector<std::string> events;
  } want[] = {
      {IMAGE_VIREO_NOVA, CARD_VIREO_NOVA, {"select", "block 5", "block 17", "start", "reset", "select", "block 5", "block 17", "start"}},
      {IMAGE_QUEN_PLUS, CARD_QUEN_SOLA, {"select", "block 5", "block 17", "start", "reset", "select", "block 3", "block 17", "start"}},
      {IMAGE_QUEN_MIRA, CARD_QUEN_MIRA, {"select", "block 2", "block 17", "start"}},
      {IMAGE_VIREO, CARD_VIREO_DUO, {"select", "block 4", "block 17", "start"}},  // no bit 22: a Duo
  };
  for (uint32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(rig_->cards.card(c).image, want[c].image) << c;
    EXPECT_EQ(rig_->cards.card(c).type, want[c].type) << c;
    EXPECT_EQ(rig_->system.slot(c).events, want[c].events) << c;
    EXPECT_EQ(rig_->system.card_info[c], want[c].type) << "the driver learns the type";
    EXPECT_EQ(rig_->system.slot(c).dsp.messages.at(0).at(0), MAIN_BLOCK_HEADER) << c;
  }
  EXPECT_EQ(rig_->cards.card(1).sub_type, 1u);
  EXPECT_NE(rig_->cards.card(0).midi, nullptr);
  EXPECT_EQ(rig_->cards.card(2).midi, nullptr) << "a Quen Mira has no MIDI port";
  EXPECT_TRUE(rig_->system.ring_mapped);
  EXPECT_TRUE(rig_->ticks.tick);
  EXPECT_EQ(rig_->pm.card_count(), 4u);
  EXPECT_TRUE(rig_->reported("card 0: Vireo Nova, type 8, sub-type 0, firmware quenvnov.301, DSP version 2.3, clock 44.1 kHz"));
  // The type is also kept in the control store, read here for card 1 under identifier 0.
  uint32_t stored = 0;
  EXPECT_EQ(rig_->store.read(1, 0, stored), 0u);
  EXPECT_EQ(stored, CARD_QUEN_SOLA);
}

// The routing message must be the last one each card receives, and the reset its last event, so
// the message goes out while the firmware still runs. The second destroy() checks that the call
// may be repeated.
TEST_F(System, DestroyResetsTheRoutingAndTheCardsAndUnmapsTheRing) {
  rig_->card(0, 0x7F31);
  rig_->card(1, 0x7F34);
  rig_->system.count = 2;
  ASSERT_EQ(rig_->cards.create(), 0u);
  rig_->cards.destroy();
  for (uint32_t c = 0; c < 2; ++c) {
    const auto& messages = rig_->system.slot(c).dsp.messages;
    // The header 0xC5000E counts 14 words (0x0E); the 13 after it hold 0x1B in both bytes.
    std::vector<uint32_t> reset(14, 0x1B1B);
    reset[0] = 0xC5000E;
    EXPECT_EQ(messages.back(), reset) << c;
    EXPECT_EQ(rig_->system.slot(c).events.back(), "reset") << c;
  }
  EXPECT_FALSE(rig_->system.ring_mapped);
  EXPECT_FALSE(rig_->ticks.tick);
  EXPECT_EQ(rig_->pm.card_count(), 0u);
  rig_->cards.destroy();
}

TEST_F(System, DriverCountAboveFourIsClamped) {
  for (uint32_t c = 0; c < 4; ++c) rig_->card(c, 0x7F31);
  rig_->system.count = 9;
  EXPECT_EQ(rig_->cards.create(), 0u);
  EXPECT_EQ(rig_->cards.card_count(), 4u);
  EXPECT_TRUE(rig_->reported("the driver reports 9 cards; the service takes 4"));
}

// The refusals all fall on the first block, and the last permitted try gets through. With one more
// the tries would be used up.
TEST_F(System, ABlockRefusedAFewTimesIsSentAgain) {
  rig_->card(0, 0x7F31);
  rig_->system.count = 1;
  rig_->system.refusals = FirmwareLoader::kBlockTries - 1;
  EXPECT_EQ(rig_->cards.create(), 0u);
}

// All cards here are of subsystem 0x7F31, so a bad Mira image already stops card 0. A failure at a
// later card leaves the earlier ones running: a late MIB at card 1 leaves one. Buffers that are
// not ready still let the timer start for the two cards before, and a timer failure passes its own
// code, 34, through with four cards up.
TEST_F(System, CreationEndsEarlyWithTheResultOfWhatFailed) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    uint32_t result;
    uint32_t cards_running;
    bool ticking;
  } cases[] = {
      {"no card", [](Rig& r) { r.system.count = 0; }, SYSTEM_NO_CARD, 0, false},
      {"image missing", [](Rig& r) { std::filesystem::remove(r.root / "drive_c/WINDOWS/system32" / IMAGE_QUEN_MIRA); },
       FIRMWARE_NOT_FOUND, 0, false},
      {"image without end mark", [](Rig& r) { r.write_image(IMAGE_QUEN_MIRA, {2, 0x40000000 | 3}); }, FIRMWARE_DAMAGED,
       0, false},
      {"image cut inside a word", [](Rig& r) { r.write_image(IMAGE_QUEN_MIRA, {2, 0x40000000 | 3, 0x80000000}, 1); },
       FIRMWARE_DAMAGED, 0, false},
      {"block past the buffer",
       [](Rig& r) {
         // One word more than a block may hold, placed before the first closing mark.
         std::vector<uint32_t> words(FirmwareImage::kMaxBlockWords + 1, 5);
         words.push_back(0x40000000);
         words.push_back(0x80000000);
         r.write_image(IMAGE_QUEN_MIRA, words);
       },
       FIRMWARE_DAMAGED, 0, false},
      {"block refused every time", [](Rig& r) { r.system.refusals = 1000; }, DRIVER_BLOCK_REJECTED, 0, false},
      {"MIB never released", [](Rig& r) { r.system.slot(1).answers_mib = false; }, SYSTEM_MIB_LATE, 1, false},
      {"buffers of the third card not ready", [](Rig& r) { r.system.slot(2).map_result = SYSTEM_BUFFERS_NOT_READY; },
       SYSTEM_BUFFERS_NOT_READY, 2, true},
      {"no timer", [](Rig& r) { r.ticks.result = 34; }, 34, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Building a new Rig writes all five images again, which repairs what the case before removed
    // or damaged in the same folder.
    Rig rig(root_);
    for (uint32_t i = 0; i < 4; ++i) rig.card(i, 0x7F31);
    // Runs after the cards are set up, so a case can override single values, and before create()
    // reads them.
    c.arrange(rig);
    EXPECT_EQ(rig.cards.create(), c.result);
    EXPECT_EQ(rig.cards.card_count(), c.cards_running);
    EXPECT_EQ(static_cast<bool>(rig.ticks.tick), c.ticking);
    rig.cards.destroy();
    // Covers cards that started but were not counted as running, such as card 1 with its late MIB.
    // Cards without a start event are left out, as there is no firmware to stop.
    for (uint32_t i = 0; i < 4; ++i) {
      const auto& events = rig.system.slot(i).events;
      if (std::count(events.begin(), events.end(), "start") > 0)
        EXPECT_EQ(events.back(), "reset") << "card " << i << " ran firmware and is reset";
    }
  }
}

}  // namespace
}  // namespace quenalto::test
