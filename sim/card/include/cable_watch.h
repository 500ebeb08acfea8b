// Keeps a card's digital inputs and guitar jacks as its cable file says (sim/machine/cables.h),
// looking at the file every few milliseconds of machine time from the card
// thread; a file that is removed gives the card back what it started with.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "cables.h"
#include "card.h"

namespace sim {

class CableWatch {
 public:
  static constexpr uint64_t kLookEveryUs = 5000;

  CableWatch(const std::filesystem::path& root, const CardConfig& config);
  // Call after each run_until of the card.
  void look(Card& card, uint64_t now_us);

 private:
  std::filesystem::path file_;
  Cables initial_;
  std::optional<Cables> applied_;
  uint64_t last_look_us_ = 0;
  struct timespec mtime_ {};
  off_t size_ = -1;
  ino_t inode_ = 0;
};

}  // namespace sim
