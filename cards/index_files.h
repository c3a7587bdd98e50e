#pragma once
// The files of a card index beside its cards: the folder that holds them,
// held by a descriptor through which the lock and the save record are
// reached by bare names, with no symbolic link followed; the lock; and the
// stack files whose old bytes a save must keep first. The Program owns one
// for the index it has open, "kiv import" and "kiv export" one each.
//
// The lock ("dp.kiv-lock" for the index "dp") is a plain file, held with
// flock while the index is open and removed while still held when it
// closes; anything else at its name (a folder, a link, a FIFO) counts as
// held by someone else. Only where no file can be made at all (a read-only
// folder, one without permission) does an index open without a lock.
//
// Saving and reading meet at a second lock, on the folder itself: a save
// holds it exclusively while it finishes an earlier save and replaces the
// files, a reader that finds the index open elsewhere ("kiv export" beside
// a trainer) holds it shared while it reads, so it reads the whole old or
// the whole new index, never a mix, and waits for a save under way.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text255.h"
#include "cards/card_index.h"
#include "cards/stack_file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace kiv {

// Someone else has the index open: a trainer, an import, or anything but a
// plain file at the lock's name.
inline constexpr int kIndexInUse = kLockHeld;
// A stack file is a symbolic link that another user made. Such a link is
// never followed: planted in a shared folder, it would have the learner's
// save replace a file of theirs elsewhere (as the system refuses such links
// in a world-writable folder).
inline constexpr int kForeignLink = EACCES;

// The index name and ".kiv-lock".
std::string LockFileName(std::string_view index_name);
// The index name and ".kiv-save".
std::string SaveRecordName(std::string_view index_name);

// What tells one version of a file from another: a stack file whose stamp
// differs from the one taken when it was loaded was changed by someone else.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const FileInfo& info);

using StackMask = std::array<bool, kStackCount>;

enum class IndexAccess : std::uint8_t {
  kWrite,  // the trainer and the import: the index is locked for the run
  kRead,   // the export: beside someone who has it open, it reads as it is
};

class IndexFiles {
 public:
  IndexFiles() = default;
  ~IndexFiles();
  IndexFiles(const IndexFiles&) = delete;
  IndexFiles& operator=(const IndexFiles&) = delete;

  // Releases the lock (removing its file) and the folder; the name stays.
  void Close();
  bool IsOpen() const { return folder_ >= 0; }
  bool Locked() const { return lock_ >= 0; }
  FileSystem::Handle folder() const { return folder_; }
  // Where the save record goes, and what it may name.
  FileReplacement::Place SavePlace() const;
  // The lock's path, as the system names it, for messages.
  std::string LockPath() const;
  // The index's file with that ending (".kiv-history"), as the system names
  // it: without its folder, to be reached through folder(); and with it,
  // for messages.
  std::string BareName(std::string_view ending) const { return bare_ + std::string(ending); }
  std::string PathOf(std::string_view ending) const { return prefix_ + BareName(ending); }

  // The index name in code page 437, its folder part included.
  Text255 name{kDefaultIndexName};
  // Stacks whose files held text that no card holds (cut lines, text after
  // a Ctrl-Z): before the first save over such a file, its old bytes are
  // copied to a side file, so nothing of it is lost.
  std::array<bool, kStackCount> keep_original{};
  // Stacks to be read from the temporary of a save under way elsewhere
  // (IndexAccess::kRead only).
  StackMask read_temporary{};
  // Each stack file as it was when it was loaded or last saved.
  std::array<FileStamp, kStackCount> stamps{};

 private:
  friend struct IndexFilesAccess;

  FileSystem* fs_ = nullptr;
  FileSystem::Handle folder_ = -1;
  FileSystem::Handle lock_ = -1;
  bool folder_locked_ = false;
  std::string prefix_;  // the folder part of the name, as the system names it
  std::string bare_;    // the name without it, as the system names it
};

struct OpenOutcome {
  // 0 when open; kIndexInUse; or the code why the folder cannot be opened,
  // the lock not be taken, or a cut-off save not be finished (`finishing`).
  int error = 0;
  bool finishing = false;
  // kIndexInUse because anything but a plain file is at the lock's name.
  bool lock_not_a_file = false;
  // No file can be made in the folder: opened without a lock.
  bool without_lock = false;
  // A save record that named other files than the index's own, or was
  // planted otherwise, was not carried out and now has this name (code
  // page 437); empty when there was none.
  std::string set_aside;
  // The stack whose file is a symbolic link of another user (error
  // kForeignLink); -1 for none.
  int foreign_link = -1;
};

// Opens the index's folder, locks the index and finishes or discards a
// save of it that was cut off (RecoverInterruptedSave), all before a stack
// file is read; refuses an index with a stack file that is a symbolic link
// of another user. With kRead, an index open elsewhere is not refused: the
// folder's shared lock is taken instead, and a complete record of a save
// under way shows as read_temporary; only anything but a plain file at the
// lock's name refuses it. On an error files is left closed.
OpenOutcome OpenCardIndex(FileSystem& fs, std::string_view index_name, IndexAccess access,
                          IndexFiles& files);

// The stack files that are no longer as they were loaded or last saved:
// another program (an editor, a sync tool) changed, made or removed them.
StackMask ChangedStackFiles(FileSystem& fs, const IndexFiles& files);
// 0, or kForeignLink when the file of stack `number` is a symbolic link of
// another user.
int CheckStackLink(FileSystem& fs, const IndexFiles& files, int number);
// Takes the stamp of stack file `number` as it is now.
void StampStackFile(FileSystem& fs, IndexFiles& files, int number);

// Finishes, or undoes, a save of the index that a crash cut off, and
// removes what it left behind; run with the index locked and the folder
// lock held exclusively. A record that names anything but the index's own
// files is set aside. Recovery::error non-zero: the files are then a mix of
// old and new and must not be loaded.
Recovery RecoverInterruptedSave(FileSystem& fs, const IndexFiles& files);

}  // namespace kiv
