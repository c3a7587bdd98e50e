#include "cards/card_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

// The questions in ring order, starting after the current card, as the next
// drills would ask them.
std::vector<std::string> Ring(const Stack& stack) {
  std::vector<std::string> q;
  if (stack.current == nullptr) return q;
  const Card* c = stack.current;
  do {
    c = c->next;
    q.emplace_back(HeapTextView(c->question));
    EXPECT_EQ(c->next->prev, c);
  } while (c != stack.current);
  return q;
}

std::unique_ptr<Stack> StackOf(std::initializer_list<const char*> questions) {
  auto s = MakeStack(0);
  for (const char* q : questions) MakeCard(*s, q, "a", "");
  return s;
}

TEST(CardIndex, NextCardMovesTheMarkBeforeHandingOut) {
  auto empty = MakeStack(3);
  EXPECT_EQ(NextCard(*empty), nullptr);
  EXPECT_EQ(empty->current, nullptr);
  EXPECT_EQ(empty->size, 0);

  auto one = StackOf({"q1"});
  Card* only = one->current;
  EXPECT_EQ(only->next, only);
  EXPECT_EQ(only->prev, only);
  EXPECT_EQ(NextCard(*one), only);
  EXPECT_EQ(NextCard(*one), only);

  auto three = StackOf({"q1", "q2", "q3"});
  EXPECT_EQ(HeapTextView(three->current->question), "q3");
  EXPECT_EQ(HeapTextView(NextCard(*three)->question), "q1");
  EXPECT_EQ(Ring(*three), (std::vector<std::string>{"q2", "q3", "q1"}));
}

TEST(CardIndex, UnlinkingKeepsTheRingAndTheMark) {
  struct Case {
    const char* what;
    int unlink;  // 0..2 in insertion order; 2 is the current card
    std::vector<std::string> ring;
    const char* current;
  };
  for (const Case& c : {Case{"the current card", 2, {"q1", "q2"}, "q2"},
                        Case{"another card", 0, {"q2", "q3"}, "q3"}}) {
    auto s = StackOf({"q1", "q2", "q3"});
    Card* cards[3] = {s->current->next, s->current->next->next, s->current};
    UnlinkCard(*s, cards[c.unlink]);
    EXPECT_EQ(s->size, 2) << c.what;
    EXPECT_EQ(HeapTextView(s->current->question), c.current) << c.what;
    EXPECT_EQ(Ring(*s), c.ring) << c.what;
    FreeCard(cards[c.unlink]);
  }

  auto one = StackOf({"q1"});
  DeleteCurrentCard(*one);
  EXPECT_EQ(one->current, nullptr);
  EXPECT_EQ(one->size, 0);

  auto two = StackOf({"q1", "q2"});
  Card* const taken = two->current;
  TakeCurrentCard(*two);  // q2 leaves; q1 is the card before it
  EXPECT_EQ(HeapTextView(two->current->question), "q1");
  EXPECT_EQ(Ring(*two), std::vector<std::string>{"q1"});
  FreeCard(taken);
}

TEST(CardIndex, HeapTextsAreExactlySized) {
  auto s = MakeStack(0);
  Card* empty = MakeCard(*s, "", "", "");
  EXPECT_EQ(empty->question, nullptr);
  EXPECT_EQ(empty->answer, nullptr);
  EXPECT_EQ(empty->remark, nullptr);
  EXPECT_TRUE(HeapTextValue(empty->remark).empty());

  const std::string long_text(300, 'x');
  const HeapText h = MakeHeapText(long_text);
  EXPECT_EQ(h[0], 255);  // length byte + 255 characters: a block of 256
  EXPECT_EQ(HeapTextView(h), long_text.substr(0, 255));
}

TEST(CardIndex, AStackMayHoldMoreThanItsLimit) {
  auto s = MakeStack(0);
  for (Count i = 0; i < kStackLimit[0] + 5; ++i) MakeCard(*s, "q", "a", "");
  EXPECT_EQ(s->size, kStackLimit[0] + 5);
}

TEST(CardIndex, AFullTurnVisitsEveryCardOnceAndKeepsTheMark) {
  std::unique_ptr<Stack> stacks[] = {StackOf({"q1"}), StackOf({"q1", "q2", "q3"}), MakeStack(0)};
  for (auto& s : stacks) {
    const Card* before = s->current;
    std::vector<std::string> seen;
    ForEachCard(*s, [&](Card& c) { seen.emplace_back(HeapTextView(c.question)); });
    EXPECT_EQ(seen, Ring(*s));
    EXPECT_EQ(s->current, before);
  }
}

}  // namespace
}  // namespace kiv
