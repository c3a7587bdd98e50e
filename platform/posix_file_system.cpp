#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

namespace kiv {

namespace {

// The folder part of a path, for access checks and temporary files: "." for
// a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int LastError() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

int PosixFileSystem::OpenForReading(const std::string& path, Handle& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  out = fd;
  return 0;
}

int PosixFileSystem::OpenForAppending(const std::string& path, Handle& out) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return LastError();
  out = fd;
  return 0;
}

int PosixFileSystem::CreateNew(const std::string& path, Handle& out) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  out = fd;
  return 0;
}

int PosixFileSystem::CreateTemporary(const std::string& near, Handle& out, std::string& path) {
  // Made by hand rather than with mkstemp so that the new file gets the mode
  // a plain create would give it (0666 less the umask).
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = near + ".tmp";
    for (int i = 0; i < 6; ++i) candidate += kLetters[pick(random)];
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      out = fd;
      path = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return LastError();
  }
  return EEXIST;
}

int PosixFileSystem::Read(Handle h, char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(h, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return LastError();
  }
}

int PosixFileSystem::Write(Handle h, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(h, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Sync(Handle h) {
  return ::fsync(h) == 0 ? 0 : LastError();
}

// The descriptor is gone after close() whatever it reports, so no retry.
int PosixFileSystem::Close(Handle h) {
  return ::close(h) == 0 ? 0 : LastError();
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

int PosixFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

int PosixFileSystem::SetMode(const std::string& path, std::uint32_t mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : LastError();
}

FileInfo PosixFileSystem::Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, S_ISDIR(st.st_mode), static_cast<std::uint32_t>(st.st_mode & 07777)};
}

int PosixFileSystem::CheckWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (::access(path.c_str(), W_OK) != 0) return LastError();
  } else if (errno != ENOENT) {
    return LastError();
  }
  const std::string folder = FolderOf(path);
  struct stat fst {};
  if (::stat(folder.c_str(), &fst) != 0) return LastError();
  if (!S_ISDIR(fst.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : LastError();
}

std::string PosixFileSystem::ResolveLinks(const std::string& path) {
  // Only the last component matters: the folders on the way are entered
  // through their links anyway, and the file is replaced where the last link
  // points, even if nothing is there yet.
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return p;
    std::string next(target.data(), static_cast<std::size_t>(n));
    if (next.empty()) return p;
    if (next[0] != '/') {
      const std::size_t slash = p.rfind('/');
      if (slash != std::string::npos) next = p.substr(0, slash + 1) + next;
    }
    p = std::move(next);
  }
  return p;
}

std::string PosixFileSystem::CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kiv
