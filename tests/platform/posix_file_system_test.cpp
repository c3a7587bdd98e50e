/*
 * Runs PosixFileSystem on real folders, FIFOs, devices and locks. Where a second process or a
 * lowered limit is needed, a forked child does the work and reports through its exit status, while
 * the parent waits and then looks at the folder. The saves go through TextFile, and the tests
 * check that a refused or broken-off one leaves the old file and no temporary.
 */
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

// A FIFO, a device, and links to them; each test gets them anew.
struct Oddities {
  Oddities() {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir / "link-to-fifo");
    std::filesystem::create_symlink("/dev/zero", dir / "link-to-zero");
    // Making a device node needs root; /dev/zero through a link stands in.
    devices = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths = {fifo, dir / "link-to-fifo", dir / "link-to-zero"};
    if (devices) paths.push_back(device);
    return paths;
  }

  // Declared before fifo and device, whose initialisers use it.
  TempFolder dir;
  std::string fifo = dir / "fifo";
  std::string device = dir / "zero";
  // Stays false where the node could not be made; Paths then leaves it out.
  bool devices = false;
};

TEST(PosixFileSystem, ReadsAndAppendsToPlainFilesOnlyAndNeverWaits) {
  Oddities odd;
  PosixFileSystem fs;
  for (const std::string& path : odd.Paths()) {
    FileSystem::Handle h = -1;
    // A plain blocking open of a FIFO waits for its other end, so it would hang the test here
    // instead of failing it.
    EXPECT_EQ(fs.OpenForReading(path, h), kNotAFile) << path;
    EXPECT_EQ(fs.OpenForAppending(path, h), kNotAFile) << path;
  }
  FileSystem::Handle h = -1;
  EXPECT_EQ(fs.OpenForReading(odd.dir.path(), h), EISDIR);
  WriteBytes(odd.dir / "plain.kiv", "q\ta\t\r\n");
  ASSERT_EQ(fs.OpenForReading(odd.dir / "plain.kiv", h), 0);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(fs.Read(h, buffer, sizeof buffer, got), 0);
  // All six bytes arrive as written, the line end included.
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(fs.Close(h), 0);
}

TEST(PosixFileSystem, NeverReplacesAFifoOrADevice) {
  Oddities odd;
  PosixFileSystem fs;
  for (const std::string& path : odd.Paths()) {
    EXPECT_EQ(fs.CheckWritable(path), kNotAFile) << path;
    TextFile file(fs);
    EXPECT_EQ(file.Open(path, OpenMode::kWrite), kNotAFile) << path;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(odd.fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(odd.dir / "link-to-zero"));
  // The FIFO and two links make three names, the device node a fourth.
  EXPECT_EQ(odd.dir.Names().size(), odd.devices ? 4u : 3u);  // no temporary either
}

TEST(PosixFileSystem, ALockIsHeldByOneHandleAtATimeAndGoesWithItsFile) {
  TempFolder dir;
  PosixFileSystem fs;
  FileSystem::Handle folder = -1;
  ASSERT_EQ(fs.OpenFolder(dir.path(), folder), 0);
  const std::string name = "dp.kiv-lock";
  FileSystem::Handle first = -1;
  FileSystem::Handle second = -1;
  ASSERT_EQ(fs.LockAt(folder, name, first), 0);
  EXPECT_EQ(fs.LockAt(folder, name, second), kLockHeld);  // this process counts as another
  // Another process is refused as well.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem other;
    FileSystem::Handle f = -1;
    FileSystem::Handle h = -1;
    // _exit skips the destructors and exit handlers, which would otherwise remove the parent's
    // folder or finish its test run. 99 marks a folder that did not open.
    _exit(other.OpenFolder(dir.path(), f) == 0 ? other.LockAt(f, name, h) : 99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), kLockHeld);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / name));
  fs.UnlockAt(folder, name, first);
  EXPECT_FALSE(std::filesystem::exists(dir / name));  // removed while it was held
  ASSERT_EQ(fs.LockAt(folder, name, second), 0);
  // A file put at the name by someone else is never removed in its place.
  std::filesystem::remove(dir / name);
  WriteBytes(dir / name, "");
  // The name now leads to a file other than the locked one, so the name alone must not decide what
  // is removed.
  fs.UnlockAt(folder, name, second);
  EXPECT_TRUE(std::filesystem::exists(dir / name));
  EXPECT_EQ(fs.Close(folder), 0);
}

TEST(PosixFileSystem, AnythingButAPlainFileAtTheLocksNameCountsAsHeld) {
  Oddities odd;
  PosixFileSystem fs;
  FileSystem::Handle folder = -1;
  ASSERT_EQ(fs.OpenFolder(odd.dir.path(), folder), 0);
  WriteBytes(odd.dir / "plain", "");
  std::filesystem::create_directory(odd.dir / "folder");
  std::filesystem::create_symlink("plain", odd.dir / "link-to-plain");
  // Creating a file through this link would make "nowhere", which is checked for below.
  std::filesystem::create_symlink("nowhere", odd.dir / "dangling");
  std::vector<std::string> names = {"fifo",   "link-to-fifo",  "link-to-zero",
                                    "folder", "link-to-plain", "dangling"};
  if (odd.devices) names.push_back("zero");
  for (const std::string& name : names) {
    FileSystem::Handle h = -1;
    EXPECT_EQ(fs.LockAt(folder, name, h), kLockHeld) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(odd.dir / "nowhere"));  // no link was followed
  EXPECT_EQ(fs.Close(folder), 0);
}

TEST(PosixFileSystem, AWriteBeyondTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
  TempFolder dir;
  const std::string path = dir / "f.kiv";
  WriteBytes(path, "alt\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child only, so the test process keeps its own limit. Each line has at least 14
    // bytes, so 10000 of them are over 140000, far beyond 16384.
    const rlimit limit{16 * 1024, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    PosixFileSystem fs;
    TextFile file(fs);
    if (file.Open(path, OpenMode::kWrite) != 0) _exit(101);
    // The results are dropped here, so the error has to be kept until Close returns it.
    for (int i = 0; i < 10000; ++i) file.WriteLine("Frage\tAntwort\t");
    _exit(file.Close());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A write beyond the limit raises a signal that ends a process by default; this tells such an
  // end from an exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(ReadBytes(path), "alt\r\n");
  // The child left by _exit, without destructors, so the temporary must have gone by the time
  // Close returned.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.kiv"});
}

// The checkpoint runs before reads and writes; what it throws ends the
// load or save there.
int checkpoints = 0;
void CountAndStopAtTheThird() {
  // Only the third call throws; later ones, during cleaning up for instance, pass.
  if (++checkpoints == 3) throw 3;
}

TEST(PosixFileSystem, ACheckpointBeforeEveryReadAndWriteCanStopALongSave) {
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "alt\r\n");
  PosixFileSystem fs(CountAndStopAtTheThird);
  // The count is global and would carry over if the test were repeated in one process.
  checkpoints = 0;
  try {
    // Declared inside the try block, so its destructor has run before the folder is checked.
    TextFile file(fs);
    ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
    // At least 1.4 million bytes, so that the save needs many writes.
    for (int i = 0; i < 100000; ++i) file.WriteLine("Frage\tAntwort\t");
    ADD_FAILURE() << "not stopped";
  } catch (int stopped) {
    EXPECT_EQ(stopped, 3);
  }
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "alt\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.kiv"});
}

}  // namespace
}  // namespace kiv::test
