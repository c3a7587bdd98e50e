#pragma once
// The modal dialogs: message and error boxes, yes/no questions, one-key
// choice prompts, the any-key line and the one-line error report.
//
// The boxes use the message window; the prompts and lines write at the
// cursor of whatever window is active, in its colours.

#include <initializer_list>
#include <string_view>

#include "tui/keys.h"
#include "tui/toolkit.h"

namespace kiv {

// Opens the message window with the title, writes the text (it may hold CR LF)
// and "Weiter mit Return." on the box's last row, and waits for Enter; every
// other key is ignored. The box stays on the screen and active.
void ShowMessage(Tui& ui, std::string_view title, std::string_view text);
void ShowError(Tui& ui, std::string_view text);

struct KeyChoice {
  Key key;
  bool cancelled = false;  // Esc was pressed while the prompt waited
};

// Writes the prompt (cut to 72 characters) and waits for an accepted key,
// which it echoes on the answer column and gives: a character or control key
// the accepted characters hold, or one of the extended keys given. Enter
// stands for the key in a closing "[x]" of the prompt, F1 shows the help, Esc
// marks the choice cancelled (and ends it only where Esc is accepted); any
// other key beeps.
KeyChoice ChoicePrompt(Tui& ui, std::string_view prompt, std::string_view help,
                       std::initializer_list<Key> keys = {});

struct YesNoAnswer {
  bool yes;
  bool cancelled = false;  // Esc was pressed while the prompt waited
};

// Yes for 1, J, Y (either case), no for 0, N; no default key, and Esc only
// marks the answer cancelled.
YesNoAnswer YesNoPrompt(Tui& ui, std::string_view prompt, std::string_view help);
// The prompt gets " [j]" or " [n]"; Enter takes the default. With default
// yes, Esc counts as yes (cancelled). Shift-F10 clears the window and keeps
// the default.
YesNoAnswer YesNoDefaultPrompt(Tui& ui, std::string_view prompt, bool default_yes,
                               std::string_view help);
// A question box proposing "j", or "n" where a hasty Return must not do
// what cannot be undone.
YesNoAnswer AskYesNo(Tui& ui, std::string_view question, bool propose_yes);

// "weiter --> irgendeine Taste ", one key, and the line is removed again.
Key PressAnyKey(Tui& ui);

// The text on a red line from the cursor on, then a new line; the attribute
// is kept.
void ErrorLine(Tui& ui, std::string_view text);

// Whether to end the program; Esc means no.
bool QuitQuestion(Tui& ui);

}  // namespace kiv
