#pragma once
// The options ("O"): the learner edits the options text, in which single
// characters switch features on.

#include "base/text255.h"
#include "tui/toolkit.h"

namespace kiv {

// Edits the options text in place, typed letters upper-cased; Esc keeps it
// as it was.
void EditOptions(Tui& ui, Text255& input_mode);

}  // namespace kiv
