// Firmware download through the data register: the images the build writes,
// the accept and reject toggles per block, start, and the probe of the shared
// subsystem id.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "card_host.h"

namespace sim::testing {
namespace {

using firmware::Family;

// Plus and Vnov share subsystem id 0x7F32, so for these two the board has to be set as well; the
// other families keep the default board. With the wrong board a Vnov image would load but not run,
// as the probe test below shows.
CardConfig card_for(Family family) {
  CardConfig c;
  switch (family) {
    case Family::Host: c.subsystem_id = 0x7F30; break;
    case Family::Mira: c.subsystem_id = 0x7F31; break;
    case Family::Vire: c.subsystem_id = 0x7F35; break;
    case Family::Plus: c.subsystem_id = 0x7F32, c.board = Board::AltoPlus; break;
    case Family::Vnov: c.subsystem_id = 0x7F32, c.board = Board::Nova; break;
  }
  return c;
}

// Reads a generated image from the folder given at build time. A file that cannot be opened is
// only recorded by EXPECT_TRUE and gives an empty vector, so the caller has to check for that
// before it uses back().
std::vector<uint32_t> image_file(Family family) {
  std::string path = std::string(SIM_FIRMWARE_DIR) + "/" + std::string(firmware::file_name(family));
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return firmware::from_bytes(bytes);
}

class FamilyImage : public ::testing::TestWithParam<Family> {};

TEST_P(FamilyImage, EachBlockIsAcceptedWithOneToggleOfBit3AndTheImageStarts) {
  const Family family = GetParam();
  CardHost host(card_for(family));
  auto image = image_file(family);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.back(), firmware::kEndOfImage);
  auto blocks = firmware::split_blocks(image);
  // With one block the test would say nothing about the index order or about a second toggle of
  // the same bit.
  ASSERT_GT(blocks.size(), 1u);

  host.host_port_mode();
  for (const auto& block : blocks) {
    // A verdict is a change of level, not a level: bit 3 goes 0 to 1 for one block and back to 0
    // for the next. The status therefore has to be read anew before each block and compared by
    // XOR.
    const uint32_t before = host.status();
    ASSERT_EQ(host.send_block(block), BlockResult::Accepted);
    EXPECT_EQ(host.status() ^ before, 0x08u) << "only bit 3 toggles";
  }
  host.command(0x8001);
  EXPECT_EQ(host.card().running_firmware(), family);
}

// The name is cut to its first 8 characters, "quenhost.301" to "quenhost", because a gtest name
// may not contain a dot.
INSTANTIATE_TEST_SUITE_P(AllFamilies, FamilyImage,
                         ::testing::Values(Family::Host, Family::Mira, Family::Plus, Family::Vire, Family::Vnov),
                         [](const auto& info) { return std::string(firmware::file_name(info.param).substr(0, 8)); });

struct Damage {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything. It changes the blocks
  // in place and is given a copy.
  void (*apply)(std::vector<std::vector<uint32_t>>& blocks);
};
// Makes gtest show the case by name instead of dumping the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedBlock : public ::testing::TestWithParam<Damage> {};

// Block 1 is damaged: it is rejected (bit 4), nothing of it is kept, and the
// intact block sent again completes the image.
TEST_P(DamagedBlock, IsRejectedAndTheIntactBlockIsTakenAfterwards) {
  CardHost host(card_for(Family::Host));
  // Three blocks with 200, 237 and 274 payload words. Block 1 is neither the first nor the last,
  // so the image can only be completed if the loader still expects index 1 after the rejection.
  auto blocks = firmware::split_blocks(firmware::build_image(Family::Host, {3, 200, 7}));
  auto damaged = blocks;
  GetParam().apply(damaged);

  host.host_port_mode();
  ASSERT_EQ(host.send_block(blocks[0]), BlockResult::Accepted);
  const uint32_t before = host.status();
  EXPECT_EQ(host.send_block(damaged[1]), BlockResult::Rejected);
  EXPECT_EQ(host.status() ^ before, 0x10u) << "only bit 4 toggles";
  EXPECT_EQ(host.send_block(blocks[1]), BlockResult::Accepted);
  EXPECT_EQ(host.send_block(blocks[2]), BlockResult::Accepted);
  host.command(0x8001);
  EXPECT_EQ(host.card().running_firmware(), Family::Host);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedBlock,
    ::testing::Values(
        Damage{"PayloadBit", [](auto& b) { b[1][10] ^= 0x000400; }},
        Damage{"CheckWord", [](auto& b) { b[1].back() ^= 1; }},
        Damage{"OtherFamilyTag",
               [](auto& b) {
                 // The index stays right and the check word is computed again, so the family is
                 // the only thing left to object to.
                 b[1][1] = firmware::make_tag({Family::Mira, false, 1});
                 b[1].back() = firmware::crc24(std::span(b[1]).first(b[1].size() - 1));
               }},
        Damage{"OutOfOrder", [](auto& b) { b[1] = b[2]; }},
        Damage{"NotAHeader", [](auto& b) { b[1][0] = 0x123456; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, TheRejectHookRefusesOneBlockOnce) {
  CardHost host(card_for(Family::Mira));
  auto blocks = firmware::split_blocks(firmware::build_image(Family::Mira));
  host.host_port_mode();
  // Set before the first block, so an intact block is refused. The loop then starts again at block
  // 0 and expects no further rejection, which shows that the hook clears itself.
  host.card().reject_next_block();
  EXPECT_EQ(host.send_block(blocks[0]), BlockResult::Rejected);
  for (const auto& block : blocks) EXPECT_EQ(host.send_block(block), BlockResult::Accepted);
  host.command(0x8001);
  EXPECT_EQ(host.card().running_firmware(), Family::Mira);
}

TEST(Loader, DataWordsNeedHostPortModeAndStartNeedsTheWholeImage) {
  CardHost host(card_for(Family::Vire));
  auto blocks = firmware::split_blocks(firmware::build_image(Family::Vire));
  EXPECT_EQ(host.status() & 3, 0u) << "no data-ready before the host-port mode is set";
  // The words sent here must leave nothing behind: the loop below starts with block 0 again and
  // expects it to be accepted.
  EXPECT_EQ(host.send_block(blocks[0]), BlockResult::NoVerdict);

  host.host_port_mode();
  EXPECT_EQ(host.status() & 3, 3u);
  // Stops before the block with the last-block flag. Writing i + 1 < size() avoids the wrap that
  // size() - 1 would give for an empty list.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) ASSERT_EQ(host.send_block(blocks[i]), BlockResult::Accepted);
  host.command(0x8001);
  EXPECT_FALSE(host.card().running_firmware()) << "the last block is missing";
  // The refused start must not throw away the blocks taken so far, so the last one alone completes
  // the image.
  ASSERT_EQ(host.send_block(blocks.back()), BlockResult::Accepted);
  host.command(0x8001);
  EXPECT_EQ(host.card().running_firmware(), Family::Vire);
}

struct Probe {
  Board board;
  bool bit5;
  // The test joins the two bits with OR, so an answer on either one counts.
  bool bit3_or_4;
  bool runs;
};
void PrintTo(const Probe& p, std::ostream* os) { *os << (p.board == Board::Nova ? "nova board" : "other board"); }

class SharedSubsystemProbe : public ::testing::TestWithParam<Probe> {};

// The Nova image tells the two boards behind 0x7F32 apart: only Nova hardware
// runs it and answers with bit 5 (and bit 3); an Alto+ board leaves 3, 4, 5 clear.
TEST_P(SharedSubsystemProbe, AnswersInStatusBits3To5) {
  CardConfig c;
  c.subsystem_id = 0x7F32;
  c.board = GetParam().board;
  CardHost host(c);
  // The download succeeds on both boards. They differ only after the start command, so the bits
  // are read after it.
  ASSERT_TRUE(host.download(Family::Vnov));
  host.command(0x8001);
  EXPECT_EQ(host.status_bit(5), GetParam().bit5);
  EXPECT_EQ(host.status_bit(3) || host.status_bit(4), GetParam().bit3_or_4);
  EXPECT_EQ(host.card().running_firmware().has_value(), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Boards, SharedSubsystemProbe,
                         ::testing::Values(Probe{Board::Nova, true, true, true},
                                           Probe{Board::AltoPlus, false, false, false}),
                         [](const auto& info) { return info.param.board == Board::Nova ? "Nova" : "AltoPlus"; });

TEST(Loader, DownloadingWhileTheFirmwareRunsLoadsAgain) {
  CardHost host(card_for(Family::Plus));
  ASSERT_TRUE(host.bring_up(Family::Plus));
  ASSERT_TRUE(host.download(Family::Plus)) << "blocks are judged again after a restart of the host";
  // Loading again ends the running firmware, and the complete new image does not start by itself:
  // it waits for 0x8001.
  EXPECT_FALSE(host.card().running_firmware());
  host.command(0x8001);
  EXPECT_EQ(host.card().running_firmware(), Family::Plus);
}

}  // namespace
}  // namespace sim::testing
