#pragma once
// The card index's files as the learner meets them: choosing the index at
// start-up and with "W", loading its seven stacks and saving them, with the
// prompts and boxes around them. The files themselves are cards/stack_file.h.
//
// A stack file that exists but cannot be opened is asked for by name; a read
// or write error on an open file ends the program with its code.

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

// Makes index.stacks[number] a new stack holding the cards of its file;
// empty, silently, when there is none. Once the file is read, a box tells
// what no card holds (lines cut at 255 characters, text after a Ctrl-Z),
// and the stack is marked in index.keep_original; then each line without TAB,
// kept whole as a question, is named in an error box, in file order, until
// the learner leaves the rest of them out with Esc.
void LoadStack(Tui& ui, CardIndex& index, int number);
// Before the first save over a stack file that lost text on reading: copies
// the file's old bytes to a side file next to it (platform/side_file.h).
// False, with the learner told, when the copy failed; the stack file must
// then stay as it is.
bool KeepOriginal(Tui& ui, std::string_view index_name, int number);
// Writes the stack, from the card after its current card to the current
// card, replacing its file only once all of it is on disk. A stack that
// cannot be written (the output-name question left with Esc, or a card that
// does not fit a line) keeps its old file, and the learner is told.
void SaveStack(Tui& ui, std::string_view index_name, const Stack& stack);
// Saves the seven stacks; a stack marked in keep_original is saved only once
// KeepOriginal has copied its file, which clears the mark.
void SaveCardIndex(Tui& ui, CardIndex& index);

// Asks for the index name (the present one is the proposal) and loads its
// seven stacks; shows the name in the banner. A name whose stack file names
// would pass the file dialog's 79 characters is refused on a red line and
// asked for again. Esc at the name leaves it as it was; while the program is
// starting up it ends the program instead, with nothing read or written.
void ChooseCardIndex(Tui& ui, CardIndex& index, bool starting_up);
// The command "W": drops the index in memory, unsaved changes and the
// current card included, and chooses one anew.
void SwitchCardIndex(Tui& ui, CardIndex& index);

}  // namespace kiv
