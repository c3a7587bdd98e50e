#pragma once
// Saving a card index: its seven stack files are one unit. Each stack is
// written to a temporary file, and only when all seven are complete and on
// the disk are they put in place together (platform/file_replacement.h,
// with the record "dp.kiv-save" for the index "dp"): after a crash or a
// power cut at any instant the next start sees the whole old index or the
// whole new one, never stacks of both, in which a card that moved between
// two stacks would be doubled or gone. Nothing here is shown.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/text255.h"
#include "cards/card_index.h"
#include "platform/text_file.h"

namespace kiv {

// The index name and ".kiv-save".
std::string SaveRecordName(std::string_view index_name);

// Finishes, or undoes, a save of the index that a crash cut off, and
// removes what it left behind; run with the index locked, before its stack
// files are read. 0, or the code of a rename that failed: the files are
// then a mix of old and new and must not be loaded.
int RecoverInterruptedSave(FileSystem& fs, std::string_view index_name);

// Why a save did not land.
struct SaveFailure {
  int stack = 0;  // the stack it failed on; -1 for the save record
  int error = 0;  // the system's code; 0 when a card fits no line
  std::optional<Text255> unfit_question;
  // Every file is as it was. False only when the files were already being
  // put in place: the next start (or save) then finishes the save.
  bool unchanged = true;
  // The error came from copying the old file to its side file.
  bool copying = false;
};

// Opens the file of stack `number` for writing: 0, or the code that stands
// for the file not being open.
using OpenStackFileForSave = std::function<int(TextFile& file, int number)>;

// Saves every stack of a loaded index, each opened by `open`, and puts all
// files in place at once. A stack file marked in keep_original is first
// copied to its side file (platform/side_file.h), so that the text it lost
// on reading is kept; the caller clears the marks once the save landed.
// Gives nothing when it landed; otherwise what stopped it, with every file
// as it was. A stack that cannot be written (an error, a card that fits no
// line, a file that cannot be opened) thus keeps the others from being
// replaced as well.
std::optional<SaveFailure> SaveStacks(FileSystem& fs, const CardIndex& index,
                                      const OpenStackFileForSave& open);
// The same with the usual file names and no one to ask.
std::optional<SaveFailure> SaveStacks(FileSystem& fs, const CardIndex& index);

}  // namespace kiv
