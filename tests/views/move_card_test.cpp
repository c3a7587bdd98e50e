#include "views/move_card.h"

#include <gtest/gtest.h>

#include "tests/support/learner.h"

namespace kiv::test {
namespace {

TEST(TargetStack, DigitText) {
  const struct {
    const char* answer;
    int stack;
  } cases[] = {{"0", 0}, {"", 0},   {"1", 1},      {"6", 6},  {"7", 0}, {"9", 0},
               {"x", 0}, {"34", 3}, {"123456", 1}, {"35", 0}, {"43", 0}};
  for (const auto& c : cases) EXPECT_EQ(TargetStack(c.answer), c.stack) << c.answer;
}

// A drill leaves Hund current in stack 3 (known from stack 2); then the
// move with the keys given.
struct MoveCase {
  const char* name;
  std::vector<Key> keys;
  int target;
};

TEST(MoveCardToStack, Targets) {
  const MoveCase cases[] = {
      {"Return on the proposal", {key::kEnter}, 0},
      {"Esc keeps the proposal", {Key::Char('5'), key::kEsc}, 0},
      {"6", {Key::Char('6'), key::kEnter}, 6},
      {"7", {Key::Char('7'), key::kEnter}, 0},
      {"3 then 4", {Key::Char('3'), Key::Char('4'), key::kEnter}, 3},
  };
  for (const MoveCase& c : cases) {
    Learner l;
    l.StackFile(2, "Hund\tdog\t\r\n");
    l.StackFile(6, "eins\tone\t\r\nzwei\ttwo\t\r\n");
    l.Start().Type("2dog").Press(key::kEnter).Type("@");
    for (Key k : c.keys) l.s.Press(k);
    ASSERT_EQ(l.Run(), kScriptExhausted) << c.name;
    // Taken from stack 3, where the drill put it, not from stack 2.
    EXPECT_EQ(l.stack(3).size, c.target == 3 ? 1 : 0) << c.name;
    EXPECT_EQ(l.stack(2).size, 0) << c.name;
    EXPECT_EQ(l.stack(c.target).current, l.s.program.index.selection.card) << c.name;
    EXPECT_EQ(HeapTextView(l.stack(c.target).current->question), "Hund") << c.name;
    EXPECT_EQ(l.s.program.index.selection.stack, c.target) << c.name;
  }
}

TEST(MoveCardToStack, PromptInTheMenuRectangleWithTheProposal) {
  Learner l;
  l.StackFile(2, "Hund\tdog\t\r\n");
  l.Start().Type("2dog").Press(key::kEnter).Type("@");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_NE(l.s.Row(14).find(" Was tun? "), std::string::npos);
  EXPECT_EQ(l.s.Text(15, 51, 12), "nach Stapel ");
  EXPECT_EQ(l.s.Text(16, 51, 1), "0");
  EXPECT_EQ(l.s.Attr(16, 51), 0x4F);  // the untouched proposal in the accent colour
}

TEST(MoveCardToStack, OwnStackPutsItBackAsCurrent) {
  Learner l;
  l.StackFile(1, "a\t1\tr\r\nb\t2\t\r\nc\t3\t\r\n");
  // Known with its remark not: a stays current in stack 1.
  l.Start().Type("11").Press(key::kEnter).Type("n@1").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(1), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(MoveCardToStack, OnlyCardLeavesItsStackEmptyAndAMoveMayNotFollowAMove) {
  Learner l;
  l.StackFile(2, "Hund\tdog\t\r\n");
  l.Start().Type("2dog").Press(key::kEnter).Type("@6").Press(key::kEnter).Type("@");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.stack(3).size, 0);
  EXPECT_EQ(l.stack(6).size, 1);
  EXPECT_EQ(l.stack(6).known, 0);  // a move changes no counter
  EXPECT_EQ(l.s.Text(15, 51, 20), "keine aktuelle Karte");
}

}  // namespace
}  // namespace kiv::test
