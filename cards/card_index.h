#pragma once
// The seven Leitner stacks that hold the cards (cards/card.h) in rings, and
// the card index.
//
// Cards and texts are cut from the CardMemory (cards/card_memory.h) that the
// card index owns and its stacks share. A stack holds the cards on its
// doubly-linked ring; moving a card relinks it and never copies it.
//
// The counters are 64-bit: a stack made from a large word list can hold more
// than 32,767 cards, and a wrapped count would mislead the statistics and the
// choice of the next stack.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "base/text255.h"
#include "cards/card.h"
#include "cards/card_memory.h"

namespace kiv {

using Count = std::int64_t;

// A stack's cards are freed with its memory, not one by one with the stack:
// the index frees its stacks and their memory together (FreeCardIndex).
struct Stack {
  Stack(std::uint8_t n, std::shared_ptr<CardMemory> m) : number(n), memory(std::move(m)) {}
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  std::uint8_t number;
  // Where its cards are made and given back.
  std::shared_ptr<CardMemory> memory;
  Card* current = nullptr;  // none exactly when the stack is empty
  Count size = 0;
  Count known = 0;
  Count not_known = 0;
};

inline constexpr int kStackCount = 7;
inline constexpr std::array<Count, kStackCount> kStackLimit = {10, 30, 80, 180, 350, 1000, 4000};

// The current card (the card the last drill asked, the last search found or
// the last entry made, on which "A", "B" and "@" act) and the number of the
// stack that holds it. The index operations below, which move and free
// cards, keep it true: it never names a freed card nor the wrong stack.
struct Selection {
  Card* card = nullptr;  // none: no current card
  int stack = 0;
};

struct CardIndex {
  // The memory of every card of the index; its stacks share it, so that a
  // card moves between them by its links alone.
  std::shared_ptr<CardMemory> memory = std::make_shared<CardMemory>();
  std::array<std::unique_ptr<Stack>, kStackCount> stacks;
  // The stack the last drill used or the last search found its card in.
  int current_stack = 0;
  // Changed only through SelectCard and the index operations below.
  Selection selection;
};

// A stack whose cards live in memory; without one, in a memory of its own.
std::unique_ptr<Stack> MakeStack(std::uint8_t number, std::shared_ptr<CardMemory> memory);
std::unique_ptr<Stack> MakeStack(std::uint8_t number);
// The new card, inserted after the current one and made current.
Card* MakeCard(Stack& stack, std::string_view question, std::string_view answer,
               std::string_view remark);
// The same with texts that lie in the stack's memory already, as
// PlaceHeapTexts takes them.
Card* PlaceCard(Stack& stack, std::string_view question, std::string_view answer,
                std::string_view remark);
void InsertCard(Stack& stack, Card* card);
// Moves the current mark on and gives the new current card; none when empty.
Card* NextCard(Stack& stack);
// Unlinks the current card (the stack must not be empty); the card before it
// becomes current.
void TakeCurrentCard(Stack& stack);
// Unlinks a card that lies on the stack's ring. The card is left with no
// links, so nothing can follow it back into a ring it has left.
void UnlinkCard(Stack& stack, Card* card);
void DeleteCurrentCard(Stack& stack);
// Frees a card that lies on no ring, with its texts, into the memory it was
// made in.
void FreeCard(CardMemory& memory, Card* card);

// The first card, in ring order from the card after the current one up to
// and including the current card, for which match(card) holds; none when no
// card does. The current mark does not move, so a repeated search finds the
// same card.
template <typename Match>
Card* FindInStack(const Stack& stack, Match&& match) {
  Card* const current = stack.current;
  if (current == nullptr) return nullptr;
  Card* c = current;
  do {
    c = c->next;
    if (match(static_cast<const Card&>(*c))) return c;
  } while (c != current);
  return nullptr;
}

// A full turn: visits every card once, from the card after the current one to
// the current card itself, the order in which the next drills ask them.
template <typename Visit>
void ForEachCard(const Stack& stack, Visit&& visit) {
  FindInStack(stack, [&](const Card& card) {
    visit(card);
    return false;
  });
}

// Index operations: the ring operations on the index's stacks (numbered
// 0..6), keeping the selection true.

// Makes card, which lies on stacks[stack], the current card.
void SelectCard(CardIndex& index, int stack, Card* card);
void ClearSelection(CardIndex& index);
// Takes card off stacks[from] (UnlinkCard) and puts it into stacks[to]
// (InsertCard), where it becomes the current card; relinked, never copied.
// from may equal to: the card then goes back right after the stack's current
// card.
void MoveCard(CardIndex& index, Card* card, int from, int to);
// The drill's move: takes the current card of stacks[from] (TakeCurrentCard;
// the stack must not be empty) and puts it into stacks[to]. Gives the card.
Card* MoveCurrentCard(CardIndex& index, int from, int to);
// Takes card off stacks[stack] (UnlinkCard) and frees it.
void DeleteCard(CardIndex& index, int stack, Card* card);
// DeleteCurrentCard of stacks[stack], which must not be empty.
void DeleteCurrentCard(CardIndex& index, int stack);
// Drops all stacks and cards, without saving, and their memory at once; no
// card is selected after it.
void FreeCardIndex(CardIndex& index);

}  // namespace kiv
