#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(Cp437Test, GlyphsOfTheControlRangeAndTheUpperHalf) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x00, U' ', " "},
      {0x01, U'\u263A', "\xE2\x98\xBA"},
      {0x07, U'\u2022', "\xE2\x80\xA2"},
      {0x0D, U'\u266A', "\xE2\x99\xAA"},
      {0x1B, U'\u2190', "\xE2\x86\x90"},
      {0x1F, U'\u25BC', "\xE2\x96\xBC"},
      {'A', U'A', "A"},
      {0x7F, U'\u2302', "\xE2\x8C\x82"},
      {0x84, U'\u00E4', "\xC3\xA4"},
      {0x9E, U'\u20A7', "\xE2\x82\xA7"},
      {0xB0, U'\u2591', "\xE2\x96\x91"},
      {0xC9, U'\u2554', "\xE2\x95\x94"},
      {0xE1, U'\u00DF', "\xC3\x9F"},
      {0xFE, U'\u25A0', "\xE2\x96\xA0"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(Cp437Utf8(c.byte), c.utf8) << int(c.byte);
  }
}

TEST(Cp437Test, EveryGlyphIsDistinctAndMapsBack) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
  }
}

TEST(Cp437Test, ReverseMapForInput) {
  EXPECT_EQ(UnicodeToCp437(U'\u00E4'), 132);
  EXPECT_EQ(UnicodeToCp437(U'\u00E9'), 130);
  EXPECT_EQ(UnicodeToCp437(U'\u00DF'), 225);
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);  // beta typed for sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u00B5'), 230);
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 230);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\u00E3'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0), std::nullopt);
}

TEST(Cp437Test, FileNamesGoToTheSystemInUtf8AndComeBackForTheScreen) {
  struct Case {
    std::string_view cp437;
    std::string_view utf8;
  };
  const Case both_ways[] = {
      {"dp-0.kiv", "dp-0.kiv"},
      {"/home/a b/\x9A"
       "bung-3.kiv",
       "/home/a b/\xC3\x9C"
       "bung-3.kiv"},
      {"\x01\x7F\xE1\xFF", "\xE2\x98\xBA\xE2\x8C\x82\xC3\x9F\xC2\xA0"},
  };
  for (const Case& c : both_ways) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8) << c.cp437;
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.cp437;
  }
  const Case from_the_system[] = {
      {"?uro", "\xE2\x82\xACuro"},  // no code page 437 form
      {"a?b",
       "a\xFF"
       "b"},                 // not UTF-8
      {"?", "\xC3"},         // cut short
      {"?x", "\xE2\x82x"},   // broken off
      {"t?b?", "t\tb\x7F"},  // ASCII controls have no glyph form
      {"\xE1", "\xCE\xB2"},  // Greek beta looks like sharp s
  };
  for (const Case& c : from_the_system) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.cp437;
}

}  // namespace
}  // namespace kiv
