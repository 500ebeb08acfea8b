#include "block_loader.h"

namespace sim {

using firmware::kWordMask;

BlockLoader::Verdict BlockLoader::feed(uint32_t word) {
  word &= kWordMask;
  switch (state_) {
    case State::Header:
    case State::Resync:
      if (auto n = firmware::parse_header(word)) {
        crc_ = {};
        crc_.add(word);
        remaining_ = *n;
        state_ = State::Tag;
        return Verdict::None;
      }
      // A word that is no block header: the length of what follows is unknown.
      // Reject once, then drop words until one looks like a header again.
      if (state_ == State::Resync) return Verdict::None;
      state_ = State::Resync;
      ++rejected_;
      return Verdict::Rejected;
    case State::Tag:
      tag_ = word;
      crc_.add(word);
      state_ = remaining_ ? State::Payload : State::Check;
      return Verdict::None;
    case State::Payload:
      crc_.add(word);
      if (--remaining_ == 0) state_ = State::Check;
      return Verdict::None;
    case State::Check:
      state_ = State::Header;
      return finish(word == crc_.value());
  }
  return Verdict::None;
}

BlockLoader::Verdict BlockLoader::finish(bool good) {
  auto tag = firmware::parse_tag(tag_);
  if (reject_next_) {
    reject_next_ = false;
    good = false;
  }
  if (good && tag) {
    if (tag->index == 0) {
      family_ = tag->family;
      complete_.reset();
      next_index_ = 1;
    } else if (family_ && tag->family == *family_ && tag->index == next_index_) {
      ++next_index_;
    } else {
      good = false;
    }
  } else {
    good = false;
  }
  if (!good) {
    ++rejected_;
    return Verdict::Rejected;
  }
  ++accepted_;
  if (tag->last) complete_ = family_;
  return Verdict::Accepted;
}

void BlockLoader::reset() {
  state_ = State::Header;
  remaining_ = 0;
  family_.reset();
  next_index_ = 0;
  complete_.reset();
}

}  // namespace sim
