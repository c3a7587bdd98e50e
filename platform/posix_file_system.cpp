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

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.is_link = S_ISLNK(st.st_mode);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.links = static_cast<std::uint32_t>(st.st_nlink);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return info;
}

FileInfo Missing() {
  FileInfo info;
  info.error = LastError();
  return info;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

int PosixFileSystem::ReadAt(Handle h, std::uint64_t offset, char* buffer, std::size_t size,
                            std::size_t& got) {
  if (checkpoint_ != nullptr) checkpoint_();
  for (;;) {
    const ssize_t n = ::pread(h, buffer, size, static_cast<off_t>(offset));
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

FileInfo PosixFileSystem::Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Missing();
  return InfoOf(st);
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
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      last_directory_ = buffer.data();
      return last_directory_;
    }
    if (errno != ERANGE) return last_directory_;
    buffer.resize(buffer.size() * 2);
  }
}

int PosixFileSystem::OpenFolder(const std::string& path, Handle& out) {
  // Where a relative path leads, for messages should the folder go.
  if (!path.starts_with('/')) CurrentDirectory();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LastError();
  out = fd;
  return 0;
}

FileInfo PosixFileSystem::StatAt(Handle folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Missing();
  return InfoOf(st);
}

int PosixFileSystem::OpenAt(Handle folder, const std::string& name, Handle& out) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (const int e = KindError(st)) return e;
  const int fd =
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int e = ::fstat(fd, &st) == 0 ? KindError(st) : LastError();
  if (e != 0) {
    ::close(fd);
    return e;
  }
  out = fd;
  return 0;
}

int PosixFileSystem::CreateAt(Handle folder, const std::string& name, Handle& out) {
  const int fd =
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  out = fd;
  return 0;
}

int PosixFileSystem::AppendAt(Handle folder, const std::string& name, Handle& out) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (const int e = KindError(st)) return e;
  const int fd = ::openat(folder, name.c_str(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LastError();
  int e = ::fstat(fd, &st) == 0 ? KindError(st) : LastError();
  // Waiting writes from here on, appended as the open asked.
  if (e == 0 && ::fcntl(fd, F_SETFL, O_APPEND) != 0) e = LastError();
  if (e != 0) {
    ::close(fd);
    return e;
  }
  out = fd;
  return 0;
}

int PosixFileSystem::RenameAt(Handle folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : LastError();
}

int PosixFileSystem::RemoveAt(Handle folder, const std::string& name) {
  return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : LastError();
}

int PosixFileSystem::SyncFolder(Handle folder) {
  const int e = ::fsync(folder) == 0 ? 0 : LastError();
  return e == EINVAL || e == ENOTSUP ? 0 : e;  // as in SyncFolderOf
}

int PosixFileSystem::LockAt(Handle folder, const std::string& name, Handle& out) {
  // Not through a link, and without waiting on whatever is there.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return kLockHeld;  // a folder, a link, a FIFO: nothing a lock may be taken on
    }
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // A lock file that this user may not write takes a lock all the same.
      const int create_error = errno;
      fd = ::openat(folder, name.c_str(), O_RDONLY | kFlags);
      if (fd < 0 && errno == ENOENT) errno = create_error;
    }
    if (fd < 0)
      return errno == ELOOP || errno == EISDIR || errno == ENXIO ? kLockHeld : LastError();
    int e = ::fstat(fd, &st) == 0 ? (S_ISREG(st.st_mode) ? 0 : kLockHeld) : LastError();
    while (e == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) e = errno == EWOULDBLOCK ? kLockHeld : LastError();
    }
    if (e != 0) {
      ::close(fd);
      return e;
    }
    // The holder before may have removed the file between our open and our
    // lock: then the lock is on a file no one else finds, and it is tried
    // again.
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, now)) {
      out = fd;
      return 0;
    }
    ::close(fd);
  }
}

void PosixFileSystem::UnlockAt(Handle folder, const std::string& name, Handle lock) {
  struct stat held {};
  struct stat now {};
  if (::fstat(lock, &held) == 0 &&
      ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now)) {
    ::unlinkat(folder, name.c_str(), 0);
  }
  ::close(lock);
}

int PosixFileSystem::LockFolder(Handle folder, bool exclusive) {
  while (::flock(folder, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

void PosixFileSystem::UnlockFolder(Handle folder) {
  ::flock(folder, LOCK_UN);
}

std::uint32_t PosixFileSystem::CurrentUser() {
  return static_cast<std::uint32_t>(::geteuid());
}

}  // namespace kiv
