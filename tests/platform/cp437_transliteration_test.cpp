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

// The one-pass conversion gives what Convert gives, or leaves the text to
// it: checked against Convert for characters of every kind at every offset
// of an ASCII text, past the eight bytes read at a time.
TEST(Cp437TransliterationTest, TheShortConversionIsConvertOrLeavesTheTextToIt) {
  struct Kind {
    std::string character;
    bool short_form;  // ConvertShort takes it
  };
  const Kind kinds[] = {
      {"\xC3\xA4", true},           // a code of its own
      {"\xE2\x82\xAC", true},       // a nearest form of three bytes
      {"\xE2\x80\x9C", true},       // of one
      {"\xE2\x80\x8B", true},       // of none
      {"\xE2\x90\x80", true},       // code 0
      {"\t\r\x1A\a", true},         // control codes stand for themselves
      {"\xF0\x9F\x98\x80", false},  // no form
      {"\xC2\x85", false},          // a C1 control: none either
      {"\xCC\x88", false},          // a combining mark composes
      {"\xC3", false},              // not UTF-8
      {"\xE2\x82", false},          // cut off
      {"\xED\xA0\x80", false},      // a surrogate
  };
  Cp437Transliterator transliterator;
  Cp437Conversion expected;
  const std::string ascii = "abcdefghijklmnopqrstuvwx";
  for (const Kind& kind : kinds) {
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
      for (const std::string& text : {ascii.substr(0, at) + kind.character + ascii.substr(at),
                                      ascii.substr(0, at) + kind.character + kind.character}) {
        Text255 out;
        std::vector<char32_t> converted = {'x'};
        const bool done = transliterator.ConvertShort(text, out, converted);
        EXPECT_EQ(done, kind.short_form) << testing::PrintToString(text);
        transliterator.Convert(text, expected);
        if (!done) {
          EXPECT_EQ(converted, std::vector<char32_t>{'x'}) << testing::PrintToString(text);
          continue;
        }
        EXPECT_EQ(out.view(), expected.text) << testing::PrintToString(text);
        EXPECT_EQ(std::vector<char32_t>(converted.begin() + 1, converted.end()), expected.converted)
            << testing::PrintToString(text);
      }
    }
  }
}

TEST(Cp437TransliterationTest, TheShortConversionKeepsToItsRoom) {
  const std::string euro = "\xE2\x82\xAC";
  // Characters that share their low byte take turns in what it knows.
  const std::string dash_and_e = "\xE2\x80\x93\xC4\x93\xE2\x80\x93\xC4\x93";
  const std::pair<std::string, bool> cases[] = {
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {std::string(252, 'a') + euro, true},
      {std::string(253, 'a') + euro, false},
      {euro + std::string(252, 'a'), true},
      {euro + std::string(253, 'a'), false},
      {dash_and_e, true},
      {"", true},
  };
  Cp437Transliterator transliterator;
  Cp437Conversion expected;
  for (const auto& [text, fits] : cases) {
    Text255 out;
    std::vector<char32_t> converted;
    EXPECT_EQ(transliterator.ConvertShort(text, out, converted), fits) << text.size();
    if (!fits) continue;
    transliterator.Convert(text, expected);
    EXPECT_EQ(out.view(), expected.text);
    EXPECT_EQ(converted, expected.converted);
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
