#pragma once
// Moving the current card to a stack the learner names ("@"), outside the
// drill's rule of one up or back to 0.

#include "views/card_entry.h"

namespace kiv {

// The stack that a typed answer names: "1" to "6" name their stacks, a run
// of ascending neighbouring digits the stack of its first digit ("34" is 3),
// anything else (an empty text, "0", "7", a letter) stack 0.
int TargetStack(std::string_view answer);

void MoveCardToStack(const CardScope& c);

}  // namespace kiv
