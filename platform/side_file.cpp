/*
 * Finds a free name beside a file and copies the file there. Both entry points walk the same
 * numbered candidates, but only the copy claims a name, by creating it exclusively; a name that
 * was merely reported can be taken by the time it is used. Names stay in code page 437 until a
 * file system call needs UTF-8.
 */
#include "platform/side_file.h"

#include <cerrno>
#include <vector>

#include "platform/cp437.h"
#include "platform/file_system.h"

namespace kiv {

namespace {

constexpr int kMostCopies = 99;
constexpr std::size_t kBufferSize = 64 * 1024;

std::string Candidate(std::string_view name, int k) {
  std::string side(name);
  side += ".orig";
  if (k > 1) {
    side += '-';
    side += std::to_string(k);
  }
  return side;
}

// A link counts even when it leads nowhere: a side file is never written
// through one.
bool Taken(FileSystem& fs, std::string_view name) {
  const std::string path = Cp437ToUtf8(name);
  return fs.Stat(path).exists || fs.ResolveLinks(path) != path;
}

// Copies into a file that must not exist yet: EEXIST when it does.
int CopyToNew(FileSystem& fs, const std::string& from, const std::string& to) {
  FileSystem::Handle in = -1;
  int rc = fs.OpenForReading(from, in);
  if (rc != 0) return rc;
  FileSystem::Handle out = -1;
  rc = fs.CreateNew(to, out);
  if (rc != 0) {
    fs.Close(in);
    return rc;
  }
  const FileInfo info = fs.Stat(from);
  rc = info.exists ? fs.SetMode(out, info.mode) : 0;
  std::vector<char> buffer(kBufferSize);
  while (rc == 0) {
    std::size_t got = 0;
    rc = fs.Read(in, buffer.data(), buffer.size(), got);
    if (rc != 0 || got == 0) break;
    rc = fs.Write(out, buffer.data(), got);
  }
  if (rc == 0) rc = fs.Sync(out);
  // A failed close fails the copy too, unless an earlier error is already being kept.
  const int closed = fs.Close(out);
  if (rc == 0) rc = closed;
  fs.Close(in);
  // Past CreateNew the target is this call's own file, so removing the partial copy touches no
  // other.
  if (rc != 0) fs.Remove(to);
  return rc;
}

}  // namespace

std::string SideFileName(FileSystem& fs, std::string_view name) {
  int k = 1;
  while (k < kMostCopies && Taken(fs, Candidate(name, k))) ++k;
  // Number 99 comes back without a check, as the loop stops there.
  return Candidate(name, k);
}

int CopyToSideFile(FileSystem& fs, std::string_view name, std::string& side) {
  const std::string from = Cp437ToUtf8(name);
  for (int k = 1; k <= kMostCopies; ++k) {
    const std::string candidate = Candidate(name, k);
    if (Taken(fs, candidate)) continue;
    const int rc = CopyToNew(fs, from, Cp437ToUtf8(candidate));
    if (rc == EEXIST) continue;  // something took the name meanwhile
    // On failure the caller's string keeps its old value.
    if (rc == 0) side = candidate;
    return rc;
  }
  return EEXIST;
}

}  // namespace kiv
