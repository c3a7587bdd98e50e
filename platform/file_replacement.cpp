#include "platform/file_replacement.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>

#include "platform/path.h"

namespace kiv {

namespace {

// The record: a header line, then for every rename the temporary's path and
// the target's, each ended by a NUL (the one byte no path holds), then a
// line with the checksum of all that. A record cut short, or with any byte
// changed, fails the check and counts as never written.
constexpr std::string_view kRecordHeader = "kiv replacement 1\n";
constexpr std::string_view kRecordEnd = "end ";
constexpr std::size_t kChecksumDigits = 16;
constexpr std::size_t kTrailerSize = kRecordEnd.size() + kChecksumDigits + 1;
constexpr std::size_t kRecordLimit = 1 << 20;

struct Renaming {
  std::string temp;
  std::string target;
};

// FNV-1a, 64 bits: enough to tell a torn record from a whole one.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return h;
}

std::string Hex(std::uint64_t value) {
  char digits[kChecksumDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

std::string EncodeRecord(const std::vector<Renaming>& renames) {
  std::string body(kRecordHeader);
  for (const Renaming& r : renames) {
    body += r.temp;
    body += '\0';
    body += r.target;
    body += '\0';
  }
  return body + std::string(kRecordEnd) + Hex(Checksum(body)) + "\n";
}

bool DecodeRecord(std::string_view bytes, std::vector<Renaming>& renames) {
  if (bytes.size() < kRecordHeader.size() + kTrailerSize) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - kTrailerSize);
  const std::string_view trailer = bytes.substr(body.size());
  if (!body.starts_with(kRecordHeader) || !trailer.starts_with(kRecordEnd) ||
      !trailer.ends_with('\n') ||
      trailer.substr(kRecordEnd.size(), kChecksumDigits) != Hex(Checksum(body))) {
    return false;
  }
  std::vector<std::string> fields;
  for (std::string_view rest = body.substr(kRecordHeader.size()); !rest.empty();) {
    const std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) return false;
    fields.emplace_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  if (fields.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < fields.size(); i += 2) renames.push_back({fields[i], fields[i + 1]});
  return true;
}

// An open handle that is closed on every way out, a throw from a
// checkpoint included.
struct OpenHandle {
  explicit OpenHandle(FileSystem& f) : fs(f) {}
  ~OpenHandle() {
    if (h >= 0) fs.Close(h);
  }
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  int Close() {
    const int e = fs.Close(h);
    h = -1;
    return e;
  }

  FileSystem& fs;
  FileSystem::Handle h = -1;
};

bool ReadRecord(FileSystem& fs, FileSystem::Handle file, std::vector<Renaming>& renames) {
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (fs.Read(file, buffer.data(), buffer.size(), got) != 0) return false;
    if (got == 0) break;
    bytes.append(buffer.data(), got);
    if (bytes.size() > kRecordLimit) return false;
  }
  return DecodeRecord(bytes, renames);
}

// Syncs the folder of each item's path once.
int SyncFolders(FileSystem& fs, const std::vector<std::string>& paths) {
  std::set<std::string> done;
  for (const std::string& p : paths) {
    if (done.insert(SplitPath(p).directory).second) {
      if (const int e = fs.SyncFolderOf(p)) return e;
    }
  }
  return 0;
}

bool IsTarget(const std::vector<std::string>& targets, const std::string& name) {
  for (const std::string& t : targets)
    if (t == name) return true;
  return false;
}

enum class RecordState : std::uint8_t { kNone, kTorn, kRefused, kValid };

// What the record at place is, with its renames when it may be carried out:
// each one of a target's temporary to that target, at most once, every
// temporary still there a plain file of the current user with no other
// name, the record itself a plain file of the current user.
RecordState LookAtRecord(FileSystem& fs, const FileReplacement::Place& place,
                         std::vector<Renaming>& renames) {
  const std::vector<std::string>& targets = place.names;
  const FileInfo info = fs.StatAt(place.folder, place.record);
  if (!info.exists) return RecordState::kNone;
  const std::uint32_t user = fs.CurrentUser();
  if (!info.is_regular || info.owner != user) return RecordState::kRefused;
  OpenHandle file(fs);
  if (fs.OpenAt(place.folder, place.record, file.h) != 0) return RecordState::kRefused;
  if (!ReadRecord(fs, file.h, renames)) return RecordState::kTorn;
  std::set<std::string> seen;
  for (const Renaming& r : renames) {
    if (!IsTarget(targets, r.target) || r.temp != TemporaryFor(r.target) ||
        !seen.insert(r.target).second) {
      return RecordState::kRefused;
    }
    const FileInfo temp = fs.StatAt(place.folder, r.temp);
    // A temporary with another name as well may be a file from elsewhere,
    // which the rename would make a stack file.
    if (temp.exists && (!temp.is_regular || temp.owner != user || temp.links != 1))
      return RecordState::kRefused;
  }
  return RecordState::kValid;
}

// Renames the record to the first free side name; gives it, or empty.
std::string SetAside(FileSystem& fs, const FileReplacement::Place& place) {
  for (int k = 1; k < 100; ++k) {
    std::string side = place.record + ".bad";
    if (k > 1) {
      side += '-';
      side += std::to_string(k);
    }
    if (fs.StatAt(place.folder, side).exists) continue;
    return fs.RenameAt(place.folder, place.record, side) == 0 ? side : std::string();
  }
  return {};
}

}  // namespace

std::string TemporaryFor(std::string_view target) {
  return std::string(target) + ".tmp";
}

std::string RecordBytes(const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<Renaming> list;
  for (const auto& [temp, target] : renames) list.push_back({temp, target});
  return EncodeRecord(list);
}

FileReplacement::FileReplacement(FileSystem& fs) : fs_(fs) {}

FileReplacement::~FileReplacement() {
  Drop(-1, 0);
}

void FileReplacement::Add(FileSystem::Handle handle, std::string temp, std::string target) {
  // On its way to the disk at once, while the next files are written; an
  // error in starting shows again in Sync.
  fs_.StartSync(handle);
  files_.push_back({handle, std::move(temp), std::move(target), {}});
}

FileReplacement::Outcome FileReplacement::Drop(int file, int error) {
  for (const Pending& p : files_) {
    if (p.handle >= 0) fs_.Close(p.handle);
    fs_.Remove(p.temp);
  }
  files_.clear();
  if (place_ != nullptr) fs_.RemoveAt(place_->folder, place_->record);
  place_ = nullptr;
  return {error, file, false};
}

int FileReplacement::WriteRecord(const Place& place) {
  std::vector<Renaming> renames;
  for (const Pending& p : files_) {
    if (!p.name.empty()) renames.push_back({TemporaryFor(p.name), p.name});
  }
  const std::string bytes = EncodeRecord(renames);
  OpenHandle file(fs_);
  if (const int e = fs_.CreateAt(place.folder, place.record, file.h)) return e;
  place_ = &place;
  int e = fs_.Write(file.h, bytes.data(), bytes.size());
  if (e == 0) e = fs_.Sync(file.h);
  const int closed = file.Close();
  if (e == 0) e = closed;
  if (e == 0) e = fs_.SyncFolder(place.folder);
  return e;
}

FileReplacement::Outcome FileReplacement::Commit() {
  return Commit(Place{});
}

FileReplacement::Outcome FileReplacement::Commit(const Place& place) {
  const auto count = files_.size();
  const bool with_record = place.folder >= 0;
  // The files that the record names: those in its folder by their bare
  // names, not reached through a link.
  if (with_record) {
    for (Pending& p : files_) {
      if (!p.target.starts_with(place.prefix)) continue;
      const std::string name = p.target.substr(place.prefix.size());
      if (IsTarget(place.names, name) && p.temp == TemporaryFor(p.target)) p.name = name;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (const int e = fs_.Sync(files_[i].handle)) return Drop(static_cast<int>(i), e);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int e = fs_.Close(files_[i].handle);
    files_[i].handle = -1;
    if (e != 0) return Drop(static_cast<int>(i), e);
  }
  if (with_record) {
    // The record must never name a temporary that a power cut could still
    // take back. One sync of a folder makes all its entries durable: each
    // folder is synced once, for the first of its files.
    bool record_folder_synced = false;
    std::set<std::string> synced;
    for (std::size_t i = 0; i < count; ++i) {
      int e = 0;
      if (!files_[i].name.empty()) {
        if (record_folder_synced) continue;
        record_folder_synced = true;
        e = fs_.SyncFolder(place.folder);
      } else if (synced.insert(SplitPath(files_[i].temp).directory).second) {
        e = fs_.SyncFolderOf(files_[i].temp);
      }
      if (e != 0) return Drop(static_cast<int>(i), e);
    }
    // The temporaries were made by path, the renames go through the held
    // folder: should the path lead elsewhere now (a folder on it moved or a
    // link on it changed), the folder's file of that name is not this one,
    // and renaming it would put someone else's file in place.
    for (std::size_t i = 0; i < count; ++i) {
      if (files_[i].name.empty()) continue;
      const FileInfo made = fs_.Stat(files_[i].temp);
      const FileInfo there = fs_.StatAt(place.folder, TemporaryFor(files_[i].name));
      if (!made.exists || !there.is_regular || made.device != there.device ||
          made.inode != there.inode) {
        return Drop(static_cast<int>(i), ENOENT);
      }
    }
    if (const int w = WriteRecord(place)) return Drop(-1, w);
  }
  // From here on nothing is dropped: the record finishes what a crash cuts
  // off. The recorded files go first, then those elsewhere.
  const std::vector<Pending> files = std::move(files_);
  files_.clear();
  place_ = nullptr;
  for (const bool recorded : {true, false}) {
    for (std::size_t i = 0; i < count; ++i) {
      const Pending& p = files[i];
      if (p.name.empty() == recorded) continue;
      const int e = recorded ? fs_.RenameAt(place.folder, TemporaryFor(p.name), p.name)
                             : fs_.Rename(p.temp, p.target);
      if (e != 0) {
        if (!with_record) fs_.Remove(p.temp);
        return {e, static_cast<int>(i), with_record};
      }
    }
  }
  // The files are in place. Should their folder fail to sync, the record
  // stays, so that a power cut is still finished at the next start.
  std::vector<std::string> elsewhere;
  for (const Pending& p : files)
    if (p.name.empty()) elsewhere.push_back(p.target);
  int synced = SyncFolders(fs_, elsewhere);
  if (with_record && synced == 0) synced = fs_.SyncFolder(place.folder);
  if (with_record && synced == 0) fs_.RemoveAt(place.folder, place.record);
  return {};
}

Recovery RecoverReplacement(FileSystem& fs, const FileReplacement::Place& place) {
  const std::vector<std::string>& targets = place.names;
  Recovery recovery;
  std::vector<Renaming> renames;
  const RecordState state = LookAtRecord(fs, place, renames);
  if (state == RecordState::kValid) {
    for (const Renaming& r : renames) {
      if (!fs.StatAt(place.folder, r.temp).exists) continue;  // renamed before the crash
      if (const int e = fs.RenameAt(place.folder, r.temp, r.target)) return {e, {}};
    }
    if (const int e = fs.SyncFolder(place.folder)) return {e, {}};
  } else {
    if (state == RecordState::kRefused) {
      recovery.set_aside = SetAside(fs, place);
      // Never carried out, and never left where the next look would find it.
      if (recovery.set_aside.empty()) return {EEXIST, {}};
    }
    for (const std::string& target : targets) {
      const std::string temp = TemporaryFor(target);
      const FileInfo info = fs.StatAt(place.folder, temp);
      if (info.is_regular || info.is_link) fs.RemoveAt(place.folder, temp);
    }
  }
  if (state == RecordState::kValid || state == RecordState::kTorn) {
    fs.RemoveAt(place.folder, place.record);
  }
  return recovery;
}

std::vector<std::string> PendingReplacements(FileSystem& fs, const FileReplacement::Place& place) {
  std::vector<Renaming> renames;
  std::vector<std::string> pending;
  if (LookAtRecord(fs, place, renames) != RecordState::kValid) return pending;
  for (const Renaming& r : renames) {
    if (fs.StatAt(place.folder, r.temp).exists) pending.push_back(r.target);
  }
  return pending;
}

}  // namespace kiv
