// UTF-8 into code page 437 with the nearest forms: what becomes what, what
// counts as converted, and which characters have no form at all.

#include "platform/cp437_transliteration.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct Case {
  std::string utf8;
  std::string cp437;
  std::vector<char32_t> converted;
  std::vector<char32_t> formless;
};

TEST(Cp437TransliterationTest, EachCharacterTakesItsCodeItsNearestFormOrNone) {
  const Case cases[] = {
      {"Haus", "Haus", {}, {}},
      // Codes of their own: no conversion.
      {"Größe ½ ░ ☺ ○ β",
       "Gr\x94\xE1"
       "e \xAB \xB0 \x01 \x09 \xE1",
       {},
       {}},
      {"\a\t\x1b", "\a\t\x1b", {}, {}},
      {"a␀b", std::string("a\0b", 3), {}, {}},
      // Typographic characters.
      {"“Zitat” „unten“ ‚halb‘ ’s",
       "\"Zitat\" \"unten\" 'halb' 's",
       {0x201C, 0x201D, 0x201E, 0x201C, 0x201A, 0x2018, 0x2019},
       {}},
      {"a – b — c …", "a - b -- c ...", {0x2013, 0x2014, 0x2026}, {}},
      {"5 €", "5 EUR", {0x20AC}, {}},
      // Letters of other alphabets in Latin script.
      {"łódź",
       "l\xA2"
       "dz",
       {0x0142, 0x017A},
       {}},
      {"Čech Łukasz Dvořák", "Cech Lukasz Dvor\xA0k", {0x010C, 0x0141, 0x0159}, {}},
      {"Erdős", "Erdos", {0x0151}, {}},
      // Letters stored decomposed are composed first; an accent that
      // composes with nothing goes, and so does a zero-width space.
      {"a\xCC\x88 O\xCC\x88 e\xCC\x81", "\x84 \x99 \x82", {}, {}},
      {"o\xCC\x8B Dvor\xCC\x8C"
       "a\xCC\x81k",
       "o Dvor\xA0k",
       {0x0151, 0x0159},
       {}},
      {"o\xCC\x9B\xCC\x89", "o", {0x1EDF}, {}},
      {"x\xCC\x81\xE2\x80\x8By \xCC\x88", "xy ", {0x0301, 0x200B, 0x0308}, {}},
      // No form: every such character, and a real "?" stays one.
      {"Wer? 😀 ja 🎉", "Wer?  ja ", {}, {0x1F600, 0x1F389}},
      {"\xC2\x85", "", {}, {0x0085}},
      // Question marks of other widths are question marks.
      {"？﹖", "??", {0xFF1F, 0xFE56}, {}},
  };
  Cp437Transliterator transliterator;
  Cp437Conversion result;
  for (const Case& c : cases) {
    transliterator.Convert(c.utf8, result);
    EXPECT_EQ(result.text, c.cp437) << c.utf8;
    EXPECT_EQ(result.converted, c.converted) << c.utf8;
    EXPECT_EQ(result.formless, c.formless) << c.utf8;
    EXPECT_FALSE(result.invalid_at) << c.utf8;
    EXPECT_EQ(result.ok(), c.formless.empty()) << c.utf8;
  }
}

TEST(Cp437TransliterationTest, BytesThatAreNotUtf8AreFoundWhereTheyStand) {
  Cp437Transliterator transliterator;
  Cp437Conversion result;
  for (const auto& [text, at] : {std::pair<std::string, std::size_t>{"Latin-1 \xE4", 8},
                                 {"ab\xC3", 2},
                                 {"\xED\xA0\x80", 0},
                                 {"\xF8\x88\x80\x80\x80", 0}}) {
    transliterator.Convert(text, result);
    EXPECT_EQ(result.invalid_at, at) << testing::PrintToString(text);
    EXPECT_FALSE(result.ok());
  }
}

TEST(Cp437TransliterationTest, TheFormsDoNotDependOnTheProcessLocale) {
  Cp437Transliterator transliterator;
  EXPECT_EQ(transliterator.NearestForm(0x0142), "l");
  EXPECT_EQ(transliterator.NearestForm(0x20AC), "EUR");
  EXPECT_EQ(transliterator.NearestForm(0x1F600), std::nullopt);
  EXPECT_EQ(UnicodeNumber(0x20AC), "U+20AC");
  EXPECT_EQ(UnicodeNumber(0x1F600), "U+1F600");
}

}  // namespace
}  // namespace kiv
