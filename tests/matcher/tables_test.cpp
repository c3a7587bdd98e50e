/*
 * Pins down the tables that matching rests on: how codes fold at each level, which class each
 * character has and which codes count as letters. Expected values are written out for the special
 * codes, and sweeps over all 256 codes then catch changes elsewhere. AtLevel gives a Matcher with
 * nothing but a fold level set, while the shared configurations show what the start-up calls add.
 * NormaliseText is tested on top of the fold table, with its trimming, collapsing and cutting.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "matcher/matcher.h"
#include "tests/matcher/matcher_configs.h"

namespace kiv {
namespace {

// Builds strings from numbers, so that code 0 can be included and no hex escape swallows a letter
// that follows it.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (const int c : codes) s += static_cast<char>(c);
  return s;
}

// Copies the result, since the view would not outlive the temporary it comes from.
std::string Normalised(const Matcher& m, std::string_view s) {
  return std::string(NormaliseText(m, s).view());
}

Matcher AtLevel(int level) {
  Matcher m;
  SetFoldLevel(m, static_cast<std::uint8_t>(level));
  return m;
}

// The codes that fold otherwise than plain upper-casing, in this order.
const std::string kAccented =
    Bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C,
           0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
           0x9A, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xE1, 0xEA, 0xEF, 0xF4, 0xF5});

TEST(FoldTable, AccentedCodesByLevel) {
  // Both expected strings run parallel to kAccented, position by position: its third code, 0x82,
  // becomes 0x90 at level 2 and 'E' at level 4. A code added there needs an entry in each.
  const std::string level2 =
      Bytes({0x80, 0x81, 0x90, 'A',  0x84, 'A',  0x8F, 0x80, 'E',  'E',  'E',  'I', 'I',
             'I',  0x8E, 0x8F, 0x90, 0x8E, 0x8E, 'O',  0x94, 'O',  'U',  'U',  'Y', 0x99,
             0x9A, 'A',  'I',  'O',  'U',  0xA5, 0xA5, 0xE1, 0xEA, 0xEF, 0xF4, 0xF5});
  const std::string level4 = "SUEAAAASEEEIIIAAEEEOOOUUYOUAIOUNNSOUSJ";
  const struct {
    int level;
    std::string expected;
  } cases[] = {
      {0, kAccented}, {1, kAccented}, {2, level2}, {3, level2},
      {4, level4},    {5, level4},    {6, level4}, {255, level4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Normalised(AtLevel(c.level), kAccented), c.expected) << "level " << c.level;
  }
}

TEST(FoldTable, EveryOtherCodeKeepsItselfApartFromSmallLettersAndLevelSixPunctuation) {
  for (const int level : {0, 2, 4, 6}) {
    const Matcher m = AtLevel(level);
    for (int c = 0; c < 256; ++c) {
      if (kAccented.find(static_cast<char>(c)) != std::string::npos) continue;
      int expected = c;
      if (c >= 'a' && c <= 'z') expected = c - 0x20;
      // Code 0 is not among the codes that become blanks. The table is read directly because
      // NormaliseText would trim or merge those blanks.
      if (level >= 6) {
        if ((c >= 0x01 && c <= 0x1F) ||
            std::string_view("!,:;?").find(static_cast<char>(c)) != std::string_view::npos) {
          expected = ' ';
        }
        if (c == '=') expected = '-';
      }
      EXPECT_EQ(m.fold_table[c], expected) << "level " << level << " code " << c;
    }
  }
}

TEST(FoldTable, OnlyComparisonsWithTwoFourAndSixMatter) {
  // Each pair lies between the same two thresholds, or above the last, and so must give equal
  // tables.
  const std::pair<int, int> levels[] = {{1, 0}, {3, 2}, {5, 4}, {7, 6}, {200, 6}};
  for (const auto& [level, same_as] : levels) {
    EXPECT_EQ(AtLevel(level).fold_table, AtLevel(same_as).fold_table) << level;
    EXPECT_EQ(AtLevel(level).collapse_blanks, AtLevel(same_as).collapse_blanks) << level;
  }
}

// Going down from the start-up tables to level 2 must undo the blanks for punctuation, the '-' for
// '=' and the special entry for 0xF5, with nothing left over.
TEST(FoldTable, RebuiltWholeEachTime) {
  Matcher m = test::StartupMatcher();
  SetFoldLevel(m, 2);
  EXPECT_FALSE(m.collapse_blanks);
  EXPECT_EQ(m.fold_table, AtLevel(2).fold_table);
  EXPECT_EQ(Normalised(m, "?!,:;=\t"), "?!,:;=\t");
}

TEST(FoldTable, StartupFoldingComparesF5AsI) {
  Matcher m;
  ApplyStartupFolding(m);
  EXPECT_EQ(m.fold_table[0xF5], 'I');
  EXPECT_TRUE(m.collapse_blanks);
  // With 0xF5 set back to the 'J' of level 6 the tables are equal, which proves it was the only
  // difference.
  m.fold_table[0xF5] = 'J';
  EXPECT_EQ(m.fold_table, AtLevel(6).fold_table);
}

// At level 6 folding comes before collapsing: in "a ? b" the question mark turns into a blank, and
// the three blanks become one. Level 4 keeps outer and double blanks. 0xE1 folds to a single S,
// hence "STRASE" and not "STRASSE", and code 0 does not end a text.
TEST(NormaliseText, Cases) {
  const struct {
    int level;
    std::string in;
    std::string out;
  } cases[] = {
      {6, "  der   Hund  ", "DER HUND"},
      {6,
       "\x80"
       "a va?",
       "SA VA"},
      {6, "a=b", "A-B"},
      {6, "   ", ""},
      {6, "?!", ""},
      {6, "", ""},
      {6,
       "Stra\xE1"
       "e",
       "STRASE"},
      {6, "Strasse", "STRASSE"},
      {6, "a\tb", "A B"},
      {6, "a \x01\x1F b\x1B", "A B"},
      {6, "a ? b", "A B"},
      {6, Bytes({'a', 0, 'b'}), Bytes({'A', 0, 'B'})},
      {0, "m\x81ller", "M\x81LLER"},
      {2, "m\x81ller", "M\x81LLER"},
      {2, "M\x9ALLER", "M\x9ALLER"},
      {4, "m\x81ller", "MULLER"},
      {4, "M\x9ALLER", "MULLER"},
      {2, "\x82\x8A\x88\x89\x91\x92", Bytes({0x90, 'E', 'E', 'E', 0x8E, 0x8E})},
      {4, "  a  b ", "  A  B "},
      {2, "\t?!", "\t?!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Normalised(AtLevel(c.level), c.in), c.out) << "level " << c.level << ": " << c.in;
  }
}

TEST(NormaliseText, CutsAt255AndCollapsesWholeText) {
  const Matcher m = AtLevel(6);
  EXPECT_EQ(NormaliseText(m, std::string(300, 'x')).size(), 255u);
  // Exactly 255 characters, so nothing is cut and only the collapsing can shorten it.
  const std::string spaced = "a" + std::string(253, ' ') + "b";
  EXPECT_EQ(Normalised(m, spaced), "A B");
  EXPECT_EQ(Normalised(AtLevel(2), spaced).size(), 255u);
}

TEST(CharClasses, ResetClearsEveryCode) {
  Matcher m;
  // Fills the whole table with a class other than kPlain first, so that an entry the reset skips
  // would show.
  for (int c = 0; c < 256; ++c) SetCharClass(m, CharClass::kAllOf, static_cast<char>(c));
  ResetCharClasses(m);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(m.class_table[c], CharClass::kPlain) << c;
}

TEST(CharClasses, InitialAndStartupConfigurations) {
  const Matcher initial = test::InitialMatcher();
  Matcher startup = initial;
  // Runs on top of the initial classes, so '?', ',' and '!' also show that old entries go back to
  // kPlain.
  ConfigureMatcher(startup);
  const struct {
    char ch;
    CharClass initial;
    CharClass startup;
  } cases[] = {
      {' ', CharClass::kPlain, CharClass::kWordGap},
      {'*', CharClass::kAnySequence, CharClass::kAnySequence},
      {'?', CharClass::kAnyChar, CharClass::kPlain},
      {'1', CharClass::kPlain, CharClass::kAnyChar},
      {',', CharClass::kAltSeparator, CharClass::kPlain},
      {';', CharClass::kPlain, CharClass::kAltSeparator},
      {'(', CharClass::kGroupOpen, CharClass::kGroupOpen},
      {')', CharClass::kGroupClose, CharClass::kGroupClose},
      {'!', CharClass::kNotRest, CharClass::kPlain},
      {'\\', CharClass::kPlain, CharClass::kNotThis},
      {'.', CharClass::kPlain, CharClass::kAbbreviation},
      {'&', CharClass::kPlain, CharClass::kAllOf},
  };
  int listed_initial = 0;
  int listed_startup = 0;
  for (const auto& c : cases) {
    const auto code = static_cast<std::uint8_t>(c.ch);
    EXPECT_EQ(initial.class_table[code], c.initial) << c.ch;
    EXPECT_EQ(startup.class_table[code], c.startup) << c.ch;
    listed_initial += c.initial != CharClass::kPlain;
    listed_startup += c.startup != CharClass::kPlain;
  }
  // Counts the special codes in the whole table. Equal totals, 6 initially and 9 after start-up,
  // mean that no code missing from the list above has a class.
  int special_initial = 0;
  int special_startup = 0;
  for (int c = 0; c < 256; ++c) {
    special_initial += initial.class_table[c] != CharClass::kPlain;
    special_startup += startup.class_table[c] != CharClass::kPlain;
  }
  EXPECT_EQ(special_initial, listed_initial);
  EXPECT_EQ(special_startup, listed_startup);
  EXPECT_EQ(initial.fold_table, AtLevel(2).fold_table);
  EXPECT_FALSE(initial.collapse_blanks);
}

TEST(Letters, ExactlyTheListedCodes) {
  int count = 0;
  for (int c = 0; c < 256; ++c) count += IsLetter(static_cast<std::uint8_t>(c));
  EXPECT_EQ(count, 78);
  // The count alone would miss one code swapped for another, so these samples sit at the borders:
  // '@' and '[' enclose A to Z, '`' and '{' enclose a to z. Folding plays no part: 0x90 is no
  // letter, although level 4 folds it to 'E'.
  const int letters[] = {'A',  'Z',  'a',  'z',  0x80, 0x85, 0x87, 0x8E,
                         0x93, 0x97, 0x99, 0x9A, 0xA0, 0xA3, 0xE1};
  const int others[] = {'0',  '9',  '@',  '[',  '`',  '{',  0x86, 0x8F, 0x90, 0x91,
                        0x92, 0x98, 0xA4, 0xA5, 0xE0, 0xE2, 0x9B, 0x7F, 0};
  for (const int c : letters) EXPECT_TRUE(IsLetter(static_cast<std::uint8_t>(c))) << c;
  for (const int c : others) EXPECT_FALSE(IsLetter(static_cast<std::uint8_t>(c))) << c;
}

}  // namespace
}  // namespace kiv
