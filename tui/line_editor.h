#pragma once
// The line editor: the one text input of the program (field_editor.h holds
// its keys and drawing), with the character by its code (F7) read by the
// number input; and the prompt with an edit field behind it.

#include <string_view>

#include "base/text255.h"
#include "tui/field_editor.h"
#include "tui/toolkit.h"

namespace kiv {

// Edits a copy of text until Enter (accepted) or Esc (the text as it was
// given, cancelled). start is the cursor position (1-based), brought into
// range. The cursor stays on the field row; the caller usually writes a new
// line next.
EditResult EditLine(Tui& ui, const Text255& text, int start, const EditLineOptions& options = {});

// Writes the prompt (cut to 72 characters) at column 1 of the cursor's row
// and edits text in a field on the answer column, or right behind the prompt
// when that column lies outside the window. The initial text is replaced by
// the first typed character; F1 shows the help. Ends with a new line.
EditResult PromptEdit(Tui& ui, std::string_view prompt, const Text255& text, std::string_view help);

}  // namespace kiv
