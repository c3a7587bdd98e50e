#pragma once
// Cards, the seven Leitner stacks that hold them in rings, and the card index.
//
// A card's texts each live in one heap block of exactly their length plus a
// length byte; the empty text has no block. A stack owns the cards on its
// doubly-linked ring; moving a card relinks it and never copies it.
//
// The counters are 64-bit: a stack made from a large word list can hold more
// than 32,767 cards, and a wrapped count would mislead the statistics and the
// choice of the next stack.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text255.h"

namespace kiv {

using HeapText = std::unique_ptr<std::uint8_t[]>;

HeapText MakeHeapText(std::string_view text);
inline void FreeHeapText(HeapText& h) {
  h.reset();
}
// The stored text without a copy; empty for none.
inline std::string_view HeapTextView(const HeapText& h) {
  return h ? std::string_view(reinterpret_cast<const char*>(h.get() + 1), h[0])
           : std::string_view();
}
inline Text255 HeapTextValue(const HeapText& h) {
  return Text255(HeapTextView(h));
}

struct Card {
  HeapText question;
  HeapText answer;
  HeapText remark;
  Card* next = nullptr;
  Card* prev = nullptr;
};

using Count = std::int64_t;

struct Stack {
  explicit Stack(std::uint8_t n) : number(n) {}
  ~Stack();  // frees every card on the ring
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  std::uint8_t number;
  Card* current = nullptr;  // none exactly when the stack is empty
  Count size = 0;
  Count known = 0;
  Count not_known = 0;
};

inline constexpr int kStackCount = 7;
inline constexpr std::array<Count, kStackCount> kStackLimit = {10, 30, 80, 180, 350, 1000, 4000};

struct CardIndex {
  Text255 index_name = "dp";
  std::array<std::unique_ptr<Stack>, kStackCount> stacks;
};

std::unique_ptr<Stack> MakeStack(std::uint8_t number);
// The new card, inserted after the current one and made current.
Card* MakeCard(Stack& stack, std::string_view question, std::string_view answer,
               std::string_view remark);
void InsertCard(Stack& stack, Card* card);
// Moves the current mark on and gives the new current card; none when empty.
Card* NextCard(Stack& stack);
// Unlinks the current card (the stack must not be empty); the card before it
// becomes current.
void TakeCurrentCard(Stack& stack);
// Unlinks a card that lies on the stack's ring.
void UnlinkCard(Stack& stack, Card* card);
void DeleteCurrentCard(Stack& stack);
// Frees a card that lies on no ring.
void FreeCard(Card* card);

// A full turn: visits every card once, from the card after the current one to
// the current card itself; afterwards the current mark is where it was.
template <typename Visit>
void ForEachCard(Stack& stack, Visit&& visit) {
  Card* const start = stack.current;
  if (start == nullptr) return;
  Card* c;
  do {
    c = NextCard(stack);
    visit(*c);
  } while (c != start);
}

}  // namespace kiv
