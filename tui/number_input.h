#pragma once
// Inputs built on the line editor: a prompt with an edit field behind it, and
// a whole number with bounds.

#include <cstdint>
#include <string_view>

#include "base/text255.h"
#include "tui/toolkit.h"

namespace kiv {

// Writes the prompt (cut to 72 characters) at column 1 of the cursor's row
// and edits text in a field on the answer column, or right behind the prompt
// when that column lies outside the window. The initial text is replaced by
// the first typed character; F1 shows help. Ends with a new line; every
// editor setting it changes is restored. Sets Cancelled as EditLine does.
void PromptEdit(Tui& ui, std::string_view prompt, Text255& text, std::string_view help);

// Reads a number through PromptEdit until it is valid and, while
// ui.tk.number.number_max >= number_min, within the bounds; each fault gets
// its red line and a new prompt. The whole typed number is compared with the
// bounds; value keeps its low 16 bits. Esc returns with Cancelled set and
// value as the last attempt left it (the initial value when Esc comes first).
void ReadNumber(Tui& ui, std::string_view prompt, std::int16_t& value, std::string_view help);

}  // namespace kiv
