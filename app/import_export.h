#pragma once
// Cards into and out of a card index as text, one card a line, for the
// command line ("kiv import", "kiv export"). No terminal: problems go to the
// error stream as lines of UTF-8, and the exit status sums them up.
//
// Code page 437 and Unicode meet through the glyph table (platform/cp437.h):
// export writes every byte as its glyph, the control codes included (a TAB
// in a remark becomes "○", code 0 "␀"), after KIV's header line, and import
// reads every glyph back as its byte, so that an exported index imports to
// the same stack files. A control code in the text (not a glyph) is taken as
// that code; any other character takes its nearest form (app/import_text.h
// says how a file is read).
//
// Index names are the program's, in code page 437, as the trainer's prompt
// takes them (the command line converts them, command_line.h).

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/import_text.h"
#include "cards/card_index.h"
#include "cards/index_files.h"

namespace kiv {

class FileSystem;

// Exit statuses of import and export.
inline constexpr int kAllDone = 0;
inline constexpr int kSomeRefused = 1;  // import: the other lines are imported
inline constexpr int kNothingDone = 2;

struct ImportRequest {
  std::string file;                           // "-": `input`
  std::string index_name{kDefaultIndexName};  // code page 437
  ImportSettings settings;  // how the lines are read; the stack for those that name none
  DuplicateRule duplicates = DuplicateRule::kSkip;
  std::string encoding;           // empty: by the byte-order mark, else UTF-8
  bool dry_run = false;           // the same report, nothing written
  std::istream* input = nullptr;  // standard input
};

// Adds the cards of the file's lines to the stacks of the index, which are
// read into `index` first (OpenCardIndex, LoadStacks), and handles the
// questions the index holds already by `duplicates`; writes the stacks
// through the safe save of the stack files (StackSave, as SaveStacks), the
// lines of the cards added after the cards of `index`, which itself keeps
// only those (a dry run writes nothing). Refused lines are reported on err
// with their numbers and reasons, and the summary goes to out. Gives
// kAllDone, kSomeRefused, or kNothingDone when the file or a stack file
// cannot be read, the file cannot be decoded, or a stack file cannot be
// written; nothing is written then, unless a write fails midway (the report
// names the stacks already saved).
int ImportCards(FileSystem& fs, const ImportRequest& request, CardIndex& index, std::ostream& out,
                std::ostream& err);

// For the command line's front ends: opens the index (OpenCardIndex) for
// `access`; false, reported on err with `nothing` ("nichts importiert"),
// when it cannot be opened now.
bool OpenIndex(FileSystem& fs, std::string_view index_name, IndexAccess access, IndexFiles& files,
               std::string_view nothing, std::ostream& err);
// Reads the seven stacks of the open index into `index` (LoadStacks),
// missing files as empty stacks, reporting what reading found for the
// stacks in `reported`; false, reported on err, when one cannot be read.
// `found` counts the stack files there were.
bool ReadIndex(FileSystem& fs, IndexFiles& files, CardIndex& index, std::optional<int> reported,
               int& found, std::ostream& err);

// Writes the cards of the index (all stacks, or only `stack`) to out, each
// as question TAB answer TAB remark TAB stack and LF, each stack in the order
// of its file, loaded as the trainer loads it (LoadStacks). The whole index
// is read before the first line goes out; beside a trainer that has it
// open, after any save under way, never a mix of two saves. Gives kAllDone,
// or kNothingDone when the index cannot be opened, a stack file cannot be
// read, the index has none of its stack files, or out cannot be written.
int ExportCards(FileSystem& fs, std::string_view index_name, std::optional<int> stack,
                std::ostream& out, std::ostream& err);

}  // namespace kiv
