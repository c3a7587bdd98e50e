#include "platform/file_replacement.h"

#include <cstdint>
#include <cstdio>
#include <functional>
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

bool ReadRecord(FileSystem& fs, const std::string& record, std::vector<Renaming>& renames) {
  OpenHandle file(fs);
  if (fs.OpenForReading(record, file.h) != 0) return false;
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (fs.Read(file.h, buffer.data(), buffer.size(), got) != 0) return false;
    if (got == 0) break;
    bytes.append(buffer.data(), got);
    if (bytes.size() > kRecordLimit) return false;
  }
  return DecodeRecord(bytes, renames);
}

struct FolderSync {
  int at = -1;  // the item whose folder failed
  int error = 0;
};

// Syncs the folder of each item's path once.
template <class Items, class Path>
FolderSync SyncFolders(FileSystem& fs, const Items& items, Path path) {
  std::set<std::string> done;
  int at = 0;
  for (const auto& item : items) {
    const std::string& p = std::invoke(path, item);
    if (done.insert(SplitPath(p).directory).second) {
      if (const int e = fs.SyncFolderOf(p)) return {at, e};
    }
    ++at;
  }
  return {};
}

}  // namespace

std::string TemporaryFor(std::string_view target) {
  return std::string(target) + ".tmp";
}

FileReplacement::FileReplacement(FileSystem& fs) : fs_(fs) {}

FileReplacement::~FileReplacement() {
  Drop(-1, 0);
}

void FileReplacement::Add(FileSystem::Handle handle, std::string temp, std::string target) {
  files_.push_back({handle, std::move(temp), std::move(target)});
}

FileReplacement::Outcome FileReplacement::Drop(int file, int error) {
  for (const Pending& p : files_) {
    if (p.handle >= 0) fs_.Close(p.handle);
    fs_.Remove(p.temp);
  }
  files_.clear();
  if (!record_.empty()) fs_.Remove(record_);
  record_.clear();
  return {error, file, false};
}

int FileReplacement::WriteRecord(const std::string& record) {
  // Absolute, so that a start from another folder finds the same files; not
  // normalised, since ".." after a linked folder leads elsewhere.
  const std::string here = fs_.CurrentDirectory() + "/";
  const auto absolute = [&](const std::string& path) {
    return path.starts_with('/') ? path : here + path;
  };
  std::vector<Renaming> renames;
  for (const Pending& p : files_) renames.push_back({absolute(p.temp), absolute(p.target)});
  const std::string bytes = EncodeRecord(renames);
  OpenHandle file(fs_);
  if (const int e = fs_.CreateNew(record, file.h)) return e;
  record_ = record;
  int e = fs_.Write(file.h, bytes.data(), bytes.size());
  if (e == 0) e = fs_.Sync(file.h);
  const int closed = file.Close();
  if (e == 0) e = closed;
  if (e == 0) e = fs_.SyncFolderOf(record);
  return e;
}

FileReplacement::Outcome FileReplacement::Commit(const std::string& record) {
  const auto count = files_.size();
  // All data on its way before the first wait; an error in starting shows
  // again in Sync.
  for (const Pending& p : files_) fs_.StartSync(p.handle);
  for (std::size_t i = 0; i < count; ++i) {
    if (const int e = fs_.Sync(files_[i].handle)) return Drop(static_cast<int>(i), e);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int e = fs_.Close(files_[i].handle);
    files_[i].handle = -1;
    if (e != 0) return Drop(static_cast<int>(i), e);
  }
  if (!record.empty()) {
    // The record must never name a temporary that a power cut could still
    // take back.
    if (const FolderSync synced = SyncFolders(fs_, files_, &Pending::temp); synced.error != 0) {
      return Drop(synced.at, synced.error);
    }
    if (const int w = WriteRecord(record)) return Drop(-1, w);
  }
  // From here on nothing is dropped: the record finishes what a crash cuts
  // off.
  const std::vector<Pending> files = std::move(files_);
  files_.clear();
  record_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (const int e = fs_.Rename(files[i].temp, files[i].target)) {
      if (record.empty()) fs_.Remove(files[i].temp);
      return {e, static_cast<int>(i), !record.empty()};
    }
  }
  // The files are in place. Should their folder fail to sync, the record
  // stays, so that a power cut is still finished at the next start.
  const FolderSync synced = SyncFolders(fs_, files, &Pending::target);
  if (!record.empty() && synced.error == 0) fs_.Remove(record);
  return {};
}

int RecoverReplacement(FileSystem& fs, const std::string& record,
                       std::span<const std::string> targets) {
  const bool there = fs.Stat(record).exists;
  std::vector<Renaming> renames;
  if (there && ReadRecord(fs, record, renames)) {
    for (const Renaming& r : renames) {
      if (!fs.Stat(r.temp).exists) continue;  // renamed before the crash
      if (const int e = fs.Rename(r.temp, r.target)) return e;
    }
    if (const FolderSync synced = SyncFolders(fs, renames, &Renaming::target); synced.error != 0) {
      return synced.error;
    }
  } else {
    for (const std::string& target : targets) {
      const std::string temp = TemporaryFor(fs.ResolveLinks(target));
      if (fs.Stat(temp).exists) fs.Remove(temp);
    }
  }
  if (there) fs.Remove(record);
  return 0;
}

}  // namespace kiv
