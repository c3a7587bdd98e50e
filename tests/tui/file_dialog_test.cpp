/*
 * Opens text files through the dialog in a temporary folder and checks the file, the code
 * returned, the screen and the tones. A failed open leads to a name prompt, and the scripted keys
 * retry the name, type another or give up with Esc. Giving up on a read ends the program with the
 * error code, while giving up on a write or append returns that code with the file closed. The
 * file system is a layer that can refuse chosen paths, shared by the session and the file under
 * test.
 */
#include "tui/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/toolkit_session.h"

namespace kiv {
namespace {

using test::TempFolder;
using test::ToolkitSession;

using Tones = std::vector<unsigned>;
// A reported error sounds this pair, high before low, so the number of pairs in a test tells how
// many reports were made.
constexpr unsigned kHigh = tone::kFileErrorHigh, kLow = tone::kFileErrorLow;

// Files that cannot be opened for reading, as without read permission (the
// tests run as root, which reads everything).
class UnreadableFileSystem : public test::FaultyFileSystem {
 public:
  // Holds paths exactly as the dialog passes them, since they are compared as plain strings.
  std::set<std::string> unreadable;
  int OpenForReading(const std::string& path, Handle& out) override {
    // The error is returned before the real file is touched, so it must be one the dialog treats
    // as a failed open and not as a missing file.
    if (unreadable.contains(path)) return EACCES;
    return FaultyFileSystem::OpenForReading(path, out);
  }
};

std::string ReportLine(int code, const std::string& path) {
  // The literal is broken after \x99 because the f that follows is a hex digit and would be drawn
  // into the escape.
  return "Fehler " + std::to_string(code) +
         " beim \x99"
         "ffnen von Datei " +
         path;
}

// The dialog on the whole screen: the answer column 55 lies inside, so each
// name field stands there.
class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() {
    s.WithToolkitDefaults();
    s.console().SetWindow(1, 1, 80, 24);
    // Differs from the default attribute 7, so a test can tell that a report was written in the
    // caller's colours.
    s.console().SetTextAttribute(0x1E);
  }
  // Gives how the run ended, not what the dialog returned. When the program is ended inside the
  // dialog, result is not assigned and stays -1 in a fresh test.
  int Open(const std::string& name, OpenMode mode) {
    return s.Run([&] { result = OpenTextFile(s.ui(), file, name, mode); });
  }
  std::string Line(int row) const {
    std::string t = s.Row(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole string is erased
    // and the line is empty.
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  TempFolder dir;
  // Must be declared before the session and the file, which are both constructed on it.
  UnreadableFileSystem fs;
  ToolkitSession s{fs};
  TextFile file{fs};
  int result = -1;  // what OpenTextFile gave
};

TEST_F(FileDialogTest, ReadOpensAnExistingFileSilently) {
  test::WriteBytes(dir / "a.kiv", "Haus\tHouse\t\r\n");
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kRead), ToolkitSession::kReturned);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(result, 0);
  Text255 line;
  EXPECT_EQ(file.ReadLine(line), 0);
  EXPECT_EQ(line.view(), "Haus\tHouse\t");
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(FileDialogTest, ReadOfAMissingFileAsksWithoutAMessageAndAddsTheExtension) {
  test::WriteBytes(dir / "b.kiv", "x\r\n");
  // The name typed has no extension; b.kiv is found because the dialog adds one.
  s.Type(dir / "b").Press(key::kEnter);
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kRead), ToolkitSession::kReturned);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.Text(1, 1, 18), "Eingabe-Datei-Name");
  // The folder's path plus "/b" is two characters longer than the path. The field keeps the name
  // as typed, without the extension.
  EXPECT_EQ(s.Text(1, 55, static_cast<int>(dir.path().size()) + 2), dir / "b");
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(FileDialogTest, EscAtTheReadPromptEndsTheProgramWithTheErrorCode) {
  s.Press(key::kEsc);
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kRead), kNoSuchFile);
  // A missing file has code 2, and that same number is both the exit code and the one in the
  // report.
  EXPECT_EQ(s.report, "KIV: Laufzeitfehler 2");
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileDialogTest, AFolderInTheFilesPlaceIsReportedAndAskedAgain) {
  ASSERT_EQ(::mkdir((dir / "d.kiv").c_str(), 0755), 0);
  s.Press(key::kEnter).Press(key::kEsc);  // retry the same name, then give up
  EXPECT_EQ(Open(dir / "d.kiv", OpenMode::kRead), EISDIR);
  EXPECT_EQ(s.report, "KIV: Laufzeitfehler " + std::to_string(EISDIR));
  EXPECT_EQ(Line(1), ReportLine(EISDIR, dir / "d.kiv"));
  EXPECT_EQ(s.Attr(1, 1), 0x1E);  // in the attribute that was current
  EXPECT_EQ(s.Text(2, 1, 18), "Eingabe-Datei-Name");
  // A failure takes two rows, the report and then the prompt, so the retry goes on in rows 3 and 4
  // and adds a second pair of tones.
  EXPECT_EQ(Line(3), ReportLine(EISDIR, dir / "d.kiv"));
  EXPECT_EQ(s.Text(4, 1, 18), "Eingabe-Datei-Name");
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow, kHigh, kLow}));
}

TEST_F(FileDialogTest, AnUnreadableFileIsReportedAndAnotherNameOpens) {
  test::WriteBytes(dir / "a.kiv", "x\r\n");
  test::WriteBytes(dir / "c.kiv", "y\r\n");
  // The file does exist, so the open fails with EACCES and not with the silent "no such file".
  fs.unreadable.insert(dir / "a.kiv");
  s.Type(dir / "c.kiv").Press(key::kEnter);
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kRead), ToolkitSession::kReturned);
  EXPECT_EQ(Line(1), ReportLine(EACCES, dir / "a.kiv"));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow}));
}

TEST_F(FileDialogTest, ReadInAFolderThatDoesNotExistAsksSilently) {
  s.Press(key::kEsc);
  // A missing folder gives the same code as a missing file, so a read cannot tell them apart and
  // asks without a report.
  EXPECT_EQ(Open(dir / "nix/a.kiv", OpenMode::kRead), kNoSuchFile);
  EXPECT_EQ(s.Text(1, 1, 18), "Eingabe-Datei-Name");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(FileDialogTest, WriteCreatesTheFile) {
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kWrite), ToolkitSession::kReturned);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.WriteLine("Haus\tHouse\t"), 0);
  // Closed before the bytes are compared, so that everything written has reached the disk;
  // WriteLine adds the CR LF itself.
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(test::ReadBytes(dir / "a.kiv"), "Haus\tHouse\t\r\n");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(FileDialogTest, WriteOnAFolderIsReportedAndTakesAnotherName) {
  ASSERT_EQ(::mkdir((dir / "d.kiv").c_str(), 0755), 0);
  s.Type(dir / "e").Press(key::kEnter);
  EXPECT_EQ(Open(dir / "d.kiv", OpenMode::kWrite), ToolkitSession::kReturned);
  EXPECT_EQ(Line(1), ReportLine(EISDIR, dir / "d.kiv"));
  EXPECT_EQ(s.Text(2, 1, 18), "Ausgabe-Datei-Name");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(FileExists(fs, dir / "e.kiv"));  // the first name's extension
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow}));
}

TEST_F(FileDialogTest, EscAtTheWritePromptReturnsWithTheFileClosed) {
  fs.refused.insert(dir / "a.kiv");
  s.Press(key::kEnter).Press(key::kEsc);
  EXPECT_EQ(Open(dir / "a.kiv", OpenMode::kWrite), ToolkitSession::kReturned);
  EXPECT_FALSE(file.IsOpen());
  // Here the code comes back to the caller, where the read prompt would have ended the program
  // with it.
  EXPECT_EQ(result, EACCES);
  EXPECT_EQ(Line(1), ReportLine(EACCES, dir / "a.kiv"));
  EXPECT_EQ(Line(3), ReportLine(EACCES, dir / "a.kiv"));  // Enter retried the name
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow, kHigh, kLow}));
  // Neither of the two refused attempts may leave an empty file behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST_F(FileDialogTest, WriteInAFolderThatDoesNotExistAsksAgain) {
  s.Press(key::kEsc);
  EXPECT_EQ(Open(dir / "nix/a.kiv", OpenMode::kWrite), ToolkitSession::kReturned);
  EXPECT_EQ(result, kNoSuchFile);
  // Unlike a missing file to read, a missing folder to write into is an
  // error the learner must see.
  EXPECT_EQ(s.Text(1, 1, 10), "Fehler 2 b");
  EXPECT_EQ(s.Text(2, 1, 18), "Ausgabe-Datei-Name");
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow}));
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileDialogTest, AppendToAMissingFileCreatesItSilently) {
  EXPECT_EQ(Open(dir / "n.kiv", OpenMode::kAppend), ToolkitSession::kReturned);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.WriteLine("neu"), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(test::ReadBytes(dir / "n.kiv"), "neu\r\n");
  // No prompt and no report: for an append a missing file is a normal start.
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(FileDialogTest, AppendAddsToAnExistingFile) {
  test::WriteBytes(dir / "n.kiv", "alt\r\n");
  EXPECT_EQ(Open(dir / "n.kiv", OpenMode::kAppend), ToolkitSession::kReturned);
  EXPECT_EQ(file.WriteLine("neu"), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(test::ReadBytes(dir / "n.kiv"), "alt\r\nneu\r\n");
}

TEST_F(FileDialogTest, AppendOnAFolderFallsBackToWritingWithItsReport) {
  ASSERT_EQ(::mkdir((dir / "d.kiv").c_str(), 0755), 0);
  s.Press(key::kEsc);
  EXPECT_EQ(Open(dir / "d.kiv", OpenMode::kAppend), ToolkitSession::kReturned);
  // One report and one pair of tones stand for two failed attempts, so the append itself must fail
  // silently before the write is tried.
  EXPECT_EQ(Line(1), ReportLine(EISDIR, dir / "d.kiv"));  // from the write attempt
  EXPECT_EQ(s.Text(2, 1, 18), "Ausgabe-Datei-Name");
  EXPECT_EQ(s.Tones(), (Tones{kHigh, kLow}));
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileDialogTest, NamesOfAnyBytes) {
  std::string odd;
  // The slash would split the path and a dot would start an extension; zero is left out because it
  // ends a path.
  for (int c = 1; c < 256; ++c)
    if (c != '/' && c != '.') odd += static_cast<char>(c);
  // Cut to 79 characters with the folder; no dot, and none to add. On disk
  // the name is the UTF-8 of its glyphs.
  const std::string name = (dir / odd).substr(0, 79);
  s.Press(key::kEsc);
  EXPECT_EQ(Open(dir / odd, OpenMode::kRead), kNoSuchFile);

  // Starts the second dialog in a window set afresh; the read before it created nothing, so the
  // file found below comes from this write.
  s.console().SetWindow(1, 1, 80, 24);
  EXPECT_EQ(Open(dir / odd, OpenMode::kWrite), ToolkitSession::kReturned);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(FileExists(fs, name));
  // The name on disk starts after the folder and its slash, hence size + 1. Names gives it in
  // UTF-8, so the expected bytes are converted first.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{Cp437ToUtf8(name.substr(dir.path().size() + 1))});
}

TEST(FileExistsTest, FilesOnlyAndHiddenOnesCount) {
  TempFolder dir;
  PosixFileSystem fs;
  test::WriteBytes(dir / ".versteckt.kiv", "");
  ASSERT_EQ(::mkdir((dir / "ordner.kiv").c_str(), 0755), 0);
  // The leading dot must not hide a file, while a folder does not count even with a matching
  // extension.
  EXPECT_TRUE(FileExists(fs, dir / ".versteckt.kiv"));
  EXPECT_FALSE(FileExists(fs, dir / "ordner.kiv"));
  EXPECT_FALSE(FileExists(fs, dir / "fehlt.kiv"));
}

}  // namespace
}  // namespace kiv
