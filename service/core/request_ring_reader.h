// The service's side of the driver request ring: taking the requests the
// kernel driver posted, in order, from the ring mapped into this process.
//
// The ring's page is writable by the process, so nothing in it is trusted:
// the reader keeps to its own layout constants and only reads while the
// header shows them, copies exactly one entry's 24 bytes, and when the
// counts make no sense (the writer behind the reader, or further ahead than
// the ring holds) it starts again from the write count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "quen/driver_ioctl.h"
#include "quen/request_ring.h"

namespace quenalto {

class RequestRingReader {
 public:
  RequestRingReader() = default;
  // `ring` is the ring's address in this process (null: no ring).
  explicit RequestRingReader(void* ring) : ring_(static_cast<volatile uint32_t*>(ring)) {}

  bool attached() const { return ring_ != nullptr; }
  // The header's layout words are the ring's (entry offset 28, size 24, capacity 50).
  bool header_valid() const { return ring_ && quen::request_ring_header_valid(ring_); }

  // Takes the next request; false when there is none (or no usable ring).
  bool take(quen::DriverRequest* request);

  // Takes every waiting request, but never more than the ring's capacity in
  // one call, handing each to `each` in order. The number taken.
  unsigned drain(const std::function<void(const quen::DriverRequest&)>& each);

  // Card `card`'s DSP status bits 3-5 as the driver keeps them on the ring's
  // page; nothing when the page does not say they are kept.
  std::optional<uint32_t> card_status(uint32_t card) const {
    if (card >= quen::MAX_CARDS || !kept()) return std::nullopt;
    return quen::ring_load_word(ring_, quen::CARD_STATUS_WORD_FIRST + card) & quen::CARD_STATUS_BITS;
  }
  // Whether the driver's GSIF tick has periods to process; nothing when not kept.
  std::optional<bool> gsif_periods() const {
    if (!kept()) return std::nullopt;
    return quen::ring_load_word(ring_, quen::DRIVER_STATUS_WORD_GSIF) != 0;
  }

  // A MIB hand-back posted to the driver instead of a command-63 request:
  // card `card`'s posted word, the number the driver last carried out and
  // the status word it answered then. False (nothing written) when the page
  // does not say the words are kept.
  struct HandBack {
    uint32_t done;
    uint32_t status;
  };
  bool post_hand_back(uint32_t card, uint32_t number) {
    if (card >= quen::MAX_CARDS || !kept()) return false;
    quen::ring_store_word(ring_, quen::HAND_BACK_POSTED_FIRST + card, number);
    return true;
  }
  std::optional<uint32_t> hand_back_posted(uint32_t card) const {
    if (card >= quen::MAX_CARDS || !kept()) return std::nullopt;
    return quen::ring_load_word(ring_, quen::HAND_BACK_POSTED_FIRST + card);
  }
  std::optional<HandBack> hand_back_answer(uint32_t card) const {
    if (card >= quen::MAX_CARDS || !kept()) return std::nullopt;
    // The driver writes the status before the number.
    const uint32_t done = quen::ring_load_word(ring_, quen::HAND_BACK_DONE_FIRST + card);
    return HandBack{done, quen::ring_load_word(ring_, quen::HAND_BACK_RESULT_FIRST + card)};
  }

  // How often the counts had to be set right.
  uint64_t resynchronisations() const { return resynchronisations_; }

 private:
  bool kept() const {
    return ring_ && quen::ring_load_word(ring_, quen::DRIVER_STATUS_WORD_KEPT) == quen::DRIVER_STATUS_KEPT;
  }

  volatile uint32_t* ring_ = nullptr;
  uint64_t resynchronisations_ = 0;
};

}  // namespace quenalto
