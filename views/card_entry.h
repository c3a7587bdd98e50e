#pragma once
// The commands that change cards: entering a new card into stack 0 ("E"),
// editing the current card again ("A", an emptied question deletes it) and
// its remark ("B"), and the check that a current card may be acted on.

#include <cstdint>
#include <string_view>

#include "cards/card_index.h"
#include "drill/input_mode.h"
#include "tui/toolkit.h"

namespace kiv {

// What the card commands work on: the screen, the card index with its
// current card, the input mode, the command of the previous cycle and
// whether that command left the current card usable (app/commands.cpp).
struct CardScope {
  Tui& ui;
  CardIndex& index;
  const InputMode& input_mode;
  std::uint8_t prev_choice;
  bool card_usable;
};

// True when there is a current card and the previous command left it
// usable; otherwise the error box.
bool CurrentCardAvailable(const CardScope& c);

// Edits question and answer of a card of the given stack; true when its
// question is not empty afterwards, and the card is then the current card.
// The card changes only when both are done: until then, and after Esc at
// the question, it is as it was. The learner can always finish or leave: a
// question always leaves room for an answer, and one read from a damaged
// line that leaves none is asked for again.
bool EditCard(const CardScope& c, Card& card, int stack);
// A new card in the stack, filled in by the learner; made only once question
// and answer are done, and not at all when the question stays empty.
bool EnterCard(const CardScope& c, int stack);

void NewCardCommand(const CardScope& c, std::int64_t& new_entry_count);
void EditCurrentCard(const CardScope& c);
void EditRemark(const CardScope& c);

}  // namespace kiv
