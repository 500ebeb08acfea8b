// The MIDI tools' option values: numbers are taken whole or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// Reads "--opt VALUE" with `read`; whether it was taken.
template <typename T, typename Read>
bool take(const char* value, T& out, Read read) {
  // `words` owns the characters and argv only points into them, so the vector must be complete
  // before the first data() is taken; a later push_back could move the strings.
  std::vector<std::string> words{"tool", "--opt"};
  // A null value ends the line after "--opt", whereas "" adds an empty word; the two reach
  // different checks.
  if (value) words.push_back(value);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  midiio::Options o(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(o.next());
  EXPECT_EQ(o.word(), "--opt");
  return read(o, out);
}

TEST(Options, SecondsAreAFiniteNumberInRange) {
  struct Case {
    const char* value;
    bool taken;
    double seconds;
  } cases[] = {
      {"2.5", true, 2.5},   {"0", true, 0},       {"1000000", true, 1e6}, {"1e3", true, 1000},
      {nullptr, false, 0},  {"", false, 0},       {"abc", false, 0},      {"2.5s", false, 0},
      {"-1", false, 0},     {"nan", false, 0},    {"inf", false, 0},      {"1e300", false, 0},
      {"1000001", false, 0}, {" 1", false, 0},
  };
  for (const auto& c : cases) {
    // -7 is a value neither reader can produce, so finding it afterwards proves that a refused
    // value left the output untouched.
    double s = -7;
    EXPECT_EQ(take(c.value, s, [](midiio::Options& o, double& v) { return o.seconds(v); }), c.taken)
        << (c.value ? c.value : "(none)");
    EXPECT_EQ(s, c.taken ? c.seconds : -7) << (c.value ? c.value : "(none)");
  }
}

// "3.5" and "12x" begin with good digits and fail on what is left over; the twenty nines do not
// fit a long long and fail in the conversion itself.
TEST(Options, CountsAreWholeNumbersFromZero) {
  struct Case {
    const char* value;
    bool taken;
    long long count;
  } cases[] = {
      {"30", true, 30}, {"0", true, 0}, {"-3", false, 0}, {"3.5", false, 0}, {"12x", false, 0},
      {"99999999999999999999", false, 0}, {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    long long n = -7;
    EXPECT_EQ(take(c.value, n, [](midiio::Options& o, long long& v) { return o.count(v); }), c.taken)
        << (c.value ? c.value : "(none)");
    EXPECT_EQ(n, c.taken ? c.count : -7) << (c.value ? c.value : "(none)");
  }
}

}  // namespace
