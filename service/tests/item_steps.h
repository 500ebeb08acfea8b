// Runs a table of sets and gets against one control item: each set's result
// and the message words it leaves, each get's result and value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "control_item.h"

namespace quenalto::test {

enum class Op { Set, Get };

struct Step {
  Op op;
  quen::ControlId id;
  uint32_t value;   // the value to set, or the value a get gives
  uint32_t result;
  std::vector<std::pair<uint32_t, uint32_t>> words = {};  // after a set: (index, word)
};

inline Step set(quen::ControlId id, uint32_t value, uint32_t result,
                std::initializer_list<std::pair<uint32_t, uint32_t>> words = {}) {
  return {Op::Set, id, value, result, words};
}
inline Step get(quen::ControlId id, uint32_t value, uint32_t result = 0) { return {Op::Get, id, value, result}; }

inline void run(ControlItem& item, std::span<const Step> steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.op == Op::Set ? "set " : "get ") << std::hex << s.id << " = " << s.value);
    if (s.op == Op::Set) {
      EXPECT_EQ(item.set(s.id, s.value), s.result);
      for (const auto& [index, word] : s.words) EXPECT_EQ(item.words()[index], word) << "word " << std::dec << index;
    } else {
      uint32_t value = 0xDEADBEEF;
      EXPECT_EQ(item.get(s.id, value), s.result);
      if (s.result == 0) EXPECT_EQ(value, s.value);
    }
  }
}

inline void run(ControlItem& item, std::initializer_list<Step> steps) {
  run(item, std::span<const Step>(steps.begin(), steps.size()));
}

}  // namespace quenalto::test
