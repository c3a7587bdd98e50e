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

struct FileInfo {
  bool exists = false;
  bool is_directory = false;
  bool is_regular = false;  // a plain file
  std::uint32_t mode = 0;   // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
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
  // Opens (or creates) the plain file at path and locks it for this handle
  // alone, without waiting: EWOULDBLOCK when another handle holds it, of this
  // process or another. Closing the handle, or the end of the process,
  // releases it.
  virtual int Lock(const std::string& path, Handle& out) = 0;
  virtual FileInfo Stat(const std::string& path) = 0;
  // 0 when the program may replace or create the file at path: an existing
  // file must be a writable plain file, and its folder must take new files.
  virtual int CheckWritable(const std::string& path) = 0;
  // The path with symbolic links followed, as far as they lead.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  virtual std::string CurrentDirectory() = 0;
};

}  // namespace kiv
