/*
 * Pins the mapping between code page 437 bytes, Unicode glyphs and UTF-8 in both directions. Going
 * back, look-alike characters fold to one byte, and a character without a code gives std::nullopt
 * or, within a string, a question mark. Single characters come first, then whole strings with
 * fixed expectations, a round trip of all 256 codes, and last the calls where the caller picks the
 * form and the rule for faults.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    // The byte is cast to int so that a failure prints its number; a std::uint8_t would go to the
    // stream as a character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(Cp437Utf8(c.byte), c.utf8) << int(c.byte);
  }
}

// The round trip proves distinctness too: two bytes sharing a glyph could not both come back. Byte
// 0 is left out because its glyph is the blank, which belongs to byte 32.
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
  // Literals are split after an escape when the next letter is a hex digit, or the b of "bung"
  // would be read as part of \x9A.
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
  // One question mark stands for a whole fault, not for each of its bytes: the three bytes of the
  // euro sign give one, and so do the two of a broken sequence, whose following x survives.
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

TEST(Cp437Test, EveryCodeComesBackFromItsUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Long runs of printable ASCII around the rest, as in most texts.
  const std::string text = std::string(20, 'a') + all + std::string(9, 'z') + all;
  const std::string utf8 = Cp437ToUtf8(text);
  // The 20 leading letters take one byte each, so code 0 starts at offset 20. Were it written as a
  // blank, it would come back as 32 and the round trip below would fail.
  EXPECT_EQ(utf8.substr(20, 3), "\xE2\x90\x80");            // code 0: the symbol for null
  EXPECT_EQ(std::count(utf8.begin(), utf8.end(), ' '), 2);  // only code 32 is a blank
  // Three bytes per code are enough room, since no glyph of the code page lies beyond U+FFFF.
  std::string buffer(3 * text.size(), '\0');
  EXPECT_EQ(std::string(buffer.data(), AppendUtf8(buffer.data(), text)), utf8);
  std::string back;
  EXPECT_EQ(Utf8ToCp437(utf8, Cp437Form::kText, NoCodeRule::kRefuse, back), std::nullopt);
  EXPECT_EQ(back, text);
}

TEST(Cp437Test, FromUtf8TheCallerChoosesTheFormAndWhatHasNoCode) {
  using enum Cp437Form;
  using Kind = Cp437Fault::Kind;
  struct Case {
    std::string_view utf8;
    Cp437Form form;
    std::string_view refused;  // kRefuse: what comes before the fault
    std::optional<Cp437Fault> fault;
    std::string_view marked;  // kMark
  };
  const Case cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       kText,
       "Gr\x94\xE1"
       "e",
       {},
       "Gr\x94\xE1"
       "e"},
      {"a\tb\r\x01\x7F", kText, "a\tb\r\x01\x7F", {}, "a\tb\r\x01\x7F"},
      {"a\tb", kName, "a", Cp437Fault{Kind::kNoCode, 1, 1, U'\t'}, "a?b"},
      {"x\x7F", kName, "x", Cp437Fault{Kind::kNoCode, 1, 1, 0x7F}, "x?"},
      {"\xE2\x90\x80!", kText, std::string_view("\0!", 2), {}, std::string_view("\0!", 2)},
      {"\xE2\x90\x80!", kName, "", Cp437Fault{Kind::kNoCode, 0, 3, 0x2400}, "?!"},
      {"E\xE2\x82\xACuro", kText, "E", Cp437Fault{Kind::kNoCode, 1, 3, 0x20AC}, "E?uro"},
      {"ab\xFF"
       "c",
       kName, "ab", Cp437Fault{Kind::kNotUtf8, 2, 1, 0}, "ab?c"},
      {"ab\xE2\x82x", kText, "ab", Cp437Fault{Kind::kNotUtf8, 2, 2, 0}, "ab?x"},
      {"ab\xC3", kText, "ab", Cp437Fault{Kind::kNotUtf8, 2, 1, 0}, "ab?"},
      {"\xCE\xB2\xE2\x84\xA6", kName, "\xE1\xEA", {}, "\xE1\xEA"},  // look-alikes
  };
  for (const Case& c : cases) {
    // The prefix shows that the converter appends to its output, and that under kRefuse the text
    // before the fault stays there.
    std::string refused = "vor:";
    EXPECT_EQ(Utf8ToCp437(c.utf8, c.form, NoCodeRule::kRefuse, refused), c.fault) << c.utf8;
    EXPECT_EQ(refused, "vor:" + std::string(c.refused)) << c.utf8;
    std::string marked;
    // Marking counts as success: no fault is reported even where a question mark was put in.
    EXPECT_EQ(Utf8ToCp437(c.utf8, c.form, NoCodeRule::kMark, marked), std::nullopt) << c.utf8;
    EXPECT_EQ(marked, c.marked) << c.utf8;
    // The call with one argument must behave as kName with kMark.
    if (c.form == kName) {
      EXPECT_EQ(Utf8ToCp437(c.utf8), c.marked) << c.utf8;
    }
  }
}

}  // namespace
}  // namespace kiv
