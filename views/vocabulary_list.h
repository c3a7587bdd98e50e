#pragma once
// The vocabulary list: every card of a stack, question and answer side by
// side, and the list of all stacks from 6 down to 0.

#include "cards/card_index.h"
#include "tui/toolkit.h"

namespace kiv {

// Writes the cards in ring order (the current card last) into the active
// area and waits for a key; an empty stack writes nothing and waits for none.
void ListStack(Tui& ui, Stack& stack);
void VocabularyList(Tui& ui, CardIndex& index);

}  // namespace kiv
