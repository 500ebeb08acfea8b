/*
 * Keeps a card's plugged cables in line with its cable file, or with the machine description while
 * no file exists. Inode, size and modification time tell whether the file must be read again, and
 * just the inputs and jacks that differ are plugged.
 */
#include "cable_watch.h"

#include "cables.h"

namespace sim {

CableWatch::CableWatch(const std::filesystem::path& root, const CardConfig& config)
    : file_(cable_file(root, config.slot)), initial_(described_cables(config)) {}

void CableWatch::look(Card& card, uint64_t now_us) {
  // The interval counts only once something has been applied; until then each call looks.
  if (applied_ && now_us - last_look_us_ < kLookEveryUs) return;
  last_look_us_ = now_us;
  struct stat st {};
  const bool exists = ::stat(file_.c_str(), &st) == 0;
  if (applied_ && exists && st.st_ino == inode_ && st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
      st.st_mtim.tv_nsec == mtime_.tv_nsec)
    return;
  inode_ = exists ? st.st_ino : 0;
  size_ = exists ? st.st_size : -1;
  mtime_ = exists ? st.st_mtim : timespec{};
  std::optional<Cables> wanted = exists ? read_cables(file_) : initial_;
  if (!wanted) return;  // damaged: keep what the card has
  if (applied_ == wanted) return;
  const DigitalInputs now = card.digital_inputs();
  for (unsigned i = 0; i < kDigitalInputs; ++i)
    if (now[i] != wanted->digital[i]) card.plug(static_cast<DigitalInput>(i), wanted->digital[i]);
  const GuitarJacks jacks = card.guitars();
  for (unsigned j = 0; j < kGuitarJacks; ++j)
    if (jacks[j] != wanted->guitars[j]) card.plug_guitar(j, wanted->guitars[j]);
  // Set last, so a damaged file leaves the previously applied state on record.
  applied_ = wanted;
}

}  // namespace sim
