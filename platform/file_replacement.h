#pragma once
// Putting newly written files in place, several as one unit. Each new file
// is written to its temporary (TemporaryFor its target, in the target's
// folder); Commit then replaces all targets so that, whatever instant a
// crash or a power cut strikes, either every target is new or every one is
// as it was, once RecoverReplacement has run on the next start:
//
//   1. the data of every temporary is started on its way to the disk
//      before the first is waited for (StartSync each, then Sync each),
//      and the folders holding them are synced;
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

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kiv {

// The temporary that will replace target: target with ".tmp" appended.
std::string TemporaryFor(std::string_view target);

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

  struct Outcome {
    int error = 0;  // 0 when every target is replaced
    int file = -1;  // the file (in the order added) the error concerns; -1: the record
    // The record was complete when the error came: the targets are, or on
    // the next start become, the new files.
    bool recorded = false;
  };
  // Replaces every target; record is the record's path, which may be empty
  // for a single file. Before the record is complete, any error drops every
  // temporary and leaves every target as it was; a failed rename after it
  // leaves the rest to RecoverReplacement.
  Outcome Commit(const std::string& record);

 private:
  struct Pending {
    FileSystem::Handle handle;
    std::string temp;
    std::string target;
  };
  int WriteRecord(const std::string& record);
  Outcome Drop(int file, int error);

  FileSystem& fs_;
  std::vector<Pending> files_;
  std::string record_;  // made by this replacement, removed if it is dropped
};

// Run before the targets are read: finishes a replacement that a crash cut
// off. When record is complete, the renames it names that were not done
// yet are done; otherwise (no record, or a torn one) the temporaries of
// targets (links followed) are removed. Then the record goes. Gives 0, or
// the code of a rename that failed; the record then stays for another try.
int RecoverReplacement(FileSystem& fs, const std::string& record,
                       std::span<const std::string> targets);

}  // namespace kiv
