/*
 * Builds two tables of period-count bounds and looks measured counts up in them. A count falls as
 * the rate rises, so listing the rates from high to low gives rising upper bounds, and rate() can
 * stop at the first bound above the count.
 */
#include "clock_table.h"

#include <cmath>

#include "quen/card_types.h"

namespace quenalto {

namespace {

// 18 nominal rates, each with its neighbours about 0.1 % above and below,
// rates descending.
constexpr uint32_t kRates[] = {
    1001000, 1000000, 999001, 960960, 960000, 959041, 922522, 921600, 920680, 919669, 918740, 917832,
    882882,  882000,  881119, 847567, 846720, 845874, 667333, 666666, 666001, 640640, 640000, 639361,
    615014,  614400,  613787, 500500, 500000, 499500, 480480, 480000, 479520, 461261, 460800, 460340,
    459834,  459370,  458916, 441441, 441000, 440559, 423783, 423360, 422937, 333667, 333333, 333000,
    320320,  320000,  319680, 307507, 307200, 306893,
};

// The Vireo firmware's table lacks the top row and has three rows of its own.
uint32_t vireo_rate(uint32_t rate) {
  switch (rate) {
    case 920680: return 920679;
    case 666001: return 666000;
    case 333667: return 333666;
    default: return rate;
  }
}

}  // namespace

ClockTable::ClockTable(double k, bool vireo) {
  for (uint32_t rate : kRates) {
    if (vireo && rate == 1001000) continue;
    const uint32_t r = vireo ? vireo_rate(rate) : rate;
    rows_.push_back({r, static_cast<uint32_t>(std::lround(k * 1.0003 / r)),
                     static_cast<uint32_t>(std::lround(k * 0.9997 / r))});
  }
}

const ClockTable& ClockTable::for_type(uint32_t type) {
  static const ClockTable vireo(2.2528e11, true);
  static const ClockTable others(2.048e11, false);
  return type == quen::CARD_VIREO_DUO || type == quen::CARD_VIREO_KAPPA ? vireo : others;
}

uint32_t ClockTable::rate(uint32_t period_count) const {
  // Every upper bound is above 0, so without this test a missing clock would read as the top rate.
  if (period_count == 0) return 0;
  // In the 2.048e11 table, count 426667 is past the 480480 row's bound of 426368 but below the
  // 480000 row's 426795, so the answer is 480000.
  for (const Row& row : rows_)
    if (row.upper > period_count) return row.rate;
  return 0;
}

}  // namespace quenalto
