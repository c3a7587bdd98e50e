#include "cards/card_index.h"

#include <algorithm>

namespace kiv {

HeapText MakeHeapText(std::string_view text) {
  if (text.empty()) return nullptr;
  const std::size_t n = std::min(text.size(), Text255::kCapacity);
  HeapText h(new std::uint8_t[n + 1]);
  h[0] = static_cast<std::uint8_t>(n);
  std::copy_n(text.data(), n, reinterpret_cast<char*>(h.get() + 1));
  return h;
}

std::unique_ptr<Stack> MakeStack(std::uint8_t number) {
  return std::make_unique<Stack>(number);
}

Card* MakeCard(Stack& stack, std::string_view question, std::string_view answer,
               std::string_view remark) {
  Card* card = new Card;
  card->question = MakeHeapText(question);
  card->answer = MakeHeapText(answer);
  card->remark = MakeHeapText(remark);
  InsertCard(stack, card);
  return card;
}

void InsertCard(Stack& stack, Card* card) {
  if (stack.current == nullptr) {
    card->prev = card;
    card->next = card;
  } else {
    card->prev = stack.current;
    card->next = stack.current->next;
    stack.current->next = card;
    card->next->prev = card;
  }
  stack.current = card;
  ++stack.size;
}

Card* NextCard(Stack& stack) {
  if (stack.current == nullptr) return nullptr;
  stack.current = stack.current->next;
  return stack.current;
}

void TakeCurrentCard(Stack& stack) {
  UnlinkCard(stack, stack.current);
}

void UnlinkCard(Stack& stack, Card* card) {
  --stack.size;
  if (card->next == card) {
    stack.current = nullptr;
  } else {
    card->prev->next = card->next;
    card->next->prev = card->prev;
    if (stack.current == card) stack.current = card->prev;
  }
  card->next = nullptr;
  card->prev = nullptr;
}

void DeleteCurrentCard(Stack& stack) {
  Card* card = stack.current;
  TakeCurrentCard(stack);
  FreeCard(card);
}

void FreeCard(Card* card) {
  delete card;
}

void SelectCard(CardIndex& index, int stack, Card* card) {
  index.selection = {card, stack};
}

void ClearSelection(CardIndex& index) {
  index.selection = {};
}

namespace {

// The selection goes with a selected card into its new stack.
void Follow(CardIndex& index, const Card* card, int to) {
  if (index.selection.card == card) index.selection.stack = to;
}
// A selected card that is about to be freed is no longer selected.
void Forget(CardIndex& index, const Card* card) {
  if (index.selection.card == card) ClearSelection(index);
}

}  // namespace

void MoveCard(CardIndex& index, Card* card, int from, int to) {
  UnlinkCard(*index.stacks[from], card);
  InsertCard(*index.stacks[to], card);
  Follow(index, card, to);
}

Card* MoveCurrentCard(CardIndex& index, int from, int to) {
  Card* card = index.stacks[from]->current;
  TakeCurrentCard(*index.stacks[from]);
  InsertCard(*index.stacks[to], card);
  Follow(index, card, to);
  return card;
}

void DeleteCard(CardIndex& index, int stack, Card* card) {
  Forget(index, card);
  UnlinkCard(*index.stacks[stack], card);
  FreeCard(card);
}

void DeleteCurrentCard(CardIndex& index, int stack) {
  Forget(index, index.stacks[stack]->current);
  DeleteCurrentCard(*index.stacks[stack]);
}

void FreeCardIndex(CardIndex& index) {
  for (auto& stack : index.stacks) stack.reset();
  index.keep_original = {};
  ClearSelection(index);
}

Stack::~Stack() {
  if (current == nullptr) return;
  Card* c = current->next;
  current->next = nullptr;  // opens the ring behind the current card
  while (c != nullptr) {
    Card* next = c->next;
    FreeCard(c);
    c = next;
  }
}

}  // namespace kiv
