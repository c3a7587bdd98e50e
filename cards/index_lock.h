#pragma once
// While a trainer has a card index open, it holds a lock on a file next to
// the stack files ("dp.kiv-lock" for the index "dp"), so that a second
// trainer on the same index is refused instead of overwriting the first
// one's saves. The system releases the lock when the process ends, by a
// crash too; the file itself stays, since removing it would let two
// trainers lock two different files of the same name.

#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace kiv {

// Another trainer holds the index.
inline constexpr int kIndexInUse = EWOULDBLOCK;

// The index name and ".kiv-lock".
std::string LockFileName(std::string_view index_name);

// A held lock, released when it is destroyed or replaced; the default one
// holds nothing.
class IndexLock {
 public:
  IndexLock() = default;
  IndexLock(FileSystem& fs, FileSystem::Handle handle) : fs_(&fs), handle_(handle) {}
  ~IndexLock() { Release(); }
  IndexLock(IndexLock&& other) noexcept { *this = std::move(other); }
  IndexLock& operator=(IndexLock&& other) noexcept {
    if (this != &other) {
      Release();
      fs_ = other.fs_;
      handle_ = other.handle_;
      other.fs_ = nullptr;
    }
    return *this;
  }

  bool held() const { return fs_ != nullptr; }

 private:
  void Release() {
    if (fs_ != nullptr) fs_->Close(handle_);
    fs_ = nullptr;
  }

  FileSystem* fs_ = nullptr;
  FileSystem::Handle handle_ = -1;
};

// Locks the index. 0 with the lock in `lock`; kIndexInUse when another
// trainer holds it; another code when the lock file cannot be made, as in a
// folder without write permission, where no trainer can save either.
int LockCardIndex(FileSystem& fs, std::string_view index_name, IndexLock& lock);

}  // namespace kiv
