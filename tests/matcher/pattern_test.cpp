#include <gtest/gtest.h>

#include <string>

#include "matcher/matcher.h"
#include "tests/matcher/matcher_configs.h"
#include "tests/matcher/reference_matcher.h"

namespace kiv {
namespace {

enum class Config { kStartup, kInitial, kEveryClass };

const Matcher& Tables(Config c) {
  static const Matcher startup = test::StartupMatcher();
  static const Matcher initial = test::InitialMatcher();
  static const Matcher every = test::EveryClassMatcher();
  switch (c) {
    case Config::kStartup:
      return startup;
    case Config::kInitial:
      return initial;
    case Config::kEveryClass:
      break;
  }
  return every;
}

struct Case {
  const char* pattern;
  const char* text;
  Config config;
  bool matches;
};

constexpr Config S = Config::kStartup;
constexpr Config I = Config::kInitial;
constexpr Config X = Config::kEveryClass;

const Case kCases[] = {
    // Blanks, case and gaps.
    {"das Haus", "Das  Haus", S, true},
    {"haus", "das Haus", S, false},
    {"*haus", "das Haus", S, true},
    // A star at the very end lets the rest of the text go; inside, it never
    // takes all of a non-empty rest.
    {"Hau*", "Hausaufgabe", S, true},
    {"Haus *", "Hausaufgabe", S, true},
    {"Haus* ", "Hausaufgabe", S, false},
    {"Haus* ", "Haus", S, true},
    {"H1us", "Haus", S, true},
    {"11", "x", S, false},
    // No tolerance for typing errors.
    {"Hous", "Haus", S, false},
    {"Huas", "Haus", S, false},
    {"Hau", "Haus", S, false},
    {"Hauss", "Haus", S, false},
    // Folding.
    {"fur", "f\x81r", S, true},
    {"Strasse",
     "Stra\xE1"
     "e",
     S, false},
    {"Haus", "Haus!", S, true},
    {"Haus", "Haus.", S, false},
    // The semicolon arrives as a blank, that is a word gap.
    {"der;die", "der die", S, true},
    {"der;die", "der/die", S, true},
    {"der;die", "derdie", S, false},
    {"a b", "a1b", S, true},
    {"a b", "a - b", S, true},
    {"a b", "ab", S, false},
    {"ab", "a b", S, false},
    {"Salt * Pepper", "Salt & Pepper", S, false},
    // Abbreviations need at least one letter.
    {"H. Maier", "Hans Maier", S, true},
    {"z. B.", "zum Beispiel", S, true},
    {"z.B.", "zum Beispiel", S, false},
    {"z.B.", "z.B.", S, false},
    // Groups go on from their alternative's first match.
    {"(der) Hund", "der Hund", S, true},
    {"(der) Hund", "Hund", S, false},
    {"(der;die) Frau", "die Frau", S, false},
    {"(der;die) Frau", "der die Frau", S, true},
    {"(a*b)c", "axbc", S, true},
    {"(a*b)c", "abc", S, true},
    {"(a*b)c", "abbc", S, false},
    {"a*bc", "abbc", S, true},
    // A later alternative comes back to a star or an abbreviation at an
    // earlier text position.
    {"(ab;;)*ab", "aba", X, false},
    {"(ab;;)*ba", "aba", X, true},
    {"(aa;;).b", "aab", X, true},
    {"((a)b)c", "abc", S, true},
    // Unbalanced brackets.
    {"(ab", "ab", S, true},
    {"(ab", "abc", S, false},
    {"ab)", "ab", S, false},
    {"ab)", "ab)", S, false},
    {"ab)", "", S, false},
    // Negation and AllOf.
    {"H\\aus", "Hous", S, true},
    {"H\\aus", "Haus", S, false},
    {"\\(der)*", "die Frau", S, true},
    {"\\(der)*", "der Mann", S, false},
    {"&(haus)", "Haus", S, true},
    {"Salt & Pepper", "Salt & Pepper", S, false},
    // Characters of the text are never pattern characters.
    {"(der) Hund!", "(der) Hund", S, false},
    {"z.B.!", "z.B.", S, false},
    // A pattern that normalises to nothing.
    {"*", "", S, true},
    {"*", "Haus", S, true},
    {"?", "", S, true},
    {"?", "?!", S, true},
    {"?", "x", S, false},
    {"", "", S, true},
    {"", "x", S, false},

    // The matcher's own initial configuration.
    {"(der,die) Frau", "die Frau", I, true},
    {"(der,die) Frau", "das Frau", I, false},
    {"(der,) Hund", "Hund", I, false},
    {"(der,) Hund", "der Hund", I, true},
    {"(,der )Hund", "Hund", I, true},
    {"(,der )Hund", "der Hund", I, true},
    {"Haus!e", "Haus", I, true},
    {"Haus!e", "Hauses", I, true},
    {"Haus!e", "Hause", I, false},
    {"Ecole",
     "\x82"
     "cole",
     I, false},
    {"Ecole",
     "\x90"
     "cole",
     I, false},
    {"\x90"
     "cole",
     "\x82"
     "cole",
     I, true},
    {"Muller", "M\x81ller", I, false},
    {"a,b", "a,b", I, false},
    {"Haus?", "Haus", I, false},
    {"Haus?", "Hause", I, true},
    {"der  Hund", "der Hund", I, false},

    // Every class on a character of its own.
    // NotThis with nothing after it in its sub-pattern: any one character.
    {"Haus\\", "Hausx", X, true},
    {"Haus\\", "Haus", X, false},
    {"(a\\;b)c", "axc", X, true},
    {"(a\\;b)c", "ac", X, false},
    {"(a\\)", "a)", X, true},
    {"(a\\)", "ax", X, true},
    {"(a\\)", "a", X, false},
    // NotThis with a group steps over as many characters as its longest
    // alternative; a separator before the bracket adds an empty alternative.
    {"\\(ab;c)*", "ax", X, true},
    {"\\(ab;c)*", "abx", X, false},
    {"\\(ab;c)*", "cx", X, false},
    {"\\(ab)x", "cdx", X, true},
    {"\\(ab)x", "abx", X, false},
    {"\\(ab;)*", "xy", X, false},
    {"\\()*", "xy", X, false},
    // RangeTest.
    {"^(b;d)", "b", X, true},
    {"^(b;d)", "c", X, true},
    {"^(b;d)", "d", X, true},
    {"^(b;d)", "a", X, false},
    {"^(b;d)", "e", X, false},
    {"^(b;d)", "bz", X, false},
    {"^(b;d)*", "bz", X, true},
    {"^(ab;ad)", "ac", X, true},
    {"^(ab;ad)", "ae", X, false},
    {"^(ab;ad)", "aa", X, false},
    {"^(ab;ad)", "a", X, false},
    {"^b", "b", X, false},
    {"^(b;d)", "", X, false},
    // AllOf: every alternative from the same place, each followed by the rest.
    {"&(a1;*b)", "ab", X, true},
    {"&(a1;*b)", "ax", X, false},
    {"&(a*;ab)", "ab", X, false},
    {"&a", "a", X, false},
    // NotRest applies to all that follows.
    {"a!b", "ac", X, true},
    {"a!b", "ab", X, false},
    {"!", "", X, false},
    {"!x", "", X, true},
    // Separators outside groups, stray brackets and unknown classes fail.
    {"a;b", "a;b", X, false},
    {"a)b", "a)b", X, false},
    {"a#", "a#", X, false},
    {"(a;#;b)", "b", X, true},

    // Star runs. The last segment ends the text, unless the end is open, as
    // in a group, where it is the first place that counts.
    {"*b", "bb", X, true},
    {"(*b)", "bb", X, false},
    {"(*b)b", "bb", X, true},
    {"*a* ", "ba", S, true},
    {"*a* ", "ab", S, false},
    // Segments do not overlap.
    {"*aba*aba", "ababa", X, false},
    {"*aba*aba", "abaaba", X, true},
    // A full stop takes letters only, right after a star as elsewhere.
    {"*.b", "-ab", X, true},
    {"*.b", "--b", X, false},
    {"*-a.b", "-a-xb", X, false},
    // Before a rest that only matches at the end, the first place of a
    // segment is not the only one to try.
    {"*a*!1", "aa", X, true},
    {"*a*!1", "ab", X, false},
    // Stars and any-characters: the any-characters need their length of
    // text, and a segment that mixes them with letters its place.
    {"*1*1*1", "ab", S, false},
    {"*1*1*1", "abc", S, true},
    {"*1*1*1x", "abcx", S, true},
    {"*1*1*1x", "abx", S, false},
    {"*1*1a*1", "xxab", S, true},
    {"*1*1a*1", "xab", S, false},
    {"*1**1*.", "ab-", S, false},
    {"*1**1*.", "ab-c", S, true},
    {"*1*1 a", "xy a", S, true},
    {"*1*1 a", "x a", S, false},
    // A run that starts beyond the end of the text.
    {"\\(abc)* ", "x", S, true},
    {"\\(abc)* ", "xyzw", S, false},
    {"\\(abc)*1", "x", S, false},
};

std::string Describe(const Case& c) {
  return std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" config " +
         std::to_string(static_cast<int>(c.config));
}

TEST(MatchesPattern, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(MatchesPattern(Tables(c.config), c.pattern, c.text, true), c.matches) << Describe(c);
  }
}

TEST(MatchesPattern, ReferenceAgreesOnTheCases) {
  for (const Case& c : kCases) {
    test::ReferenceMatcher reference(Tables(c.config), 1'000'000);
    EXPECT_EQ(reference.Matches(c.pattern, c.text, true),
              c.matches ? test::Verdict::kMatch : test::Verdict::kNoMatch)
        << Describe(c);
  }
}

// A search prepares its pattern once and matches it with every text.
TEST(MatchesPattern, APreparedPatternServesManyTexts) {
  const Matcher& m = Tables(S);
  const PreparedPattern word = PreparePattern(m, "to l. *", true);
  const PreparedPattern stars = PreparePattern(m, "*1*house*", true);
  const PreparedPattern typed = PreparePattern(m, "House*", false);
  const struct {
    const char* text;
    bool word;
    bool stars;
    bool typed;
  } kTexts[] = {
      {"to look up", true, false, false}, {"To  Look  around", true, false, false},
      {"the houses", false, true, false}, {"House", false, false, true},
      {"a house", false, true, false},    {"to l", false, false, false},
      {"", false, false, false},
  };
  for (const auto& t : kTexts) {
    EXPECT_EQ(MatchesPrepared(word, t.text), t.word) << t.text;
    EXPECT_EQ(MatchesPrepared(stars, t.text), t.stars) << t.text;
    EXPECT_EQ(MatchesPrepared(typed, t.text), t.typed) << t.text;
    EXPECT_EQ(MatchesPattern(m, "*1*house*", t.text, true), t.stars) << t.text;
  }
}

TEST(MatchesPattern, WithoutNormalisingComparesAsTyped) {
  const Matcher& m = Tables(S);
  EXPECT_FALSE(MatchesPattern(m, "haus", "Haus", false));
  EXPECT_TRUE(MatchesPattern(m, "Haus", "Haus", false));
  EXPECT_TRUE(MatchesPattern(m, "H1u*", "Haus", false));
  EXPECT_FALSE(MatchesPattern(m, "Haus;", "Haus ", false));
}

TEST(MatchesPattern, LeavesCallersTextsAlone) {
  const std::string pattern = "der ;*";
  const std::string text = "Der  Hund";
  EXPECT_TRUE(MatchesPattern(Tables(S), pattern, text, true));
  EXPECT_EQ(pattern, "der ;*");
  EXPECT_EQ(text, "Der  Hund");
}

TEST(MatchesPattern, LongTexts) {
  const Matcher& m = Tables(S);
  const std::string letters(255, 'a');
  EXPECT_TRUE(MatchesPattern(m, letters, letters, true));
  EXPECT_TRUE(MatchesPattern(m, "*a", letters, true));
  EXPECT_TRUE(MatchesPattern(m, letters + "b", letters, true));  // the "b" is cut off
  EXPECT_TRUE(MatchesPattern(m, std::string(255, '1'), letters, true));
  EXPECT_FALSE(MatchesPattern(m, std::string(254, '1'), letters, true));
}

// The work per call stays polynomial where plain backtracking is
// exponential; the bound is what the memo allows at most.
TEST(MatchesPattern, WorkStaysBounded) {
  const auto repeat = [](std::string_view unit, std::string_view tail) {
    std::string s;
    while (s.size() + unit.size() + tail.size() <= 255) s += unit;
    return s += tail;
  };
  std::string nested = "a";
  while (nested.size() < 240) nested = "(*;" + nested + ")*";
  const std::string hard[] = {
      repeat("*1", "x"),      repeat("*.", "x"),       repeat("* ", "x"),   nested + "x",
      repeat("(*a;a*)", "x"), repeat("&(*a;a*)", "x"), repeat("*\\b", "x"),
  };
  const std::string text(255, 'a');
  const std::string words = [] {
    std::string s;
    while (s.size() < 250) s += "ab - ";
    return s;
  }();
  for (const std::string& pattern : hard) {
    for (const std::string* t : {&text, &words}) {
      MatchCounts counts;
      EXPECT_FALSE(MatchesPatternCounted(Tables(S), pattern, *t, true, counts));
      const std::uint64_t n = std::min<std::size_t>(pattern.size(), 255);
      EXPECT_LE(counts.steps, 3 * (n + 1) * (t->size() + 3)) << pattern;
      EXPECT_EQ(counts.unmemoised, 0u) << pattern;
    }
  }
}

}  // namespace
}  // namespace kiv
