#pragma once
// The modal dialogs: message and error boxes, yes/no questions, one-key
// choice prompts, the any-key line and the one-line error report; and the
// accepted-character set with its save stack.
//
// The boxes use the message window; the prompts and lines write at the
// cursor of whatever window is active, in its colours.

#include <string_view>

#include "tui/keys.h"
#include "tui/toolkit.h"

namespace kiv {

// Opens the message window with the title, writes the text (it may hold CR LF)
// and "Weiter mit Return." on the box's last row, and waits for Enter; every
// other key is ignored. The box stays on the screen and active.
void ShowMessage(Tui& ui, std::string_view title, std::string_view text);
void ShowError(Tui& ui, std::string_view text);

// A question box proposing "j". Esc answers yes and sets Cancelled.
bool AskYesNo(Tui& ui, std::string_view question);

// Writes the prompt (cut to 72 characters) and waits for an accepted key,
// which it echoes on the answer column and gives. Enter stands for the key
// in a closing "[x]" of the prompt, F1 shows the help, Esc sets Cancelled;
// any other key outside the accepted set beeps.
KeyCode ChoicePrompt(Tui& ui, std::string_view prompt, std::string_view help);
// Yes for 1, J, Y (either case), no for 0, N; no default key.
bool YesNoPrompt(Tui& ui, std::string_view prompt, std::string_view help);
// The prompt gets " [j]" or " [n]"; Enter takes the default. With default
// yes, Esc counts as yes (and sets Cancelled). Shift-F10 clears the window
// and keeps the default.
bool YesNoDefaultPrompt(Tui& ui, std::string_view prompt, bool default_yes, std::string_view help);

// "weiter --> irgendeine Taste ", one key, and the line is removed again.
KeyCode PressAnyKey(Tui& ui);

// The text on a red line from the cursor on, then a new line; the attribute
// is kept.
void ErrorLine(Tui& ui, std::string_view text);

// The save stack of the accepted characters holds 8 sets. A push beyond that
// saves nothing and its pop restores nothing, so pushes and pops stay paired
// and no memory outside the stack is touched; the set then stays as the
// deeper dialog left it.
void PushAllowedChars(Toolkit& tk);
void PopAllowedChars(Toolkit& tk);

// Whether to end the program; Esc means no.
bool QuitQuestion(Tui& ui);

}  // namespace kiv
