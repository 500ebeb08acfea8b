// A card follows its cable file: what simpc cable writes reaches the card
// at the next look, a damaged file changes nothing, a removed one gives the
// card back its description's inputs.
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
  Card card(config);
  CableWatch watch(root, config);
  uint64_t now = 0;
  auto look = [&] { watch.look(card, now += CableWatch::kLookEveryUs); };
  look();
  EXPECT_EQ(card.digital_inputs(), config.digital_inputs);

  write_cables(cable_file(root, 3), {0, 96000, 48000});
  EXPECT_EQ(read_cables(cable_file(root, 3)), (DigitalInputs{0, 96000, 48000}));
  look();
  EXPECT_EQ(card.digital_inputs(), (DigitalInputs{0, 96000, 48000}));

  std::ofstream(cable_file(root, 3)) << "spdif 48000\nadat lots\nwordclock none\n";
  EXPECT_FALSE(read_cables(cable_file(root, 3)));
  look();
  EXPECT_EQ(card.digital_inputs(), (DigitalInputs{0, 96000, 48000})) << "a damaged file changes nothing";

  fs::remove(cable_file(root, 3));
  look();
  EXPECT_EQ(card.digital_inputs(), config.digital_inputs);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sim
