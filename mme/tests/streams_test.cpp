// The driver's sample conversions and its header queue: loops, whole blocks,
// every due header at once, the recording flush.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert.h"
#include "wave_queue.h"

namespace {

using namespace quenlink;

TEST(ConvertSamples, EveryModeForBothSampleSizes) {
  // Includes a negative sample and both ends of the 16-bit range, so a lost sign would show.
  const int16_t app16[4] = {0x1234, -2, 0x7FFF, -32768};
  uint32_t ring[4] = {};
  // The length counts ring bytes: 16 is four ring words, for which the application side gives 8
  // bytes in stereo and 4 in mono. A 16-bit sample goes into the upper half of its word, so -2
  // becomes 0xFFFE0000.
  ConvertSamples(app16, ring, 16, 2, APP_TO_RING_STEREO);
  EXPECT_EQ(ring[0], 0x12340000u);
  EXPECT_EQ(ring[1], 0xFFFE0000u);
  EXPECT_EQ(ring[3], 0x80000000u);
  ConvertSamples(app16, ring, 16, 2, APP_TO_RING_MONO);
  EXPECT_EQ(ring[0], 0x12340000u) << "a mono sample fills both words of its frame";
  EXPECT_EQ(ring[1], 0x12340000u);
  EXPECT_EQ(ring[2], 0xFFFE0000u);

  // The low bits are set on purpose. They are cut off, not rounded: 0x1234ABCD gives 0x1234, where
  // rounding would give 0x1235.
  const uint32_t from_card[4] = {0x1234ABCDu, 0xFFFE00FFu, 0x7FFF0000u, 0x80000001u};
  int16_t back[4] = {};
  ConvertSamples(from_card, back, 16, 2, RING_TO_APP_STEREO);
  EXPECT_EQ(back[0], 0x1234) << "the upper 16 bits";
  EXPECT_EQ(back[1], -2);
  EXPECT_EQ(back[3], -32768);
  // Takes words 0 and 2, the left word of each frame, and skips the right ones.
  ConvertSamples(from_card, back, 16, 2, RING_TO_APP_MONO);
  EXPECT_EQ(back[0], 0x1234) << "the left word";
  EXPECT_EQ(back[1], 0x7FFF);

  uint32_t app32[2] = {};
  ConvertSamples(from_card, app32, 16, 4, RING_TO_APP_MONO);
  EXPECT_EQ(app32[0], 0x1234ABCDu);
  EXPECT_EQ(app32[1], 0x7FFF0000u);
  uint32_t ring32[4] = {};
  ConvertSamples(app32, ring32, 16, 4, APP_TO_RING_MONO);
  EXPECT_EQ(ring32[1], 0x1234ABCDu);
  ConvertSamples(from_card, ring32, 16, 4, APP_TO_RING_STEREO);
  EXPECT_EQ(std::memcmp(ring32, from_card, 16), 0);
  // ZERO needs no source, so null is allowed here.
  ConvertSamples(nullptr, ring32, 16, 4, ZERO);
  EXPECT_EQ(ring32[3], 0u);

  // 8192 ring bytes are 2048 words. In 16-bit stereo each word is a 2-byte sample, 4096 bytes in
  // all; mono has half as many.
  EXPECT_EQ(ratio_for(2, 2).to_app(8192), 4096u);
  EXPECT_EQ(ratio_for(2, 1).to_app(8192), 2048u);
  EXPECT_EQ(ratio_for(4, 2).to_app(8192), 8192u);
  EXPECT_EQ(ratio_for(4, 1).to_ring(2048), 4096u);
}

struct Headers {
  explicit Headers(std::vector<DWORD> lengths) {
    for (DWORD n : lengths) {
      buffers.emplace_back(n);
      WAVEHDR h{};
      h.dwBufferLength = n;
      h.dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
      list.push_back(h);
    }
    // Done when both vectors are complete. The queue keeps pointers into `list`, so it must not
    // grow after this.
    for (size_t i = 0; i < list.size(); ++i) list[i].lpData = buffers[i].data();
  }
  std::vector<std::vector<char>> buffers;
  std::vector<WAVEHDR> list;
};

// Hands out what the queue has, in chunks of at most `chunk`, `calls` times at most.
uint64_t drain(WaveQueue& q, size_t chunk, std::vector<size_t>* sizes = nullptr, int calls = 1000) {
  uint64_t total = 0;
  char* data = nullptr;
  // The bound matters for loops, where next_data() may go on giving data without end.
  while (calls-- > 0) {
    size_t n = q.next_data(chunk, &data);
    if (n == 0) break;
    total += n;
    if (sizes) sizes->push_back(n);
  }
  return total;
}

TEST(WaveQueue, ALoopIsHandedOutForEveryPassAndReturnedOnce) {
  Headers h({1000, 400});
  h.list[0].dwFlags |= WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.list[0].dwLoops = 3;
  std::vector<WAVEHDR*> back;
  WaveQueue q(true, 4, [&](WAVEHDR* x) { back.push_back(x); });
  q.append(&h.list[0]);
  q.append(&h.list[1]);
  EXPECT_EQ(drain(q, 4096), 3400u) << "three passes of 1000, then 400";
  // One byte short of the 3 * 1000 that the looped header needs before it may go back.
  uint64_t credit = 2999;
  q.return_due(credit);
  EXPECT_TRUE(back.empty()) << "not every pass played yet";
  credit = 3400;
  // Takes the bytes of each returned header off the credit: 3400 - 3000 - 400 leaves 0.
  q.return_due(credit);
  ASSERT_EQ(back, (std::vector<WAVEHDR*>{&h.list[0], &h.list[1]})) << "every due header at once";
  EXPECT_EQ(credit, 0u);
  EXPECT_EQ(h.list[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
}

TEST(WaveQueue, BreakLoopZeroLoopsAndWholeBlocks) {
  {
    Headers h({800, 800});
    h.list[0].dwFlags |= WHDR_BEGINLOOP;
    h.list[0].dwLoops = 1000000;
    h.list[1].dwFlags |= WHDR_ENDLOOP;
    WaveQueue q(true, 4, [](WAVEHDR*) {});
    q.append(&h.list[0]);
    q.append(&h.list[1]);
    char* data;
    // 3300 bytes are asked for but only 800 come, as one call does not reach past the end of a
    // header.
    EXPECT_EQ(q.next_data(1600 * 2 + 100, &data), 800u);
    EXPECT_EQ(drain(q, 800, nullptr, 5), 800u * 5) << "passes go on";
    q.break_loop();
    // One pass covers both headers, 1600 bytes; without the break the million passes would exceed
    // this at once.
    EXPECT_LE(drain(q, 100000), 1600u) << "the current pass ends the loop";
  }
  {
    Headers h({400});
    h.list[0].dwFlags |= WHDR_BEGINLOOP | WHDR_ENDLOOP;
    h.list[0].dwLoops = 0;
    WaveQueue q(true, 4, [](WAVEHDR*) {});
    q.append(&h.list[0]);
    EXPECT_EQ(drain(q, 4096), 400u) << "a loop count of 0 plays once";
  }
  {
    Headers h({4099, 10});
    std::vector<size_t> sizes;
    WaveQueue q(true, 4, [](WAVEHDR*) {});
    q.append(&h.list[0]);
    q.append(&h.list[1]);
    // 4099 is cut to 4096 and 10 to 8. The chunk of 1001 is cut as well, so that each piece is a
    // multiple of the 4-byte block.
    EXPECT_EQ(drain(q, 1001, &sizes), 4096u + 8u) << "whole frames only: the odd bytes of each header stay out";
    for (size_t n : sizes) EXPECT_EQ(n % 4, 0u);
  }
}

TEST(WaveQueue, RecordingFlushReturnsThePartlyFilledHeaderOnce) {
  Headers h({1024, 1024, 1024});
  std::vector<WAVEHDR*> back;
  WaveQueue q(false, 4, [&](WAVEHDR* x) { back.push_back(x); });
  for (auto& x : h.list) q.append(&x);
  char* data;
  // 1536 bytes are asked for, but the first header has room for 1024; the second call puts the
  // other 512 into the next.
  EXPECT_EQ(q.next_data(1024 + 512, &data), 1024u);
  EXPECT_EQ(q.next_data(512, &data), 512u);
  // Returns the second header with just the 512 bytes it got, so that a stopped recording loses
  // nothing.
  q.flush_current();
  ASSERT_EQ(back, (std::vector<WAVEHDR*>{&h.list[0], &h.list[1]}));
  EXPECT_EQ(h.list[0].dwBytesRecorded, 1024u);
  EXPECT_EQ(h.list[1].dwBytesRecorded, 512u);
  // The third header is current now and has no data, so this call must leave it alone.
  q.flush_current();
  EXPECT_EQ(back.size(), 2u) << "an empty current header stays queued";
}

}  // namespace
