// The GSIF period arithmetic: following the 17-bit output counter across its
// wrap, the first period's fill, the calls after it, and offsets that stay
// inside the ring.
#include <gtest/gtest.h>

#include <vector>

#include "gsif_periods.h"

namespace {

using namespace quenphys::gsif;

constexpr uint32_t kPeriod = 1024;
constexpr uint32_t kRing = 0x10000;

uint32_t counter(uint32_t units) { return units << 8; }

std::vector<uint32_t> offsets(const DueCalls& due) {
  std::vector<uint32_t> all;
  for (uint32_t k = 0; k < due.count; ++k) all.push_back(call_offset(due, k, kPeriod, kRing));
  return all;
}

TEST(GsifPeriods, TheFirstPeriodFillsPastThePositionWithThreeMoreAbove48k) {
  struct Case {
    uint32_t rate, units;
    std::vector<uint32_t> calls;
  };
  const Case cases[] = {
      // 2 units round up to 4 (1024 bytes): calls up to past it.
      {88200, 2, {0, 1024, 2048, 3072, 4096}},
      {96000, 4, {0, 1024, 2048, 3072, 4096, 5120}},  // 4 units round up to 8
      {48000, 2, {0, 1024}},
      {44100, 5, {0, 1024, 2048}},
      {32000, 0, {}},  // the card has not moved: nothing yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CardPeriods p;
    bool started = false;
    EXPECT_EQ(offsets(follow(p, started, counter(c.units), kPeriod, kRing, c.rate)), c.calls);
    EXPECT_EQ(started, !c.calls.empty());
    if (!c.calls.empty()) EXPECT_EQ(p.ring_offset, c.calls.back()) << "the offset of the last callback";
  }
}

TEST(GsifPeriods, AfterTheFirstPeriodOneCallPerPeriodFollowsOnWithoutAGap) {
  CardPeriods p;
  bool started = false;
  ASSERT_EQ(follow(p, started, counter(2), kPeriod, kRing, 88200).count, 5u);  // 0 .. 4096, position 1024
  // The counter is still behind the 4 units the first period rounded up to.
  EXPECT_EQ(follow(p, started, counter(3), kPeriod, kRing, 88200).count, 0u);
  EXPECT_EQ(p.unit_total, 4u) << "no wrap of the whole counter";
  EXPECT_EQ(follow(p, started, counter(7), kPeriod, kRing, 88200).count, 0u);
  EXPECT_EQ(offsets(follow(p, started, counter(8), kPeriod, kRing, 88200)), std::vector<uint32_t>{5120});
  EXPECT_EQ(offsets(follow(p, started, counter(20), kPeriod, kRing, 88200)),
            (std::vector<uint32_t>{6144, 7168, 8192}));
  EXPECT_EQ(p.ring_offset, 8192u);
}

TEST(GsifPeriods, TheCounterWrapsAndTheOffsetsStayInTheRing) {
  CardPeriods p;
  bool started = true;
  p.last_counter = 0x1FFFF;
  p.unit_total = 1000;
  p.next_period = static_cast<int64_t>(p.unit_total) * kBytesPerUnit + kPeriod;
  p.ring_offset = kRing - kPeriod;
  follow(p, started, counter(0x00003), kPeriod, kRing, 88200);
  EXPECT_EQ(p.unit_total, 1004u) << "0x1FFFF to 3 is 4 units";
  EXPECT_EQ(p.last_counter, 3u);
  // Bits above the counter's 17 are not part of it.
  follow(p, started, counter(0x00007) | 0xFE000000u, kPeriod, kRing, 88200);
  EXPECT_EQ(p.unit_total, 1008u);

  // A first period far into the counter still hands out offsets inside the ring.
  CardPeriods late;
  bool late_started = false;
  const DueCalls due = follow(late, late_started, counter(0x300), kPeriod, kRing, 88200);
  ASSERT_EQ(due.count, 0x304u * kBytesPerUnit / kPeriod + 1 + kFillAheadCalls);
  for (uint32_t offset : offsets(due)) ASSERT_LT(offset, kRing);
  EXPECT_EQ(late.ring_offset, (due.count - 1) * kPeriod % kRing);
  const uint32_t last = late.ring_offset;
  const DueCalls next = follow(late, late_started, counter(0x308), kPeriod, kRing, 88200);
  EXPECT_EQ(offsets(next), std::vector<uint32_t>{(last + kPeriod) % kRing});
}

}  // namespace
