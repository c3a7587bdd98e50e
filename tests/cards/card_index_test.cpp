/*
 * Tests the card stacks, which are doubly linked rings with a mark on the current card, and the
 * memory that cards and their texts are cut from. A new or moved card goes in behind the current
 * one and becomes current itself, so a walk that starts after the mark meets the cards in
 * insertion order and the current card last. Ring takes that walk and checks the back links on the
 * way, and most ring checks below compare its list. The later tests join stacks into an index,
 * whose selection must follow its card from stack to stack and be cleared when the card is freed.
 */
#include "cards/card_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {
namespace {

// The questions in ring order, starting after the current card, as the next
// drills would ask them.
std::vector<std::string> Ring(const Stack& stack) {
  std::vector<std::string> q;
  // An empty stack has no current card, and the loop below would follow a null pointer.
  if (stack.current == nullptr) return q;
  const Card* c = stack.current;
  do {
    c = c->next;
    q.emplace_back(HeapTextView(c->question));
    // Checks each back link as well, since a wrong prev would not show in the order of the
    // questions.
    EXPECT_EQ(c->next->prev, c);
  } while (c != stack.current);
  return q;
}

// Cards move only between stacks of one memory: stacks of one index share
// the index's.
std::unique_ptr<Stack> StackOf(
    std::initializer_list<const char*> questions, std::uint8_t number = 0,
    std::shared_ptr<CardMemory> memory = std::make_shared<CardMemory>()) {
  auto s = MakeStack(number, std::move(memory));
  // Each card made becomes the current one, so the last question listed ends up current and the
  // first one comes next.
  for (const char* q : questions) MakeCard(*s, q, "a", "");
  return s;
}

// The first card with this question after the current one.
Card* Named(const Stack& stack, std::string_view question) {
  // If a question occurs more than once, the position of the mark decides which card is found. The
  // result is null when none matches.
  return FindInStack(stack, [&](const Card& c) { return HeapTextView(c.question) == question; });
}

// Null links are a clear sign: a card in a ring has none, as even a lone card points to itself
// both ways.
bool Unlinked(const Card* card) {
  return card->next == nullptr && card->prev == nullptr;
}

// After three insertions q3 is current, so the first call gives q1, not q3, and q1 is then the
// mark. In a ring of one the same card comes each time, and an empty stack gives null and stays as
// it was.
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

// Taking out the current card moves the mark to the card before it: from q1 q2 q3 with q3 current,
// q2 becomes current and q1 is still the next to be asked. Taking out another card leaves the mark
// alone.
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
    // The last card made is current, so the walk from it gives q1, then q2, and the current card
    // itself is q3. This puts the array in insertion order.
    Card* cards[3] = {s->current->next, s->current->next->next, s->current};
    UnlinkCard(*s, cards[c.unlink]);
    EXPECT_TRUE(Unlinked(cards[c.unlink])) << c.what;
    EXPECT_EQ(s->size, 2) << c.what;
    EXPECT_EQ(HeapTextView(s->current->question), c.current) << c.what;
    EXPECT_EQ(Ring(*s), c.ring) << c.what;
    // An unlinked card is in no ring any more, so the test has to give it back to the stack's
    // memory itself.
    FreeCard(*s->memory, cards[c.unlink]);
  }

  auto one = StackOf({"q1"});
  Card* const alone = one->current;
  UnlinkCard(*one, alone);
  EXPECT_TRUE(Unlinked(alone));
  EXPECT_EQ(one->current, nullptr);
  EXPECT_EQ(one->size, 0);
  // Puts the card back into the empty stack, so that deleting a stack's last card can be tried as
  // well.
  InsertCard(*one, alone);
  DeleteCurrentCard(*one);
  EXPECT_EQ(one->current, nullptr);
  EXPECT_EQ(one->size, 0);

  auto two = StackOf({"q1", "q2"});
  Card* const taken = two->current;
  TakeCurrentCard(*two);  // q2 leaves; q1 is the card before it
  EXPECT_TRUE(Unlinked(taken));
  EXPECT_EQ(HeapTextView(two->current->question), "q1");
  EXPECT_EQ(Ring(*two), std::vector<std::string>{"q1"});
  FreeCard(*two->memory, taken);
}

// An empty text takes no block and is a null pointer, which reads back as an empty value. A longer
// text is cut, here from 300 characters to 255, the most that one length byte can tell.
TEST(CardIndex, HeapTextsAreExactlySized) {
  auto s = MakeStack(0);
  Card* empty = MakeCard(*s, "", "", "");
  EXPECT_EQ(empty->question, nullptr);
  EXPECT_EQ(empty->answer, nullptr);
  EXPECT_EQ(empty->remark, nullptr);
  EXPECT_TRUE(HeapTextValue(empty->remark).empty());

  const std::string long_text(300, 'x');
  const HeapText h = MakeHeapText(*s->memory, long_text);
  EXPECT_EQ(h[0], 255);  // length byte + 255 characters: a block of 256
  EXPECT_EQ(HeapTextView(h), long_text.substr(0, 255));
}

// The new texts differ from the old ones but have the same lengths, 4, 5 and 3, so each gets the
// block that its predecessor gave back, and the card itself gets the old card's place.
TEST(CardIndex, WhatAFreedCardGaveBackIsTakenAgainForTheSameSizes) {
  auto s = MakeStack(0);
  Card* const old = MakeCard(*s, "Haus", "house", "das");
  // Keeps the addresses from before the deletion. Afterwards they serve only for comparison, until
  // new texts fill the blocks again.
  const HeapText texts[] = {old->question, old->answer, old->remark};
  DeleteCurrentCard(*s);
  Card* const card = MakeCard(*s, "Baum", "horse", "die");
  EXPECT_EQ(card, old);
  EXPECT_EQ(card->question, texts[0]);
  EXPECT_EQ(card->answer, texts[1]);
  EXPECT_EQ(card->remark, texts[2]);
  EXPECT_EQ(Ring(*s), std::vector<std::string>{"Baum"});

  // A block goes only to a text of its own size.
  FreeHeapText(*s->memory, card->remark);
  // Freeing also clears the card's pointer, so the card does not keep the address of a block that
  // may be given out again.
  EXPECT_EQ(card->remark, nullptr);
  // "dies" needs 5 bytes with its length byte and the freed block has 4, so it must come from
  // elsewhere. "der" needs exactly 4 and gets the block.
  const HeapText longer = MakeHeapText(*s->memory, "dies");
  EXPECT_NE(longer, texts[2]);
  EXPECT_EQ(MakeHeapText(*s->memory, "der"), texts[2]);
  EXPECT_EQ(HeapTextView(longer), "dies");
}

// A card made from a line: its texts, one byte apart there, share one block
// of their three blocks' size, and each goes back on its own.
TEST(CardIndex, TextsOfALineShareOneBlockAndAreFreedOneByOne) {
  auto s = MakeStack(0);
  const std::string line = "Haus\thouse\tdas";
  const std::string_view v = line;
  // The three views lie in one string with a single tab between them: 0 to 3, 5 to 9 and 11 to 13.
  Card* const card = MakeCard(*s, v.substr(0, 4), v.substr(5, 5), v.substr(11));
  // Each text takes its length byte and its characters: 1 + 4 for "Haus" puts the answer 5 bytes
  // on, and 1 + 5 for "house" puts the remark 6 bytes after that.
  EXPECT_EQ(card->answer.get(), card->question.get() + 5);
  EXPECT_EQ(card->remark.get(), card->answer.get() + 6);
  EXPECT_EQ(HeapTextView(card->question), "Haus");
  EXPECT_EQ(HeapTextView(card->answer), "house");
  EXPECT_EQ(HeapTextView(card->remark), "das");

  // The address is copied first because freeing sets the card's own pointer to null.
  const HeapText answer = card->answer;
  FreeHeapText(*s->memory, card->answer);
  EXPECT_EQ(HeapTextView(card->question), "Haus");
  EXPECT_EQ(HeapTextView(card->remark), "das");
  // The middle part of the shared block can be used again by itself: "horse" needs the same 6
  // bytes that "house" gave back, while both neighbours are still in use.
  EXPECT_EQ(MakeHeapText(*s->memory, "horse"), answer);

  // Apart, or with an empty text, each text has a block of its own.
  Card* const apart = MakeCard(*s, v.substr(0, 4), "", v.substr(11));
  EXPECT_EQ(apart->answer, nullptr);
  EXPECT_EQ(HeapTextView(apart->remark), "das");
}

// Pages provided ahead change nothing of what is cut: cards and texts made
// while filling, over many pages of both parts, and after it, are as made.
TEST(CardIndex, FillingAheadLeavesEveryBlockAsMade) {
  // Cards 0 to 40000 are made while filling ahead is on, the next 10000 while it is off, and the
  // rest with it on again. The answers have 0 to 89 characters, so many block sizes mix and every
  // 90th card has no answer block.
  auto s = MakeStack(0);
  std::vector<std::string> want;
  s->memory->FillAhead(true);
  for (int i = 0; i < 60000; ++i) {
    const std::string q = "Frage " + std::to_string(i);
    MakeCard(*s, q, std::string(static_cast<std::size_t>(i % 90), 'a'), "r");
    want.push_back(q);
    if (i == 40000) s->memory->FillAhead(false);
    if (i == 50000) s->memory->FillAhead(true);
  }
  s->memory->FillAhead(false);
  // The last card made is current, so the ring starts with card 0 and can be compared with the
  // list as it was filled.
  EXPECT_EQ(Ring(*s), want);
  int i = 0;
  // Visits the cards in the same order, so a plain counter gives the length that each answer was
  // made with.
  ForEachCard(*s, [&](const Card& c) {
    EXPECT_EQ(HeapTextView(c.answer).size(), static_cast<std::size_t>(i++ % 90));
  });
}

// MakeCard does not enforce the limit: the five cards above it are linked and counted like the
// rest.
TEST(CardIndex, AStackMayHoldMoreThanItsLimit) {
  auto s = MakeStack(0);
  for (Count i = 0; i < kStackLimit[0] + 5; ++i) MakeCard(*s, "q", "a", "");
  EXPECT_EQ(s->size, kStackLimit[0] + 5);
}

// The turn has the order of Ring, with the current card last, and does not call the function at
// all for an empty stack.
TEST(CardIndex, AFullTurnVisitsEveryCardOnceAndKeepsTheMark) {
  std::unique_ptr<Stack> stacks[] = {StackOf({"q1"}), StackOf({"q1", "q2", "q3"}), MakeStack(0)};
  for (auto& s : stacks) {
    const Card* before = s->current;
    std::vector<std::string> seen;
    ForEachCard(*s, [&](const Card& c) { seen.emplace_back(HeapTextView(c.question)); });
    EXPECT_EQ(seen, Ring(*s));
    EXPECT_EQ(s->current, before);
  }
}

TEST(CardIndex, FindInStackSearchesFromTheCardAfterTheCurrentOneAndKeepsTheMark) {
  auto s = StackOf({"a", "b", "a", "b"});
  NextCard(*s);  // the first "a" is current
  Card* const first_a = s->current;
  std::vector<std::string> seen;
  // Records every card that the search looks at, so the tests can check where it starts and stops
  // and not just what it returns. The list is cleared for each search.
  auto visit_until = [&](std::string_view q) {
    seen.clear();
    return FindInStack(*s, [&](const Card& c) {
      seen.emplace_back(HeapTextView(c.question));
      return HeapTextView(c.question) == q;
    });
  };

  // The current card is an "a" too, but the search begins after it and finds the other "a" first,
  // having looked at "b" and "a".
  Card* const second_a = visit_until("a");
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
  EXPECT_NE(second_a, first_a);
  EXPECT_EQ(visit_until("a"), second_a);  // the mark did not move
  EXPECT_EQ(s->current, first_a);

  EXPECT_EQ(visit_until("none"), nullptr);  // each card once, the current one last
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "b", "a"}));
  EXPECT_EQ(s->current, first_a);

  auto one = StackOf({"a"});
  // With a single card the search still reaches the current one, as its last and only candidate.
  EXPECT_EQ(Named(*one, "a"), one->current);
  auto empty = MakeStack(0);
  EXPECT_EQ(FindInStack(*empty, [](const Card&) { return true; }), nullptr);
}

// Stack 0 holds q1 q2 q3 (q3 current), stack 4 holds t1 t2 (t2 current).
CardIndex TwoStacks() {
  CardIndex index;
  // Every place gets a stack, even if it stays empty, because the tests also move cards to stacks
  // that start without any.
  for (int n = 0; n < kStackCount; ++n) {
    index.stacks[n] = MakeStack(static_cast<std::uint8_t>(n), index.memory);
  }
  index.stacks[0] = StackOf({"q1", "q2", "q3"}, 0, index.memory);
  index.stacks[4] = StackOf({"t1", "t2"}, 4, index.memory);
  return index;
}

// A moved card goes in behind the target's current card and becomes current. This holds within one
// stack too: q1 leaves q2 q3 and returns after q3, giving q2 q3 q1. For q3, already current, the
// ring comes out unchanged.
TEST(CardIndex, MovingACardRelinksItAsTheTargetsCurrentCard) {
  struct Case {
    const char* what;
    const char* card;
    int to;
    bool take_current;  // MoveCurrentCard instead of MoveCard
    std::vector<std::string> from_ring, to_ring;
  };
  using Q = std::vector<std::string>;
  for (const Case& c : {
           Case{"the current card away", "q3", 4, false, Q{"q1", "q2"}, Q{"t1", "t2", "q3"}},
           Case{"another card away", "q1", 4, false, Q{"q2", "q3"}, Q{"t1", "t2", "q1"}},
           Case{"the current card to its own stack", "q3", 0, false, {}, Q{"q1", "q2", "q3"}},
           Case{"another card to its own stack", "q1", 0, false, {}, Q{"q2", "q3", "q1"}},
           Case{"the drill's move away", "q3", 4, true, Q{"q1", "q2"}, Q{"t1", "t2", "q3"}},
           Case{"the drill's move to stack 0 from 0", "q3", 0, true, {}, Q{"q1", "q2", "q3"}},
       }) {
    CardIndex index = TwoStacks();
    Card* const card = Named(*index.stacks[0], c.card);
    if (c.take_current) {
      // The drill's form names no card: it moves whatever is current in the stack and returns it.
      EXPECT_EQ(MoveCurrentCard(index, 0, c.to), card) << c.what;
    } else {
      MoveCard(index, card, 0, c.to);
    }
    const Stack& to = *index.stacks[c.to];
    EXPECT_EQ(to.current, card) << c.what;  // the same card, not a copy
    EXPECT_EQ(Ring(to), c.to_ring) << c.what;
    EXPECT_EQ(to.size, static_cast<Count>(c.to_ring.size())) << c.what;
    // When the target is stack 0 itself, source and target are the same ring, already checked
    // above, and from_ring is left empty in those cases.
    if (c.to != 0) {
      EXPECT_EQ(Ring(*index.stacks[0]), c.from_ring) << c.what;
      EXPECT_EQ(index.stacks[0]->size, static_cast<Count>(c.from_ring.size())) << c.what;
    }
  }

  CardIndex index = TwoStacks();
  auto alone = StackOf({"a"}, 2);
  Card* const only = alone->current;
  index.stacks[2] = std::move(alone);
  MoveCard(index, only, 2, 2);
  EXPECT_EQ(index.stacks[2]->current, only);
  EXPECT_EQ(only->next, only);
  MoveCard(index, only, 2, 5);
  EXPECT_EQ(index.stacks[2]->current, nullptr);
  EXPECT_EQ(index.stacks[2]->size, 0);
}

// The selection is a card pointer with the number of its stack. A move has to update the number,
// and a deletion has to clear the pointer if it hits that card, however it was reached: by name,
// as the current card or with the whole index.
TEST(CardIndex, TheSelectionFollowsItsCardAndNeverNamesAFreedOne) {
  // The selected card s is the current card of stack 4 (t1 s).
  struct Case {
    const char* what;
    std::function<void(CardIndex&, Card* s, Card* other)> act;
    bool still_selected;
    int stack;  // the selection's stack afterwards, while it holds s
  };
  const std::vector<Case> cases = {
      Case{"delete it", [](CardIndex& i, Card* s, Card*) { DeleteCard(i, 4, s); }, false, 0},
      Case{"delete another card of its stack",
           [](CardIndex& i, Card*, Card* o) { DeleteCard(i, 4, o); }, true, 4},
      Case{"delete its stack's current card",
           [](CardIndex& i, Card*, Card*) { DeleteCurrentCard(i, 4); }, false, 0},
      Case{"delete another stack's current card",
           [](CardIndex& i, Card*, Card*) { DeleteCurrentCard(i, 0); }, true, 4},
      Case{"move it", [](CardIndex& i, Card* s, Card*) { MoveCard(i, s, 4, 6); }, true, 6},
      Case{"move it within its stack", [](CardIndex& i, Card* s, Card*) { MoveCard(i, s, 4, 4); },
           true, 4},
      Case{"move another card", [](CardIndex& i, Card*, Card* o) { MoveCard(i, o, 4, 6); }, true,
           4},
      Case{"the drill's move of it", [](CardIndex& i, Card*, Card*) { MoveCurrentCard(i, 4, 0); },
           true, 0},
      Case{"the drill's move of another card",
           [](CardIndex& i, Card*, Card*) { MoveCurrentCard(i, 0, 4); }, true, 4},
      Case{"free the index", [](CardIndex& i, Card*, Card*) { FreeCardIndex(i); }, false, 0},
  };
  for (const Case& c : cases) {
    // Each case starts with a new index, since the actions free or move cards.
    CardIndex index = TwoStacks();
    // "s" is made last and so is current in stack 4. The cases that act on the current card of
    // stack 4 therefore hit the selected card.
    index.stacks[4] = StackOf({"t1", "s"}, 4, index.memory);
    Card* const s = index.stacks[4]->current;
    Card* const other = Named(*index.stacks[4], "t1");
    SelectCard(index, 4, s);
    c.act(index, s, other);
    if (c.still_selected) {
      EXPECT_EQ(index.selection.card, s) << c.what;
      EXPECT_EQ(index.selection.stack, c.stack) << c.what;
      // Only this branch may look for the card in a stack. In the other one it has been freed, so
      // just the cleared pointer is checked; the stack number in those cases is not used.
      EXPECT_EQ(Named(*index.stacks[c.stack], "s"), s) << c.what;
    } else {
      EXPECT_EQ(index.selection.card, nullptr) << c.what;
    }
  }

  CardIndex index = TwoStacks();
  SelectCard(index, 0, index.stacks[0]->current);
  ClearSelection(index);
  EXPECT_EQ(index.selection.card, nullptr);
  EXPECT_EQ(index.stacks[0]->size, 3);  // clearing frees nothing
}

}  // namespace
}  // namespace kiv
