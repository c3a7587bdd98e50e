#include "cards/index_files.h"

#include <cerrno>

#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/path.h"

namespace kiv {

namespace {

OpenOutcome Refused(int error, bool finishing = false, bool lock_not_a_file = false) {
  OpenOutcome outcome;
  outcome.error = error;
  outcome.finishing = finishing;
  outcome.lock_not_a_file = lock_not_a_file;
  return outcome;
}

// The codes that say that no file can be made in the folder at all.
bool NoFileCanBeMade(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

// What OpenCardIndex sets that no one else may.
struct IndexFilesAccess {
  static FileSystem*& fs(IndexFiles& f) { return f.fs_; }
  static FileSystem::Handle& folder(IndexFiles& f) { return f.folder_; }
  static FileSystem::Handle& lock(IndexFiles& f) { return f.lock_; }
  static bool& folder_locked(IndexFiles& f) { return f.folder_locked_; }
  static std::string& prefix(IndexFiles& f) { return f.prefix_; }
  static std::string& bare(IndexFiles& f) { return f.bare_; }
};

std::string LockFileName(std::string_view index_name) {
  return std::string(index_name) + ".kiv-lock";
}

std::string SaveRecordName(std::string_view index_name) {
  return std::string(index_name) + ".kiv-save";
}

FileStamp StampOf(const FileInfo& info) {
  if (!info.exists) return {};
  return {true, info.device, info.inode, info.size, info.modified_ns};
}

StackMask ChangedStackFiles(FileSystem& fs, const IndexFiles& files) {
  StackMask changed{};
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = Cp437ToUtf8(StackFileName(files.name.view(), n));
    // The temporary of a save of this index cut off after its record holds
    // the stamp it will have once the next save finishes it.
    const FileInfo temp = fs.Stat(TemporaryFor(fs.ResolveLinks(name)));
    changed[n] = StampOf(fs.Stat(name)) != files.stamps[n] &&
                 !(temp.is_regular && StampOf(temp) == files.stamps[n]);
  }
  return changed;
}

int CheckStackLink(FileSystem& fs, const IndexFiles& files, int number) {
  const FileInfo info = fs.StatAt(files.folder(), files.BareName(StackFileName("", number)));
  return info.is_link && info.owner != fs.CurrentUser() ? kForeignLink : 0;
}

void StampStackFile(FileSystem& fs, IndexFiles& files, int number) {
  files.stamps[number] = StampOf(fs.Stat(Cp437ToUtf8(StackFileName(files.name.view(), number))));
}

IndexFiles::~IndexFiles() {
  try {
    Close();
  } catch (...) {  // a test's file services may throw at any step; the end goes on
  }
}

void IndexFiles::Close() {
  if (fs_ == nullptr) return;
  FileSystem& fs = *fs_;
  fs_ = nullptr;
  if (lock_ >= 0) fs.UnlockAt(folder_, LockFileName(bare_), lock_);
  lock_ = -1;
  if (folder_locked_) fs.UnlockFolder(folder_);
  folder_locked_ = false;
  if (folder_ >= 0) fs.Close(folder_);
  folder_ = -1;
  read_temporary = {};
}

FileReplacement::Place IndexFiles::SavePlace() const {
  FileReplacement::Place place{folder_, prefix_, SaveRecordName(bare_), {}};
  for (int n = 0; n < kStackCount; ++n) place.names.push_back(StackFileName(bare_, n));
  return place;
}

std::string IndexFiles::LockPath() const {
  return prefix_ + LockFileName(bare_);
}

Recovery RecoverInterruptedSave(FileSystem& fs, const IndexFiles& files) {
  Recovery recovery = RecoverReplacement(fs, files.SavePlace());
  if (!recovery.set_aside.empty()) {
    // Back to the program's names: the record's name with the side name's
    // ending.
    const std::string record = SaveRecordName(files.name.view());
    const std::string ending = recovery.set_aside.substr(files.SavePlace().record.size());
    recovery.set_aside = SplitPath(record).name + SplitPath(record).extension + ending;
  }
  // A stack file reached through a link is replaced outside the record: the
  // temporary a cut-off save left beside its target goes. Only beside a
  // link of the learner's own, and only a plain file of theirs with no
  // other name: a link planted by someone else must not make the program
  // remove a file outside the folder.
  const std::uint32_t user = fs.CurrentUser();
  for (int n = 0; n < kStackCount; ++n) {
    const std::string stack = Cp437ToUtf8(StackFileName(files.name.view(), n));
    const FileInfo link =
        fs.StatAt(files.folder(), SplitPath(stack).name + SplitPath(stack).extension);
    if (!link.is_link || link.owner != user) continue;
    const std::string temp = TemporaryFor(fs.ResolveLinks(stack));
    const FileInfo left = fs.Stat(temp);
    if (left.is_regular && left.owner == user && left.links == 1 && fs.ResolveLinks(temp) == temp)
      fs.Remove(temp);
  }
  return recovery;
}

OpenOutcome OpenCardIndex(FileSystem& fs, std::string_view index_name, IndexAccess access,
                          IndexFiles& files) {
  using A = IndexFilesAccess;
  files.Close();
  files.name.Assign(index_name);
  files.keep_original = {};
  files.stamps = {};
  const PathParts parts = SplitPath(Cp437ToUtf8(index_name));
  A::prefix(files) = parts.directory;
  A::bare(files) = parts.name + parts.extension;
  FileSystem::Handle folder = -1;
  if (const int e = fs.OpenFolder(parts.directory.empty() ? "." : parts.directory, folder))
    return Refused(e);
  A::fs(files) = &fs;
  A::folder(files) = folder;
  OpenOutcome outcome;
  FileSystem::Handle lock = -1;
  const int e = fs.LockAt(folder, LockFileName(A::bare(files)), lock);
  if (e == 0) {
    A::lock(files) = lock;
  } else if (NoFileCanBeMade(e)) {
    outcome.without_lock = access == IndexAccess::kWrite;
  } else if (const FileInfo at = fs.StatAt(folder, LockFileName(A::bare(files)));
             e == kIndexInUse && at.exists && !at.is_regular) {
    files.Close();
    return Refused(e, false, true);
  } else if (e != kIndexInUse || access == IndexAccess::kWrite) {
    files.Close();
    return Refused(e);
  }
  for (int n = 0; n < kStackCount; ++n) {
    if (CheckStackLink(fs, files, n) == 0) continue;
    files.Close();
    OpenOutcome refused = Refused(kForeignLink);
    refused.foreign_link = n;
    return refused;
  }
  if (access == IndexAccess::kRead && !files.Locked()) {
    // Read as it is, without writing: after any save under way, and with
    // the temporaries of a save whose renames are still missing.
    if (const int w = fs.LockFolder(folder, false)) {
      files.Close();
      return Refused(w);
    }
    A::folder_locked(files) = true;
    for (const std::string& pending : PendingReplacements(fs, files.SavePlace())) {
      for (int n = 0; n < kStackCount; ++n)
        if (pending == StackFileName(A::bare(files), n)) files.read_temporary[n] = true;
    }
    return outcome;
  }
  if (const int w = fs.LockFolder(folder, true)) {
    files.Close();
    return Refused(w);
  }
  const Recovery recovery = RecoverInterruptedSave(fs, files);
  fs.UnlockFolder(folder);
  outcome.set_aside = recovery.set_aside;
  if (recovery.error != 0) {
    files.Close();
    OpenOutcome failed = Refused(recovery.error, true);
    failed.set_aside = recovery.set_aside;
    return failed;
  }
  return outcome;
}

}  // namespace kiv
