#pragma once
// The options ("O"): the learner edits the input mode, the text in which
// single characters switch features on.

#include "drill/input_mode.h"
#include "tui/toolkit.h"

namespace kiv {

// Edits the input mode in place, typed letters upper-cased; Esc keeps it
// as it was.
void EditOptions(Tui& ui, InputMode& input_mode);

}  // namespace kiv
