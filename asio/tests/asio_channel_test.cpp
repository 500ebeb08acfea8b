// A pair's double buffer against a ring in plain memory: the position
// follower, and the copies in both sample types, across the ring's end.
#include <gtest/gtest.h>

#include <vector>

#include "asio_channel.h"

namespace {

using quenasio::AsioInputChannel;
using quenasio::AsioOutputChannel;
using quenasio::PairPlace;

// Checks the channels against a ring the test owns, with the hardware's position counter moved by
// hand. A frame is two words, left then right, so frame f sits at words 2f and 2f + 1. The filler
// 0xDEADBEEF makes zeroing and stray writes visible. The place handed to a channel points into the
// Ring, which therefore has to outlive the channel.
struct Ring {
  explicit Ring(uint32_t frames) : words(2 * frames, 0xDEADBEEF) {}
  PairPlace place() {
    return PairPlace{reinterpret_cast<uint8_t*>(words.data()), static_cast<uint32_t>(words.size() * 4), &counter};
  }
  std::vector<uint32_t> words;
  volatile uint32_t counter = 0;
};

TEST(AsioChannel, PositionFollowsTheCounterAcrossItsWrap) {
  Ring ring(64);
  AsioInputChannel ch(ring.place(), "card", 0, 1 << 8);
  // The low byte 0x12 must not count: with a unit of 1 << 8 the follower sees 0x1FFFF, or 4194272
  // frames.
  ring.counter = 0x1FFFF << 8 | 0x12;
  ch.reset(0);
  EXPECT_EQ(ch.position(), 0x1FFFF * 32) << "counted from a reset at 0";
  ring.counter = 0x00001 << 8;
  EXPECT_EQ(ch.position(), 0x1FFFF * 32 + 64) << "0x1FFFF to 0x00001 is two units of 32 frames";
  EXPECT_EQ(ring.words[0], 0u) << "the ring is zeroed at creation and reset";
}

TEST(AsioChannel, OutputsGoToTheUpperBitsAndWrapAtTheRingsEnd) {
  Ring ring(8);
  AsioOutputChannel ch(ring.place(), "card", 0, 1);
  void* halves[2];
  ASSERT_EQ(ch.create_buffers(0, ASIOSTInt16LSB, 4, halves), ASE_OK);  // left only
  auto* left = static_cast<int16_t*>(halves[1]);
  EXPECT_EQ(static_cast<int16_t*>(halves[0])[0], 0) << "output buffers start silent";
  for (int i = 0; i < 4; ++i) left[i] = static_cast<int16_t>(-1 - i);
  // With eight frames in the ring, frame 6 starts at word 12 and frame 0, after the wrap, at word
  // 0.
  ch.reset(6);  // the buffer covers frames 6, 7, 0, 1
  // The reset zeroed the ring, so the filler goes back in; otherwise the zeroed right words and
  // the untouched frames would prove nothing.
  for (auto& w : ring.words) w = 0xDEADBEEF;
  ch.copy_half(1);
  EXPECT_EQ(ring.words[12], 0xFFFF0000u) << "frame 6 left";
  EXPECT_EQ(ring.words[13], 0u) << "frame 6 right: no buffer, zeroed";
  EXPECT_EQ(ring.words[14], 0xFFFE0000u);
  EXPECT_EQ(ring.words[0], 0xFFFD0000u) << "wrapped to the ring's start";
  EXPECT_EQ(ring.words[2], 0xFFFC0000u);
  EXPECT_EQ(ring.words[4], 0xDEADBEEFu) << "frames outside the buffer stay";
  EXPECT_EQ(ch.create_buffers(1, ASIOSTFloat32LSB, 4, halves), ASE_InvalidMode) << "only the two integer types";
}

TEST(AsioChannel, InputsTakeTheUpperBitsOrTheWholeWord) {
  Ring ring(8);
  auto fill = [&] {
    for (uint32_t f = 0; f < 8; ++f) {
      // Frame 4 becomes 0x123800FF; its low 0xFF shows whether the lower bits are dropped or kept.
      ring.words[2 * f] = 0x12340000u + (f << 16) + 0xFF;
      ring.words[2 * f + 1] = 0x80000000u | f << 16;
    }
  };
  for (const ASIOSampleType type : {ASIOSTInt16LSB, ASIOSTInt32LSB}) {
    AsioInputChannel ch(ring.place(), "card", 0, 1 << 8);
    void* l[2];
    void* r[2];
    ASSERT_EQ(ch.create_buffers(0, type, 4, l), ASE_OK);
    ASSERT_EQ(ch.create_buffers(1, type, 4, r), ASE_OK);
    ch.reset(0);  // zeroes the ring
    fill();
    ch.advance();  // frames 4-7
    ch.copy_half(1);
    // A copy into the wrong half would leave 0x38 or 0xFF in this byte.
    EXPECT_EQ(static_cast<uint8_t*>(l[0])[0], 0) << "half 0 untouched, zeroed at creation";
    if (type == ASIOSTInt16LSB) {
      EXPECT_EQ(static_cast<uint16_t*>(l[1])[0], 0x1238u) << "the upper 16 bits, the lower dropped";
      EXPECT_EQ(static_cast<uint16_t*>(r[1])[3], 0x8007u);
    } else {
      EXPECT_EQ(static_cast<uint32_t*>(l[1])[0], 0x123800FFu) << "the word unchanged";
      EXPECT_EQ(static_cast<uint32_t*>(r[1])[3], 0x80070000u);
    }
  }
}

}  // namespace
