#include "cards/index_save.h"

#include <array>
#include <string>

#include "platform/cp437.h"
#include "platform/file_replacement.h"
#include "platform/side_file.h"

namespace kiv {

namespace {

// Holds the folder's lock for a save, on every way out.
class FolderLock {
 public:
  FolderLock(FileSystem& fs, FileSystem::Handle folder) : fs_(fs), folder_(folder) {
    held_ = folder_ >= 0 && fs_.LockFolder(folder_, true) == 0;
  }
  ~FolderLock() {
    if (held_) fs_.UnlockFolder(folder_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FileSystem& fs_;
  FileSystem::Handle folder_;
  bool held_ = false;
};

}  // namespace

std::optional<LoadFailure> LoadStacks(FileSystem& fs, IndexFiles& files, CardIndex& index,
                                      const OpenStackFileFor& open, const TakeReadReport& take) {
  // A load cut off leaves the stacks after it missing, so that it is never
  // taken for the whole index.
  for (auto& stack : index.stacks) stack.reset();
  files.keep_original = {};
  // The pages come ahead of the cards while the files are read; however
  // loading ends, the thread that provides them goes.
  struct Filling {
    explicit Filling(CardMemory& m) : memory(m) { memory.FillAhead(true); }
    ~Filling() { memory.FillAhead(false); }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
    CardMemory& memory;
  } const filling(*index.memory);
  for (int n = 0; n < kStackCount; ++n) {
    index.stacks[n] = MakeStack(static_cast<std::uint8_t>(n), index.memory);
    // Before the open: a change while it is read shows as a change.
    StampStackFile(fs, files, n);
    TextFile file(fs);
    const int opened = open(file, n);
    if (opened == kNoSuchFile) continue;
    if (opened != 0) return LoadFailure{n, opened};
    const ReadReport report = ReadStack(file, *index.stacks[n]);
    if (report.Shortened()) files.keep_original[n] = true;
    take(n, report);
    if (report.error != 0) return LoadFailure{n, report.error};
  }
  return std::nullopt;
}

std::optional<LoadFailure> LoadStacks(FileSystem& fs, IndexFiles& files, CardIndex& index,
                                      const TakeReadReport& take) {
  return LoadStacks(
      fs, files, index,
      [&](TextFile& file, int n) {
        const std::string name = StackFileName(files.name.view(), n);
        return file.Open(files.read_temporary[n] ? TemporaryFor(name) : name, OpenMode::kRead);
      },
      take);
}

SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const OpenStackFileFor& open, const StackMask& beside) {
  SaveOutcome outcome;
  const FolderLock held(fs, files.folder());
  // What an earlier save left goes first, so that its temporaries cannot
  // stand in the way of this one's.
  const Recovery recovery = RecoverInterruptedSave(fs, files);
  outcome.set_aside = recovery.set_aside;
  if (recovery.error != 0) {
    outcome.failure = SaveFailure{-1, recovery.error, {}, false};
    return outcome;
  }
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = StackFileName(files.name.view(), n);
    if (!files.keep_original[n] || beside[n] || !FindFile(fs, name)) continue;
    std::string side;
    if (const int e = CopyToSideFile(fs, name, side)) {
      outcome.failure = SaveFailure{n, e, {}, true, true};
      return outcome;
    }
  }
  FileReplacement unit(fs);
  for (const auto& stack : index.stacks) {
    const int n = stack->number;
    TextFile file(fs);
    if (beside[n]) {
      // A file of its own, not part of the unit: it replaces nothing.
      const std::string side = SideFileName(fs, StackFileName(files.name.view(), n));
      if (const int e = file.Open(side, OpenMode::kWrite)) {
        outcome.failure = SaveFailure{n, e, {}};
        return outcome;
      }
      const WriteReport written = WriteStack(file, *stack);
      int e = written.error;
      if (e == 0 && !written.unfit_question) e = file.Close();
      if (e != 0 || written.unfit_question) {
        outcome.failure = SaveFailure{n, e, written.unfit_question};
        return outcome;
      }
      outcome.beside[n] = side;
      continue;
    }
    // A link planted since the index was opened is not written through.
    int opened = CheckStackLink(fs, files, n);
    if (opened == 0) opened = open(file, n);
    if (opened != 0) {
      outcome.failure = SaveFailure{n, opened, {}};
      return outcome;
    }
    const WriteReport written = WriteStack(file, *stack);
    if (written.error != 0 || written.unfit_question) {
      outcome.failure = SaveFailure{n, written.error, written.unfit_question};
      return outcome;
    }
    if (const int e = file.HandOver(unit)) {
      outcome.failure = SaveFailure{n, e, {}};
      return outcome;
    }
  }
  // A renamed file keeps its temporary's stamp: what the stack files will
  // be once the save is done, even if a crash leaves the renames to the
  // next one.
  std::array<FileStamp, kStackCount> stamps = files.stamps;
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = Cp437ToUtf8(StackFileName(files.name.view(), n));
    const FileInfo temp = fs.Stat(TemporaryFor(fs.ResolveLinks(name)));
    if (!beside[n] && temp.is_regular) stamps[n] = StampOf(temp);
  }
  const FileReplacement::Outcome committed = unit.Commit(files.SavePlace());
  if (committed.recorded || committed.error == 0) files.stamps = stamps;
  if (committed.error != 0) {
    outcome.failure = SaveFailure{committed.file, committed.error, {}, !committed.recorded};
    return outcome;
  }
  // The side files are made: later saves need none.
  files.keep_original = {};
  return outcome;
}

SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const StackMask& beside) {
  return SaveStacks(
      fs, index, files,
      [&](TextFile& file, int n) {
        return file.Open(StackFileName(files.name.view(), n), OpenMode::kWrite);
      },
      beside);
}

}  // namespace kiv
