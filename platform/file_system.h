#pragma once
// The file-services seam: the few file operations the program needs, as
// plain calls that give 0 or an errno-style error code. The real one is
// PosixFileSystem; tests wrap it to fail a chosen step (the n-th write,
// sync, close or rename) or to refuse a path as a read-only file would.
//
// Only plain files are read or written: a FIFO or a device in place of a
// file is refused without waiting on it (kNotAFile), so that it can neither
// hang the program nor be replaced by a plain file.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// The code for a path that names neither a plain file nor a folder (a FIFO,
// a device, a socket).
inline constexpr int kNotAFile = EINVAL;

// Another holds the lock (FileSystem::LockAt).
inline constexpr int kLockHeld = EWOULDBLOCK;

struct FileInfo {
  bool exists = false;
  bool is_directory = false;
  bool is_regular = false;  // a plain file
  bool is_link = false;     // only from StatAt, which does not follow it
  std::uint32_t mode = 0;   // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t links = 0;  // the file's names: more than one when hard-linked
  // What tells one version of a file from another.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  // Why nothing could be looked at: 2 when nothing is there; 0 when it exists.
  int error = 0;
};

class FileSystem {
 public:
  using Handle = int;
  virtual ~FileSystem() = default;

  // Both open plain files only: a folder gives EISDIR, anything else
  // kNotAFile.
  virtual int OpenForReading(const std::string& path, Handle& out) = 0;
  virtual int OpenForAppending(const std::string& path, Handle& out) = 0;
  // Creates a new, empty file for writing; EEXIST when anything is there.
  virtual int CreateNew(const std::string& path, Handle& out) = 0;
  virtual int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Reads from the given offset without moving the handle's position; got
  // 0 at the end. Several threads may read one handle at once.
  virtual int ReadAt(Handle h, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t& got) = 0;
  virtual int Write(Handle h, const char* data, std::size_t size) = 0;
  // Starts writing the file's data to the disk without waiting for it, so
  // that several files travel together; Sync then waits.
  virtual int StartSync(Handle h) = 0;
  virtual int Sync(Handle h) = 0;
  // Makes the entries of the folder that holds path durable: files created
  // or renamed there survive a power cut.
  virtual int SyncFolderOf(const std::string& path) = 0;
  virtual int Close(Handle h) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int SetMode(Handle h, std::uint32_t mode) = 0;
  virtual int SetOwner(Handle h, std::uint32_t owner, std::uint32_t group) = 0;
  virtual FileInfo Stat(const std::string& path) = 0;
  // 0 when the program may replace or create the file at path: an existing
  // file must be a writable plain file, and its folder must take new files.
  virtual int CheckWritable(const std::string& path) = 0;
  // The path with symbolic links followed, as far as they lead.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  // The current folder's path: one deleted meanwhile gives the path it had
  // when it was last looked at (OpenFolder looks, for a relative path).
  virtual std::string CurrentDirectory() = 0;

  // A folder held open, and its files reached through it by bare names.
  // None of the calls below follows a symbolic link in the name: a link
  // there is looked at, refused or renamed as the link it is.
  virtual int OpenFolder(const std::string& path, Handle& out) = 0;
  virtual FileInfo StatAt(Handle folder, const std::string& name) = 0;
  // Opens a plain file for reading; a link gives ELOOP, anything else than
  // a plain file EISDIR or kNotAFile.
  virtual int OpenAt(Handle folder, const std::string& name, Handle& out) = 0;
  // Creates a new, empty file for writing; EEXIST when anything is there.
  virtual int CreateAt(Handle folder, const std::string& name, Handle& out) = 0;
  // Opens a plain file for appending: every write goes to its end, also
  // when another handle wrote there meanwhile.
  virtual int AppendAt(Handle folder, const std::string& name, Handle& out) = 0;
  virtual int RenameAt(Handle folder, const std::string& from, const std::string& to) = 0;
  virtual int RemoveAt(Handle folder, const std::string& name) = 0;
  // Makes the folder's entries durable (SyncFolderOf).
  virtual int SyncFolder(Handle folder) = 0;
  // Opens (or creates) the plain file and locks it for this handle alone,
  // without waiting: kLockHeld when another handle holds it, of this
  // process or another, and when anything but a plain file is at the name.
  // Once locked, the name is checked to still lead to the locked file, so
  // that a lock file removed meanwhile is never taken. Closing the handle,
  // or the end of the process, releases the lock.
  virtual int LockAt(Handle folder, const std::string& name, Handle& out) = 0;
  // Removes the lock file while the lock is still held, if the name still
  // leads to it, then closes the handle: no one can lock a file that is
  // being removed.
  virtual void UnlockAt(Handle folder, const std::string& name, Handle lock) = 0;
  // A lock on the folder itself, waited for: shared for reading, exclusive
  // while its files are being replaced; released by UnlockFolder or by
  // closing the folder.
  virtual int LockFolder(Handle folder, bool exclusive) = 0;
  virtual void UnlockFolder(Handle folder) = 0;
  // The user the program runs as.
  virtual std::uint32_t CurrentUser() = 0;
};

}  // namespace kiv
