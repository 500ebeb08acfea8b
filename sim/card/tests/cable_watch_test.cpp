// A card follows its cable file: what simpc cable writes reaches the card
// at the next look, a damaged file changes nothing, a removed one gives the
// card back its description's inputs and guitar jacks.
#include "cable_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "cables.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

TEST(CableWatch, TheCardTakesWhatTheCableFileSays) {
  const fs::path root = fs::temp_directory_path() / ("cables-" + std::to_string(::getpid()));
  fs::create_directories(root / "run");
  CardConfig config;
  config.slot = 3;
  config.digital_inputs = {44100, 0, 48000};
  config.status_bits = 1u << 13;  // an instrument in the guitar jack of input 7
  Card card(config);
  CableWatch watch(root, config);
  uint64_t now = 0;
  auto look = [&] { watch.look(card, now += CableWatch::kLookEveryUs); };
  look();
  EXPECT_EQ(card.digital_inputs(), config.digital_inputs);
  EXPECT_EQ(card.guitars(), (GuitarJacks{true, false}));

  const Cables changed{{0, 96000, 48000}, {false, true}};
  write_cables(cable_file(root, 3), changed);
  EXPECT_EQ(read_cables(cable_file(root, 3)), changed);
  look();
  EXPECT_EQ(card.digital_inputs(), changed.digital);
  EXPECT_EQ(card.guitars(), changed.guitars);

  const char* damaged[] = {
      "spdif 48000\nadat lots\nwordclock none\nguitar7 in\nguitar8 out\n",
      "spdif 48000\nadat none\nwordclock none\nguitar7 half\nguitar8 out\n",
      "spdif 48000\nadat none\nwordclock none\nguitar7 in\n",
      "spdif 48000\nadat none\nwordclock none\nguitar7 in\nguitar7 out\nguitar8 out\n",
  };
  for (const char* text : damaged) {
    std::ofstream(cable_file(root, 3)) << text;
    EXPECT_FALSE(read_cables(cable_file(root, 3))) << text;
    look();
    EXPECT_EQ(card.digital_inputs(), changed.digital) << "a damaged file changes nothing: " << text;
    EXPECT_EQ(card.guitars(), changed.guitars) << text;
  }

  fs::remove(cable_file(root, 3));
  look();
  EXPECT_EQ(card.digital_inputs(), config.digital_inputs);
  EXPECT_EQ(card.guitars(), (GuitarJacks{true, false}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sim
