// Which firings of the 1 ms timer run the service tick: one tick a period,
// the periods a late tick missed skipped and counted, the timer's catch-up
// firings dropped.
#include <gtest/gtest.h>

#include <vector>

#include "tick_pacing.h"

namespace quenalto {
namespace {

// One timer firing and the decision expected for it; missed counts the periods skipped by this
// firing alone.
struct Firing {
  uint64_t at_us;
  bool runs;
  uint64_t missed;
};

// The rows fit a grid laid from the first firing, each time rounded to its nearest period. After
// 5000, a firing at 9100 belongs to period 4, so periods 1 to 3 are missed, and 9110 falls in
// period 4 again and is dropped.
TEST(TickPacing, OneTickAPeriodWhateverTheTimerDoes) {
  struct Case {
    const char* what;
    std::vector<Firing> firings;
    uint64_t missed_total;
  } cases[] = {
      {"on time, with jitter under half a period",
       {{5000, true, 0}, {6000, true, 0}, {6900, true, 0}, {8400, true, 0}, {9000, true, 0}},
       0},
      {"a tick that overran: the catch-up firings are dropped, the periods between counted",
       {{5000, true, 0}, {9100, true, 3}, {9110, false, 0}, {9120, false, 0}, {9130, false, 0}, {10000, true, 0}},
       3},
      {"a tick a little over a period: the next runs at once, nothing missed",
       {{5000, true, 0}, {6000, true, 0}, {7300, true, 0}, {7310, false, 0}, {8000, true, 0}},
       0},
      {"a clock stepped far ahead",
       {{0, true, 0}, {1000, true, 0}, {1000000, true, 998}, {1001000, true, 0}},
       998},
      {"a clock that went back starts the grid again",
       {{50000, true, 0}, {51000, true, 0}, {1000, true, 0}, {1400, false, 0}, {2000, true, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, since the grid and the total carry over from one firing to the
    // next.
    TickPacing pacing(1000);
    for (const Firing& f : c.firings) {
      const TickPacing::Decision d = pacing.fire(f.at_us);
      EXPECT_EQ(d.run, f.runs) << "at " << f.at_us;
      EXPECT_EQ(d.missed, f.missed) << "at " << f.at_us;
    }
    // The total must equal the sum of the row's missed counts, so dropped firings add nothing.
    EXPECT_EQ(pacing.missed_total(), c.missed_total);
  }
}

}  // namespace
}  // namespace quenalto
