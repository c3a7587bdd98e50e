#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

using Lines = std::vector<std::string>;

Lines ReadAll(FileSystem& fs, const std::string& path) {
  TextFile file(fs);
  EXPECT_EQ(file.Open(path, OpenMode::kRead), 0);
  Lines lines;
  while (!file.AtEnd()) {
    Text255 line;
    EXPECT_EQ(file.ReadLine(line), 0);
    lines.emplace_back(line.view());
  }
  EXPECT_EQ(file.Close(), 0);
  return lines;
}

struct ReaderCase {
  const char* what;
  std::string bytes;
  Lines lines;
};

TEST(TextFileReader, FollowsTheCardFileLineRules) {
  using namespace std::string_literals;
  const std::string x255(255, 'x');
  const std::vector<ReaderCase> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"bare CR", "a\rb\r", {"a", "b"}},
      {"bare LF is a character", "a\nb\r\n", {"a\nb"}},
      {"Ctrl-Z ends the file",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"Ctrl-Z right after a line end", "a\r\n\x1A\r\nb", {"a"}},
      {"Ctrl-Z alone", "\x1A", {}},
      {"over 255 is cut", std::string(300, 'x') + "\r\nnext\r\n", {x255, "next"}},
      {"thousands of characters", std::string(5000, 'x') + "\rz", {x255, "z"}},
      {"exactly 255", x255 + "\r\n", {x255}},
      {"last line without end", "a\r\nlast", {"a", "last"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"NUL bytes", "a\0b\r\n"s, {"a\0b"s}},
      {"LF only lines make one long line", "ab\ncd\nef\n", {"ab\ncd\nef\n"}},
      {"CR as the last byte of a buffer, LF the first of the next",
       std::string(65535, 'y') + "\r\nz",
       {std::string(255, 'y'), "z"}},
  };
  TempFolder dir;
  PosixFileSystem fs;
  for (const ReaderCase& c : cases) {
    WriteBytes(dir / "in.kiv", c.bytes);
    EXPECT_EQ(ReadAll(fs, dir / "in.kiv"), c.lines) << c.what;
  }
}

TEST(TextFileReader, MissingFileAndFolderGiveCodes) {
  TempFolder dir;
  PosixFileSystem fs;
  TextFile file(fs);
  EXPECT_EQ(file.Open(dir / "none.kiv", OpenMode::kRead), kNoSuchFile);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Open(dir.path(), OpenMode::kRead), EISDIR);
}

TEST(TextFileReader, ReadErrorIsReported) {
  TempFolder dir;
  WriteBytes(dir / "in.kiv", "a\r\nb\r\n");
  FaultyFileSystem fs;
  fs.FailAt(FileStep::kRead, 1, EIO);
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "in.kiv", OpenMode::kRead), 0);
  EXPECT_FALSE(file.AtEnd());
  Text255 line;
  EXPECT_EQ(file.ReadLine(line), EIO);
}

TEST(TextFileWriter, WritesCrLfLinesThatReadBack) {
  TempFolder dir;
  PosixFileSystem fs;
  Lines lines;
  for (int i = 0; i < 20000; ++i) lines.push_back("Zeile\t" + std::to_string(i) + "\t\x84\x94\x81");
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "out.kiv", OpenMode::kWrite), 0);
  std::string expected;
  for (const std::string& l : lines) {
    ASSERT_EQ(file.WriteLine(l), 0);
    expected += l + "\r\n";
  }
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadBytes(dir / "out.kiv"), expected);
  EXPECT_EQ(ReadAll(fs, dir / "out.kiv"), lines);
  EXPECT_EQ(dir.Names(), Lines{"out.kiv"});
}

TEST(TextFileWriter, KeepsThePermissionBitsOfTheOldFile) {
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "old\r\n");
  ASSERT_EQ(::chmod((dir / "f.kiv").c_str(), 0640), 0);
  PosixFileSystem fs;
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
  ASSERT_EQ(file.WriteLine("new"), 0);
  ASSERT_EQ(file.Close(), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f.kiv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "new\r\n");
}

TEST(TextFileWriter, KeepsTheOwnerAndGroupOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "old\r\n");
  ASSERT_EQ(::chown((dir / "f.kiv").c_str(), 1234, 5678), 0);
  PosixFileSystem fs;
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
  ASSERT_EQ(file.WriteLine("new"), 0);
  ASSERT_EQ(file.Close(), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f.kiv").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "new\r\n");
}

TEST(TextFileWriter, NewFileGetsTheModeOfAPlainCreate) {
  TempFolder dir;
  const mode_t mask = ::umask(022);
  PosixFileSystem fs;
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
  ASSERT_EQ(file.Close(), 0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f.kiv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "");
}

TEST(TextFileWriter, WritesThroughASymbolicLink) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "real");
  WriteBytes(dir / "real/f.kiv", "old\r\n");
  std::filesystem::create_symlink("real/f.kiv", dir / "link.kiv");
  std::filesystem::create_symlink(dir / "real/new.kiv", dir / "dangling.kiv");
  PosixFileSystem fs;
  for (const char* name : {"link.kiv", "dangling.kiv"}) {
    TextFile file(fs);
    ASSERT_EQ(file.Open(dir / name, OpenMode::kWrite), 0) << name;
    ASSERT_EQ(file.WriteLine("new"), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    EXPECT_EQ(ReadBytes(dir / name), "new\r\n") << name;
  }
  EXPECT_EQ(ReadBytes(dir / "real/f.kiv"), "new\r\n");
  EXPECT_EQ(dir.Names(), (Lines{"dangling.kiv", "link.kiv", "real"}));
}

TEST(TextFileWriter, DroppedWriteLeavesTheOldFile) {
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "old\r\n");
  PosixFileSystem fs;
  {
    TextFile file(fs);
    ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
    ASSERT_EQ(file.WriteLine("new"), 0);
  }  // destroyed while open
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "old\r\n");
  EXPECT_EQ(dir.Names(), Lines{"f.kiv"});
}

// Writes a text longer than the buffer, so that Write is called more than
// once; gives the first error met.
int WriteBigFile(FileSystem& fs, const std::string& path) {
  TextFile file(fs);
  if (const int rc = file.Open(path, OpenMode::kWrite)) return rc;
  for (int i = 0; i < 10000; ++i) {
    if (const int rc = file.WriteLine("Frage " + std::to_string(i) + "\tAntwort\t")) return rc;
  }
  return file.Close();
}

TEST(TextFileWriter, AFaultAtAnyStepKeepsTheOldFileOrGivesTheWholeNewOne) {
  TempFolder dir;
  const std::string path = dir / "f.kiv";
  const std::string old = "alter\tInhalt\t\r\n";
  WriteBytes(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  FaultyFileSystem counting;
  ASSERT_EQ(WriteBigFile(counting, path), 0);
  const std::string written = ReadBytes(path);
  for (std::size_t s = 0; s < kFileStepCount; ++s) {
    const auto step = static_cast<FileStep>(s);
    if (step == FileStep::kRead) continue;
    for (int n = 1; n <= counting.Calls(step); ++n) {
      SCOPED_TRACE(std::string(kFileStepNames[s]) + " #" + std::to_string(n));
      WriteBytes(path, old);
      FaultyFileSystem fs;
      fs.FailAt(step, n, ENOSPC);
      const int rc = WriteBigFile(fs, path);
      if (rc != 0) {
        EXPECT_EQ(rc, ENOSPC);
        EXPECT_EQ(ReadBytes(path), old);
      } else {
        // Only the folder's sync comes after the rename: the file is in place.
        EXPECT_EQ(step, FileStep::kSyncFolder);
        EXPECT_EQ(ReadBytes(path), written);
      }
      EXPECT_EQ(dir.Names(), Lines{"f.kiv"});
    }
  }
}

TEST(TextFileWriter, RefusesWhatCannotBeReplacedAtOpen) {
  TempFolder dir;
  WriteBytes(dir / "ro.kiv", "old\r\n");
  std::filesystem::create_directory(dir / "folder.kiv");
  std::filesystem::create_directory(dir / "locked");
  WriteBytes(dir / "locked/f.kiv", "old\r\n");
  std::filesystem::create_symlink("ro.kiv", dir / "link-to-ro.kiv");
  FaultyFileSystem fs;
  fs.refused = {dir / "ro.kiv", dir / "locked"};
  struct Case {
    std::string name;
    int code;
  };
  for (const Case& c : {Case{"ro.kiv", EACCES}, Case{"link-to-ro.kiv", EACCES},
                        Case{"folder.kiv", EISDIR}, Case{"locked/f.kiv", EACCES},
                        Case{"locked/new.kiv", EACCES}, Case{"none/f.kiv", kNoSuchFile}}) {
    TextFile file(fs);
    EXPECT_EQ(file.Open(dir / c.name, OpenMode::kWrite), c.code) << c.name;
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadBytes(dir / "ro.kiv"), "old\r\n");
  EXPECT_EQ(ReadBytes(dir / "locked/f.kiv"), "old\r\n");
  EXPECT_EQ(dir.Names(), (Lines{"folder.kiv", "link-to-ro.kiv", "locked", "ro.kiv"}));
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "locked")->path().filename(), "f.kiv");
}

TEST(TextFileWriter, RealPermissionsAreCheckedToo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  TempFolder dir;
  WriteBytes(dir / "ro.kiv", "old\r\n");
  ASSERT_EQ(::chmod((dir / "ro.kiv").c_str(), 0444), 0);
  PosixFileSystem fs;
  TextFile file(fs);
  EXPECT_EQ(file.Open(dir / "ro.kiv", OpenMode::kWrite), EACCES);
}

TEST(TextFileAppend, AddsToAnExistingFileOnly) {
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "a\r\n");
  PosixFileSystem fs;
  TextFile file(fs);
  EXPECT_EQ(file.Open(dir / "none.kiv", OpenMode::kAppend), kNoSuchFile);
  ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kAppend), 0);
  ASSERT_EQ(file.WriteLine("b"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "a\r\nb\r\n");
  EXPECT_EQ(dir.Names(), Lines{"f.kiv"});
}

TEST(FindFile, SeesFilesButNoFolders) {
  TempFolder dir;
  WriteBytes(dir / ".hidden", "");
  WriteBytes(dir / "f.kiv", "x");
  std::filesystem::create_directory(dir / "d.kiv");
  PosixFileSystem fs;
  EXPECT_TRUE(FindFile(fs, dir / ".hidden"));
  EXPECT_TRUE(FindFile(fs, dir / "f.kiv"));
  EXPECT_FALSE(FindFile(fs, dir / "d.kiv"));
  EXPECT_FALSE(FindFile(fs, dir / "none.kiv"));
}

class FixedFolderFileSystem : public PosixFileSystem {
 public:
  std::string CurrentDirectory() override { return "/home/lerner/vokabeln"; }
};

TEST(ExpandPath, IsAbsoluteAndLexicallyNormal) {
  FixedFolderFileSystem fs;
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"dp-0.kiv", "/home/lerner/vokabeln/dp-0.kiv"},
      {"../en-1.kiv", "/home/lerner/en-1.kiv"},
      {"./a/./b/../c.kiv", "/home/lerner/vokabeln/a/c.kiv"},
      {"/abs//p/", "/abs/p"},
      {"/../..", "/"},
      {"", "/home/lerner/vokabeln"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandPath(fs, in), out) << in;
}

TEST(SplitPath, GivesFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  for (const Case& c :
       {Case{"dir/sub/dp-0.kiv", "dir/sub/", "dp-0", ".kiv"}, Case{"dp", "", "dp", ""},
        Case{"a.b/c", "a.b/", "c", ""}, Case{"x.tar.gz", "", "x.tar", ".gz"},
        Case{"/f.", "/", "f", "."}, Case{"", "", "", ""}}) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace kiv::test
