#include "cards/index_save.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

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

// Opens each stack file to write by its usual name.
OpenStackFileFor UsualNames(const IndexFiles& files) {
  return [&files](TextFile& file, int n) {
    return file.Open(StackFileName(files.name.view(), n), OpenMode::kWrite);
  };
}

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

struct StackSave::Work {
  Work(FileSystem& f, IndexFiles& i, const StackMask& b)
      : fs(f), files(i), beside(b), held(std::in_place, f, i.folder()) {}

  // Once a step failed, every file goes and nothing more is tried.
  void Fail(SaveFailure failure) {
    outcome.failure = std::move(failure);
    for (auto& file : stacks) file.reset();
  }

  FileSystem& fs;
  IndexFiles& files;
  const StackMask beside;
  std::optional<FolderLock> held;  // until Finish
  SaveOutcome outcome;
  std::array<std::unique_ptr<TextFile>, kStackCount> stacks;
  std::array<std::string, kStackCount> side_names;
};

StackSave::StackSave(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                     const OpenStackFileFor& open, const StackMask& beside)
    : work_(std::make_unique<Work>(fs, files, beside)) {
  Work& w = *work_;
  // What an earlier save left goes first, so that its temporaries cannot
  // stand in the way of this one's.
  const Recovery recovery = RecoverInterruptedSave(fs, files);
  w.outcome.set_aside = recovery.set_aside;
  if (recovery.error != 0) {
    w.Fail(SaveFailure{-1, recovery.error, {}, false});
    return;
  }
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = StackFileName(files.name.view(), n);
    if (!files.keep_original[n] || beside[n] || !FindFile(fs, name)) continue;
    std::string side;
    if (const int e = CopyToSideFile(fs, name, side)) {
      w.Fail(SaveFailure{n, e, {}, true, true});
      return;
    }
  }
  for (const auto& stack : index.stacks) {
    const int n = stack->number;
    auto file = std::make_unique<TextFile>(fs);
    int opened = 0;
    if (beside[n]) {
      // A file of its own, not part of the unit: it replaces nothing.
      w.side_names[n] = SideFileName(fs, StackFileName(files.name.view(), n));
      opened = file->Open(w.side_names[n], OpenMode::kWrite);
    } else {
      // A link planted since the index was opened is not written through.
      opened = CheckStackLink(fs, files, n);
      if (opened == 0) opened = open(*file, n);
    }
    if (opened != 0) {
      w.Fail(SaveFailure{n, opened, {}});
      return;
    }
    const WriteReport written = WriteStack(*file, *stack);
    if (written.error != 0 || written.unfit_question) {
      w.Fail(SaveFailure{n, written.error, written.unfit_question});
      return;
    }
    // On its way while the next are written, as the stacks saved whole are.
    file->StartSync();
    w.stacks[n] = std::move(file);
  }
}

StackSave::StackSave(FileSystem& fs, const CardIndex& index, IndexFiles& files)
    : StackSave(fs, index, files, UsualNames(files)) {}

StackSave::~StackSave() = default;

void StackSave::Add(int stack, std::string_view lines) {
  Work& w = *work_;
  if (w.outcome.failure) return;
  if (const int e = w.stacks[stack]->Write(lines)) w.Fail(SaveFailure{stack, e, {}});
}

SaveOutcome StackSave::Finish() {
  Work& w = *work_;
  const struct Unlock {
    Work& w;
    ~Unlock() { w.held.reset(); }
  } unlock{w};
  if (w.outcome.failure) return std::move(w.outcome);
  FileReplacement unit(w.fs);
  for (int n = 0; n < kStackCount; ++n) {
    TextFile& file = *w.stacks[n];
    const int e = w.beside[n] ? file.Close() : file.HandOver(unit);
    if (e != 0) {
      w.Fail(SaveFailure{n, e, {}});
      return std::move(w.outcome);
    }
    if (w.beside[n]) w.outcome.beside[n] = w.side_names[n];
  }
  // A renamed file keeps its temporary's stamp: what the stack files will
  // be once the save is done, even if a crash leaves the renames to the
  // next one.
  IndexFiles& files = w.files;
  std::array<FileStamp, kStackCount> stamps = files.stamps;
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = Cp437ToUtf8(StackFileName(files.name.view(), n));
    const FileInfo temp = w.fs.Stat(TemporaryFor(w.fs.ResolveLinks(name)));
    if (!w.beside[n] && temp.is_regular) stamps[n] = StampOf(temp);
  }
  const FileReplacement::Outcome committed = unit.Commit(files.SavePlace());
  if (committed.recorded || committed.error == 0) files.stamps = stamps;
  if (committed.error != 0) {
    w.outcome.failure = SaveFailure{committed.file, committed.error, {}, !committed.recorded};
    return std::move(w.outcome);
  }
  // The side files are made: later saves need none.
  files.keep_original = {};
  return std::move(w.outcome);
}

SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const OpenStackFileFor& open, const StackMask& beside) {
  return StackSave(fs, index, files, open, beside).Finish();
}

SaveOutcome SaveStacks(FileSystem& fs, const CardIndex& index, IndexFiles& files,
                       const StackMask& beside) {
  return SaveStacks(fs, index, files, UsualNames(files), beside);
}

}  // namespace kiv
