#pragma once
// Putting newly written files in place, several as one unit. Each new file
// is written to its temporary (TemporaryFor its target, in the target's
// folder); Commit then replaces all targets so that, whatever instant a
// crash or a power cut strikes, either every target is new or every one is
// as it was, once RecoverReplacement has run on the next start:
//
//   1. the data of every temporary is started on its way to the disk as
//      it is added, so before the first is waited for (StartSync each,
//      then Sync each), and the folders holding them are synced;
//   2. the record, a small file naming every rename, is written and synced
//      together with its folder: from here on the replacement counts as
//      done;
//   3. the temporaries are renamed over their targets, the folders synced
//      again, and the record removed.
//
// A crash before the record is complete leaves every target untouched
// (RecoverReplacement removes the temporaries); a crash after it leaves the
// record, and RecoverReplacement does the renames still missing. One file
// needs no record: its single rename is atomic by itself.
//
// The record lives in a folder held by descriptor and names only files of
// that folder, by bare name: "x.tmp" replaces "x". A file elsewhere (reached
// through a symbolic link, or under a name the learner typed) is not in it:
// it is replaced by its own rename after the recorded ones, so a crash
// between leaves it old. Recovery carries out only a record whose every
// rename is one of the expected pairs and whose temporaries are plain files
// of the current user with no other (hard-linked) name; any other record is
// set aside, never carried out.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace kiv {

// The temporary that will replace target: target with ".tmp" appended.
std::string TemporaryFor(std::string_view target);

// The bytes of a complete record naming these renames, each a temporary and
// its target, as Commit writes it.
std::string RecordBytes(const std::vector<std::pair<std::string, std::string>>& renames);

class FileReplacement {
 public:
  explicit FileReplacement(FileSystem& fs);
  // Drops every temporary not yet handed to a complete record.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Takes over an open temporary that holds the complete new content of
  // target.
  void Add(FileSystem::Handle handle, std::string temp, std::string target);

  // Where the record goes: a folder held open, the start that the paths of
  // the files in it have ("" or "sub/"), the record's bare name, and the
  // bare names that it may name as targets.
  struct Place {
    FileSystem::Handle folder = -1;
    std::string prefix;
    std::string record;
    std::vector<std::string> names;
  };

  struct Outcome {
    int error = 0;  // 0 when every target is replaced
    int file = -1;  // the file (in the order added) the error concerns; -1: the record
    // The record was complete when the error came: the targets are, or on
    // the next start become, the new files.
    bool recorded = false;
  };
  // Replaces a single file, which needs no record.
  Outcome Commit();
  // Replaces every target, through a record at place. Before the record is
  // complete, any error drops every temporary and leaves every target as it
  // was; a failed rename after it leaves the rest to RecoverReplacement.
  Outcome Commit(const Place& place);

 private:
  struct Pending {
    FileSystem::Handle handle;
    std::string temp;
    std::string target;
    std::string name;  // the target's bare name in the record's folder; empty: elsewhere
  };
  int WriteRecord(const Place& place);
  Outcome Drop(int file, int error);

  FileSystem& fs_;
  std::vector<Pending> files_;
  const Place* place_ = nullptr;  // the record made by this replacement, removed if it is dropped
};

struct Recovery {
  // 0, or the code of a rename that failed: the record then stays for
  // another try, and the files are a mix of old and new.
  int error = 0;
  // A record that was not carried out and now has this name; empty when
  // none was set aside.
  std::string set_aside;
};

// Run before the targets (place.names, in place.folder) are read: finishes a
// replacement that a crash cut off. When the record is complete, its
// renames are each one of a target's temporary to that target, and its
// temporaries are plain files of the current user with no other name, the
// renames not yet done are done. A record that fails these rules, or is no plain file of
// the current user, is renamed to a side name ("<record>.bad", "-2", …)
// and never carried out. Without a record, with a torn one or one set
// aside, the targets' temporaries are removed. Then the record goes.
Recovery RecoverReplacement(FileSystem& fs, const FileReplacement::Place& place);

// The renames a complete record at place names that are still to be done,
// as the bare names of their targets, without doing any: what a reader
// that may not write sees as the replaced files. Empty when there is no
// such record, or one that RecoverReplacement would set aside.
std::vector<std::string> PendingReplacements(FileSystem& fs, const FileReplacement::Place& place);

}  // namespace kiv
