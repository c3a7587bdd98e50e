#pragma once
// The real file services, on POSIX calls.

#include "platform/file_system.h"

namespace kiv {

class PosixFileSystem : public FileSystem {
 public:
  int OpenForReading(const std::string& path, Handle& out) override;
  int OpenForAppending(const std::string& path, Handle& out) override;
  int CreateNew(const std::string& path, Handle& out) override;
  int CreateTemporary(const std::string& near, Handle& out, std::string& path) override;
  int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override;
  int Write(Handle h, const char* data, std::size_t size) override;
  int Sync(Handle h) override;
  int Close(Handle h) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SetMode(const std::string& path, std::uint32_t mode) override;
  FileInfo Stat(const std::string& path) override;
  int CheckWritable(const std::string& path) override;
  std::string ResolveLinks(const std::string& path) override;
  std::string CurrentDirectory() override;
};

}  // namespace kiv
