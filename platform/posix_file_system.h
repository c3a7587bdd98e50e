#pragma once
// The real file services, on POSIX calls.
//
// A write beyond the file-size limit (ulimit -f) fails with EFBIG like any
// other write error instead of ending the process: the first
// PosixFileSystem ignores SIGXFSZ for the rest of the run.

#include "platform/file_system.h"

namespace kiv {

class PosixFileSystem : public FileSystem {
 public:
  // checkpoint, when given, runs before every read and write of file data,
  // so that a long load or save can be ended from outside: it may throw.
  explicit PosixFileSystem(void (*checkpoint)() = nullptr);

  int OpenForReading(const std::string& path, Handle& out) override;
  int OpenForAppending(const std::string& path, Handle& out) override;
  int CreateNew(const std::string& path, Handle& out) override;
  int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override;
  int ReadAt(Handle h, std::uint64_t offset, char* buffer, std::size_t size,
             std::size_t& got) override;
  int Write(Handle h, const char* data, std::size_t size) override;
  int StartSync(Handle h) override;
  int Sync(Handle h) override;
  int SyncFolderOf(const std::string& path) override;
  int Close(Handle h) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SetMode(Handle h, std::uint32_t mode) override;
  int SetOwner(Handle h, std::uint32_t owner, std::uint32_t group) override;
  FileInfo Stat(const std::string& path) override;
  int CheckWritable(const std::string& path) override;
  std::string ResolveLinks(const std::string& path) override;
  std::string CurrentDirectory() override;
  int OpenFolder(const std::string& path, Handle& out) override;
  FileInfo StatAt(Handle folder, const std::string& name) override;
  int OpenAt(Handle folder, const std::string& name, Handle& out) override;
  int CreateAt(Handle folder, const std::string& name, Handle& out) override;
  int AppendAt(Handle folder, const std::string& name, Handle& out) override;
  int RenameAt(Handle folder, const std::string& from, const std::string& to) override;
  int RemoveAt(Handle folder, const std::string& name) override;
  int SyncFolder(Handle folder) override;
  int LockAt(Handle folder, const std::string& name, Handle& out) override;
  void UnlockAt(Handle folder, const std::string& name, Handle lock) override;
  int LockFolder(Handle folder, bool exclusive) override;
  void UnlockFolder(Handle folder) override;
  std::uint32_t CurrentUser() override;

 private:
  void (*checkpoint_)();
  std::string last_directory_ = "/";
};

}  // namespace kiv
