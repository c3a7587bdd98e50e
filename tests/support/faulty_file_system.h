#pragma once
// Support for tests on real files: a temporary folder that cleans up after
// itself, and file services with chosen faults: the n-th call of a step fails
// with a chosen error code, and chosen paths are refused as read-only files
// would be (the tests run as root, which ignores permission bits).

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

enum class FileStep { kCreateTemporary, kSetMode, kWrite, kSync, kClose, kRename, kRead };
inline constexpr std::size_t kFileStepCount = 7;
inline constexpr std::array<const char*, kFileStepCount> kFileStepNames = {
    "CreateTemporary", "SetMode", "Write", "Sync", "Close", "Rename", "Read"};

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

  int CreateTemporary(const std::string& near, Handle& out, std::string& path) override {
    if (const int e = Hit(FileStep::kCreateTemporary)) return e;
    return PosixFileSystem::CreateTemporary(near, out, path);
  }
  int SetMode(const std::string& path, std::uint32_t mode) override {
    if (const int e = Hit(FileStep::kSetMode)) return e;
    return PosixFileSystem::SetMode(path, mode);
  }
  int Write(Handle h, const char* data, std::size_t size) override {
    if (const int e = Hit(FileStep::kWrite)) return e;
    return PosixFileSystem::Write(h, data, size);
  }
  int Sync(Handle h) override {
    if (const int e = Hit(FileStep::kSync)) return e;
    return PosixFileSystem::Sync(h);
  }
  int Close(Handle h) override {
    // The descriptor is released even when close reports an error.
    const int rc = PosixFileSystem::Close(h);
    if (const int e = Hit(FileStep::kClose)) return e;
    return rc;
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const int e = Hit(FileStep::kRename)) return e;
    return PosixFileSystem::Rename(from, to);
  }
  int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override {
    if (const int e = Hit(FileStep::kRead)) return e;
    return PosixFileSystem::Read(h, buffer, size, got);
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
  int Hit(FileStep step) {
    Slot& s = slots_[Index(step)];
    return ++s.calls == s.fail_at ? s.error : 0;
  }

  std::array<Slot, kFileStepCount> slots_{};
};

}  // namespace kiv::test
