/*
 * Locks a card index through a file named after it; when that fails, the caller's lock object is
 * left as it was.
 */
#include "cards/index_lock.h"

#include "platform/cp437.h"

namespace kiv {

std::string LockFileName(std::string_view index_name) {
  return std::string(index_name) + ".kiv-lock";
}

int LockCardIndex(FileSystem& fs, std::string_view index_name, IndexLock& lock) {
  FileSystem::Handle handle = -1;
  if (const int e = fs.Lock(Cp437ToUtf8(LockFileName(index_name)), handle)) return e;
  lock = IndexLock(fs, handle);
  return 0;
}

}  // namespace kiv
