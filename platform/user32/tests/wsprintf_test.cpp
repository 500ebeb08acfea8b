// wsprintfW: the conversions, flags and limits of Windows' formatter.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::u16string text(const WCHAR* w) { return std::u16string(w); }

TEST(Wsprintf, ConversionsFlagsAndWidths) {
  WCHAR b[1100];
  // Four characters for "3,4 " and ten for the name; the terminator is not counted.
  EXPECT_EQ(wsprintfW(b, u"%d,%d %s", 3, 4, u"Vireo Nova"), 14);
  EXPECT_EQ(text(b), u"3,4 Vireo Nova");
  struct Case {
    const char16_t* format;
    int value;
    const char16_t* expected;
  } cases[] = {
      {u"%5d|", -42, u"  -42|"},  {u"%-5d|", 42, u"42   |"}, {u"%05d", -42, u"-0042"},
      {u"%u", -1, u"4294967295"}, {u"%x", 255, u"ff"},        {u"%#X", 255, u"0XFF"},
      {u"%ld", 7, u"7"},          {u"%%%d", 1, u"%1"},        {u"%c", 0x263A, u"\u263A"},
  };
  for (const Case& c : cases) {
    wsprintfW(b, c.format, c.value);
    // The format is narrowed unit by unit for the failure message, which works because these
    // formats are all ASCII.
    EXPECT_EQ(text(b), c.expected) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
  }
  EXPECT_EQ(wsprintfW(b, u"%I64d", static_cast<int64_t>(-1234567890123)), 14);
  EXPECT_EQ(text(b), u"-1234567890123");
  // In the wide formatter %S and %hs take narrow strings, while %s takes a wide one, here cut to
  // three characters by its precision.
  wsprintfW(b, u"%S|%.3s|%hs", "narrow", u"wide", "h");
  EXPECT_EQ(text(b), u"narrow|wid|h");
  wsprintfW(b, u"%s", static_cast<const WCHAR*>(nullptr));
  EXPECT_EQ(text(b), u"(null)");
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
  std::u16string long_text(2000, u'a');
  WCHAR b[1100];
  EXPECT_EQ(wsprintfW(b, u"%s", long_text.c_str()), 1024);
  // The terminator comes after the 1024 characters, so a full result needs room for 1025.
  EXPECT_EQ(b[1024], 0);
  EXPECT_EQ(wsprintfW(nullptr, u"x"), 0);
}

}  // namespace
