/*
 * Checks a comparison that forgives certain punctuation and spacing but not letters or case: first
 * as a yes or no for two texts, then through the normalised text itself. Each row builds its own
 * matcher with WithCollapse, so no setting carries over to the next.
 */
#include "drill/lenient.h"

#include <gtest/gtest.h>

#include "matcher/matcher.h"
#include "tests/matcher/matcher_configs.h"

namespace kiv {
namespace {

// Setting fold level 2 turns collapsing off: a mark such as '!' still becomes a space, but runs
// and outer spaces stay. "Hund, Katze" then holds two spaces and matches "Hund  Katze".
Matcher WithCollapse(bool collapse) {
  Matcher m = test::StartupMatcher();
  if (!collapse) SetFoldLevel(m, 2);
  return m;
}

TEST(LenientEqual, Cases) {
  const struct {
    bool collapse;
    const char* typed;
    const char* expected;
    bool equal;
  } cases[] = {
      {true, "der Hund!", "der Hund", true},
      {true, "der Hund?", "der Hund", true},
      {true, "Hund, Katze", "Hund Katze", true},
      {true, "  der Hund ", "der Hund", true},
      {true, "Hund:Katze;Maus", "Hund Katze Maus", true},
      {true, "a=b", "a-b", true},
      {true, "a=b", "a b", false},
      {true, "der hund", "der Hund", false},
      {true, "f\x81r", "fur", false},
      {true,
       "F\x9A"
       "R",
       "F\x81r", false},
      {true, "z.B.", "z B", false},
      {true, "Haus.", "Haus", false},
      {true, "", "", true},
      {true, " ?!:,; ", "", true},
      {true, "a\tb", "a b", true},
      {true,
       "a\x01\x1F"
       "b",
       "a b", true},
      {true, "Haus*", "Hausaufgabe", false},
      {true, "H1us", "Haus", false},
      {true, "(der) Hund", "der Hund", false},
      {false, "der Hund!", "der Hund", false},
      {false, "der Hund!", "der Hund ", true},
      {false, "Hund, Katze", "Hund  Katze", true},
      {false, " a", "a", false},
      {false, "a=b", "a-b", true},
      {false, "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LenientEqual(WithCollapse(c.collapse), c.typed, c.expected), c.equal)
        << "\"" << c.typed << "\" / \"" << c.expected << "\" collapse " << c.collapse;
  }
}

TEST(LenientNormalise, Cases) {
  const struct {
    bool collapse;
    // A std::string because some rows contain a NUL byte, where a C string would end early.
    std::string in;
    std::string out;
  } cases[] = {
      {true, "  Salt ,  Pepper!! ", "Salt Pepper"},
      {true, "a=b", "a-b"},
      {true, "M\x81ller", "M\x81ller"},
      {true, std::string("a\0b", 3), "a b"},
      {false, "Hund!", "Hund "},
      {false, std::string("\0?", 2), "  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LenientNormalise(WithCollapse(c.collapse), c.in), c.out) << c.in;
  }
}

TEST(LenientNormalise, KeepsEveryOtherCharacterOfALongText) {
  std::string text;
  // Runs from 0x80 to 0xFF, then from 0x80 again to 0xFE, so each high byte must survive
  // unchanged.
  for (int k = 0; k < 255; ++k) text += static_cast<char>(0x80 + k % 128);
  EXPECT_EQ(LenientNormalise(WithCollapse(true), text), text);
}

}  // namespace
}  // namespace kiv
