/*
 * Checks that the INI parser matches section and key names without regard to case, keeps section
 * names as they were written, and turns damaged text or a non-numeric value into an Error.
 */
#include <gtest/gtest.h>

#include "machine.h"

namespace {

TEST(Ini, ReadsSectionsKeysAndNumbersCaseInsensitively) {
  auto ini = machine::Ini::parse(
      "; comment\n"
      "[Machine]\n"
      "Clock_Rate = 4\n"
      "# another comment\n"
      "[card0]\n"
      "subsystem = 0x7F32\n"
      "name = Vireo  Nova \n"
      "gain = -1.5\n");
  EXPECT_EQ(ini.get_int("machine", "CLOCK_RATE", 1), 4);
  EXPECT_EQ(ini.get_int("CARD0", "subsystem", 0), 0x7F32);
  // Blanks around the value are dropped, while the two spaces inside it stay.
  EXPECT_EQ(ini.get_or("card0", "name", ""), "Vireo  Nova");
  EXPECT_DOUBLE_EQ(ini.get_double("card0", "gain", 0), -1.5);
  EXPECT_EQ(ini.get_int("card0", "missing", 9), 9);
  EXPECT_FALSE(ini.get("card1", "subsystem"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Machine", "card0"}));
}

TEST(Ini, DamagedTextNamesTheOriginAndLine) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[machine]\nclock_rate\n", "pc.ini:2: expected key = value"},
      {"[machine\n", "pc.ini:1: bad section header"},
      {"[a]\n[a]\n", "pc.ini:2: section [a] twice"},
      {"[a]\nk=1\nK=2\n", "pc.ini:3: key 'k' twice"},
  };
  for (const auto& c : cases) {
    try {
      machine::Ini::parse(c.text, "pc.ini");
      // Reached when parse returns normally, so damaged text that raises no error fails the test
      // too.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const machine::Ini::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(Ini, NonNumericValueIsAnError) {
  // Parsing takes the value as plain text. The error comes when it is asked for as a number, and
  // the default of 1 does not hide it.
  auto ini = machine::Ini::parse("[machine]\nclock_rate = fast\n", "pc.ini");
  EXPECT_THROW(ini.get_int("machine", "clock_rate", 1), machine::Ini::Error);
  EXPECT_THROW(ini.get_double("machine", "clock_rate", 1), machine::Ini::Error);
}

}  // namespace
