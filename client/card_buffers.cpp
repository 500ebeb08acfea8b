#include "card_buffers.h"

#include <string>

#include "machine.h"
#include "quen/lasting.h"

namespace quenthk {

CardBuffers& card_buffers() {
  return quen::lasting<CardBuffers>();
}

bool CardBuffers::open_device() {
  std::lock_guard lock(mutex_);
  if (!device_)
    device_.reset(CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  return static_cast<bool>(device_);
}

void CardBuffers::close() {
  std::lock_guard lock(mutex_);
  device_.reset();
  for (auto& m : maps_) m.reset();
}

std::optional<quen::CardBufferMap> CardBuffers::map(int card) {
  if (card < 0 || card >= static_cast<int>(quen::MAX_CARDS)) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (maps_[card]) return maps_[card];
  if (!device_) return std::nullopt;
  uint32_t index = static_cast<uint32_t>(card);
  quen::CardBufferMap reply{};
  DWORD returned = 0;
  if (!DeviceIoControl(device_.get(), quen::IOCTL_MAP_BUFFERS, &index, sizeof index, &reply, sizeof reply, &returned,
                       nullptr))
    return std::nullopt;
  const uint32_t result = reply.words[quen::MAP_RESULT];
  if (returned != sizeof reply || result != quen::DRIVER_OK || reply.words[quen::MAP_MIB_ADDRESS] == 0) {
    machine::log("quenthk", "card " + std::to_string(card) + ": no buffer map (driver result " +
                                std::to_string(result) + ")");
    return std::nullopt;
  }
  maps_[card] = reply;
  return reply;
}

}  // namespace quenthk
