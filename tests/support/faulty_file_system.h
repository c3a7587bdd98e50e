#pragma once
// Support for tests on real files: a temporary folder that cleans up after
// itself, and file services with chosen faults: the n-th call of a step fails
// with a chosen error code, chosen paths are refused as read-only files
// would be (the tests run as root, which ignores permission bits), and any
// step can be made to throw or to end the process.

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_file_system.h"

namespace kiv::test {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/kiv-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.insert(e.path().filename().string());
    return {names.begin(), names.end()};
  }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class FileStep {
  kCreate,
  kSetMode,
  kWrite,
  kSync,
  kSyncFolder,
  kClose,
  kRename,
  kRemove,
  kRead
};
inline constexpr std::size_t kFileStepCount = 9;
inline constexpr std::array<const char*, kFileStepCount> kFileStepNames = {
    "Create", "SetMode", "Write", "Sync", "SyncFolder", "Close", "Rename", "Remove", "Read"};

class FaultyFileSystem : public PosixFileSystem {
 public:
  // The nth call (1-based) of step from now on fails with error.
  void FailAt(FileStep step, int nth, int error) {
    Slot& s = slots_[Index(step)];
    s.fail_at = s.calls + nth;
    s.error = error;
  }
  int Calls(FileStep step) const { return slots_[Index(step)].calls; }
  void ResetCounts() { slots_ = {}; }

  // Paths (as CheckWritable sees them) that count as read-only files or as
  // folders without write permission.
  std::set<std::string> refused;
  // No lock file can be made, as in a read-only folder.
  bool no_lock_file = false;
  // Runs before every step: it may throw (a signal that ends the program) or
  // end the process (a crash).
  std::function<void(FileStep)> before_step;
  // The size of every write that was made, in order.
  std::vector<std::size_t> write_sizes;

  int CreateNew(const std::string& path, Handle& out) override {
    if (const int e = Hit(FileStep::kCreate)) return e;
    return PosixFileSystem::CreateNew(path, out);
  }
  int SetMode(Handle h, std::uint32_t mode) override {
    if (const int e = Hit(FileStep::kSetMode)) return e;
    return PosixFileSystem::SetMode(h, mode);
  }
  int Write(Handle h, const char* data, std::size_t size) override {
    if (const int e = Hit(FileStep::kWrite)) return e;
    write_sizes.push_back(size);
    return PosixFileSystem::Write(h, data, size);
  }
  int Sync(Handle h) override {
    if (const int e = Hit(FileStep::kSync)) return e;
    return PosixFileSystem::Sync(h);
  }
  int SyncFolderOf(const std::string& path) override {
    if (const int e = Hit(FileStep::kSyncFolder)) return e;
    return PosixFileSystem::SyncFolderOf(path);
  }
  int Close(Handle h) override {
    // The descriptor is released even when close reports an error.
    if (before_step) before_step(FileStep::kClose);
    const int rc = PosixFileSystem::Close(h);
    if (const int e = Count(FileStep::kClose)) return e;
    return rc;
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const int e = Hit(FileStep::kRename)) return e;
    return PosixFileSystem::Rename(from, to);
  }
  int Remove(const std::string& path) override {
    if (const int e = Hit(FileStep::kRemove)) return e;
    return PosixFileSystem::Remove(path);
  }
  int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override {
    if (const int e = Hit(FileStep::kRead)) return e;
    return PosixFileSystem::Read(h, buffer, size, got);
  }
  // May come from several threads at once: counted one at a time.
  int ReadAt(Handle h, std::uint64_t offset, char* buffer, std::size_t size,
             std::size_t& got) override {
    {
      const std::lock_guard<std::mutex> one_at_a_time(read_at_);
      if (const int e = Hit(FileStep::kRead)) return e;
    }
    return PosixFileSystem::ReadAt(h, offset, buffer, size, got);
  }
  // The same steps through a folder held open.
  int CreateAt(Handle folder, const std::string& name, Handle& out) override {
    if (const int e = Hit(FileStep::kCreate)) return e;
    return PosixFileSystem::CreateAt(folder, name, out);
  }
  int RenameAt(Handle folder, const std::string& from, const std::string& to) override {
    if (const int e = Hit(FileStep::kRename)) return e;
    return PosixFileSystem::RenameAt(folder, from, to);
  }
  int RemoveAt(Handle folder, const std::string& name) override {
    if (const int e = Hit(FileStep::kRemove)) return e;
    return PosixFileSystem::RemoveAt(folder, name);
  }
  int SyncFolder(Handle folder) override {
    if (const int e = Hit(FileStep::kSyncFolder)) return e;
    return PosixFileSystem::SyncFolder(folder);
  }
  int LockAt(Handle folder, const std::string& name, Handle& out) override {
    if (no_lock_file) return EROFS;
    return PosixFileSystem::LockAt(folder, name, out);
  }
  int CheckWritable(const std::string& path) override {
    if (refused.contains(path)) return EACCES;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && refused.contains(path.substr(0, slash))) return EACCES;
    return PosixFileSystem::CheckWritable(path);
  }

 private:
  struct Slot {
    int calls = 0;
    int fail_at = 0;
    int error = 0;
  };
  static std::size_t Index(FileStep step) { return static_cast<std::size_t>(step); }
  int Count(FileStep step) {
    Slot& s = slots_[Index(step)];
    return ++s.calls == s.fail_at ? s.error : 0;
  }
  int Hit(FileStep step) {
    if (before_step) before_step(step);
    return Count(step);
  }

  std::array<Slot, kFileStepCount> slots_{};
  std::mutex read_at_;
};

}  // namespace kiv::test
