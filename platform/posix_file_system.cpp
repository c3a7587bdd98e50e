#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace kiv {

namespace {

// The folder part of a path, for access checks and folder syncs: "." for a
// bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int LastError() {
  return errno != 0 ? errno : EIO;
}

int KindError(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotAFile;
}

// Opens a plain file and nothing else. The kind is looked at before the
// open, so that a device is not even opened, and again on the open file;
// the open itself does not wait, so that a FIFO cannot hold the program.
int OpenPlainFile(const std::string& path, int flags, FileSystem::Handle& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (const int e = KindError(st)) return e;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LastError();
  int e = ::fstat(fd, &st) == 0 ? KindError(st) : LastError();
  if (e == 0 && ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) e = LastError();
  if (e != 0) {
    ::close(fd);
    return e;
  }
  out = fd;
  return 0;
}

}  // namespace

PosixFileSystem::PosixFileSystem(void (*checkpoint)()) : checkpoint_(checkpoint) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int PosixFileSystem::OpenForReading(const std::string& path, Handle& out) {
  return OpenPlainFile(path, O_RDONLY, out);
}

int PosixFileSystem::OpenForAppending(const std::string& path, Handle& out) {
  return OpenPlainFile(path, O_WRONLY | O_APPEND, out);
}

int PosixFileSystem::CreateNew(const std::string& path, Handle& out) {
  // 0666 less the umask: the mode a plain create gives.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  out = fd;
  return 0;
}

int PosixFileSystem::Read(Handle h, char* buffer, std::size_t size, std::size_t& got) {
  if (checkpoint_ != nullptr) checkpoint_();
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
  if (checkpoint_ != nullptr) checkpoint_();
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

int PosixFileSystem::StartSync(Handle h) {
#ifdef SYNC_FILE_RANGE_WRITE
  return ::sync_file_range(h, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : LastError();
#else
  (void)h;
  return 0;  // Sync alone then does the work
#endif
}

int PosixFileSystem::Sync(Handle h) {
  return ::fsync(h) == 0 ? 0 : LastError();
}

int PosixFileSystem::SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  int e = ::fsync(fd) == 0 ? 0 : LastError();
  // A file system that cannot sync a folder keeps its entries in order by
  // itself, or not at all; either way there is nothing more to do.
  if (e == EINVAL || e == ENOTSUP) e = 0;
  ::close(fd);
  return e;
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

int PosixFileSystem::SetMode(Handle h, std::uint32_t mode) {
  return ::fchmod(h, static_cast<mode_t>(mode)) == 0 ? 0 : LastError();
}

int PosixFileSystem::SetOwner(Handle h, std::uint32_t owner, std::uint32_t group) {
  return ::fchown(h, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : LastError();
}

int PosixFileSystem::Lock(const std::string& path, Handle& out) {
  // Not through a link, and without waiting on whatever is there.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A lock file that this user may not write takes a lock all the same.
    fd = ::open(path.c_str(), O_RDONLY | kFlags);
  }
  if (fd < 0) return LastError();
  struct stat st {};
  int e = ::fstat(fd, &st) == 0 ? KindError(st) : LastError();
  while (e == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) e = errno == EWOULDBLOCK ? EWOULDBLOCK : LastError();
  }
  if (e != 0) {
    ::close(fd);
    return e;
  }
  out = fd;
  return 0;
}

FileInfo PosixFileSystem::Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true,
          S_ISDIR(st.st_mode),
          S_ISREG(st.st_mode),
          static_cast<std::uint32_t>(st.st_mode & 07777),
          static_cast<std::uint32_t>(st.st_uid),
          static_cast<std::uint32_t>(st.st_gid)};
}

int PosixFileSystem::CheckWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (const int e = KindError(st)) return e;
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
