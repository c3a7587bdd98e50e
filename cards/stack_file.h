#pragma once
// The card index on disk: seven text files, one per stack, named after the
// index ("dp-0.kiv" to "dp-6.kiv"), one card per line: question, TAB,
// answer, TAB, remark, CR LF, code page 437 as it is.
//
// A card line holds at most 255 characters, CR and Ctrl-Z end a line or the
// file, and a TAB in the question or the answer would move the field
// boundaries. The entry commands keep new cards within these limits through
// CardLineRoom and CardTextForbidden. The reader can only make cards that can
// be written back: where a line it cut leaves no room for both TABs, the
// empty remark (and then the empty answer) is written without its TAB, which
// reads back the same. A card that fits no line anyway is never written in a
// form that would read back differently: its stack is not saved, its file
// keeps the old content, and the learner is told which stack and card it is.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/program_exit.h"  // read and write errors end the program
#include "base/text255.h"
#include "cards/card_index.h"
#include "platform/text_file.h"
#include "tui/toolkit.h"

namespace kiv {

inline constexpr std::size_t kCardLineCapacity = Text255::kCapacity;

// Characters the three texts and the two TABs take on a card line.
std::size_t CardLineLength(std::string_view question, std::string_view answer,
                           std::string_view remark);
// How many characters the card's texts may still grow by; 0 when full or over.
std::size_t CardLineRoom(std::string_view question, std::string_view answer,
                         std::string_view remark);

enum class CardField { kQuestion, kAnswer, kRemark };
// The codes a card text must not hold: CR and Ctrl-Z in every text, TAB in
// the question and the answer (a remark may hold TABs: it runs to the line
// end).
CharSet CardTextForbidden(CardField field);
// True when the card's line reads back as exactly these three texts.
bool CardLineReadsBack(std::string_view question, std::string_view answer, std::string_view remark);

// The index name, "-", the stack digit and ".kiv".
std::string StackFileName(std::string_view index_name, int number);

// Reading: false, with nothing opened, when the stack file does not exist;
// otherwise the file is open (a file that exists but cannot be opened is
// asked for by name, and Esc there ends the program). Writing: true; the file
// is open unless the learner gave up the name question with Esc, which
// leaves a non-zero last_io_error.
bool OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number, OpenMode mode);

// The three texts of a card line, as parts of the line.
struct CardTexts {
  std::string_view question;
  std::string_view answer;
  std::string_view remark;
  bool has_tab = false;  // false: the whole line went to the question
};
// Splits at the first TAB and the first TAB after it; the remark keeps any
// further TABs.
CardTexts SplitCardLine(std::string_view line);
// The text of the error box for a line without TAB.
Text255 MissingTabMessage(const Text255& line);

// Reads one line into a new card, which becomes the stack's current card. A
// line without TAB is reported and kept whole as the question. A read error
// ends the program with its code.
Card* ReadCard(Tui& ui, TextFile& file, Stack& stack);
// Writes the card's line, with both TABs unless it would pass 255
// characters (see above). A card that would not read back as it is
// (CardLineReadsBack) is not written: the result is false. A write error
// ends the program with its code.
bool WriteCard(TextFile& file, const Card& card);

// A new stack holding the cards of its file; empty when there is none.
std::unique_ptr<Stack> LoadStack(Tui& ui, std::string_view index_name, int number);
// Writes the stack, from the card after its current card to the current
// card, replacing its file only once all of it is on disk. A stack that
// cannot be written (the output-name question left with Esc, or a card that
// does not fit a line) keeps its old file, and the learner is told.
void SaveStack(Tui& ui, std::string_view index_name, Stack& stack);
void SaveCardIndex(Tui& ui, CardIndex& index);
// Drops all stacks and cards, without saving.
void FreeCardIndex(CardIndex& index);

// Asks for the index name (the present one is the proposal) and loads its
// seven stacks; shows the name in the banner. Esc at the name leaves it as it
// was; while the program is starting up it ends the program instead, with
// nothing read or written.
void ChooseCardIndex(Tui& ui, CardIndex& index, bool starting_up);
// The command "W": drops the index in memory, unsaved changes included, and
// with it the current card, and chooses one anew.
void SwitchCardIndex(Tui& ui, CardIndex& index, Card*& current_card);

}  // namespace kiv
