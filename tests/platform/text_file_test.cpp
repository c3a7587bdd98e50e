/*
 * Drives the text file class over real files in a temporary folder, by reading, replacing and
 * appending, and checks the path helpers used with it. Each reader case gives a file's bytes and
 * the lines, cuts and lost text expected, and runs through four set-ups: plain or trickled reads,
 * into separate lines or into a room that the caller provides. The cases for replacing a file rest
 * on one rule: the old content stays until Close succeeds, whatever fails or is given up before.
 * The file services passed in decide which faults occur.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

using Lines = std::vector<std::string>;

// The lines of a file and what the rules dropped: the numbers of the lines
// cut at 255 characters, and the line of a Ctrl-Z with text after it.
struct Reading {
  // Not explicit, so that the case table can give a Reading in braces. The defaults mean that
  // nothing was lost: no line cut, and 0 for no Ctrl-Z line, as lines count from 1.
  Reading(Lines l = {}, std::vector<std::size_t> c = {}, std::size_t z = 0)
      : lines(std::move(l)), cut(std::move(c)), ctrl_z(z) {}
  bool operator==(const Reading&) const = default;

  Lines lines;
  std::vector<std::size_t> cut;
  std::size_t ctrl_z;
};

Reading ReadWithLosses(FileSystem& fs, const std::string& path) {
  TextFile file(fs);
  EXPECT_EQ(file.Open(path, OpenMode::kRead), 0);
  Reading r;
  // AtEnd is asked before each read, so an empty file gives no line at all, not one empty line.
  while (!file.AtEnd()) {
    Text255 line;
    EXPECT_EQ(file.ReadLine(line), 0);
    r.lines.emplace_back(line.view());
    // The line is already added, so the size is its number counted from 1.
    if (file.LastLineCut()) r.cut.push_back(r.lines.size());
  }
  // Asked after the last line and before Close. Text after a Ctrl-Z may lie far behind it, as in
  // the case with 70000 line ends between the two.
  r.ctrl_z = file.CtrlZLineWithTextAfter();
  EXPECT_EQ(file.Close(), 0);
  return r;
}

Lines ReadAll(FileSystem& fs, const std::string& path) {
  return ReadWithLosses(fs, path).lines;
}

// A room of a fixed size that fails a test for a byte reached outside it,
// and keeps count of what the file used.
class TestRoom final : public ReadRoom {
 public:
  // 1 MiB, far more than the largest case needs, so the room never has to grow and move lines
  // already given out.
  TestRoom() : bytes_(1 << 20) {}
  // One byte in, so that the first line too has a byte before it that belongs to the buffer and
  // may be overwritten.
  char* Start() override { return bytes_.data() + 1; }
  // The reader names each stretch before it counts as used; reached_ keeps the furthest end,
  // against which Finish checks the end of the text.
  void Reach(char* at, std::size_t size) override {
    EXPECT_GE(at, Start());
    EXPECT_LE(at + size, bytes_.data() + bytes_.size());
    reached_ = std::max(reached_, at + size);
  }
  void Finish(char* end) override {
    EXPECT_LE(end, reached_);
    finished_ = end;
  }
  char* finished() const { return finished_; }

 private:
  std::vector<char> bytes_;
  char* reached_ = nullptr;
  char* finished_ = nullptr;
};

// The same read into a room: every line stays where it was given, so the
// lines are taken only once the file is closed; the byte before each line
// may be changed meanwhile, as a reader that keeps them in place does.
Reading ReadInRoom(FileSystem& fs, const std::string& path) {
  TestRoom room;
  TextFile file(fs);
  EXPECT_EQ(file.Open(path, OpenMode::kRead), 0);
  // Has to come after Open and before the first ReadLine, so that every line lands in the room.
  file.ReadInto(room);
  Reading r;
  std::vector<std::string_view> given;
  while (!file.AtEnd()) {
    std::string_view line;
    EXPECT_EQ(file.ReadLine(line), 0);
    // Overwrites the byte before the line, which for a later line is the end of the one before. If
    // the reader still needed that byte, or had let the earlier text run up to it, the comparison
    // after Close would show it. An empty line must point into the room as well.
    const_cast<char*>(line.data())[-1] = '#';
    given.push_back(line);
    if (file.LastLineCut()) r.cut.push_back(given.size());
  }
  r.ctrl_z = file.CtrlZLineWithTextAfter();
  EXPECT_EQ(file.Close(), 0);
  for (const std::string_view line : given) {
    // No line may reach past the end that the reader gave to Finish.
    EXPECT_LE(line.data() + line.size(), room.finished());
    r.lines.emplace_back(line);
  }
  return r;
}

// gtest prints a Reading with this when a comparison fails. It shows the number of lines, not
// their text, which can run to thousands of characters.
std::ostream& operator<<(std::ostream& out, const Reading& r) {
  out << r.lines.size() << " lines, cut:";
  for (std::size_t n : r.cut) out << ' ' << n;
  return out << ", Ctrl-Z line " << r.ctrl_z;
}

// File services that hand out a few bytes per read, as a pipe might.
class TrickleFileSystem : public PosixFileSystem {
 public:
  // Seven bytes at most, so line ends, the look at the file's start and long lines are all spread
  // over several reads. The results must be the same as with full reads.
  int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override {
    return PosixFileSystem::Read(h, buffer, std::min<std::size_t>(size, 7), got);
  }
};

struct ReaderCase {
  const char* what;
  std::string bytes;
  Reading read;
};

// CR and CR LF end a line in every file; a bare LF does so only in an LF file and is otherwise a
// character. A CR LF within the first 256 bytes makes a CR LF file even after an earlier LF:
// "a\nb\r\nc\n" gives "a\nb" and "c\n". If those bytes hold no line end, as after 300 x, the first
// one to come decides.
TEST(TextFileReader, FollowsTheCardFileLineRules) {
  using namespace std::string_literals;
  const std::string x255(255, 'x');
  const std::string x300(300, 'x');
  std::string unix_lines;
  Lines unix_read;
  for (int i = 10; i < 40; ++i) {
    unix_lines += "wort" + std::to_string(i) + "\tword" + std::to_string(i) + "\t\n";
    unix_read.push_back("wort" + std::to_string(i) + "\tword" + std::to_string(i) + "\t");
  }
  const std::vector<ReaderCase> cases = {
      {"CR LF", "a\r\nb\r\n", {{"a", "b"}}},
      {"bare CR", "a\rb\r", {{"a", "b"}}},
      {"bare LF in a CR LF file is a character", "a\nb\r\n", {{"a\nb"}}},
      {"LF file", unix_lines, {unix_read}},
      {"LF file without last end", "ab\ncd", {{"ab", "cd"}}},
      {"LF file with CR LF lines after its start", unix_lines + "x\r\ny\n", {[&] {
         Lines l = unix_read;
         l.insert(l.end(), {"x", "y"});
         return l;
       }()}},
      {"CR LF file with LF lines after its start", "a\r\nb\nc\n", {{"a", "b\nc\n"}}},
      {"LF then CR LF within the first 256 bytes: a CR LF file", "a\nb\r\nc\n", {{"a\nb", "c\n"}}},
      {"long first line, then LF", x300 + "\nb\r\nc\rd", {{x255, "b", "c", "d"}, {1}}},
      {"long first line, then CR LF", x300 + "\r\nb\nc", {{x255, "b\nc"}, {1}}},
      {"Ctrl-Z ends the file",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       {{"a", "b"}, {}, 2}},
      {"Ctrl-Z right after a line end", "a\r\n\x1A\r\nb", {{"a"}, {}, 2}},
      {"Ctrl-Z first", "\x1A\x1A"s + "abc", {{}, {}, 1}},
      {"Ctrl-Z alone", "\x1A", {}},
      {"Ctrl-Z with line ends and Ctrl-Z after it", "a\r\n\x1A\r\n\x1A\x1A\n\r", {{"a"}}},
      {"Ctrl-Z with text in a later buffer",
       "a\n\x1A" + std::string(70000, '\n') + "z",
       {{"a"}, {}, 2}},
      {"over 255 is cut", x300 + "\r\nnext\r\n" + x300, {{x255, "next", x255}, {1, 3}}},
      {"thousands of characters", std::string(5000, 'x') + "\rz", {{x255, "z"}, {1}}},
      {"exactly 255", x255 + "\r\n", {{x255}}},
      {"last line without end", "a\r\nlast", {{"a", "last"}}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\n", {{"", ""}}},
      {"empty lines of an LF file", "\n\n", {{"", ""}}},
      {"CR CR LF", "a\r\r\nb", {{"a", "", "b"}}},
      {"NUL bytes", "a\0b\r\n"s, {{"a\0b"s}}},
      {"CR as the last byte of a buffer, LF the first of the next",
       std::string(65535, 'y') + "\r\nz",
       {{std::string(255, 'y'), "z"}, {1}}},
  };
  TempFolder dir;
  PosixFileSystem fs;
  TrickleFileSystem trickle;
  for (const ReaderCase& c : cases) {
    WriteBytes(dir / "in.kiv", c.bytes);
    EXPECT_EQ(ReadWithLosses(fs, dir / "in.kiv"), c.read) << c.what;
    EXPECT_EQ(ReadWithLosses(trickle, dir / "in.kiv"), c.read) << c.what << ", a few bytes a read";
    EXPECT_EQ(ReadInRoom(fs, dir / "in.kiv"), c.read) << c.what << ", in a room";
    EXPECT_EQ(ReadInRoom(trickle, dir / "in.kiv"), c.read) << c.what << ", in a room, trickled";
  }
}

// The TABs the line-end pass notes are those a search of the line read
// finds: in CR LF and LF files, past the 16-byte steps, on a line cut at 255
// characters (a TAB after the cut is in no text) and on lines that cross a
// read.
TEST(TextFileReader, NotesTheFirstTwoTabsOfEachLine) {
  // The TABs stand at 250, 254 and 257. The cut keeps 0 to 254, so the second is the last
  // character kept and the third is gone.
  const std::string long_tail = std::string(250, 'a') + "\tbcd\tef\tg" + std::string(40, 'h');
  // In the second file the first TAB is at 16, just past one 16-byte step. In the fourth, the line
  // of 254 a has TABs at 254 and 255, and only the first survives the cut. In the last file the
  // line of r starts at byte 131040, so a read that ends at 131072 splits it after 32 characters;
  // its TABs are at 100 and 201.
  const std::vector<std::string> files = {
      "a\r\nb\tc\r\nd\te\tf\r\ng\th\ti\tj\r\n\t\t\r\n\t",
      "sixteen bytes ab\tseventeen bytes ab\tand a remark\twith\ta TAB\r\nx\r\n",
      "lf\tline\nsecond\tlf\tline\tthird\n",
      long_tail + "\r\n" + std::string(254, 'a') + "\t" + "\t\r\nend\tz",
      std::string(65530, 'y') + "\tab\tcd\r\n" + std::string(65500, 'q') + "\r\n" +
          std::string(100, 'r') + "\t" + std::string(100, 's') + "\ttt",
  };
  TempFolder dir;
  PosixFileSystem fs;
  TrickleFileSystem trickle;
  for (FileSystem* files_of : {static_cast<FileSystem*>(&fs), static_cast<FileSystem*>(&trickle)}) {
    for (const std::string& bytes : files) {
      WriteBytes(dir / "in.kiv", bytes);
      TextFile file(*files_of);
      ASSERT_EQ(file.Open(dir / "in.kiv", OpenMode::kRead), 0);
      std::size_t number = 0;
      while (!file.AtEnd()) {
        std::string_view line;
        ASSERT_EQ(file.ReadLine(line), 0);
        ++number;
        const std::size_t first = line.find('\t');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find('\t', first + 1);
        // Holds for the line just read, so it is asked before the next ReadLine. A TAB that is not
        // there is npos, as find gives it.
        const LineTabs tabs = file.LastLineTabs();
        EXPECT_EQ(tabs.first, first) << "line " << number << " of " << bytes.substr(0, 20);
        EXPECT_EQ(tabs.second, second) << "line " << number << " of " << bytes.substr(0, 20);
      }
      EXPECT_EQ(file.Close(), 0);
    }
  }
}

TEST(TextFileReader, MissingFileAndFolderGiveCodes) {
  TempFolder dir;
  PosixFileSystem fs;
  TextFile file(fs);
  EXPECT_EQ(file.Open(dir / "none.kiv", OpenMode::kRead), kNoSuchFile);
  EXPECT_FALSE(file.IsOpen());
  // POSIX lets a folder be opened for reading, so Open has to notice it by itself. The same object
  // is used again after the failed Open.
  EXPECT_EQ(file.Open(dir.path(), OpenMode::kRead), EISDIR);
}

TEST(TextFileReader, ReadErrorIsReported) {
  TempFolder dir;
  WriteBytes(dir / "in.kiv", "a\r\nb\r\n");
  FaultyFileSystem fs;
  fs.FailAt(FileStep::kRead, 1, EIO);
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "in.kiv", OpenMode::kRead), 0);
  // A failed read is not the end of the file. If AtEnd said true here, a loop over the lines would
  // stop and take a broken file for an empty one; ReadLine then gives the error.
  EXPECT_FALSE(file.AtEnd());
  Text255 line;
  EXPECT_EQ(file.ReadLine(line), EIO);
}

TEST(TextFileWriter, WritesCrLfLinesThatReadBack) {
  TempFolder dir;
  PosixFileSystem fs;
  Lines lines;
  // Comes to 328,890 bytes with the line ends, more than five pieces of 64 KiB. The bytes above
  // 127 must come through unchanged.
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
  // No temporary file may stay behind after Close.
  EXPECT_EQ(dir.Names(), Lines{"out.kiv"});
}

TEST(TextFileWriter, WritesLongAndShortTextsInWholePiecesButTheLast) {
  // Texts of every kind of length after one another: a piece of a page
  // written twice costs far more than one written once.
  constexpr std::size_t kPiece = 64 * 1024;
  TempFolder dir;
  FaultyFileSystem fs;
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "out.kiv", OpenMode::kWrite), 0);
  std::string expected;
  char next = 'a';
  // The sizes add up to 12 pieces and 317 bytes, so a remainder is due in the last write only.
  // They mix texts that fit in the buffer, fill it exactly, run over it or are empty.
  for (const std::size_t size :
       {std::size_t{10}, 3 * kPiece + 17, kPiece - 10, kPiece, std::size_t{1}, 5 * kPiece,
        2 * kPiece - 1, std::size_t{0}, std::size_t{300}}) {
    const std::string text(size, next);
    // Each text has a letter of its own, so pieces swapped or written twice show in the
    // comparison.
    next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    ASSERT_EQ(file.Write(text), 0);
    expected += text;
  }
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadBytes(dir / "out.kiv"), expected);
  // Without a recorded write the loop below would check nothing and pass.
  ASSERT_FALSE(fs.write_sizes.empty());
  for (std::size_t i = 0; i + 1 < fs.write_sizes.size(); ++i)
    EXPECT_EQ(fs.write_sizes[i] % kPiece, 0u) << "write " << i << " of " << fs.write_sizes[i];
}

TEST(TextFileWriter, KeepsThePermissionBitsOfTheOldFile) {
  TempFolder dir;
  WriteBytes(dir / "f.kiv", "old\r\n");
  // Not the mode that a new file gets under the usual umask, so it can only come from the old
  // file.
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
  // The numbers need no account on the system. A newly created file belongs to its creator, so the
  // writer has to pass both on.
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
  // The umask holds for the whole process, so it is fixed for this test and put back after Close.
  // A plain create asks for 0666, and 0666 without 022 is 0644.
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
  // The target is relative and counts from the link's folder, not from the current one. The second
  // link leads to a file that does not exist yet and must be created there. A rename onto the
  // link's own name would replace the link.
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
  // Only Close puts the new text in place; the destructor drops it and removes what was made for
  // it.
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "old\r\n");
  EXPECT_EQ(dir.Names(), Lines{"f.kiv"});
}

// Writes a text longer than the buffer, so that Write is called more than
// once; gives the first error met.
int WriteBigFile(FileSystem& fs, const std::string& path) {
  TextFile file(fs);
  if (const int rc = file.Open(path, OpenMode::kWrite)) return rc;
  for (int i = 0; i < 10000; ++i) {
    // Returning here destroys the file while it is open, which gives up the write as in the test
    // above.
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
  // A run without faults counts the calls of each step, which tells the loops below how many
  // places there are to fail. Later runs write the same text, so the counts hold for them.
  FaultyFileSystem counting;
  ASSERT_EQ(WriteBigFile(counting, path), 0);
  const std::string written = ReadBytes(path);
  for (std::size_t s = 0; s < kFileStepCount; ++s) {
    const auto step = static_cast<FileStep>(s);
    if (step == FileStep::kRead) continue;
    for (int n = 1; n <= counting.Calls(step); ++n) {
      SCOPED_TRACE(std::string(kFileStepNames[s]) + " #" + std::to_string(n));
      // Overwrites the content in place, so the permission bits set above last from round to
      // round.
      WriteBytes(path, old);
      // New for each round, so its counts start at 0 and n means the n-th call of this run.
      FaultyFileSystem fs;
      fs.FailAt(step, n, ENOSPC);
      const int rc = WriteBigFile(fs, path);
      if (rc != 0) {
        // The code arrives unchanged, from whichever step it came.
        EXPECT_EQ(rc, ENOSPC);
        EXPECT_EQ(ReadBytes(path), old);
      } else {
        // Only the folder's sync comes after the rename: the file is in place.
        EXPECT_EQ(step, FileStep::kSyncFolder);
        EXPECT_EQ(ReadBytes(path), written);
      }
      // Holds after a fault as well: the temporary file is cleaned up on every path.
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
  // CheckWritable refuses these paths and whatever lies directly in them. The link is not listed,
  // so its case passes only if the link is followed before the check. A new file in a refused
  // folder fails too, as replacing needs to create a file there.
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
  // A rename needs write permission on the folder only, so without a check of its own Open would
  // let a read-only file be replaced.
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
  // Appending creates nothing: a missing file is an error, where writing would make a new one.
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
  // A name with a leading dot counts like any other, and so does a file without content.
  EXPECT_TRUE(FindFile(fs, dir / ".hidden"));
  EXPECT_TRUE(FindFile(fs, dir / "f.kiv"));
  EXPECT_FALSE(FindFile(fs, dir / "d.kiv"));
  EXPECT_FALSE(FindFile(fs, dir / "none.kiv"));
}

class FixedFolderFileSystem : public PosixFileSystem {
 public:
  // Fixes the current directory, so results do not depend on where the tests are started.
  explicit FixedFolderFileSystem(std::string f) : folder(std::move(f)) {}
  std::string CurrentDirectory() override { return folder; }
  std::string folder;
};

TEST(ExpandPath, IsAbsoluteAndLexicallyNormal) {
  FixedFolderFileSystem fs("/home/lerner/vokabeln");
  // Works on the text alone, so none of these folders has to exist: in "./a/./b/../c.kiv" the
  // single dots go and ".." takes b with it, which leaves a/c.kiv. Above the root ".." has no
  // effect, and a slash at the end is dropped.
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

TEST(ExpandPath, ShowsTheSystemsNamesInCodePage437) {
  // The folder in UTF-8 with a euro sign and a byte that is no UTF-8.
  FixedFolderFileSystem fs("/home/l\xC3\xA9rner/\xE2\x82\xAC-\xFF");
  // The folder is converted from UTF-8: C3 A9 becomes 82, while the euro sign, three bytes, and
  // the stray FF become one question mark each. The name passed in is in code page 437 already and
  // stays as it is. The literal is split because the b would be read as a further hex digit.
  EXPECT_EQ(ExpandPath(fs,
                       "\x9A"
                       "bung-0.kiv"),
            "/home/l\x82rner/?-?/\x9A"
            "bung-0.kiv");
}

TEST(FileNames, GoToTheSystemInUtf8) {
  TempFolder dir;
  PosixFileSystem fs;
  // 9A is a capital U with umlaut in code page 437; on disk it must be the UTF-8 pair C3 9C.
  const std::string name = dir /
                           "\x9A"
                           "bung-0.kiv";
  TextFile file(fs);
  ASSERT_EQ(file.Open(name, OpenMode::kWrite), 0);
  ASSERT_EQ(file.WriteLine("Haus\thouse\t"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(dir.Names(), Lines{"\xC3\x9C"
                               "bung-0.kiv"});
  // Searching and reading take the same code page name, so they must convert it just as writing
  // did.
  EXPECT_TRUE(FindFile(fs, name));
  EXPECT_EQ(ReadAll(fs, name), Lines{"Haus\thouse\t"});
}

}  // namespace
}  // namespace kiv::test
