#pragma once
// The file-services seam: the few file operations the program needs, as
// plain calls that give 0 or an errno-style error code. The real one is
// PosixFileSystem; tests wrap it to fail a chosen step (the n-th write,
// sync, close or rename) or to refuse a path as a read-only file would.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

struct FileInfo {
  bool exists = false;
  bool is_directory = false;
  std::uint32_t mode = 0;  // permission bits
};

class FileSystem {
 public:
  using Handle = int;
  virtual ~FileSystem() = default;

  virtual int OpenForReading(const std::string& path, Handle& out) = 0;
  virtual int OpenForAppending(const std::string& path, Handle& out) = 0;
  // Creates a file for writing as a plain create would, under a name that
  // nothing has yet (EEXIST otherwise, a dangling symbolic link included).
  virtual int CreateNew(const std::string& path, Handle& out) = 0;
  // Creates a new, empty file next to `near` (same folder) with a unique
  // name; gives its path.
  virtual int CreateTemporary(const std::string& near, Handle& out, std::string& path) = 0;
  virtual int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) = 0;
  virtual int Write(Handle h, const char* data, std::size_t size) = 0;
  virtual int Sync(Handle h) = 0;
  virtual int Close(Handle h) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int SetMode(const std::string& path, std::uint32_t mode) = 0;
  virtual FileInfo Stat(const std::string& path) = 0;
  // 0 when the program may replace or create the file at path: an existing
  // file must be writable, and its folder must take new files.
  virtual int CheckWritable(const std::string& path) = 0;
  // The path with symbolic links followed, as far as they lead.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  virtual std::string CurrentDirectory() = 0;
};

}  // namespace kiv
