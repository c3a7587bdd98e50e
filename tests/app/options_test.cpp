#include "app/options.h"

#include <gtest/gtest.h>

#include "tests/support/learner.h"

namespace kiv::test {
namespace {

TEST(EditOptions, Cases) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    const char* input_mode;
  } cases[] = {
      // Typed letters arrive upper-cased and go before the present text.
      {"a typed", {Key::Char('a'), key::kEnter}, "AA#?:"},
      {"emptied", {key::kDel, key::kEnter}, ""},
      {"Esc keeps the text", {key::kDel, Key::Char('-'), key::kEsc}, "A#?:"},
  };
  for (const auto& c : cases) {
    Learner l;
    l.Start().Type("o");
    for (Key k : c.keys) l.s.Press(k);
    ASSERT_EQ(l.Run(), kScriptExhausted) << c.name;
    EXPECT_EQ(l.s.program.input_mode.text, c.input_mode) << c.name;
    EXPECT_FALSE(l.s.tk().editor.upper_case_input) << c.name;  // for this input only
  }
}

TEST(EditOptions, PromptAndFieldInTheWorkWindow) {
  Learner l;
  l.Start().Type("o");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_NE(l.s.Row(5).find(" Optionen "), std::string::npos);
  EXPECT_EQ(l.CardRow(6), "Eingabe-Art (\"A\",\"<\",\">\"): A#?:");
}

TEST(EditOptions, EmptyOptionsSwitchEveryFeatureOff) {
  Learner l;
  l.StackFile(2, "Hund\tdog\t\r\n");
  l.Start().Type("o").Press(key::kDel).Press(key::kEnter);
  l.s.Type("eHaus").Press(key::kEnter).Type("house").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  // No entry number, no prompts: the question field is the first row.
  EXPECT_EQ(l.CardRow(6), "Haus");
  EXPECT_EQ(l.CardRow(7), "house");
  // Without automatic mode stack 2 competes, yet after "E" the proposal
  // stays "E".
  EXPECT_EQ(l.s.program.choice, 'E');
}

}  // namespace
}  // namespace kiv::test
