/*
 * Keeps the cards of each stack on a doubly linked ring with one current card, and the index's
 * selection in step with them. Making, moving and deleting cards all go through InsertCard and
 * UnlinkCard, which keep links, size and current mark consistent. The functions that take a
 * CardIndex add the care of the selection; those that take only a Stack leave it untouched.
 */
#include "cards/card_index.h"

#include <new>

namespace kiv {

std::unique_ptr<Stack> MakeStack(std::uint8_t number, std::shared_ptr<CardMemory> memory) {
  return std::make_unique<Stack>(number, std::move(memory));
}

std::unique_ptr<Stack> MakeStack(std::uint8_t number) {
  return MakeStack(number, std::make_shared<CardMemory>());
}

Card* MakeCard(Stack& stack, std::string_view question, std::string_view answer,
               std::string_view remark) {
  CardMemory& memory = *stack.memory;
  Card* card = new (memory.TakeCard()) Card;
  MakeHeapTexts(memory, question, answer, remark, *card);
  InsertCard(stack, card);
  return card;
}

Card* PlaceCard(Stack& stack, std::string_view question, std::string_view answer,
                std::string_view remark) {
  Card* card = new (stack.memory->TakeCard()) Card;
  // Takes no text blocks: each length byte is written into the byte just before its text, which
  // must therefore be free to overwrite.
  PlaceHeapTexts(question, answer, remark, *card);
  InsertCard(stack, card);
  return card;
}

void InsertCard(Stack& stack, Card* card) {
  if (stack.current == nullptr) {
    card->prev = card;
    card->next = card;
  } else {
    card->prev = stack.current;
    // The old successor is read before current->next is overwritten. With A current in the ring A,
    // B, inserting C gives A, C, B.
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
    // Stepping back keeps the drill order: if B goes from A, B, C while current, A becomes current
    // and NextCard gives C.
    if (stack.current == card) stack.current = card->prev;
  }
  card->next = nullptr;
  card->prev = nullptr;
}

void DeleteCurrentCard(Stack& stack) {
  // Kept here because unlinking moves stack.current to another card or to none.
  Card* card = stack.current;
  TakeCurrentCard(stack);
  FreeCard(*stack.memory, card);
}

void FreeCard(CardMemory& memory, Card* card) {
  // The texts go first, since they are reached through the card's own fields.
  FreeHeapText(memory, card->question);
  FreeHeapText(memory, card->answer);
  FreeHeapText(memory, card->remark);
  memory.GiveCard(card);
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
  // Only the stack number needs changing, as a relinked card keeps its address.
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
  FreeCard(*index.stacks[stack]->memory, card);
}

void DeleteCurrentCard(CardIndex& index, int stack) {
  // Has to come before the deletion, after which current names a different card.
  Forget(index, index.stacks[stack]->current);
  DeleteCurrentCard(*index.stacks[stack]);
}

void FreeCardIndex(CardIndex& index) {
  // The slots stay null afterwards, so stacks must be made anew before other index operations use
  // them.
  for (auto& stack : index.stacks) stack.reset();
  // The last owner of the old memory goes, and with it every card at once.
  index.memory = std::make_shared<CardMemory>();
  ClearSelection(index);
}

}  // namespace kiv
