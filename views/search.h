#pragma once
// The search ("F"): a card found by its question or its answer, each search
// text a pattern for the matcher, becomes the current card.

#include <optional>
#include <string_view>

#include "cards/card_index.h"
#include "drill/input_mode.h"
#include "matcher/matcher.h"
#include "tui/toolkit.h"

namespace kiv {

struct FoundCard {
  Card* card;
  int stack;
};

// The first card of the stack, in ring order from the card after its current
// one, whose question matches the question text or whose answer matches the
// answer text; an empty text takes no part. The current mark does not move.
Card* SearchStack(const Matcher& m, std::string_view question, std::string_view answer,
                  const Stack& stack);
// Stacks 0 to 5 in this order (stack 6 holds what is learnt); a card found
// makes its stack the index's current stack.
std::optional<FoundCard> FindCard(const Matcher& m, CardIndex& index, std::string_view question,
                                  std::string_view answer);

void SearchCards(Tui& ui, const Matcher& m, CardIndex& index, const InputMode& input_mode);

}  // namespace kiv
