#pragma once
// Loading and saving a card index: its seven stack files are one unit.
// Each stack is written to a temporary file, and only when all seven are
// complete and on the disk are they put in place together
// (platform/file_replacement.h, with the record "dp.kiv-save" for the index
// "dp"): after a crash or a power cut at any instant the next start sees the
// whole old index or the whole new one, never stacks of both, in which a
// card that moved between two stacks would be doubled or gone. The trainer,
// the import and the export load through LoadStacks; the trainer saves
// through SaveStacks, the import through StackSave, of which SaveStacks is
// made; each with an index opened by OpenCardIndex (cards/index_files.h).
// Nothing here is shown.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/text255.h"
#include "cards/card_index.h"
#include "cards/index_files.h"
#include "cards/stack_file.h"
#include "platform/text_file.h"

namespace kiv {

// Opens the file of stack `number`: 0, kNoSuchFile when there is none (the
// stack stays empty), or the code that stands for the file not being open.
using OpenStackFileFor = std::function<int(TextFile& file, int number)>;
// Told what reading a stack file gave, once it is read.
using TakeReadReport = std::function<void(int number, const ReadReport& report)>;

struct LoadFailure {
  int stack = 0;
  int error = 0;
};

// Makes the index's seven stacks anew, in its memory, each holding the
// cards of its file (opened by `open`), marks in files.keep_original the
// stack files that held text no card holds, and takes each file's stamp. Gives what stopped it: a
// file that could not be opened or read; the stacks from there on are then
// missing.
std::optional<LoadFailure> LoadStacks(FileSystem& fs, IndexFiles& files, CardIndex& index,
                                      const OpenStackFileFor& open, const TakeReadReport& take);
// The same with the usual file names (or the temporaries that
// files.read_temporary names) and no one to ask.
std::optional<LoadFailure> LoadStacks(FileSystem& fs, IndexFiles& files, CardIndex& index,
                                      const TakeReadReport& take);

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
  // Not tried: the learner would not replace a file that another program
  // changed.
  bool changed_elsewhere = false;
};

struct SaveOutcome {
  std::optional<SaveFailure> failure;  // none: it landed
  // A save record found first that was not carried out, now under this
  // name (cards/index_files.h); empty when none.
  std::string set_aside;
  // The side files that took stacks written beside their files, by stack;
  // empty for the others.
  std::array<std::string, kStackCount> beside;
};

// Saves every stack of a loaded index, each opened by `open`, and puts all
// files in place at once, holding the folder's lock. What an earlier save
// left is finished or discarded first. A stack file marked in
// files.keep_original is first copied to its side file (platform/side_file.h),
// so that the text it lost on reading is kept; the marks are cleared once
// the save landed. A stack that cannot be written (an error, a card that
// fits no line, a file that cannot be opened) keeps the others from being
// replaced as well: every file stays as it was. A stack marked in `beside`
// does not replace its file: it is written to a new side file next to it
// (platform/side_file.h), so that a file another program changed is never
// lost. Once the save landed, the stamps of the files it replaced are
// taken anew.
SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const OpenStackFileFor& open, const StackMask& beside = {});
// The same with the usual file names and no one to ask.
SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const StackMask& beside = {});

// The same save with its files begun at once: when it is made, each file
// holds its stack's cards, and Add puts lines after them until Finish puts
// every file in place (or reports what failed), so that an import writes
// the lines of its cards while it still makes more. It holds the folder's
// lock from the start; dropped before Finish, it leaves every file as it
// was.
class StackSave {
 public:
  StackSave(FileSystem& fs, const CardIndex& index, IndexFiles& files, const OpenStackFileFor& open,
            const StackMask& beside = {});
  // With the usual file names.
  StackSave(FileSystem& fs, const CardIndex& index, IndexFiles& files);
  ~StackSave();
  StackSave(const StackSave&) = delete;
  StackSave& operator=(const StackSave&) = delete;

  // Whole card lines, as JoinCardLine joins and checks them, each with its
  // CR LF, to follow what the file of `stack` holds; nothing once a step
  // failed.
  void Add(int stack, std::string_view lines);
  // Once only.
  SaveOutcome Finish();

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace kiv
