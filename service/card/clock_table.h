// What sample rate a card's clock runs at, from the period count the DSP
// measures (MIB word 13): the count of a rate r (0.1 Hz) is K / r, with K
// 2.2528e11 on the Vireo Duo and Kappa firmware and 2.048e11 on every other.
#pragma once

#include <cstdint>
#include <vector>

namespace quenalto {

class ClockTable {
 public:
  struct Row {
    uint32_t rate;   // 0.1 Hz
    uint32_t upper;  // period counts below this give the row's rate (if no earlier row took it)
    uint32_t lower;
  };

  // The table of a card type.
  static const ClockTable& for_type(uint32_t type);

  // 0 for a count of 0 (no clock) or beyond the slowest row; else the rate of
  // the first row, from the highest rate down, whose upper bound exceeds it.
  uint32_t rate(uint32_t period_count) const;

  const std::vector<Row>& rows() const { return rows_; }

 private:
  ClockTable(double k, bool vireo);
  std::vector<Row> rows_;
};

}  // namespace quenalto
