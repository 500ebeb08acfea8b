// The card device and the cards' buffer blocks as this process sees them.
// The driver maps a card's whole block into the process on each buffer-map
// request, so each card is asked once and its map kept.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>

#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"
#include "unique_handle.h"

namespace quenthk {

class CardBuffers {
 public:
  // Opens the card device when it is not open. True when it is open.
  bool open_device();
  // Closes the device; the driver then undoes the mappings it made.
  void close();
  // `card`'s buffer map in this process, from the driver on first use; nothing
  // when the device is not open, the index is not 0-3, or the driver refuses.
  std::optional<quen::CardBufferMap> map(int card);

 private:
  std::mutex mutex_;
  k32::UniqueHandle device_;
  std::optional<quen::CardBufferMap> maps_[quen::MAX_CARDS];
};

// The process's one set.
CardBuffers& card_buffers();

}  // namespace quenthk
