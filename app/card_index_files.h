#pragma once
// The card index's files as the learner meets them: choosing the index at
// start-up and with "W", loading its seven stacks and saving them, with the
// prompts and boxes around them. The files themselves are cards/stack_file.h.
//
// A stack file that exists but cannot be opened is asked for by name; a read
// error on an open file ends the program with its code. A save that fails
// never does: it changes no file, and the learner is told which stack and
// why, and can save again once the cause is gone.

#include <memory>
#include <optional>
#include <string_view>

#include "cards/card_index.h"
#include "cards/history.h"
#include "cards/index_files.h"
#include "cards/index_save.h"
#include "platform/text_file.h"
#include "tui/toolkit.h"

namespace kiv {

// Gives 0 when the file is open. Reading: kNoSuchFile, with nothing opened,
// when the stack file does not exist (a file that exists but cannot be
// opened is asked for by name, and Esc there ends the program). Writing: the
// error code of the last attempt when the learner gave up the name question
// with Esc.
int OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number, OpenMode mode);

// Makes the seven stacks anew (LoadStacks), each holding the cards of its
// file; empty, silently, when there is none. Once a file is read, a box
// tells what no card holds (lines cut at 255 characters, text after a
// Ctrl-Z), and the stack is marked in files.keep_original, so that the next
// save keeps the old file's bytes in a side file; then each line without
// TAB, kept whole as a question, is named in an error box, in file order,
// until the learner leaves the rest of them out with Esc. A read error
// ends the program with its code.
void LoadCardIndex(Tui& ui, CardIndex& index, IndexFiles& files);
// Saves the seven stacks as one unit (SaveStacks), each from the card after
// its current card to the current card; a file that cannot be opened is
// asked for by name. Gives what stopped it, with no file replaced: a write
// error, a card that does not fit a line, a side file that could not be
// made, or the output-name question left with Esc. Shows nothing else but
// a save record found that was not carried out.
std::optional<SaveFailure> WriteCardIndex(Tui& ui, CardIndex& index, IndexFiles& files);
// Before it replaces a stack file that another program changed since it
// was loaded or saved, the learner is asked, "n" proposed: "n" writes
// nothing ("W" reloads); "j" keeps the other version in a side file, named
// as the copies of cut files are, and saves.
// The trainer's save: WriteCardIndex, and once the stack files are in
// place the drills since the last save and a save line appended to the
// index's history (SaveWithHistory). `history_error` tells what kept them
// out: 0 when they were written or the save did not land.
std::optional<SaveFailure> WriteCardIndex(Tui& ui, CardIndex& index, IndexFiles& files,
                                          const HistoryScope& history, int& history_error);
// WriteCardIndex, and when it failed a box that says so. True when the
// index was saved.
bool SaveCardIndex(Tui& ui, CardIndex& index, IndexFiles& files);
// The command "S": the same with the history, and a box too when the
// history could not be written.
bool SaveCardIndex(Tui& ui, CardIndex& index, IndexFiles& files, const HistoryScope& history);
// That the index was saved but its history not, and why, for the learner.
Text255 HistoryNotWrittenMessage(const IndexFiles& files, int error);
// The question before replacing stack files another program changed.
Text255 ChangedMessage(FileSystem& fs, const IndexFiles& files, const StackMask& changed);
// What a save record set aside, for the learner.
Text255 SetAsideMessage(std::string_view index_name, std::string_view side);
// Which stack was not saved and why, for the learner.
Text255 NotSavedMessage(std::string_view index_name, const SaveFailure& failure);

// Asks for the index name (the present one is the proposal) and loads its
// seven stacks; shows the name in the banner. A name whose stack file names
// would pass the file dialog's 79 characters is refused on a red line and
// asked for again. Esc at the name leaves it as it was; while the program is
// starting up it ends the program instead, with nothing read or written.
// The index is opened with OpenCardIndex and stays locked while it is open;
// one that someone else holds, whose folder cannot be opened, or whose
// cut-off save cannot be finished, is refused with a box, and the name is
// asked for again. An index opened without a lock, and a save record set
// aside, are told in a box.
void ChooseCardIndex(Tui& ui, CardIndex& index, IndexFiles& files, bool starting_up);
// The command "W": drops the index in memory, unsaved changes and the
// current card included, closes its files, and chooses one anew.
void SwitchCardIndex(Tui& ui, CardIndex& index, IndexFiles& files);

}  // namespace kiv
