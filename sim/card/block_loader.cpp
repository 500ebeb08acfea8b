#include "block_loader.h"

namespace sim {

using firmware::kWordMask;

void BlockLoader::begin_block(uint32_t header, uint32_t payload_words) {
  crc_ = {};
  crc_.add(header);
  remaining_ = payload_words;
  state_ = State::Tag;
}

// A tag that fits here: the first block of an image, or the next block of
// the image being loaded.
bool BlockLoader::continues_image(uint32_t tag) const {
  auto t = firmware::parse_tag(tag);
  return t && (t->index == 0 || (family_ && t->family == *family_ && t->index == next_index_));
}

BlockLoader::Verdict BlockLoader::feed(uint32_t word) {
  word &= kWordMask;
  switch (state_) {
    case State::Header:
      if (auto n = firmware::parse_header(word)) {
        begin_block(word, *n);
        return Verdict::None;
      }
      // A word that is no block header: the length of what follows is
      // unknown. Reject once, then drop words until a header and a tag that
      // fits come in a row.
      state_ = State::Resync;
      ++rejected_;
      return Verdict::Rejected;
    case State::ResyncTag:
      if (continues_image(word)) {
        auto n = firmware::parse_header(resync_header_);
        begin_block(resync_header_, *n);
        return feed(word);
      }
      state_ = State::Resync;
      [[fallthrough]];
    case State::Resync:
      if (firmware::parse_header(word)) {
        resync_header_ = word;
        state_ = State::ResyncTag;
      }
      return Verdict::None;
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
