#pragma once
// The card index's files as the learner meets them: choosing the index at
// start-up and with "W", loading its seven stacks and saving them, with the
// prompts and boxes around them. The files themselves are cards/stack_file.h.
//
// A stack file that exists but cannot be opened is asked for by name; a read
// or write error on an open file ends the program with its code.

#include <memory>
#include <string_view>

#include "cards/card_index.h"
#include "platform/text_file.h"
#include "tui/toolkit.h"

namespace kiv {

// Reading: false, with nothing opened, when the stack file does not exist;
// otherwise the file is open (a file that exists but cannot be opened is
// asked for by name, and Esc there ends the program). Writing: true; the file
// is open unless the learner gave up the name question with Esc, which
// leaves a non-zero last_io_error.
bool OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number, OpenMode mode);

// A new stack holding the cards of its file; empty, silently, when there is
// none. Each line without TAB is kept whole as a question and named in an
// error box, in file order, once the file is read.
std::unique_ptr<Stack> LoadStack(Tui& ui, std::string_view index_name, int number);
// Writes the stack, from the card after its current card to the current
// card, replacing its file only once all of it is on disk. A stack that
// cannot be written (the output-name question left with Esc, or a card that
// does not fit a line) keeps its old file, and the learner is told.
void SaveStack(Tui& ui, std::string_view index_name, const Stack& stack);
void SaveCardIndex(Tui& ui, const CardIndex& index);

// Asks for the index name (the present one is the proposal) and loads its
// seven stacks; shows the name in the banner. Esc at the name leaves it as it
// was; while the program is starting up it ends the program instead, with
// nothing read or written.
void ChooseCardIndex(Tui& ui, CardIndex& index, bool starting_up);
// The command "W": drops the index in memory, unsaved changes and the
// current card included, and chooses one anew.
void SwitchCardIndex(Tui& ui, CardIndex& index);

}  // namespace kiv
